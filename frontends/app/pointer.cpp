/*
 * Turns pointer events into requests to the navigator or into one key for the host to type. feed()
 * is the entry. A press stores the start and runs on into the handling of a move, where track()
 * settles the direction once and drag() scrolls as the pointer goes. The release then makes the
 * gesture a tap, a swipe or a flick, from the state kept since the press. The screen is read
 * afresh from the frame passed in, so the same gesture means different things in the menu and in
 * an article.
 */
#include "frontends/app/pointer.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "frontends/app/reader_view.h"
#include "program/layout.h"

namespace launcher {

namespace {

// The words of the help and hint rows that name a key.
std::optional<pc::KeyToken> key_word(std::string w) {
  // Lowering the case lets "ESCape" match the table's "escape". The cast matters because tolower
  // takes only EOF and the values of an unsigned char.
  for (auto& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Word {
    const char* word;
    const char* key;
  };
  static constexpr Word kWords[] = {{"esc", "Esc"}, {"escape", "Esc"}, {"enter", "Enter"}, {"return", "Enter"},
                                    {"f1", "F1"},   {"up", "Up"},      {"down", "Down"},   {"cursor", "PgDn"}};
  for (const auto& k : kWords)
    if (w == k.word) return pc::KeyToken{pc::find_key(k.key), pc::Mod::none};
  return std::nullopt;
}

}  // namespace

std::optional<pc::KeyToken> PointerMapping::hint_key(const pc::Frame& f, int row, int col) {
  if (!f.cells || row < 0 || row >= f.rows() || col < 0 || col >= pc::Frame::kCols) return std::nullopt;
  // One character for each column, so an index into the text is also a screen column. Whatever is
  // not printable ASCII stays a blank.
  std::string text(pc::Frame::kCols, ' ');
  for (int c = 0; c < pc::Frame::kCols; ++c) {
    const int ch = f.cell(row, c).ch;
    if (ch > 0x20 && ch < 0x7F) text[static_cast<size_t>(c)] = static_cast<char>(ch);
  }
  // A single blank inside a phrase still counts as part of it. A blank with another blank or the
  // screen's edge beside it names no key.
  if (text[static_cast<size_t>(col)] == ' ' &&
      (col == 0 || text[static_cast<size_t>(col - 1)] == ' ' || col + 1 == pc::Frame::kCols ||
       text[static_cast<size_t>(col + 1)] == ' '))
    return std::nullopt;  // between phrases, or beside the text
  // The phrase: the run of text around `col` with no two spaces in a row.
  int from = col, to = col;
  // Both walks stop at a blank that has a second blank or the screen's edge beyond it. In "ESC  f1
  // help", a click on the h at column 8 walks back over the single blank at 7 and stops at 5, so
  // ESC stays outside the phrase.
  while (from > 0 &&
         !(text[static_cast<size_t>(from - 1)] == ' ' && (from < 2 || text[static_cast<size_t>(from - 2)] == ' ')))
    --from;
  while (to + 1 < pc::Frame::kCols && !(text[static_cast<size_t>(to + 1)] == ' ' &&
                                        (to + 2 >= pc::Frame::kCols || text[static_cast<size_t>(to + 2)] == ' ')))
    ++to;
  struct Named {
    int start;
    pc::KeyToken key;
  };
  std::vector<Named> named;
  for (int c = from; c <= to;) {
    while (c <= to && !std::isalnum(static_cast<unsigned char>(text[static_cast<size_t>(c)]))) ++c;
    const int start = c;
    while (c <= to && std::isalnum(static_cast<unsigned char>(text[static_cast<size_t>(c)]))) ++c;
    if (c > start)
      if (auto k = key_word(text.substr(static_cast<size_t>(start), static_cast<size_t>(c - start))))
        named.push_back({start, *k});
  }
  if (named.empty()) return std::nullopt;
  std::optional<pc::KeyToken> before;
  // The words are in column order, so the last one starting at or before the click wins. A click
  // left of them all falls back to the first.
  for (const auto& n : named)
    if (n.start <= col) before = n.key;
  return before ? before : named.front().key;
}

std::optional<pc::KeyToken> PointerMapping::tap(double x, double y, const pc::Frame& f, Navigator& nav) {
  const int row = static_cast<int>(y / kCellH), col = static_cast<int>(x / pc::Frame::kCellW);
  const frontend::ReaderView v = frontend::read_view(f);
  using Kind = frontend::ReaderView::Kind;
  if (v.kind == Kind::menu) {
    const int entry = row - layout::kListRow;
    if (entry >= 0 && entry < static_cast<int>(v.entries.size())) {
      const auto& e = v.entries[static_cast<size_t>(entry)];
      if (!e.title.empty() || !e.byline.empty()) nav.go(Target{entry, 1});
      return std::nullopt;
    }
    if (row == layout::kHelpRow || row == layout::kHelpRow + 1) {
      if (auto k = hint_key(f, row, col)) {
        // The host types this key itself, so the navigator's goal is dropped first; otherwise its
        // route would go on typing as well.
        nav.cancel();
        return k;
      }
    }
    return std::nullopt;
  }
  if (v.kind == Kind::article && (row == layout::kHintRow || row == layout::kHintRow + 1)) {
    if (auto k = hint_key(f, row, col)) {
      nav.cancel();
      return k;
    }
  }
  return std::nullopt;
}

void PointerMapping::track(const PointerEvent& e) {
  // A ring: samples_ counts all positions since the press, and the remainder picks the slot, so
  // the newest kSamples are kept.
  recent_[samples_ % kSamples] = {e.y, e.ms};
  ++samples_;
  const double dx = e.x - x0_, dy = e.y - y0_;
  // Decided once and kept until the next press, so a drag that later bends keeps its first
  // direction. A move of exactly the slop is still a click, and equal distances count as vertical.
  if (axis_ == Axis::undecided && std::hypot(dx, dy) > slop_)
    axis_ = std::abs(dx) > std::abs(dy) ? Axis::horizontal : Axis::vertical;
}

void PointerMapping::drag(const PointerEvent& e, const pc::Frame& f, Navigator& nav) {
  if (axis_ != Axis::vertical || frontend::read_view(f).kind != frontend::ReaderView::Kind::article) return;
  // The text follows the finger: dragged up by a cell, it moves on by a line.
  const int lines = static_cast<int>(std::trunc((y0_ - e.y) / kCellH));
  // The count runs from the press, so only the difference is sent. With cells 16 pixels high, a
  // drag from y 200 to 150 makes 3 lines; if 2 were sent before, 1 more goes now. Dragging back
  // gives a negative difference.
  if (lines != lines_) nav.scroll(lines - lines_);
  lines_ = lines;
}

std::optional<pc::KeyToken> PointerMapping::feed(const PointerEvent& e, const pc::Frame& f, Navigator& nav) {
  using K = PointerEvent::Kind;
  switch (e.kind) {
    case K::wheel: {
      const auto kind = frontend::read_view(f).kind;
      if (kind == frontend::ReaderView::Kind::article) nav.scroll(3 * e.notches);
      else if (kind == frontend::ReaderView::Kind::menu) nav.scroll(e.notches);
      return std::nullopt;
    }
    case K::press:
      down_ = true;
      axis_ = Axis::undecided;
      x0_ = e.x;
      y0_ = e.y;
      lines_ = 0;
      samples_ = 0;
      // The press is recorded as the first sample too, which gives a flick its earliest point.
      [[fallthrough]];
    case K::move:
      if (!down_) return std::nullopt;
      track(e);
      drag(e, f, nav);
      return std::nullopt;
    case K::cancel: down_ = false; return std::nullopt;
    case K::release: {
      if (!down_) return std::nullopt;
      track(e);
      drag(e, f, nav);
      down_ = false;
      const double dx = e.x - x0_;
      // The tap counts where the press began, not where the pointer drifted to within the slop.
      if (axis_ == Axis::undecided) return tap(x0_, y0_, f, nav);
      if (frontend::read_view(f).kind != frontend::ReaderView::Kind::article) return std::nullopt;
      if (axis_ == Axis::horizontal) {
        // Only the distance between press and release counts, so a swipe taken back to its start
        // does nothing.
        if (std::abs(dx) >= kSwipePx) nav.step_article(dx < 0 ? +1 : -1);
        return std::nullopt;
      }
      // A flick: the speed over the last moments of the drag, up to the release.
      const Sample last{e.y, e.ms};
      Sample first = last;
      // The sample at 1 back is the release itself, just recorded by track(), so the walk starts
      // at 2. It ends at the window's age or at kSamples, beyond which the slots have been
      // overwritten.
      for (int i = 2; i <= kSamples && i <= samples_; ++i) {
        const Sample& s = recent_[(samples_ - i) % kSamples];
        if (last.ms - s.ms > kFlingWindowMs) break;
        first = s;
      }
      const double ms = last.ms - first.ms;
      // Zero when no earlier sample is recent enough or the times are equal; there is then no
      // speed to divide out.
      if (ms > 0) {
        const double speed = (last.y - first.y) / ms;
        // Upward movement has a negative speed and pages on. From y 300 to 220 in 80 ms is -1
        // pixel per ms, past the 0.8 limit, so a window of lines is added to what the drag
        // scrolled.
        if (std::abs(speed) >= kFlingPxPerMs) nav.scroll(speed < 0 ? layout::kWindowLines : -layout::kWindowLines);
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace launcher
