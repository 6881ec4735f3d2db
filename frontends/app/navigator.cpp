#include "frontends/app/navigator.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <deque>

#include "frontends/app/search.h"
#include "frontends/common/cp437.h"
#include "program/layout.h"

namespace launcher {

namespace {

constexpr int kLastArticle = layout::kArticles - 1;
constexpr int kPage = layout::kWindowLines;

const pc::KeyDef& key(std::string_view name) { return *pc::find_key(name); }

// The keys a route is made of, in the order a tie between two routes is settled by.
const std::vector<pc::KeyToken>& route_keys() {
  static const std::vector<pc::KeyToken> keys = [] {
    std::vector<pc::KeyToken> k;
    for (const char* n : {"Down", "Up", "PgDn", "PgUp", "Home", "End", "Right", "Left", "Enter", "Esc"})
      k.push_back({&key(n), pc::Mod::none});
    return k;
  }();
  return keys;
}

bool is(pc::KeyToken k, std::string_view name) { return k.mod == pc::Mod::none && k.key && k.key->name == name; }

}  // namespace

std::optional<Target> parse_target(std::string_view text) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  Target t{text[0] - '0', 1};
  if (text.size() == 1) return t;
  if (text[1] != ':' || text.size() == 2) return std::nullopt;
  const std::string_view l = text.substr(2);
  if (l.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // A line past any article's end means its last page, however many digits it has.
  if (std::from_chars(l.data(), l.data() + l.size(), t.line).ec != std::errc{}) t.line = INT_MAX;
  if (t.line < 1) return std::nullopt;
  return t;
}

Navigator::Navigator(const std::vector<ShownArticle>& articles, std::span<const pc::u8> font) {
  constexpr size_t kGlyph = 16;
  for (size_t c = 0; c < 256; ++c) {
    same_look_[c] = static_cast<pc::u8>(c);
    if (font.size() < 256 * kGlyph) continue;
    for (size_t o = 0; o < c; ++o) {
      bool same = true, reverse = true;
      for (size_t y = 0; y < kGlyph; ++y) {
        same = same && font[c * kGlyph + y] == font[o * kGlyph + y];
        reverse = reverse && font[c * kGlyph + y] == static_cast<pc::u8>(~font[o * kGlyph + y]);
      }
      if (same || reverse) {
        same_look_[c] = same_look_[o];
        break;
      }
    }
  }
  for (const auto& a : articles) {
    Article m{seen_as_utf8(a.title), seen_as_utf8(a.byline), {}};
    for (const auto& line : a.lines) m.lines.push_back(seen_as(line));
    articles_.push_back(std::move(m));
  }
}

std::string Navigator::seen_as(const std::string& cp437) const {
  std::string s;
  for (const char b : cp437) s += static_cast<char>(same_look_[static_cast<pc::u8>(b)]);
  const char blank = static_cast<char>(same_look_[' ']);
  s.erase(s.find_last_not_of(blank) + 1);
  return s;
}

std::string Navigator::seen_as_utf8(const std::string& utf8) const {
  std::string bytes;
  for (const char32_t c : decode_utf8(utf8).value_or(U""))
    bytes += static_cast<char>(frontend::cp437_byte(c).value_or(0xFF));
  return seen_as(bytes);
}

int Navigator::last_top(int article) const {
  return std::max(0, static_cast<int>(articles_[static_cast<size_t>(article)].lines.size()) - kPage);
}

Place Navigator::where(const frontend::ReaderView& v, const Place& near) const {
  using Kind = frontend::ReaderView::Kind;
  Place p;
  if (v.kind == Kind::menu) {
    if (v.selected < 0) return p;
    p.kind = Place::Kind::menu;
    p.article = v.selected;
    return p;
  }
  if (v.kind != Kind::article) return p;
  std::array<std::string, layout::kWindowLines> shown;
  for (size_t r = 0; r < shown.size(); ++r) shown[r] = seen_as_utf8(v.lines[r]);
  for (size_t a = 0; a < articles_.size(); ++a) {
    const Article& m = articles_[a];
    if (m.title != seen_as_utf8(v.title) || m.byline != seen_as_utf8(v.byline)) continue;
    const int last = last_top(static_cast<int>(a));
    int best = -1;
    for (int t = 0; t <= last; ++t) {
      bool all = true;
      for (int r = 0; r < kPage && all; ++r) {
        const size_t n = static_cast<size_t>(t + r);
        all = (n < m.lines.size() ? m.lines[n] : std::string()) == shown[static_cast<size_t>(r)];
      }
      if (!all) continue;
      const bool nearer = near.kind == Place::Kind::article && static_cast<size_t>(near.article) == a &&
                          std::abs(t - near.top) < std::abs(best - near.top);
      if (best < 0 || nearer) best = t;
    }
    if (best >= 0) return {Place::Kind::article, static_cast<int>(a), best};
  }
  return p;
}

Place Navigator::resolve(const Target& t) const {
  const int a = std::clamp(t.article, 0, kLastArticle);
  return {Place::Kind::article, a, std::clamp(t.line - 1, 0, last_top(a))};
}

Place Navigator::after(const Place& from, pc::KeyToken k) const {
  Place p = from;
  if (from.kind == Place::Kind::menu) {
    if (is(k, "Up")) p.article = std::max(0, from.article - 1);
    else if (is(k, "Down")) p.article = std::min(kLastArticle, from.article + 1);
    else if (is(k, "Home")) p.article = 0;
    else if (is(k, "End")) p.article = kLastArticle;
    else if (is(k, "Enter")) p = {Place::Kind::article, from.article, 0};
    return p;
  }
  if (from.kind != Place::Kind::article) return p;
  const int last = last_top(from.article);
  if (is(k, "Up")) p.top = from.top - 1;
  else if (is(k, "Down")) p.top = from.top + 1;
  else if (is(k, "PgUp")) p.top = from.top - kPage;
  else if (is(k, "PgDn")) p.top = from.top + kPage;
  else if (is(k, "Home")) p.top = 0;
  else if (is(k, "End")) p.top = last;
  else if (is(k, "Left") && from.article > 0) p = {Place::Kind::article, from.article - 1, 0};
  else if (is(k, "Right") && from.article < kLastArticle) p = {Place::Kind::article, from.article + 1, 0};
  else if (is(k, "Esc")) p = {Place::Kind::menu, from.article, 0};
  if (p.kind == Place::Kind::article) p.top = std::clamp(p.top, 0, last_top(p.article));
  return p;
}

std::vector<pc::KeyToken> Navigator::route(const Place& from, const Place& to) const {
  if (from.kind == Place::Kind::none || to.kind == Place::Kind::none || from == to) return {};
  // Breadth first over every place the reader can be in: the ten menu entries and each
  // article's window positions. A few thousand places: planned afresh for each request.
  std::vector<size_t> base(articles_.size() + 1);
  for (size_t a = 0; a < articles_.size(); ++a)
    base[a + 1] = base[a] + static_cast<size_t>(last_top(static_cast<int>(a)) + 1);
  const size_t menu0 = base.back();
  auto index = [&](const Place& p) {
    return p.kind == Place::Kind::menu ? menu0 + static_cast<size_t>(p.article)
                                       : base[static_cast<size_t>(p.article)] + static_cast<size_t>(p.top);
  };
  struct Via {
    size_t from = SIZE_MAX;
    int key = -1;
  };
  std::vector<Via> via(menu0 + layout::kArticles);
  std::vector<bool> seen(via.size());
  std::deque<Place> queue{from};
  seen[index(from)] = true;
  const auto& keys = route_keys();
  const size_t goal = index(to);
  while (!queue.empty() && !seen[goal]) {
    const Place p = queue.front();
    queue.pop_front();
    for (size_t k = 0; k < keys.size(); ++k) {
      if (p.kind == Place::Kind::menu && is(keys[k], "Esc")) continue;  // ends the program
      const Place q = after(p, keys[k]);
      const size_t i = index(q);
      if (seen[i]) continue;
      seen[i] = true;
      via[i] = {index(p), static_cast<int>(k)};
      queue.push_back(q);
    }
  }
  std::vector<pc::KeyToken> out;
  if (!seen[goal]) return out;
  for (size_t i = goal; i != index(from); i = via[i].from) out.push_back(keys[static_cast<size_t>(via[i].key)]);
  std::reverse(out.begin(), out.end());
  return out;
}

void Navigator::go(const Place& to) { goal_ = to; }

void Navigator::scroll(int lines) {
  Place p = goal_ ? *goal_ : in_flight_ ? expected_ : seen_;
  if (p.kind == Place::Kind::menu) p.article = std::clamp(p.article + lines, 0, kLastArticle);
  else if (p.kind == Place::Kind::article) p.top = std::clamp(p.top + lines, 0, last_top(p.article));
  else return;
  goal_ = p;
}

void Navigator::step_article(int by) {
  Place p = goal_ ? *goal_ : in_flight_ ? expected_ : seen_;
  if (p.kind != Place::Kind::article) return;
  const int a = std::clamp(p.article + by, 0, kLastArticle);
  if (a != p.article) goal_ = Place{Place::Kind::article, a, 0};
}

void Navigator::cancel() {
  goal_.reset();
  in_flight_ = false;
  stall_ = 0;
}

Navigator::Step Navigator::step(const frontend::ReaderView& v) {
  Step s;
  s.place = where(v, in_flight_ ? expected_ : seen_);
  if (s.place.kind != Place::Kind::none) seen_ = s.place;
  const bool still = v == last_view_;
  last_view_ = v;
  if (in_flight_) {
    if (s.place == expected_) {
      in_flight_ = false;
      stall_ = 0;
    } else {
      // The screen is still drawing what the keys asked for, or they never arrived.
      stall_ = still ? stall_ + 1 : 0;
      if (stall_ < kStallFrames) return s;
      in_flight_ = false;
      stall_ = 0;
    }
  }
  if (!goal_ || s.place.kind == Place::Kind::none) return s;
  if (s.place == *goal_) {
    goal_.reset();
    s.arrived = true;
    return s;
  }
  auto keys = route(s.place, *goal_);
  if (keys.empty()) {  // nowhere to go from here
    goal_.reset();
    return s;
  }
  if (keys.size() > static_cast<size_t>(kBufferKeys)) keys.resize(kBufferKeys);
  expected_ = s.place;
  for (const auto& k : keys) expected_ = after(expected_, k);
  in_flight_ = true;
  stall_ = 0;
  s.keys = std::move(keys);
  return s;
}

}  // namespace launcher
