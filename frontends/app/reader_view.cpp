#include "frontends/app/reader_view.h"

#include "frontends/common/screen_text.h"
#include "program/layout.h"

namespace frontend {

namespace {

// Where the reader draws (program/layout.h) and in which colours: its help and hints in 5, the
// highlighted menu entry in 3. A failed save's note shares row 28 with the hint at column 56.
using layout::kBylineFieldColumn, layout::kFieldWidth, layout::kHeaderRow, layout::kHelpRow, layout::kListRow,
    layout::kListBylineColumn, layout::kListTitleColumn, layout::kTitleFieldColumn, layout::kWindowRow;
constexpr int kEntries = layout::kArticles, kWindowRows = layout::kWindowLines;
constexpr int kNoteRow = layout::kHintRow, kNoteWidth = layout::kHintColumn, kHintRow = layout::kHintRow + 1;
constexpr int kHelpColour = 5, kHighlightColour = 3;

bool graphics(const pc::Frame& f) { return f.layout != pc::VgaLayout::text80x25 && f.rows() == layout::kRows; }

// A cell that shows a character other than a blank.
bool inked(const pc::CellText& t) { return t.ch > 0x20 && t.ch != 0xFF; }

bool row_has(const pc::Frame& f, int row, int from, int to, int colour) {
  for (int c = from; c < to; ++c)
    if (inked(f.cell(row, c)) && f.cell(row, c).fg == colour) return true;
  return false;
}

std::string trimmed(std::string s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

void add_line(std::string& out, const std::string& line) {
  if (blank(line)) return;
  if (!out.empty()) out += '\n';
  out += line;
}

std::string lines_text(const std::array<std::string, 20>& lines, int from, int to) {
  std::string out;
  for (int i = from; i < to; ++i) add_line(out, lines[static_cast<size_t>(i)]);
  return out;
}

bool same(const std::array<std::string, 20>& a, int a0, const std::array<std::string, 20>& b, int b0, int n) {
  for (int i = 0; i < n; ++i)
    if (a[static_cast<size_t>(a0 + i)] != b[static_cast<size_t>(b0 + i)]) return false;
  return true;
}

}  // namespace

ReaderView read_view(const pc::Frame& f) {
  ReaderView v;
  if (!graphics(f) || !f.cells) return v;
  if (row_has(f, kHintRow, 0, pc::Frame::kCols, kHelpColour)) {
    v.kind = ReaderView::Kind::article;
    v.title = trimmed(screen_span(f, kHeaderRow, kTitleFieldColumn, kTitleFieldColumn + kFieldWidth));
    v.byline = trimmed(screen_span(f, kHeaderRow, kBylineFieldColumn, kBylineFieldColumn + kFieldWidth));
    for (int r = 0; r < kWindowRows; ++r)
      v.lines[static_cast<size_t>(r)] = screen_span(f, kWindowRow + r, 0, pc::Frame::kCols);
    v.status = trimmed(screen_span(f, kNoteRow, 0, kNoteWidth));
  } else if (row_has(f, kHelpRow, 0, pc::Frame::kCols, kHelpColour) ||
             row_has(f, kHelpRow + 1, 0, pc::Frame::kCols, kHelpColour)) {
    v.kind = ReaderView::Kind::menu;
    for (int i = 0; i < kEntries; ++i) {
      const int row = kListRow + i;
      v.entries.push_back({screen_span(f, row, kListTitleColumn, kListBylineColumn),
                           screen_span(f, row, kListBylineColumn, pc::Frame::kCols)});
      if (v.selected < 0 && row_has(f, row, kListTitleColumn, pc::Frame::kCols, kHighlightColour)) v.selected = i;
    }
  }
  return v;
}

std::string announcement(const ReaderView& before, const ReaderView& now) {
  using Kind = ReaderView::Kind;
  std::string say;
  if (now.kind == Kind::menu) {
    if (now.selected < 0) return say;
    if (before.kind == Kind::menu && before.selected == now.selected && before.entries == now.entries) return say;
    const auto& e = now.entries[static_cast<size_t>(now.selected)];
    if (before.kind != Kind::menu) say = "Articles. ";
    say += e.title + ", " + e.byline + " (" + std::to_string(now.selected + 1) + " of " +
           std::to_string(now.entries.size()) + ")";
    return say;
  }
  if (now.kind != Kind::article) return say;
  const bool opened = before.kind != Kind::article || before.title != now.title || before.byline != now.byline;
  if (opened) {
    say = now.title + ", " + now.byline + ".";
    add_line(say, lines_text(now.lines, 0, kWindowRows));
  } else if (before.lines != now.lines) {
    // A scroll by fewer than 20 lines keeps the rest of the window: say only what came in.
    std::string came;
    bool found = false;
    for (int k = 1; k < kWindowRows && !found; ++k) {
      if (same(now.lines, 0, before.lines, k, kWindowRows - k)) {
        came = lines_text(now.lines, kWindowRows - k, kWindowRows);
        found = true;
      } else if (same(now.lines, k, before.lines, 0, kWindowRows - k)) {
        came = lines_text(now.lines, 0, k);
        found = true;
      }
    }
    if (!found) came = lines_text(now.lines, 0, kWindowRows);
    say = came.empty() ? "blank" : came;
  }
  if (!now.status.empty() && now.status != before.status) add_line(say, now.status);
  return say;
}

}  // namespace frontend
