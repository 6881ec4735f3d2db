// What the machine's monitor shows, as a host gets it at each vertical retrace: the mode, the
// colour index of every pixel, the 16 colours in effect, which 8x16 cells changed since the host
// last looked, and for each cell the character it shows with its colours where one is known.
//
// Finding changes is cheap when nothing moved: in the graphics mode the visible bytes of the four
// planes are compared with a copy, and only when they differ is the frame decoded again; a change
// of the 16 colours marks just the cells that use a colour that changed (so the pulse of colour 15
// marks the scroller alone). The text mode, shown for a moment at the exit, is decoded at every
// look.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "pc/types.h"
#include "pc/vga.h"

namespace pc {

// The character a cell shows: in the text mode the one in text memory; in the graphics mode the
// one of the character set loaded at that moment whose glyph the cell's two colours draw exactly,
// or none. Colours are indices 0-15.
struct CellText {
  i16 ch = -1;  // -1: no character matches
  u8 fg = 0, bg = 0;
  bool operator==(const CellText&) const = default;
};

struct Frame {
  static constexpr int kCellW = 8, kCellH = 16, kCols = 80;

  VgaLayout layout = VgaLayout::text80x25;
  int width = 640, height = 400;
  int rows() const { return height / kCellH; }
  const u8* indices = nullptr;      // width x height colour indices
  std::array<u32, 16> palette{};    // 0xRRGGBB for each index, palette and DAC applied
  bool mode_changed = false;        // the first frame, or a new mode: every cell is marked
  bool pixels_changed = false;      // some cell's pixels changed, not only colours
  bool any_changed = false;         // some cell is marked in `changed`
  const u8* changed = nullptr;      // rows() x kCols: 1 where the cell's pixels or colours changed
  const CellText* cells = nullptr;  // rows() x kCols

  bool dirty(int row, int col) const { return changed[row * kCols + col] != 0; }
  const CellText& cell(int row, int col) const { return cells[row * kCols + col]; }
  const u8* cell_pixels(int row, int col) const { return indices + row * kCellH * width + col * kCellW; }
};

// The two colours a cell shows most (most frequent first; -1 where there is none) and how many
// colours it shows in all.
struct CellColours {
  int first = -1, second = -1, count = 0;
};
CellColours main_colours(const u8* px, int stride);

// Keeps the copy of the screen that Frame describes. update() compares with the last look.
class FrameTracker {
 public:
  // Fills in, in the graphics mode, the characters of the cells whose pixels changed (`repainted`
  // marks them; all cells when `all`): the services floor, which knows the character set loaded,
  // does this. Returns true when the character set itself changed and every cell was matched
  // anew.
  using Matcher = std::function<bool(const Frame& frame, const u8* repainted, bool all, CellText* cells)>;

  void set_matcher(Matcher m) { matcher_ = std::move(m); }
  const Frame& update(const Vga& vga, Ticks now);
  const Frame& last() const { return frame_; }
  // The next update() marks every cell.
  void invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  Frame frame_;
  std::vector<u8> idx_, next_;
  std::vector<u8> dirty_, repainted_;
  std::vector<u16> usage_;  // bit i set when the cell shows colour index i
  std::vector<CellText> cells_;
  std::vector<u32> seen_planes_;  // the visible planes as last decoded (the VGA's own form)
  u16 seen_start_ = 0;
  u64 seen_writes_ = 0;
  Matcher matcher_;
};

}  // namespace pc
