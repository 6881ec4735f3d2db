// libFuzzer target: a keys file's text through the comment filter and the key-script parser.
// Properties: cutting the text at a line end, or the script at white space, gives the same
// tokens as the whole (or an error in one of the parts when the whole has one); every error is a
// usage error of one line of printable ASCII, short whatever the token's length.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/app/keys_file.h"
#include "frontends/headless/headless.h"

namespace {

struct Parsed {
  bool ok = false;
  std::vector<headless::Token> tokens;
};

void check_message(const std::string& m) {
  if (m.empty() || m.size() > 300) std::abort();
  for (char ch : m) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) std::abort();
  }
}

Parsed parse(const std::string& script) {
  Parsed p;
  try {
    p.tokens = headless::parse_script(script);
    p.ok = true;
  } catch (const headless::UsageError& e) {
    check_message(e.what());
  }
  return p;
}

bool same(const headless::Token& a, const headless::Token& b) {
  return a.kind == b.kind && a.key == b.key && a.ticks == b.ticks && a.path == b.path && a.row == b.row && a.col == b.col &&
         a.notches == b.notches;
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

  const std::string script = launcher::keys_file_script(text);
  const Parsed whole = parse(script);

  // The text cut after a line end: comment lines are whole lines, so the filter works the same.
  size_t k = text.empty() ? 0 : cut_at % (text.size() + 1);
  while (k < text.size() && (k == 0 || text[k - 1] != '\n')) ++k;
  const std::string head = launcher::keys_file_script(text.substr(0, k));
  const std::string tail = launcher::keys_file_script(text.substr(k));
  if (head + tail != script) std::abort();

  // The script cut at white space: tokens never span it.
  size_t j = script.empty() ? 0 : cut_at % (script.size() + 1);
  while (j < script.size() && (j == 0 || !std::isspace(static_cast<unsigned char>(script[j - 1])))) ++j;
  check_split(whole, parse(script.substr(0, j)), parse(script.substr(j)));
  return 0;
}
