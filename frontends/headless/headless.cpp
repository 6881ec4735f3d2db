#include "frontends/headless/headless.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

#include "frontends/app/keys_file.h"
#include "frontends/app/pointer.h"
#include "frontends/app/reader_view.h"
#include "frontends/common/snapshot.h"
#include "hostio/files.h"
#include "hostio/quote.h"

namespace headless {

namespace {

// A whole number of `text` from `min` to `max`, the whole of it.
std::optional<int> whole(std::string_view text, int min, int max) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

std::vector<Token> parse_script(const std::string& text) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    const std::string tok = text.substr(i, j - i);
    i = j;
    auto with_prefix = [&](const char* p) { return tok.rfind(p, 0) == 0; };
    if (with_prefix("wait:")) {
      const std::string v = tok.substr(5);
      unsigned long long ms = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
      if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || ms > 86'400'000ull * 365)
        throw UsageError("bad wait token " + hostio::quoted(tok) + ": expected wait:MS with MS a whole number of milliseconds");
      out.push_back({Token::Kind::wait, {nullptr, pc::Mod::none}, pc::ms_to_ticks(ms), {}});
    } else if (with_prefix("click:")) {
      const std::string v = tok.substr(6);
      const auto comma = v.find(',');
      const auto row = whole(std::string_view(v).substr(0, comma), 0, 29);
      const auto col = comma == std::string::npos ? std::nullopt : whole(std::string_view(v).substr(comma + 1), 0, 79);
      if (!row || !col) throw UsageError("bad click token " + hostio::quoted(tok) + ": expected click:ROW,COL with ROW 0-29 and COL 0-79");
      Token t{Token::Kind::click, {nullptr, pc::Mod::none}, 0, {}};
      t.row = *row;
      t.col = *col;
      out.push_back(t);
    } else if (with_prefix("wheel:")) {
      const auto n = whole(std::string_view(tok).substr(6), -100, 100);
      if (!n || *n == 0) throw UsageError("bad wheel token " + hostio::quoted(tok) + ": expected wheel:N with N from -100 to 100, not 0");
      Token t{Token::Kind::wheel, {nullptr, pc::Mod::none}, 0, {}};
      t.notches = *n;
      out.push_back(t);
    } else if (with_prefix("shot:") || with_prefix("state:")) {
      const bool shot = with_prefix("shot:");
      const std::string path = tok.substr(shot ? 5 : 6);
      if (path.empty()) throw UsageError(hostio::quoted(tok) + " names no file");
      out.push_back({shot ? Token::Kind::shot : Token::Kind::state, {nullptr, pc::Mod::none}, 0, path});
    } else if (auto key = pc::parse_key_token(tok)) {
      out.push_back({Token::Kind::key, *key, 0, {}});
    } else {
      throw UsageError("unknown token " + hostio::quoted(tok) + " in the key script");
    }
  }
  return out;
}

namespace {

// Outputs are checked before the run, so that a bad one stops it before any file is written.
void check_writable(const std::string& path) {
  std::string error;
  if (!hostio::check_writable(path, error)) throw UsageError(error);
}

class ScriptHost : public pc::Host {
 public:
  ScriptHost(const std::vector<Token>& script, std::FILE* out) : script_(script), out_(out) {}

  // The program waits for a key: run the script up to its next key, and type that. A key the
  // BIOS stores nothing for (such as Ctrl+1) leaves the buffer empty, and the machine asks again.
  // A click or a wheel step goes through the pointer mapping; the keys it asks the navigator for
  // are typed here, a buffer's worth at each wait, before the script goes on.
  void key_wait(pc::Console& c) override {
    if (navigating_) {
      const auto s = nav().step(frontend::read_view(c.frame()));
      if (!s.keys.empty()) {
        for (const auto& k : s.keys) c.type(k);
        return;
      }
      // Arrived, or nowhere to go from what the screen shows: the script goes on.
      nav().cancel();
      navigating_ = false;
    }
    while (next_ < script_.size()) {
      const Token& t = script_[next_++];
      if (t.kind == Token::Kind::key) {
        c.type(t.key);
        return;
      }
      if (t.kind == Token::Kind::click || t.kind == Token::Kind::wheel) {
        if (point(c, t)) return;
        continue;
      }
      run_non_key(c, t);
    }
    throw pc::PowerOff{};
  }

