// The VGA adapter: four 64 KiB bit planes for the 16-colour graphics mode, the text buffer, the
// write and read logic between the CPU and the planes, the attribute palette, the 256-entry DAC,
// the CRT controller and the display timing that input status 1 reports.
//
// Ports:
//   3C0h       attribute controller, index and data through one flip-flop (reset by reading 3DAh)
//   3C4h/3C5h  sequencer index/data; register 2 is the map mask (planes a CPU write reaches)
//   3C7h/3C8h  DAC read index / write index; 3C9h DAC data, red, green, blue, 6 bits each;
//              the index steps on after the third component
//   3CEh/3CFh  graphics controller index/data: 0 set/reset, 1 enable set/reset, 2 colour compare,
//              3 data rotate and function, 4 read map select, 5 mode (write mode, read mode),
//              7 colour don't care, 8 bit mask
//   3D4h/3D5h  CRT controller index/data: 0Ah/0Bh cursor start/end, 0Ch/0Dh start address
//              (high/low), 0Eh/0Fh cursor location (high/low)
//   3DAh       input status 1: bit 3 set during vertical retrace, bit 0 during blanking
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "pc/types.h"

namespace pc {

enum class VgaLayout : u8 {
  text80x25,  // B800h, character and attribute bytes, 8x16 cells, 70 Hz
  planar640,  // A000h, four planes, 80 bytes a scan line, 480 lines, 60 Hz
};

struct VgaTiming {
  u32 refresh_hz;
  u32 total_lines;
  u32 retrace_lines;
};

class Vga {
 public:
  static constexpr u32 kPlaneSize = 0x10000;
  static constexpr u32 kTextSize = 0x8000;

  struct Sequencer {
    u8 index = 0;
    u8 map_mask = 0x0F;
  };
  struct Graphics {
    u8 index = 0;
    u8 set_reset = 0;
    u8 enable_set_reset = 0;
    u8 colour_compare = 0;
    u8 rotate = 0;  // bits 0-2 rotate count, bits 3-4 function (0 copy, 1 AND, 2 OR, 3 XOR)
    u8 read_map = 0;
    u8 mode = 0;  // bits 0-1 write mode, bit 3 read mode
    u8 dont_care = 0x0F;
    u8 bit_mask = 0xFF;
  };
  struct Attribute {
    bool flip_data = false;  // the 3C0h flip-flop: false means the next write is an index
    u8 index = 0;
    std::array<u8, 16> palette{};
    u8 mode_control = 0;
    u8 colour_select = 0;
  };
  struct Dac {
    std::array<std::array<u8, 3>, 256> rgb{};
    u8 write_index = 0;
    u8 write_component = 0;
    u8 read_index = 0;
    u8 read_component = 0;
  };
  struct Crtc {
    u8 index = 0;
    std::array<u8, 0x19> regs{};
    u16 start_address() const { return static_cast<u16>((regs[0x0C] << 8) | regs[0x0D]); }
    u16 cursor_location() const { return static_cast<u16>((regs[0x0E] << 8) | regs[0x0F]); }
  };

  Sequencer seq;
  Graphics gc;
  Attribute attr;
  Dac dac;
  Crtc crtc;

  std::vector<u8> text;  // the B800h window, 32 KiB
  std::array<u8, 4> latch{};

  VgaLayout layout = VgaLayout::text80x25;
  Ticks timing_origin = 0;  // when the current mode's frames began

  Vga();

  // Power-on register values for a layout: the state a BIOS mode set leaves. Clears nothing.
  void program_layout(VgaLayout l, Ticks now);
  void load_default_palette();  // attribute palette 0-5, 14h, 7, 38h-3Fh and the 64 EGA colours

  // CPU accesses through the graphics window (offset within A000h) and the text window (B800h).
  void write_planar(u16 offset, u8 value);
  u8 read_planar(u16 offset);
  bool default_write_state() const;

