// What a host draws of its own over the machine's picture, never into the machine: boxes of text
// (the search prompt; toasts and a help panel fit the same) and marked cells of the machine's
// screen (a search match). One model for every host: the window and the web page paint it over
// the picture's pixels (compose()), the terminal draws it with its own characters and reverse
// video, on the row below the picture when it has one.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/frame.h"
#include "pc/types.h"

namespace overlay {

// Cells of the machine's 80-column screen: `length` of them from (row, col).
struct Span {
  int row = 0, col = 0, length = 0;
  bool operator==(const Span&) const = default;
};

// A box of the host's text.
struct Box {
  // corner: the bottom right corner, as wide as its longest line and a cell each side.
  enum class Place { bottom, top, centre, corner };
  std::string id;  // its owner ("search"): showing another box of that id replaces it
  Place place = Place::bottom;
  std::vector<std::string> lines;  // UTF-8, a line a row; cut at the screen's width
  int cursor = -1;                 // the text cursor, in characters into the first line; -1: none
  bool operator==(const Box&) const = default;
};

class Overlay {
 public:
  void show(Box b);
  void hide(std::string_view id);
  const Box* find(std::string_view id) const;
  void mark(std::vector<Span> spans);
  void clear_marks() { mark({}); }

  const std::vector<Box>& boxes() const { return boxes_; }
  const std::vector<Span>& marks() const { return marks_; }
  bool empty() const { return boxes_.empty() && marks_.empty(); }
  // Goes up with every change, so that a host redraws only when something changed.
  unsigned version() const { return version_; }

 private:
  std::vector<Box> boxes_;
  std::vector<Span> marks_;
  unsigned version_ = 0;
};

// Where a box goes over a grid of `rows` x `cols` cells: its first row and column and its size.
// A box is as wide as the grid at the top and bottom, as wide as its longest line (and a cell each
// side) in the centre and the corner.
struct Area {
  int row = 0, col = 0, rows = 0, cols = 0;
  bool operator==(const Area&) const = default;
};
Area area(const Box& b, int rows, int cols);

// The box's text as the characters of the grid's cells, `cols` wide, padded with spaces:
// a line of Unicode characters (each UTF-8 sequence one cell).
std::vector<std::u32string> cells_of(const Box& b, int cols);

// The colours of the overlay on a 16-colour picture: indices the reader never draws with, so
// they show their power-on colours whatever the program does to its own.
inline constexpr pc::u8 kBoxInk = 14, kBoxPaper = 1, kMarkInk = 0, kMarkPaper = 14;

// For hosts that show pixels: the frame to show, the machine's own (unchanged) or a copy with the
// overlay painted over it. Cells the overlay covers now or covered at the last call are marked
// changed, so that a host that sends only changed cells puts the picture back where a box went.
class Composer {
 public:
  // `font`: 256 glyphs of 16 rows, the PC character set, for the boxes' text (characters that
  // set lacks are shown as "?").
  explicit Composer(std::span<const pc::u8> font) : font_(font.begin(), font.end()) {}
  const pc::Frame& compose(const pc::Frame& f, const Overlay& o);

 private:
  void paint_cell(int row, int col, pc::u8 ch, pc::u8 ink, pc::u8 paper);
  std::vector<pc::u8> font_;
  pc::Frame out_;
  std::vector<pc::u8> indices_, changed_, covered_, was_covered_;
  unsigned version_ = ~0u;  // the overlay's, at the last call
};

}  // namespace overlay
