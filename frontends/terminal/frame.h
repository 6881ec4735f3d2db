// A copy of what the machine's monitor shows, kept up to date at each vertical retrace, that
// tells which 8x16 cells changed since the last look: the frontends send only those.
//
// Finding changes is cheap when nothing moved: in the graphics mode the visible bytes of the four
// planes are compared with the copy, and only when they differ is the frame decoded again; a
// change of the 16 colours marks just the cells that use a colour that changed (so the pulse of
// colour 15 marks the scroller alone). The text mode, shown for a moment at the exit, is decoded
// at every look.
#pragma once

#include <array>
#include <vector>

#include "pc/machine.h"

namespace live {

class FrameTracker {
 public:
  static constexpr int kCellW = 8, kCellH = 16, kCols = 80;

  // Brings the copy up to date; true when any cell's pixels or colours changed (dirty() says which).
  bool update(pc::Machine& m);
  // The next update() marks every cell.
  void invalidate() { valid_ = false; }

  pc::VgaLayout layout() const { return layout_; }
  int width() const { return 640; }
  int height() const { return height_; }
  int rows() const { return height_ / kCellH; }
  // The last update changed the mode (or was the first): every cell is marked.
  bool mode_changed() const { return mode_changed_; }
  // The last update found changed pixels (not only changed colours).
  bool pixels_changed() const { return pixels_changed_; }

  const pc::u8* indices() const { return idx_.data(); }  // width() x height() colour indices
  const std::array<pc::u32, 16>& palette() const { return pal_; }  // 0xRRGGBB
  bool dirty(int row, int col) const { return dirty_[static_cast<size_t>(row * kCols + col)] != 0; }
  // Bit i set when the cell shows colour index i.
  pc::u16 usage(int row, int col) const { return usage_[static_cast<size_t>(row * kCols + col)]; }

 private:
  bool planes_changed(const pc::Vga& vga);

  bool valid_ = false;
  bool mode_changed_ = false;
  bool pixels_changed_ = false;
  pc::VgaLayout layout_ = pc::VgaLayout::text80x25;
  int height_ = 400;
  std::vector<pc::u8> idx_, next_;
  std::vector<pc::u8> dirty_;
  std::vector<pc::u16> usage_;
  std::array<pc::u32, 16> pal_{};
  // The graphics mode's visible plane bytes as last decoded.
  std::vector<pc::u32> seen_planes_;  // the visible plane words, as vga.vram holds them
  pc::u16 seen_start_ = 0;
};

}  // namespace live
