#include "frontends/terminal/frame.h"

#include <cstring>

namespace live {

using pc::u16;
using pc::u32;
using pc::u8;

namespace {
constexpr u32 kVisiblePlaneBytes = 80 * 480;

// Copies or compares the visible bytes of a plane, which may wrap at the end of the 64 KiB.
template <typename F>
void visible_spans(u16 start, F&& f) {
  const u32 first = std::min<u32>(kVisiblePlaneBytes, pc::Vga::kPlaneSize - start);
  f(start, 0u, first);
  if (first < kVisiblePlaneBytes) f(0u, first, kVisiblePlaneBytes - first);
}
}  // namespace

bool FrameTracker::planes_changed(const pc::Vga& vga) {
  const u16 start = vga.crtc.start_address();
  bool changed = start != seen_start_;
  // The planes are interleaved, a word an offset: compare and copy the visible words.
  if (!changed)
    visible_spans(start, [&](u32 from, u32 to, u32 n) {
      if (!changed && std::memcmp(vga.vram.data() + from, seen_planes_.data() + to, n * sizeof(u32)) != 0) changed = true;
    });
  if (changed) {
    seen_start_ = start;
    visible_spans(start, [&](u32 from, u32 to, u32 n) {
      std::memcpy(seen_planes_.data() + to, vga.vram.data() + from, n * sizeof(u32));
    });
  }
  return changed;
}

bool FrameTracker::update(pc::Machine& m) {
  const pc::Vga& vga = m.vga;
  mode_changed_ = !valid_ || vga.layout != layout_;
  if (mode_changed_) {
    layout_ = vga.layout;
    height_ = vga.display_height();
    const size_t px = static_cast<size_t>(640 * height_);
    idx_.assign(px, 0);
    next_.assign(px, 0);
    dirty_.assign(static_cast<size_t>(rows() * kCols), 1);
    usage_.assign(dirty_.size(), 0);
    seen_planes_.assign(kVisiblePlaneBytes, 0);
  } else {
    std::fill(dirty_.begin(), dirty_.end(), 0);
  }

  bool any = mode_changed_;
  bool decode = mode_changed_ || layout_ == pc::VgaLayout::text80x25;
  if (layout_ == pc::VgaLayout::planar640) decode = planes_changed(vga) || decode;
  if (decode) {
    vga.render_indices(next_.data(), m.now());
    for (int r = 0; r < rows(); ++r) {
      for (int c = 0; c < kCols; ++c) {
        const size_t base = static_cast<size_t>(r * kCellH * 640 + c * kCellW);
        bool differs = mode_changed_;
        for (int y = 0; y < kCellH && !differs; ++y)
          differs = std::memcmp(next_.data() + base + static_cast<size_t>(y * 640), idx_.data() + base + static_cast<size_t>(y * 640), kCellW) != 0;
        if (!differs) continue;
        u16 use = 0;
        for (int y = 0; y < kCellH; ++y)
          for (int x = 0; x < kCellW; ++x) use = static_cast<u16>(use | (1u << next_[base + static_cast<size_t>(y * 640 + x)]));
        const size_t cell = static_cast<size_t>(r * kCols + c);
        usage_[cell] = use;
        dirty_[cell] = 1;
        any = true;
      }
    }
    idx_.swap(next_);
  }
  pixels_changed_ = any;

  const auto pal = vga.palette_rgb();
  u16 changed_colours = 0;
  for (int i = 0; i < 16; ++i)
    if (pal[static_cast<size_t>(i)] != pal_[static_cast<size_t>(i)]) changed_colours = static_cast<u16>(changed_colours | (1u << i));
  pal_ = pal;
  if (changed_colours && !mode_changed_) {
    for (size_t cell = 0; cell < usage_.size(); ++cell)
      if (usage_[cell] & changed_colours) {
        dirty_[cell] = 1;
        any = true;
      }
  }
  valid_ = true;
  return any;
}

}  // namespace live