  // After the program ended: what is left, keys ignored.
  void finish_script(pc::Console& c) {
    while (next_ < script_.size()) {
      const Token& t = script_[next_++];
      if (t.kind != Token::Kind::key) run_non_key(c, t);
    }
  }

  void stdout_byte(pc::u8 b) override { std::fputc(b, out_); }
  launcher::StateProbe* probe() { return &probe_; }

 private:
  void run_non_key(pc::Console& c, const Token& t) {
    std::string error;
    switch (t.kind) {
      case Token::Kind::wait: c.run_for(t.ticks); break;
      case Token::Kind::shot:
        if (!frontend::write_png(t.path, frontend::displayed_frame(c.frame()), error)) throw UsageError(error);
        break;
      case Token::Kind::state:
        if (!frontend::write_text_file(t.path, frontend::state_json(probe_.read(), c.frame()), error)) throw UsageError(error);
        break;
      case Token::Kind::key:
      case Token::Kind::click:
      case Token::Kind::wheel: break;
    }
  }

  // A click (a press and release at the cell's centre) or a wheel step. True when a key went to
  // the keyboard.
  bool point(pc::Console& c, const Token& t) {
    const pc::Frame& f = c.frame();
    nav().step(frontend::read_view(f));  // where the screen shows the reader now
    using K = launcher::PointerEvent::Kind;
    std::optional<pc::KeyToken> key;
    if (t.kind == Token::Kind::wheel) {
      key = pointer_.feed({K::wheel, 0, 0, 0, t.notches}, f, nav());
    } else {
      const double x = t.col * pc::Frame::kCellW + pc::Frame::kCellW / 2.0, y = t.row * pc::Frame::kCellH + pc::Frame::kCellH / 2.0;
      pointer_.feed({K::press, x, y, 0, 0}, f, nav());
      key = pointer_.feed({K::release, x, y, 0, 0}, f, nav());
    }
    if (key) {
      c.type(*key);
      return true;
    }
    if (!nav().busy()) return false;
    navigating_ = true;
    key_wait(c);
    return true;
  }

  launcher::Navigator& nav() {
    if (!nav_) nav_.emplace();
    return *nav_;
  }

  const std::vector<Token>& script_;
  std::FILE* out_;
  size_t next_ = 0;
  launcher::StateProbe probe_;
  std::optional<launcher::Navigator> nav_;
  launcher::PointerMapping pointer_;
  bool navigating_ = false;
};

}  // namespace

int run(const Options& options, std::FILE* out) {
  for (const auto& t : options.script)
    if (t.kind == Token::Kind::shot || t.kind == Token::Kind::state) check_writable(t.path);
  if (options.state_file) check_writable(*options.state_file);

  ScriptHost host(options.script, out);
  const launcher::Outcome o =
      launcher::run_reader(host, options.config, [&](pc::Console& c, const launcher::Outcome& o) {
        if (!o.fault.empty()) return;
        if (o.ended) host.finish_script(c);
        std::fflush(out);
        if (options.state_file) {
          std::string error;
          if (!frontend::write_text_file(*options.state_file, frontend::state_json(host.probe()->read(), c.frame()), error))
            throw UsageError(error);
        }
      }, host.probe());
  std::fflush(out);
  if (!o.fault.empty()) {
    std::fprintf(stderr, "zurg: the machine stopped: %s\n", o.fault.c_str());
    return 1;
  }
  return o.ended ? o.exit_code : 0;
}

int run_launched(const kit::Settings& s) {
  try {
    Options o;
    o.script = parse_script(s.keys_file ? launcher::read_keys_file(*s.keys_file) : s.keys_text);
    o.state_file = s.state_file;
    o.config = s.config;
    return run(o, stdout);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zurg: %s\n", e.what());
    return 2;
  }
}

}  // namespace headless
