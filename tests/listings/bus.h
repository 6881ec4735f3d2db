// The virtual PC's VGA behind the listings' runtime: ports to pc::Vga's ports, the A000h segment to
// its planes through the CPU write and read logic, and a clock that moves on a little with every
// port read, as a real bus access takes time.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "pc/vga.h"
#include "quadrel.h"

namespace listings {

struct VgaBus : m16::Bus {
  pc::Vga vga;
  pc::Ticks now = 0;
  static constexpr pc::Ticks kPortRead = 2;  // about 1.7 microseconds

  VgaBus() {
    vga.program_layout(pc::VgaLayout::planar640, 0);
    m16::bus = this;
  }
  ~VgaBus() override { m16::bus = nullptr; }

  void out(unsigned port, unsigned value) override {
    vga.port_write(static_cast<pc::u16>(port), static_cast<pc::u8>(value));
  }
  unsigned in(unsigned port) override {
    now += kPortRead;
    return vga.port_read(static_cast<pc::u16>(port), now);
  }
  unsigned read(unsigned segment, unsigned offset) override {
    EXPECT_EQ(segment, 0xA000u) << "a read outside the graphics window";
    return vga.read_planar(static_cast<pc::u16>(offset));
  }
  void write(unsigned segment, unsigned offset, unsigned value) override {
    EXPECT_EQ(segment, 0xA000u) << "a write outside the graphics window";
    vga.write_planar(static_cast<pc::u16>(offset), static_cast<pc::u8>(value));
  }

  // The colour of pixel (x, y), from the four planes.
  int colour(int x, int y) const {
    const auto off = static_cast<pc::u32>(y * 80 + x / 8);
    const int bit = 7 - (x & 7);
    int c = 0;
    for (int p = 0; p < 4; ++p) c |= ((vga.plane(p, off) >> bit) & 1) << p;
    return c;
  }
  // Every pixel a colour of its own pattern, so that a byte written from stale latches or under a
  // wrong mask shows. Colours 0-12, all four planes: 13 to 15 are left for what the tests draw.
  static int pattern(int x, int y) { return (x * 7 + y * 3 + (x >> 3)) % 13; }
  void fill_pattern() {
    for (int y = 0; y < 480; ++y)
      for (int xb = 0; xb < 80; ++xb)
        for (int p = 0; p < 4; ++p) {
          int byte = 0;
          for (int b = 0; b < 8; ++b) byte |= ((pattern(xb * 8 + b, y) >> p) & 1) << (7 - b);
          vga.set_plane(p, static_cast<pc::u32>(y * 80 + xb), static_cast<pc::u8>(byte));
        }
  }
  // The pixels that differ from the pattern.
  std::set<std::pair<int, int>> changed() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (colour(x, y) != pattern(x, y)) out.insert({x, y});
    return out;
  }
  // The registers every routine of the planar article leaves as it found them.
  void expect_house_rule(const char* after) const {
    EXPECT_EQ(vga.seq.map_mask, 0x0F) << after;
    EXPECT_EQ(vga.gc.bit_mask, 0xFF) << after;
    EXPECT_EQ(vga.gc.enable_set_reset, 0) << after;
    EXPECT_EQ(vga.gc.read_map, 0) << after;
    EXPECT_EQ(vga.gc.rotate, 0) << after;
  }
};

}  // namespace listings
