#include "pc/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Byte b of one plane spread over eight pixel bytes: bit 7 (the leftmost pixel) lands in the
// lowest byte, so a little-endian store gives pixels left to right.
struct PlaneSpread {
  std::array<u64, 256> lut{};
  constexpr PlaneSpread() {
    for (int b = 0; b < 256; ++b) {
      u64 v = 0;
      for (int px = 0; px < 8; ++px)
        if (b & (0x80 >> px)) v |= u64{1} << (8 * px);
      lut[b] = v;
    }
  }
};
constexpr PlaneSpread kSpread;

constexpr u8 rotate_right(u8 v, int n) {
  n &= 7;
  return n == 0 ? v : static_cast<u8>((v >> n) | (v << (8 - n)));
}

}  // namespace

Vga::Vga() : text(kTextSize, 0) {
  vram_.assign(kPlaneSize, 0);
  load_default_palette();
  program_layout(VgaLayout::text80x25, 0);
}

void Vga::load_default_palette() {
  static constexpr std::array<u8, 16> kPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  attr.palette = kPalette;
  attr.colour_select = 0;
  // The 64 EGA colours: bits 0-2 blue, green, red at 2/3 intensity, bits 3-5 at 1/3; repeated
  // through all 256 registers.
  for (int i = 0; i < 256; ++i) {
    int c = i & 0x3F;
    auto comp = [c](int primary, int secondary) {
      return static_cast<u8>(((c >> primary) & 1) * 0x2A + ((c >> secondary) & 1) * 0x15);
    };
    dac.rgb[i] = {comp(2, 5), comp(1, 4), comp(0, 3)};
  }
  dac.write_index = dac.write_component = 0;
  dac.read_index = dac.read_component = 0;
}

void Vga::program_layout(VgaLayout l, Ticks now) {
  layout = l;
  timing_origin = now;
  seq = {};
  gc = {};
  attr.flip_data = false;
  attr.index = 0;
  attr.mode_control = (l == VgaLayout::planar640) ? 0x01 : 0x0C;
  crtc = {};
  if (l == VgaLayout::text80x25) {
    crtc.regs[0x0A] = 0x0D;  // cursor on scan lines 13-14 of the 16-line cell
    crtc.regs[0x0B] = 0x0E;
  } else {
    crtc.regs[0x0A] = 0x20;  // no cursor in graphics modes
  }
  latch = {};
}

bool Vga::default_write_state() const {
  return seq.map_mask == 0x0F && (gc.mode & 3) == 0 && gc.enable_set_reset == 0 && gc.rotate == 0 &&
         gc.bit_mask == 0xFF;
}

void Vga::write_planar(u16 offset, u8 value) {
  if (default_write_state()) {
    ++plane_writes_;
    vram_[offset] = u32{value} * 0x01010101u;
    return;
  }
  const int write_mode = gc.mode & 3;
  const int function = (gc.rotate >> 3) & 3;
  const u8 rotated = rotate_right(value, gc.rotate & 7);
  u8 mask = gc.bit_mask;
  for (int p = 0; p < 4; ++p) {
    u8 data = 0;
    switch (write_mode) {
      case 0: data = ((gc.enable_set_reset >> p) & 1) ? (((gc.set_reset >> p) & 1) ? 0xFF : 0x00) : rotated; break;
      case 1: data = latch[p]; break;
      case 2: data = ((value >> p) & 1) ? 0xFF : 0x00; break;
      case 3: data = ((gc.set_reset >> p) & 1) ? 0xFF : 0x00; break;
    }
    u8 m = (write_mode == 3) ? static_cast<u8>(mask & rotated) : mask;
    if (write_mode != 1) {
      switch (function) {
        case 1: data &= latch[p]; break;
        case 2: data |= latch[p]; break;
        case 3: data ^= latch[p]; break;
        default: break;
      }
      data = static_cast<u8>((data & m) | (latch[p] & ~m));
    }
    if ((seq.map_mask >> p) & 1) set_plane(p, offset, data);
  }
}

