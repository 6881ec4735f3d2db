#include "frontends/common/screen_text.h"

#include <cstdio>

#include "frontends/common/cp437.h"

namespace frontend {

std::string screen_row(const pc::Frame& f, int row) {
  std::string s;
  for (int c = 0; c < pc::Frame::kCols; ++c) {
    const pc::CellText& t = f.cell(row, c);
    s += t.ch >= 0 ? cp437_utf8(static_cast<pc::u8>(t.ch)) : std::string_view(" ");
  }
  return s;
}

std::string screen_span(const pc::Frame& f, int row, int from, int to) {
  std::string s;
  int kept = 0;  // bytes up to the last character that is not a space
  for (int c = from; c < to; ++c) {
    const pc::CellText& t = f.cell(row, c);
    s += t.ch >= 0 ? cp437_utf8(static_cast<pc::u8>(t.ch)) : std::string_view(" ");
    if (s.back() != ' ') kept = static_cast<int>(s.size());
  }
  s.resize(static_cast<size_t>(kept));
  return s;
}

std::string json_quote(std::string_view utf8) {
  std::string out = "\"";
  for (const char ch : utf8) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", b);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace frontend
