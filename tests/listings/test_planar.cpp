// The planar article's C routines, as printed, drawing on the virtual PC's VGA in mode 12h.
#include <math.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "bus.h"

// The routines in the order the article prints them, not sorted.
// clang-format off
namespace planar {
#include "vga.c"
#include "plotslow.c"
#include "plot2.c"
#include "plot3.c"
#include "hline.c"
#include "line.c"
#include "vcopy.c"
#include "setrgb.c"
#include "vsync.c"
}  // namespace planar
// clang-format on

namespace {

using listings::VgaBus;
using Pixels = std::set<std::pair<int, int>>;

void gc(int index, int value) { GC(m16::S16(index), m16::S16(value)); }

struct Dot {
  int x, y, c;
};
// Corners, both ends of a byte, and colours with every plane bit on and off.
const Dot kDots[] = {{0, 0, 15}, {639, 0, 1}, {0, 479, 8}, {639, 479, 6}, {7, 100, 9}, {8, 100, 0}, {321, 240, 10}};

// Every plot routine sets exactly its pixel, over a screen where stale latches or a wrong mask
// would show in the neighbours.
TEST(PlanarListings, EveryPlotSetsItsPixelAndNothingElse) {
  for (int way = 0; way < 3; ++way) {
    VgaBus bus;
    bus.fill_pattern();
    Pixels want;
    for (const Dot& d : kDots) {
      switch (way) {
        case 0: planar::plot_slow(d.x, d.y, static_cast<unsigned char>(d.c)); break;
        case 1:
          gc(5, 2);
          planar::plot2(d.x, d.y, static_cast<unsigned char>(d.c));
          break;
        case 2:
          gc(5, 3);
          gc(0, d.c);
          planar::plot3(d.x, d.y);
          break;
      }
      if (d.c != VgaBus::pattern(d.x, d.y)) want.insert({d.x, d.y});
      EXPECT_EQ(bus.colour(d.x, d.y), d.c) << "way " << way << " at " << d.x << "," << d.y;
    }
    EXPECT_EQ(bus.changed(), want) << "way " << way;
  }
}

TEST(PlanarListings, PlotSlowLeavesTheCardAsTheHouseRuleSays) {
  VgaBus bus;
  planar::plot_slow(10, 10, 12);
  bus.expect_house_rule("plot_slow");
}

Pixels span(int x1, int x2, int y) {
  Pixels p;
  for (int x = x1; x <= x2; ++x)
    if (VgaBus::pattern(x, y) != 5) p.insert({x, y});
  return p;
}

TEST(PlanarListings, HlineFillsExactlyItsSpan) {
  struct {
    int x1, x2;
  } spans[] = {{2, 5}, {3, 3}, {0, 7}, {7, 8}, {2, 13}, {8, 15}, {5, 100}, {0, 639}, {633, 639}};
  for (auto s : spans) {
    VgaBus bus;
    bus.fill_pattern();
    planar::hline(s.x1, s.x2, 200, 5);
    EXPECT_EQ(bus.changed(), span(s.x1, s.x2, 200)) << s.x1 << "-" << s.x2;
    bus.expect_house_rule("hline");
  }
}

// A line as the article promises it, in a colour the background never has: its first and last
// points, one dot for each step of the long axis and no more, neighbours at most one apart across.
void expect_line(const VgaBus& bus, int x0, int y0, int x1, int y1, int colour) {
  const std::string name =
      std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1);
  EXPECT_EQ(bus.colour(x0, y0), colour) << name << ": first point";
  EXPECT_EQ(bus.colour(x1, y1), colour) << name << ": last point";
  const bool x_major = std::abs(x1 - x0) >= std::abs(y1 - y0);
  std::map<int, std::vector<int>> at;  // long-axis coordinate -> short-axis coordinates of dots
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (bus.colour(x, y) == colour) at[x_major ? x : y].push_back(x_major ? y : x);
  const int from = x_major ? std::min(x0, x1) : std::min(y0, y1), to = x_major ? std::max(x0, x1) : std::max(y0, y1);
  ASSERT_FALSE(at.empty()) << name;
  EXPECT_EQ(at.begin()->first, from) << name;
  EXPECT_EQ(at.rbegin()->first, to) << name;
  EXPECT_EQ(static_cast<int>(at.size()), to - from + 1) << name << ": a gap";
  int prev = INT_MIN;
  for (auto& [k, across] : at) {
    EXPECT_EQ(across.size(), 1u) << name << ": " << across.size() << " dots at " << k;
    if (prev != INT_MIN) {
      EXPECT_LE(std::abs(across[0] - prev), 1) << name << ": a jump at " << k;
    }
    prev = across[0];
  }
}

