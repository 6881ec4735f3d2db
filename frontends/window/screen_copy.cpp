#include "frontends/window/screen_copy.h"

#include <algorithm>

#include "frontends/app/reader_view.h"
#include "frontends/app/run_reader.h"
#include "frontends/common/screen_text.h"

namespace window {

std::string visible_text(const pc::Frame& f) {
  const launcher::ReaderScreen screen = launcher::reader_screen();
  if (f.layout != pc::VgaLayout::planar640 || f.rows() <= screen.hint_row + 1) return {};
  // Menu or viewer, told as the text layer tells them.
  const bool viewer = frontend::read_view(f).kind == frontend::ReaderView::Kind::article;
  const int first = viewer ? screen.window_row : screen.list_row;
  const int rows = viewer ? screen.window_rows : screen.list_rows;
  std::string out;
  for (int r = first; r < first + rows; ++r) {
    std::string line = frontend::screen_span(f, r, 0, pc::Frame::kCols);
    // The list's margin is the screen's, not the text's.
    if (!viewer) line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    out += line + "\n";
  }
  return out;
}

}  // namespace window
