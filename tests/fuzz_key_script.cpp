// libFuzzer target: a keys file's text through the key-script parser.
// Properties: cutting the text at a line end gives the same tokens as the whole (or an error in
// one of the parts when the whole has one), since neither a token nor a comment goes past one;
// every error is a usage error of one line of printable ASCII, short whatever the token's
// length, and names the same line and column whether the file's name is given or not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/headless/headless.h"

namespace {

struct Parsed {
  bool ok = false;
  std::vector<headless::Token> tokens;
  std::string error;
};

void check_message(const std::string& m) {
  if (m.empty() || m.size() > 300) std::abort();
  for (char ch : m) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) std::abort();
  }
}

Parsed parse(const std::string& script, const std::string& file = {}) {
  Parsed p;
  try {
    p.tokens = headless::parse_script(script, file);
    p.ok = true;
  } catch (const headless::ScriptError& e) {
    check_message(e.what());
    p.error = e.what();
  }
  return p;
}

bool same(const headless::Token& a, const headless::Token& b) {
  return a.kind == b.kind && a.key == b.key && a.ticks == b.ticks && a.path == b.path && a.row == b.row &&
         a.col == b.col && a.notches == b.notches;
}

// Whole against the two parts: the same tokens in order, or an error on both sides.
void check_split(const Parsed& whole, const Parsed& a, const Parsed& b) {
  if (whole.ok != (a.ok && b.ok)) std::abort();
  if (!whole.ok) return;
  if (whole.tokens.size() != a.tokens.size() + b.tokens.size()) std::abort();
  for (size_t i = 0; i < whole.tokens.size(); ++i) {
    const auto& t = i < a.tokens.size() ? a.tokens[i] : b.tokens[i - a.tokens.size()];
    if (!same(whole.tokens[i], t)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cut_at = (static_cast<size_t>(data[0]) << 8 | data[1]);
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const Parsed whole = parse(text);

  // In a keys file the message is the same, after where it is.
  const Parsed in_file = parse(text, "k");
  if (in_file.ok != whole.ok) std::abort();
  if (!whole.ok && (in_file.error.rfind("keys file 'k', line ", 0) != 0 ||
                    in_file.error.substr(in_file.error.size() - whole.error.size()) != whole.error))
    std::abort();

  // The text cut after a line end.
  size_t k = text.empty() ? 0 : cut_at % (text.size() + 1);
  while (k < text.size() && (k == 0 || text[k - 1] != '\n')) ++k;
  check_split(whole, parse(text.substr(0, k)), parse(text.substr(k)));
  return 0;
}