struct Seg {
  int x0, y0, x1, y1;
};
// All eight octants, both axes, a dot, and the screen's corners.
const Seg kLines[] = {{100, 100, 180, 130}, {100, 100, 130, 180}, {100, 100, 20, 130}, {100, 100, 70, 180},
                      {100, 100, 180, 70},  {100, 100, 130, 20},  {100, 100, 20, 70},  {100, 100, 70, 20},
                      {5, 50, 300, 50},     {50, 5, 50, 300},     {77, 77, 77, 77},    {0, 0, 639, 479},
                      {639, 0, 0, 479},     {3, 9, 4, 10}};

TEST(PlanarListings, LineRunsFromItsFirstPointToExactlyItsLast) {
  for (const Seg& s : kLines) {
    VgaBus bus;
    bus.fill_pattern();
    gc(5, 3);
    gc(0, 14);
    planar::line(s.x0, s.y0, s.x1, s.y1);
    expect_line(bus, s.x0, s.y0, s.x1, s.y1, 14);
    for (auto [x, y] : bus.changed()) EXPECT_EQ(bus.colour(x, y), 14) << "a stray pixel at " << x << "," << y;
  }
}

// The order the article gives: a filled box in write mode 0, then lines and dots in write mode 3
// with only the mode and the colour set again. A bit mask left behind would cut them to pieces.
TEST(PlanarListings, ALineAfterAFilledBoxIsWhole) {
  VgaBus bus;
  bus.fill_pattern();
  planar::box(10, 10, 21, 40, 4);  // right edge 21: bit mask 0FCh if it is left behind
  for (int y = 10; y <= 40; ++y)
    for (int x = 10; x <= 21; ++x) ASSERT_EQ(bus.colour(x, y), 4) << x << "," << y;
  gc(5, 3);
  gc(0, 13);
  planar::line(100, 300, 400, 360);
  expect_line(bus, 100, 300, 400, 360, 13);
  for (int x = 0; x < 8; ++x) {
    planar::plot3(200 + x, 100);
    EXPECT_EQ(bus.colour(200 + x, 100), 13) << "plot3 at " << 200 + x;
  }
}

TEST(PlanarListings, Plot2ThenTheHouseRuleBackThenHline) {
  VgaBus bus;
  bus.fill_pattern();
  gc(5, 2);
  planar::plot2(300, 20, 11);
  gc(8, 0xFF);
  gc(5, 0);
  planar::hline(290, 310, 21, 5);
  Pixels want = span(290, 310, 21);
  if (VgaBus::pattern(300, 20) != 11) want.insert({300, 20});
  EXPECT_EQ(bus.changed(), want);
}

TEST(PlanarListings, VcopyCopiesAllFourPlanesThroughTheLatches) {
  VgaBus bus;
  bus.fill_pattern();
  planar::vcopy(80 * 10, 0x9600, 80 * 4);   // four lines into the spare memory
  planar::vcopy(0x9600, 80 * 300, 80 * 4);  // and back, lower down
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(bus.colour(x, 300 + y), VgaBus::pattern(x, 10 + y)) << x << "," << y;
  EXPECT_EQ(bus.vga.gc.mode & 3, 0);
  bus.expect_house_rule("vcopy");
}

TEST(PlanarListings, SetrgbReachesTheColourThroughTheBiosPalette) {
  VgaBus bus;
  for (int c = 0; c < 16; ++c) planar::setrgb(c, c * 4, 63 - c * 4, c & 1 ? 63 : 0);
  const auto rgb = bus.vga.palette_rgb();
  for (int c = 0; c < 16; ++c) {
    const unsigned want = (unsigned{pc::Vga::dac6_to_8(static_cast<pc::u8>(c * 4))} << 16) |
                          (unsigned{pc::Vga::dac6_to_8(static_cast<pc::u8>(63 - c * 4))} << 8) |
                          pc::Vga::dac6_to_8(c & 1 ? 63 : 0);
    EXPECT_EQ(rgb[static_cast<size_t>(c)], want) << "colour " << c;
  }
}

TEST(PlanarListings, VsyncReturnsAtTheStartOfARetrace) {
  VgaBus bus;
  for (pc::Ticks start : {pc::Ticks{0}, pc::Ticks{5000}, bus.vga.frame_start(3) + 10}) {
    bus.now = start;
    planar::vsync();
    EXPECT_TRUE(bus.vga.in_retrace(bus.now));
    const pc::Ticks began = bus.vga.frame_start(bus.vga.frame_index(bus.now));
    EXPECT_GT(began, start) << "it must wait for a retrace that begins after the call";
    EXPECT_LE(bus.now - began, 2 * VgaBus::kPortRead);
  }
}

}  // namespace