namespace {
// A colour's four planes as the bytes of a word: FFh in the planes whose bit the colour has.
constexpr u32 colour_planes(u8 colour) {
  return (colour & 1 ? 0x000000FFu : 0) | (colour & 2 ? 0x0000FF00u : 0) | (colour & 4 ? 0x00FF0000u : 0) |
         (colour & 8 ? 0xFF000000u : 0);
}
}  // namespace

void Vga::write_pixels(u32 offset, u8 bit_mask, u8 colour) {
  const u32 bits = u32{bit_mask} * 0x01010101u;
  ++plane_writes_;
  u32& w = vram_[offset & 0xFFFF];
  if (colour & 0x80) w ^= bits & colour_planes(colour);
  else w = (w & ~bits) | (bits & colour_planes(colour));
}

void Vga::draw_glyph_cell(u32 offset, const u8* glyph, u8 colour) {
  // One word a scan line: the glyph byte in the planes of the colour, 0 in the others.
  const u32 planes = colour_planes(colour);
  if (offset + 15 * 80u >= kPlaneSize) return;  // a cell past the planes' end draws nothing
  u8 rows[16];
  std::memcpy(rows, glyph, sizeof rows);  // a copy the stores below cannot touch
  u32* dst = vram_.data() + offset;
  ++plane_writes_;
  if (colour & 0x80) {
    for (u32 y = 0; y < 16; ++y) dst[y * 80u] ^= (rows[y] * 0x01010101u) & planes;
    return;
  }
  for (u32 y = 0; y < 16; ++y) dst[y * 80u] = (rows[y] * 0x01010101u) & planes;
}

void Vga::move_planes(u32 to, u32 from, u32 count) {
  if (to + count > kPlaneSize || from + count > kPlaneSize) return;
  ++plane_writes_;
  std::memmove(vram_.data() + to, vram_.data() + from, count * sizeof(u32));
}

void Vga::clear_planes(u32 offset, u32 count) {
  if (offset + count > kPlaneSize) return;
  ++plane_writes_;
  std::fill(vram_.begin() + offset, vram_.begin() + offset + count, 0u);
}

void Vga::load_character_generator(const u8* glyphs) { std::memcpy(text_font_.data(), glyphs, text_font_.size()); }

bool Vga::visible_planes_changed(std::vector<u32>& seen, u16& seen_start, u64& seen_writes) const {
  constexpr u32 kVisible = 80 * 480;
  const u16 start = crtc.start_address();
  // No store reached the planes since the last look: nothing to compare (the common case, a
  // frame that only the colour pulse changes).
  if (seen_writes == plane_writes_ && seen.size() == kVisible && start == seen_start) return false;
  seen_writes = plane_writes_;
  // The visible bytes may wrap at the end of the 64 KiB.
  const u32 first = std::min<u32>(kVisible, kPlaneSize - start);
  bool changed = seen.size() != kVisible || start != seen_start;
  if (!changed)
    changed =
        std::memcmp(vram_.data() + start, seen.data(), first * sizeof(u32)) != 0 ||
        (first < kVisible && std::memcmp(vram_.data(), seen.data() + first, (kVisible - first) * sizeof(u32)) != 0);
  if (changed) {
    seen.resize(kVisible);
    seen_start = start;
    std::memcpy(seen.data(), vram_.data() + start, first * sizeof(u32));
    if (first < kVisible) std::memcpy(seen.data() + first, vram_.data(), (kVisible - first) * sizeof(u32));
  }
  return changed;
}

u8 Vga::read_planar(u16 offset) {
  for (int p = 0; p < 4; ++p) latch[p] = plane(p, offset);
  if (gc.mode & 0x08) {  // read mode 1: colour compare
    u8 result = 0xFF;
    for (int p = 0; p < 4; ++p) {
      if (!((gc.dont_care >> p) & 1)) continue;
      u8 want = ((gc.colour_compare >> p) & 1) ? 0xFF : 0x00;
      result &= static_cast<u8>(~(latch[p] ^ want));
    }
    return result;
  }
  return latch[gc.read_map & 3];
}

