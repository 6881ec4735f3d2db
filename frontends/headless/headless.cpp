#include "frontends/headless/headless.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <filesystem>

#include "frontends/common/snapshot.h"
#include "shell/program.h"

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
      if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || ms > 86'400'000ull * 365)
        throw UsageError("bad wait token '" + tok + "': expected wait:MS with MS a whole number of milliseconds");
      out.push_back({Token::Kind::wait, 0, pc::ms_to_ticks(ms), {}});
    } else if (with_prefix("shot:") || with_prefix("state:")) {
      const bool shot = with_prefix("shot:");
      const std::string path = tok.substr(shot ? 5 : 6);
      if (path.empty()) throw UsageError("'" + tok + "' names no file");
      out.push_back({shot ? Token::Kind::shot : Token::Kind::state, 0, 0, path});
    } else if (auto key = pc::parse_key_token(tok)) {
      out.push_back({Token::Kind::key, key->code(), 0, {}});
    } else {
      throw UsageError("unknown token '" + tok + "' in the key script");
    }
  }
  return out;
}

namespace {

void check_writable(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(path).parent_path();
  if (dir.empty()) dir = ".";
  std::error_code ec;
  if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), W_OK) != 0)
    throw UsageError("cannot write '" + path + "': its folder is missing or not writable");
  if (fs::is_directory(path, ec)) throw UsageError("cannot write '" + path + "': it is a folder");
}

class ScriptHost : public pc::Host {
 public:
  ScriptHost(const std::vector<Token>& script, std::FILE* out) : script_(script), out_(out) {}

  void attach(platform::System* sys) { sys_ = sys; }

  // The program waits for a key: run the script up to the next key that gives one.
  void key_wait(pc::Machine&) override {
    while (next_ < script_.size()) {
      const Token& t = script_[next_++];
      if (t.kind == Token::Kind::key) {
        if (t.code != 0) {
          sys_->bios.type_key(t.code);
          return;
        }
        continue;  // a combination the BIOS ignores, such as Ctrl+1
      }
      run_non_key(t);
    }
    throw pc::PowerOff{};
  }

  // After the program ended: what is left, keys ignored.
  void finish_script() {
    while (next_ < script_.size()) {
      const Token& t = script_[next_++];
      if (t.kind != Token::Kind::key) run_non_key(t);
    }
  }

  void stdout_byte(pc::u8 b) override { std::fputc(b, out_); }

 private:
  void run_non_key(const Token& t) {
    std::string error;
    switch (t.kind) {
      case Token::Kind::wait: sys_->machine.run_for(t.ticks); break;
      case Token::Kind::shot:
        if (!frontend::write_png(t.path, frontend::displayed_frame(sys_->machine), error)) throw UsageError(error);
        break;
      case Token::Kind::state:
        if (!frontend::write_text_file(t.path, frontend::state_json(*sys_), error)) throw UsageError(error);
        break;
      case Token::Kind::key: break;
    }
  }

  const std::vector<Token>& script_;
  std::FILE* out_;
  platform::System* sys_ = nullptr;
  size_t next_ = 0;
};

}  // namespace

int run(const Options& options, std::FILE* out) {
  for (const auto& t : options.script)
    if (t.kind == Token::Kind::shot || t.kind == Token::Kind::state) check_writable(t.path);
  if (options.state_file) check_writable(*options.state_file);

  ScriptHost host(options.script, out);
  platform::System sys(host, options.config);
  host.attach(&sys);
  const bool ended = sys.run(zurg::reader_executable());
  if (ended) host.finish_script();
  std::fflush(out);
  if (options.state_file) {
    std::string error;
    if (!frontend::write_text_file(*options.state_file, frontend::state_json(sys), error)) throw UsageError(error);
  }
  return ended ? *sys.exit_code() : 0;
}

}  // namespace headless
