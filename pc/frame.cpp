#include "pc/frame.h"

#include <algorithm>
#include <cstring>

namespace pc {

CellColours main_colours(const u8* px, int stride) {
  std::array<int, 16> count{};
  for (int y = 0; y < Frame::kCellH; ++y)
    for (int x = 0; x < Frame::kCellW; ++x) ++count[px[y * stride + x] & 15];
  CellColours m;
  for (int i = 0; i < 16; ++i) {
    const int n = count[static_cast<size_t>(i)];
    if (!n) continue;
    ++m.count;
    if (m.first < 0 || n > count[static_cast<size_t>(m.first)]) {
      m.second = m.first;
      m.first = i;
    } else if (m.second < 0 || n > count[static_cast<size_t>(m.second)]) {
      m.second = i;
    }
  }
  return m;
}

const Frame& FrameTracker::update(const Vga& vga, Ticks now) {
  Frame& f = frame_;
  constexpr int kW = Frame::kCellW, kH = Frame::kCellH, kCols = Frame::kCols;
  f.mode_changed = !valid_ || vga.layout != f.layout;
  if (f.mode_changed) {
    f.layout = vga.layout;
    f.width = vga.display_width();
    f.height = vga.display_height();
    const size_t px = static_cast<size_t>(f.width * f.height);
    idx_.assign(px, 0);
    next_.assign(px, 0);
    dirty_.assign(static_cast<size_t>(f.rows() * kCols), 1);
    repainted_.assign(dirty_.size(), 1);
    usage_.assign(dirty_.size(), 0);
    cells_.assign(dirty_.size(), CellText{});
    seen_planes_.clear();
  } else {
    std::fill(dirty_.begin(), dirty_.end(), 0);
    std::fill(repainted_.begin(), repainted_.end(), 0);
  }

  const bool text = f.layout == VgaLayout::text80x25;
  bool any = f.mode_changed;
  bool decode = f.mode_changed || text;
  if (!text) decode = vga.visible_planes_changed(seen_planes_, seen_start_, seen_writes_) || decode;
  if (decode) {
    vga.render_indices(next_.data(), now);
    const int w = f.width;
    for (int r = 0; r < f.rows(); ++r) {
      for (int c = 0; c < kCols; ++c) {
        const size_t base = static_cast<size_t>(r * kH * w + c * kW);
        bool differs = f.mode_changed;
        for (int y = 0; y < kH && !differs; ++y)
          differs = std::memcmp(next_.data() + base + static_cast<size_t>(y * w),
                                idx_.data() + base + static_cast<size_t>(y * w), kW) != 0;
        if (!differs) continue;
        u16 use = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            use = static_cast<u16>(use | (1u << next_[base + static_cast<size_t>(y * w + x)]));
        const size_t cell = static_cast<size_t>(r * kCols + c);
        usage_[cell] = use;
        dirty_[cell] = 1;
        repainted_[cell] = 1;
        any = true;
      }
    }
    idx_.swap(next_);
  }
  f.pixels_changed = any;

  const auto pal = vga.palette_rgb();
  u16 changed_colours = 0;
  for (int i = 0; i < 16; ++i)
    if (pal[static_cast<size_t>(i)] != f.palette[static_cast<size_t>(i)])
      changed_colours = static_cast<u16>(changed_colours | (1u << i));
  f.palette = pal;
  if (changed_colours && !f.mode_changed)
    for (size_t cell = 0; cell < usage_.size(); ++cell)
      if (usage_[cell] & changed_colours) {
        dirty_[cell] = 1;
        any = true;
      }

  f.indices = idx_.data();
  f.changed = dirty_.data();
  f.cells = cells_.data();
  if (text) {
    // The characters and colours that text memory holds, blinking applied as the display shows it.
    const bool blink_mode = (vga.attr.mode_control & 0x08) != 0;
    const bool blink_on = (vga.frame_index(now) / 16) % 2 == 0;
    const u32 start = vga.crtc.start_address();
    for (int r = 0; r < f.rows(); ++r)
      for (int c = 0; c < kCols; ++c) {
        const u32 addr = ((start + static_cast<u32>(r * kCols + c)) * 2) & (Vga::kTextSize - 1);
        const u8 at = vga.text[(addr + 1) & (Vga::kTextSize - 1)];
        CellText& t = cells_[static_cast<size_t>(r * kCols + c)];
        t.ch = vga.text[addr];
        t.bg = static_cast<u8>(blink_mode ? (at >> 4) & 0x07 : at >> 4);
        t.fg = (blink_mode && (at & 0x80) && !blink_on) ? t.bg : static_cast<u8>(at & 0x0F);
      }
  } else if (matcher_ && matcher_(f, repainted_.data(), f.mode_changed, cells_.data())) {
    std::fill(dirty_.begin(), dirty_.end(), 1);  // new characters for the same pixels
    any = true;
  }
  f.any_changed = any;
  valid_ = true;
  return f;
}

}  // namespace pc