void Vga::attr_write(u8 value) {
  if (!attr.flip_data) {
    attr.index = value & 0x1F;
  } else {
    u8 i = attr.index & 0x1F;
    if (i < 16) attr.palette[i] = value & 0x3F;
    else if (i == 0x10) attr.mode_control = value;
    else if (i == 0x14) attr.colour_select = value & 0x0F;
  }
  attr.flip_data = !attr.flip_data;
}

void Vga::port_write(u16 port, u8 value) {
  switch (port) {
    case 0x3C0: attr_write(value); break;
    case 0x3C4: seq.index = value; break;
    case 0x3C5:
      if ((seq.index & 7) == 2) seq.map_mask = value & 0x0F;
      break;
    case 0x3C7:
      dac.read_index = value;
      dac.read_component = 0;
      break;
    case 0x3C8:
      dac.write_index = value;
      dac.write_component = 0;
      break;
    case 0x3C9:
      dac.rgb[dac.write_index][dac.write_component] = value & 0x3F;
      if (++dac.write_component == 3) {
        dac.write_component = 0;
        ++dac.write_index;
      }
      break;
    case 0x3CE: gc.index = value; break;
    case 0x3CF:
      switch (gc.index & 0x0F) {
        case 0: gc.set_reset = value & 0x0F; break;
        case 1: gc.enable_set_reset = value & 0x0F; break;
        case 2: gc.colour_compare = value & 0x0F; break;
        case 3: gc.rotate = value & 0x1F; break;
        case 4: gc.read_map = value & 3; break;
        case 5: gc.mode = value & 0x7B; break;
        case 7: gc.dont_care = value & 0x0F; break;
        case 8: gc.bit_mask = value; break;
        default: break;
      }
      break;
    case 0x3D4: crtc.index = value; break;
    case 0x3D5:
      if (crtc.index < crtc.regs.size()) crtc.regs[crtc.index] = value;
      break;
    default: break;
  }
}

u8 Vga::port_read(u16 port, Ticks now) {
  switch (port) {
    case 0x3C0: return attr.index;
    case 0x3C5: return (seq.index & 7) == 2 ? seq.map_mask : 0;
    case 0x3C8: return dac.write_index;
    case 0x3C9: {
      u8 v = dac.rgb[dac.read_index][dac.read_component];
      if (++dac.read_component == 3) {
        dac.read_component = 0;
        ++dac.read_index;
      }
      return v;
    }
    case 0x3CE: return gc.index;
    case 0x3D4: return crtc.index;
    case 0x3D5: return crtc.index < crtc.regs.size() ? crtc.regs[crtc.index] : 0;
    case 0x3DA: {
      attr.flip_data = false;
      bool vr = in_retrace(now);
      return static_cast<u8>((vr ? 0x08 : 0) | (vr ? 0x01 : 0));
    }
    default: return 0xFF;
  }
}

VgaTiming Vga::timing() const {
  if (layout == VgaLayout::planar640) return {60, 525, 2};
  return {70, 449, 2};
}

Ticks Vga::frame_start(u64 k) const {
  const u64 hz = timing().refresh_hz;
  return timing_origin + (k * kPitHz + hz - 1) / hz;
}

u64 Vga::frame_index(Ticks now) const {
  if (now < timing_origin) return 0;
  return (now - timing_origin) * timing().refresh_hz / kPitHz;
}

bool Vga::in_retrace(Ticks now) const {
  const u64 k = frame_index(now);
  if (k == 0) return false;
  const VgaTiming t = timing();
  const Ticks retrace_ticks = (kPitHz * t.retrace_lines) / (u64{t.refresh_hz} * t.total_lines);
  return now - frame_start(k) < retrace_ticks;
}

std::array<u32, 16> Vga::palette_rgb() const {
  std::array<u32, 16> out{};
  for (int i = 0; i < 16; ++i) {
    u8 reg = static_cast<u8>(((attr.colour_select & 0x0C) << 4) | (attr.palette[i] & 0x3F));
    const auto& c = dac.rgb[reg];
    out[i] = (u32{dac6_to_8(c[0])} << 16) | (u32{dac6_to_8(c[1])} << 8) | dac6_to_8(c[2]);
  }
  return out;
}

