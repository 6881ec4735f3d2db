#include "frontends/headless/headless.h"

#include <algorithm>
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

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The edits (a letter put in, left out or changed, two beside each other swapped) that make `a`
// into `b`, whatever the letters' case; stops counting past `limit`.
size_t edits(std::string_view a, std::string_view b, size_t limit) {
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  std::vector<size_t> before(b.size() + 1), above(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    before.swap(above);
    above.swap(row);
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = lower(a[i - 1]) == lower(b[j - 1]);
      row[j] = std::min({above[j] + 1, row[j - 1] + 1, above[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
  }
  return row[b.size()];
}

// Names other programs give the script's keys and modifiers, a key's names on a line.
// clang-format off
constexpr std::pair<std::string_view, std::string_view> kOtherNames[] = {
    {"Return", "Enter"},       {"Escape", "Esc"},      {"KpReturn", "KpEnter"},
    {"PageUp", "PgUp"},        {"Page_Up", "PgUp"},    {"Prior", "PgUp"},
    {"PageDown", "PgDn"},      {"Page_Down", "PgDn"},  {"PgDown", "PgDn"},  {"Next", "PgDn"},
    {"Insert", "Ins"},         {"Delete", "Del"},      {"BackSpace", "Backspace"},
    {"Spacebar", "Space"},     {"Control", "Ctrl"},    {"Ctl", "Ctrl"},
};
// clang-format on

bool host_key(std::string_view name) { return name == "F11" || name == "F12" || name == "KpDot"; }

// A key token's key, after its modifier.
std::string_view key_name(std::string_view tok) {
  const size_t plus = tok.rfind('+');
  return plus == std::string_view::npos ? tok : tok.substr(plus + 1);
}

// The script's key names nearest to `name`: the same letters in another case, another program's
// name for it, else those fewest edits away (one edit in four letters at most).
std::vector<std::string> nearest_names(std::string_view name) {
  std::vector<std::string> names;
  for (const auto& k : pc::key_table())
    if (!host_key(k.name)) names.emplace_back(k.name);
  for (const auto& [other, ours] : kOtherNames)
    if (same_letters(name, other)) return {std::string(ours)};
  std::vector<std::string> out;
  for (const auto& n : names)
    if (same_letters(name, n)) out.push_back(n);
  // A capital letter is its small letter with Shift.
  if (name.size() == 1 && std::isupper(static_cast<unsigned char>(name[0])))
    out.push_back("Shift+" + std::string(1, lower(name[0])));
  if (!out.empty()) return out;
  const size_t limit = std::max<size_t>(1, name.size() / 4);
  size_t best = limit + 1;
  for (const auto& n : names) {
    const size_t d = edits(name, n, limit);
    if (d < best) out.clear(), best = d;
    if (d == best && d <= limit) out.push_back(n);
  }
  if (out.size() > 3) out.clear();  // too many alike to be a hint
  return out;
}

// How the help writes what follows wait:, shot:, state:, click: and wheel:.
std::string placeholder(std::string_view word) {
  return word == "wait"    ? ":MS"
         : word == "shot"  ? ":FILE.png"
         : word == "click" ? ":ROW,COL"
         : word == "wheel" ? ":N"
                           : ":FILE.json";
}

// What an unknown token may have meant, as "; did you mean X or Y?", or nothing.
std::string hint(std::string_view tok) {
  std::vector<std::string> could;
  const size_t colon = tok.find(':');
  if (colon != std::string_view::npos) {
    // wait:, shot:, state:, click: or wheel: misspelt. What follows the colon is said again only when it is
    // short and plain, so that the hint can neither flood the terminal nor steer it.
    const std::string_view rest = tok.substr(colon);
    const bool plain =
        rest.size() <= 32 && std::all_of(rest.begin(), rest.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    for (const std::string_view word : {"wait", "shot", "state", "click", "wheel"})
      if (edits(tok.substr(0, colon), word, 1) <= 1)
        could.push_back(std::string(word) + (plain ? std::string(rest) : placeholder(word)));
  } else {
    const std::string_view key = key_name(tok);
    std::string mod;
    if (key.size() < tok.size()) {
      if (key.empty()) return {};
      const std::string_view m = tok.substr(0, tok.size() - key.size() - 1);
      for (const std::string_view ours : {"Shift", "Ctrl", "Alt"})
        if (same_letters(m, ours) || edits(m, ours, 1) <= 1) mod = std::string(ours) + "+";
      for (const auto& [other, ours] : kOtherNames)
        if (same_letters(m, other)) mod = std::string(ours) + "+";
      if (mod.empty()) return {};
    }
    for (const auto& n : nearest_names(key))
      if (mod.empty() || n.rfind("Shift+", 0) != 0) could.push_back(mod + n);
    for (const std::string_view word : {"wait", "shot", "state", "click", "wheel"})
      if (same_letters(tok, word)) could.push_back(std::string(word) + placeholder(word));
  }
  if (could.empty()) return {};
  std::string out = "; did you mean ";
  for (size_t i = 0; i < could.size(); ++i) out += (i == 0 ? "" : i + 1 == could.size() ? " or " : ", ") + could[i];
  return out + "?";
}

// A screenshot's name ends in .png, whatever its case; /dev/null, where a run that wants no file
// sends it, is the one name without.
bool is_png_name(std::string_view path) {
  return path == "/dev/null" || (path.size() > 4 && same_letters(path.substr(path.size() - 4), ".png"));
}

}  // namespace

std::vector<Token> parse_script(const std::string& text, const std::string& file) {
  std::vector<Token> out;
  size_t i = 0;
  // In a keys file, the line and column where the token starts.
  auto fail = [&](size_t at, const std::string& what) {
    if (file.empty()) throw ScriptError(what);
    const size_t line_start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    throw ScriptError("keys file " + hostio::quoted(file) + ", line " + std::to_string(line) + ", column " +
                      std::to_string(at - line_start + 1) + ": " + what);
  };
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    if (text[i] == '#') {  // a comment, to the end of the line
      i = text.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    const std::string tok = text.substr(i, j - i);
    const size_t at = i;
    i = j;
    auto with_prefix = [&](const char* p) { return tok.rfind(p, 0) == 0; };
    if (with_prefix("wait:")) {
      const std::string v = tok.substr(5);
      unsigned long long ms = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
      if (!v.empty() && end == v.data() + v.size() && (ec == std::errc::result_out_of_range || ms > kMaxWaitMs))
        fail(at, "bad wait token " + hostio::quoted(tok) + ": too large, the longest wait is " +
                     std::to_string(kMaxWaitMs) + " ms (an hour of machine time)");
      if (v.empty() || ec != std::errc{} || end != v.data() + v.size())
        fail(at, "bad wait token " + hostio::quoted(tok) + ": expected wait:MS with MS a whole number of milliseconds");
      out.push_back({Token::Kind::wait, {nullptr, pc::Mod::none}, pc::ms_to_ticks(ms), {}});
    } else if (with_prefix("click:")) {
      const std::string v = tok.substr(6);
      const auto comma = v.find(',');
      const auto row = whole(std::string_view(v).substr(0, comma), 0, 29);
      const auto col = comma == std::string::npos ? std::nullopt : whole(std::string_view(v).substr(comma + 1), 0, 79);
      if (!row || !col)
        fail(at, "bad click token " + hostio::quoted(tok) + ": expected click:ROW,COL with ROW 0-29 and COL 0-79");
      Token t{Token::Kind::click, {nullptr, pc::Mod::none}, 0, {}};
      t.row = *row;
      t.col = *col;
      out.push_back(t);
    } else if (with_prefix("wheel:")) {
      const auto n = whole(std::string_view(tok).substr(6), -100, 100);
      if (!n || *n == 0)
        fail(at, "bad wheel token " + hostio::quoted(tok) + ": expected wheel:N with N from -100 to 100, not 0");
      Token t{Token::Kind::wheel, {nullptr, pc::Mod::none}, 0, {}};
      t.notches = *n;
      out.push_back(t);
    } else if (with_prefix("shot:") || with_prefix("state:")) {
      const bool shot = with_prefix("shot:");
      const std::string path = tok.substr(shot ? 5 : 6);
      if (path.empty()) fail(at, hostio::quoted(tok) + " names no file");
      if (shot && !is_png_name(path)) fail(at, hostio::quoted(tok) + ": a screenshot is a PNG, its name ends in .png");
      out.push_back({shot ? Token::Kind::shot : Token::Kind::state, {nullptr, pc::Mod::none}, 0, path});
    } else if (auto key = pc::parse_key_token(tok)) {
      out.push_back({Token::Kind::key, *key, 0, {}});
    } else if (const pc::KeyDef* k = pc::find_key(key_name(tok)); k && host_key(k->name)) {
      fail(at, hostio::quoted(tok) +
                   " in the key script: F11, F12 and KpDot are the frontends' own keys, never the program's");
    } else {
      fail(at, "unknown token " + hostio::quoted(tok) + " in the key script" + hint(tok));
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
        if (!frontend::write_text_file(t.path, frontend::state_json(probe_.read(), c.frame()), error))
          throw UsageError(error);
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
      const double x = t.col * pc::Frame::kCellW + pc::Frame::kCellW / 2.0,
                   y = t.row * pc::Frame::kCellH + pc::Frame::kCellH / 2.0;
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
  pc::Ticks waits = 0;
  for (const auto& t : options.script) {
    if (t.kind == Token::Kind::shot || t.kind == Token::Kind::state) check_writable(t.path);
    waits += t.ticks;
  }
  if (waits > pc::ms_to_ticks(kMaxWaitMs))
    throw UsageError("the key script's waits come to more than " + std::to_string(kMaxWaitMs) +
                     " ms, the hour of machine time a run may take");
  if (options.state_file) check_writable(*options.state_file);

  ScriptHost host(options.script, out);
  const launcher::Outcome o = launcher::run_reader(
      host, options.config,
      [&](pc::Console& c, const launcher::Outcome& o) {
        if (!o.fault.empty()) return;
        if (o.ended) host.finish_script(c);
        std::fflush(out);
        if (options.state_file) {
          std::string error;
          if (!frontend::write_text_file(*options.state_file, frontend::state_json(host.probe()->read(), c.frame()),
                                         error))
            throw UsageError(error);
        }
      },
      host.probe());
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
    o.script =
        parse_script(s.keys_file ? launcher::read_keys_file(*s.keys_file) : s.keys_text, s.keys_file.value_or(""));
    o.state_file = s.state_file;
    o.config = s.config;
    return run(o, stdout);
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "zurg: %s (see zurg --help)\n", e.what());
    return 2;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zurg: %s\n", e.what());
    return 2;
  }
}

}  // namespace headless
