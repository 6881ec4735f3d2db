#include "hostio/quote.h"

namespace hostio {

std::string quoted(std::string_view s, std::size_t max_chars) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "'";
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::string one;
    if (c == '\\' || c == '\'') {
      one = {'\\', static_cast<char>(c)};
    } else if (c >= 0x20 && c <= 0x7E) {
      one = std::string(1, static_cast<char>(c));
    } else {
      one = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
    if (out.size() - 1 + one.size() > max_chars) break;
    out += one;
  }
  out += '\'';
  if (i < s.size()) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

}  // namespace hostio