void Vga::render_text(u8* out, Ticks now) const {
  // Blink: characters with attribute bit 7 blink every 16 frames; the cursor every 8.
  const u64 frame = frame_index(now);
  const bool blink_on = (frame / 16) % 2 == 0;
  const bool cursor_on = (frame / 8) % 2 == 0;
  const bool blink_mode = (attr.mode_control & 0x08) != 0;
  const u32 start = crtc.start_address();
  const u32 cursor = crtc.cursor_location();
  const int cur_start = crtc.regs[0x0A] & 0x1F;
  const int cur_end = crtc.regs[0x0B] & 0x1F;
  const bool cursor_visible = !(crtc.regs[0x0A] & 0x20);
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) {
      const u32 cell = start + static_cast<u32>(row * 80 + col);
      const u32 addr = (cell * 2) & (kTextSize - 1);
      const u8 ch = text[addr];
      const u8 at = text[(addr + 1) & (kTextSize - 1)];
      u8 fg = at & 0x0F;
      u8 bg = blink_mode ? ((at >> 4) & 0x07) : (at >> 4);
      if (blink_mode && (at & 0x80) && !blink_on) fg = bg;
      const bool cursor_here = cursor_visible && cursor_on && (cell & 0xFFFF) == cursor;
      for (int y = 0; y < 16; ++y) {
        u8 bits = text_font_[ch * 16u + static_cast<u32>(y)];
        if (cursor_here && y >= cur_start && y <= cur_end) bits = 0xFF;
        u8* px = out + (row * 16 + y) * 640 + col * 8;
        for (int x = 0; x < 8; ++x) px[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

void Vga::render_indices(u8* out, Ticks now) const {
  if (layout == VgaLayout::text80x25) {
    render_text(out, now);
    return;
  }
  const u32 start = crtc.start_address();
  const u8 enable = 0x0F;  // colour plane enable: all four planes shown
  for (int y = 0; y < 480; ++y) {
    for (int xb = 0; xb < 80; ++xb) {
      const u32 off = (start + static_cast<u32>(y * 80 + xb)) & 0xFFFF;
      const u32 w = vram_[off];
      u64 v = kSpread.lut[w & 0xFF] | (kSpread.lut[(w >> 8) & 0xFF] << 1) | (kSpread.lut[(w >> 16) & 0xFF] << 2) |
              (kSpread.lut[w >> 24] << 3);
      v &= 0x0101010101010101ull * enable;
      std::memcpy(out + y * 640 + xb * 8, &v, 8);
    }
  }
}

void Vga::render_rgb(u32* out, Ticks now) const {
  const auto pal = palette_rgb();
  if (layout == VgaLayout::text80x25) {
    std::vector<u8> idx(640 * 400);
    render_text(idx.data(), now);
    for (size_t i = 0; i < idx.size(); ++i) out[i] = pal[idx[i]];
    return;
  }
  // Two pixels at a time: a pair of colour indices to their two RGB values.
  std::array<u64, 256> pair;
  for (int i = 0; i < 256; ++i) pair[i] = pal[i & 0x0F] | (u64{pal[i >> 4]} << 32);
  const u32 start = crtc.start_address();
  const u32* words = vram_.data();
  for (u32 i = 0; i < 480 * 80; ++i) {
    const u32 w = words[(start + i) & 0xFFFF];
    const u64 v = kSpread.lut[w & 0xFF] | (kSpread.lut[(w >> 8) & 0xFF] << 1) | (kSpread.lut[(w >> 16) & 0xFF] << 2) |
                  (kSpread.lut[w >> 24] << 3);
    // Bytes 2k and 2k+1 of v hold pixels 2k and 2k+1: fold each pair into one byte.
    const u64 folded = v | (v >> 4);
    u32* px = out + i * 8;
    for (int k = 0; k < 4; ++k) std::memcpy(px + 2 * k, &pair[(folded >> (16 * k)) & 0xFF], 8);
  }
}

}  // namespace pc