  // What the video BIOS does to the planes, each in one step where a BIOS of bytes and ports
  // would program the graphics controller for it. Offsets are plane byte offsets (80 a scan line);
  // a colour with bit 7 set is XORed into what is there.
  // Write pixel: the pixels of `bit_mask` in byte `offset` take the colour.
  void write_pixels(u32 offset, u8 bit_mask, u8 colour);
  // One 8x16 character cell from `offset` down, 16 scan lines: the glyph's bits in the colour and
  // the rest colour 0 (with XOR, the glyph's bits XORed in and the rest left).
  void draw_glyph_cell(u32 offset, const u8* glyph, u8 colour);
  // `count` bytes of every plane copied from `from` to `to` (overlapping as memmove), and set to 0.
  void move_planes(u32 to, u32 from, u32 count);
  void clear_planes(u32 offset, u32 count);
  void clear_planes() { clear_planes(0, kPlaneSize); }
  // The text mode's character generator: 256 glyphs of 16 bytes.
  void load_character_generator(const u8* glyphs);

  // One plane's byte, whatever the planes' layout: for tests and tools that look at the planes.
  u8 plane(int p, u32 offset) const { return static_cast<u8>(vram_[offset & 0xFFFF] >> (8 * p)); }
  void set_plane(int p, u32 offset, u8 v) {
    u32& w = vram_[offset & 0xFFFF];
    ++plane_writes_;
    w = (w & ~(0xFFu << (8 * p))) | (u32{v} << (8 * p));
  }
  void fill_planes(u8 v) {
    ++plane_writes_;
    std::fill(vram_.begin(), vram_.end(), u32{v} * 0x01010101u);
  }
  // The monitor's copy of what the graphics mode shows: true when the visible bytes of the planes
  // (from the display start) differ from `seen`, which then takes them. `seen` is opaque to the
  // caller; an empty one differs from everything. `seen_writes` is the count of plane stores at
  // the last look: while it holds, nothing is compared.
  bool visible_planes_changed(std::vector<u32>& seen, u16& seen_start, u64& seen_writes) const;

  void port_write(u16 port, u8 value);
  u8 port_read(u16 port, Ticks now);

  // Display timing. Frame k of the current mode begins at frame_start(k); its first
  // `retrace_lines` lines are the vertical retrace (frame 0, straight after the mode set, shows
  // no retrace).
  VgaTiming timing() const;
  Ticks frame_start(u64 k) const;
  u64 frame_index(Ticks now) const;
  bool in_retrace(Ticks now) const;
  Ticks next_retrace_start(Ticks now) const { return frame_start(frame_index(now) + 1); }

  // What the monitor shows. Sizes: 640x480 graphics, 640x400 text (8x16 cells).
  int display_width() const { return 640; }
  int display_height() const { return layout == VgaLayout::planar640 ? 480 : 400; }
  // Colour index (0-15, attribute palette input) of every displayed pixel.
  void render_indices(u8* out, Ticks now) const;
  // The RGB (0xRRGGBB) shown for each of the 16 colour indices, from the palette and DAC.
  std::array<u32, 16> palette_rgb() const;
  // Both at once: 0xRRGGBB per pixel.
  void render_rgb(u32* out, Ticks now) const;

  static u8 dac6_to_8(u8 v) { return static_cast<u8>((v * 255 + 31) / 63); }

 private:
  void attr_write(u8 value);
  void render_text(u8* out, Ticks now) const;

  // The four planes, interleaved: byte p of vram_[offset] is plane p's byte at that offset, so
  // that a text cell of 8x16 pixels is 16 words, not 64 bytes in four places.
  std::vector<u32> vram_;
  u64 plane_writes_ = 0;                  // every store to the planes counts, so a monitor can skip a compare
  std::array<u8, 256 * 16> text_font_{};  // the character generator used in text mode
};

}  // namespace pc
