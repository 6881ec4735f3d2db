#include "frontends/window/screen_copy.h"

#include <algorithm>

#include "frontends/app/run_reader.h"
#include "frontends/common/cp437.h"

namespace window {

namespace {

std::string row_text(const pc::Frame& f, int r) {
  std::string line;
  size_t kept = 0;  // length without trailing spaces
  for (int c = 0; c < pc::Frame::kCols; ++c) {
    const pc::CellText& t = f.cell(r, c);
    if (t.ch < 0 || t.ch == ' ') {
      line += ' ';
      continue;
    }
    line += frontend::cp437_utf8(static_cast<pc::u8>(t.ch));
    kept = line.size();
  }
  line.resize(kept);
  return line;
}

}  // namespace

std::string visible_text(const pc::Frame& f) {
  const launcher::ReaderScreen screen = launcher::reader_screen();
  // The second hint row: the menu's help never reaches it.
  const int hint_row = screen.hint_row + 1;
  if (f.layout != pc::VgaLayout::planar640 || f.rows() <= hint_row) return {};
  const bool viewer = !row_text(f, hint_row).empty();
  const int first = viewer ? screen.window_row : screen.list_row;
  const int rows = viewer ? screen.window_rows : screen.list_rows;
  std::string out;
  for (int r = first; r < first + rows; ++r) {
    std::string line = row_text(f, r);
    // The list's margin is the screen's, not the text's.
    if (!viewer) line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    out += line + "\n";
  }
  return out;
}

}  // namespace window
