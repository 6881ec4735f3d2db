// The fixed-point article's C routines, as printed, in the arithmetic of a 16-bit compiler: the
// numbers the text quotes, and no overflow over the ranges it promises.
#include <math.h>

#include <gtest/gtest.h>

#include <cmath>

#include "quadrel.h"

// The routines in the order the article prints them, not sorted.
// clang-format off
namespace fixed {
#include "sintab.c"
#include "rotate.c"
#include "edge.c"
#include "mix.c"
}  // namespace fixed
// clang-format on

namespace {

long long v(m16::S16 x) { return x; }

TEST(FixedListings, TheSineTableHoldsTheValuesTheTextQuotes) {
  fixed::makesin();
  const struct {
    int i;
    long long want;
  } quoted[] = {{0, 0}, {1, 402}, {16, 6270}, {32, 11585}, {64, 16384}, {128, 0}, {192, -16384}};
  for (auto q : quoted) EXPECT_EQ(v(fixed::sintab[q.i]), q.want) << "sintab[" << q.i << "]";
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(v(fixed::sintab[i]), std::lround(std::sin(i * 2 * M_PI / 256) * 16384)) << "rounded to nearest at " << i;
}

TEST(FixedListings, RotateGivesTheWorkedExamplesAndHoldsItsRange) {
  fixed::makesin();
  const struct {
    int x, y, a, want_x, want_y;
  } cases[] = {
      {100, 50, 32, 35, 106}, {100, 0, 32, 71, 71}, {100, 0, 64, 0, 100}, {100, 0, 128, -100, 0}, {-7, 3, 0, -7, 3}};
  for (auto c : cases) {
    m16::S16 x = c.x, y = c.y;
    fixed::rotate(&x, &y, c.a);
    EXPECT_EQ(v(x), c.want_x) << c.x << "," << c.y << " by " << c.a;
    EXPECT_EQ(v(y), c.want_y) << c.x << "," << c.y << " by " << c.a;
  }
  // Any 16-bit point whose turned copy is still a 16-bit point: the products stay in the longs.
  for (int a = 0; a < 256; a += 5)
    for (int p : {-23170, -32768 / 2, 0, 23170}) {
      m16::S16 x = p, y = 23170 - (p < 0 ? -p : p);
      EXPECT_NO_THROW(fixed::rotate(&x, &y, a)) << p << " by " << a;
    }
}

TEST(FixedListings, EdgeStartsHalfAPixelInAndEndsOnItsEndPoint) {
  const struct {
    int x0, y0, x1, y1;
    std::vector<long long> want;
  } cases[] = {{10, 0, 17, 4, {10, 12, 14, 15, 17}},  // the text's example
               {17, 0, 10, 4, {17, 15, 14, 12, 10}},  // the same edge, leaning left
               {0, 0, 639, 1, {0, 639}},              // a slope of 639 does not fit an int
               {5, 100, 5, 479, std::vector<long long>(380, 5)}};
  for (const auto& c : cases) {
    std::vector<m16::S16> xs(c.want.size());
    fixed::edge(c.x0, c.y0, c.x1, c.y1, xs.data());
    std::vector<long long> got(xs.begin(), xs.end());
    EXPECT_EQ(got, c.want) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
  }
}

TEST(FixedListings, MixIsExactOverEveryIntAndWeight) {
  const int values[] = {-32768, -1000, -129, -1, 0, 1, 127, 128, 200, 255, 256, 1000, 32767};
  for (int a : values)
    for (int b : values)
      for (int t = 0; t <= 256; ++t) {
        long long got = 0;
        ASSERT_NO_THROW(got = v(fixed::mix(a, b, t))) << a << ", " << b << ", " << t;
        const long long sum = static_cast<long long>(a) * (256 - t) + static_cast<long long>(b) * t;
        ASSERT_EQ(got, sum >> 8) << a << ", " << b << ", " << t;  // floor, as the SAR of the long
      }
}

}  // namespace
