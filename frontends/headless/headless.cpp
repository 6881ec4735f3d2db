#include "frontends/headless/headless.h"

#include <cctype>
#include <charconv>

#include "frontends/app/keys_file.h"
#include "frontends/common/snapshot.h"
#include "hostio/files.h"
#include "hostio/quote.h"

namespace headless {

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
      if (!v.empty() && end == v.data() + v.size() && (ec == std::errc::result_out_of_range || ms > kMaxWaitMs))
        throw UsageError("bad wait token " + hostio::quoted(tok) + ": too large, the longest wait is " +
                         std::to_string(kMaxWaitMs) + " ms (an hour of machine time)");
      if (v.empty() || ec != std::errc{} || end != v.data() + v.size())
        throw UsageError("bad wait token " + hostio::quoted(tok) + ": expected wait:MS with MS a whole number of milliseconds");
      out.push_back({Token::Kind::wait, {nullptr, pc::Mod::none}, pc::ms_to_ticks(ms), {}});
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
  void key_wait(pc::Console& c) override {
    while (next_ < script_.size()) {
      const Token& t = script_[next_++];
      if (t.kind == Token::Kind::key) {
        c.type(t.key);
        return;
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
      case Token::Kind::key: break;
    }
  }

  const std::vector<Token>& script_;
  std::FILE* out_;
  size_t next_ = 0;
  launcher::StateProbe probe_;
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
