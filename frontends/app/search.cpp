#include "frontends/app/search.h"

#include <algorithm>

#include "frontends/common/cp437.h"

namespace launcher {

char32_t fold_case(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;     // Latin-1 capitals, not the x sign
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Greek capitals
  if (c == 0x178) return 0xFF;                                  // Y with diaeresis
  return c;
}

std::optional<std::u32string> decode_utf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return std::nullopt;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (n & 0x3F);
    }
    out += c;
    i += len;
  }
  return out;
}

Search::Search(const std::vector<ShownArticle>& articles) {
  for (const auto& a : articles) {
    titles_.push_back(a.title);
    auto& lines = lines_.emplace_back();
    for (const auto& l : a.lines) {
      auto& line = lines.emplace_back();
      for (const char b : l) line.push_back(fold_case(frontend::cp437_char(static_cast<pc::u8>(b))));
    }
  }
}

Match Search::from(const Place& p) { return {p.article, p.kind == Place::Kind::article ? p.top : 0, -1, 0}; }

Place Search::place_of(const Match& m, const Navigator& nav) const {
  return nav.resolve(Target{m.article, m.line + 1});
}

std::optional<Match> Search::next(std::string_view query, const Match& after) const {
  auto q = decode_utf8(query);
  if (!q || q->empty() || lines_.empty()) return std::nullopt;
  for (auto& c : *q) c = fold_case(c);
  const int length = static_cast<int>(q->size());
  // The first match on line `n` of article `a` in columns [from, to).
  auto find = [&](int a, int n, int from, int to) -> std::optional<Match> {
    const auto& line = lines_[static_cast<size_t>(a)][static_cast<size_t>(n)];
    for (int c = std::max(from, 0); c + length <= static_cast<int>(line.size()) && c < to; ++c)
      if (std::equal(q->begin(), q->end(), line.begin() + c)) return Match{a, n, c, length};
    return std::nullopt;
  };
  const int articles = static_cast<int>(lines_.size());
  const int a0 = std::clamp(after.article, 0, articles - 1);
  const int n0 = std::clamp(after.line, 0, std::max(0, static_cast<int>(lines_[static_cast<size_t>(a0)].size()) - 1));
  if (lines_[static_cast<size_t>(a0)].empty()) return std::nullopt;
  if (auto m = find(a0, n0, after.column + 1, INT32_MAX)) return m;
  // On from the next line, round all the articles, back to the line it began on.
  int a = a0, n = n0;
  for (;;) {
    if (++n >= static_cast<int>(lines_[static_cast<size_t>(a)].size())) {
      n = 0;
      a = (a + 1) % articles;
    }
    if (a == a0 && n == n0) return find(a0, n0, 0, after.column + 1);
    if (n < static_cast<int>(lines_[static_cast<size_t>(a)].size()))
      if (auto m = find(a, n, 0, INT32_MAX)) return m;
  }
}

}  // namespace launcher
