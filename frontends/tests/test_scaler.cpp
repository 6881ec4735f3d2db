// The picture on a host's pixels: where it goes in an area, and the sharp scale's share of each
// picture pixel in each host pixel.
#include <gtest/gtest.h>

#include <numeric>

#include "frontends/common/scaler.h"

namespace {

using picture::View;

TEST(PictureFit, FillsAt4To3AtAnyFractionOrWholeMultiplesOnly) {
  struct Case {
    int w, h, scale;
    View want;
  };
  const Case cases[] = {
      {640, 480, 0, {0, 0, 640, 480}},
      {1366, 768, 0, {171, 0, 1024, 768}},  // full screen on a laptop: the height filled
      {1920, 1080, 0, {240, 0, 1440, 1080}},
      {1280, 1024, 0, {0, 32, 1280, 960}},    // the width filled
      {1001, 700, 0, {34, 0, 932, 699}},      // odd sizes: 4:3 exact, centred
      {400, 400, 0, {0, 50, 400, 300}},       // smaller than the picture
      {1920, 1080, 1, {640, 300, 640, 480}},  // whole multiples up to --scale
      {1920, 1080, 3, {320, 60, 1280, 960}},  // 3x does not fit: 2x
      {600, 300, 2, {100, 0, 400, 300}},      // not even 1x: as large as fits
  };
  for (const Case& c : cases) {
    const View v = picture::fit(c.w, c.h, c.scale);
    EXPECT_EQ(v, c.want) << c.w << "x" << c.h << " scale " << c.scale;
    EXPECT_EQ(v.w * 3, v.h * 4);
  }
}

// Each picture pixel's share of the host pixels: equal to the scale within one host pixel, so no
// row of a glyph is lost or shown twice as thick as its neighbours.
TEST(SharpScale, EveryPicturePixelGetsItsShareAndOnlyEdgesBlend) {
  for (const auto& [src, dest] :
       {std::pair{480, 768}, {480, 1080}, {400, 768}, {640, 1024}, {640, 1440}, {480, 960}, {480, 481}}) {
    const auto taps = picture::taps(src, dest);
    std::vector<int> share(static_cast<size_t>(src), 0);
    int blended = 0;
    for (size_t d = 0; d < taps.size(); ++d) {
      const picture::Tap t = taps[d];
      ASSERT_GE(t.src, 0);
      ASSERT_LT(t.src + (t.next ? 1 : 0), src);
      if (d > 0) {
        ASSERT_LE(taps[d - 1].src, t.src) << "in order";
      }
      share[static_cast<size_t>(t.src)] += picture::kWhole - t.next;
      if (t.next) share[static_cast<size_t>(t.src) + 1] += t.next;
      blended += t.next != 0;
    }
    const double scale = static_cast<double>(dest) / src;
    for (int s = 0; s < src; ++s)
      EXPECT_NEAR(share[static_cast<size_t>(s)] / double(picture::kWhole), scale, 1.0)
          << src << "->" << dest << " pixel " << s;
    EXPECT_LE(blended, src) << "at most one host pixel at each edge mixes two";
    if (dest % src == 0) {
      EXPECT_EQ(blended, 0) << "a whole multiple is nearest neighbour";
    }
  }
}

TEST(SharpScale, TheHostPixelsOfAPictureRange) {
  // Cell row 29 of 480 rows on 768: its 16 rows [464, 480) are host rows [742, 768).
  const picture::Range r = picture::dest_range(464, 480, 480, 768);
  EXPECT_EQ(r.first, 742);
  EXPECT_EQ(r.last, 768);
  const auto taps = picture::taps(480, 768);
  EXPECT_EQ(taps[741], (picture::Tap{463, 0})) << "the host row before shows nothing of it";
  EXPECT_EQ(taps[742], (picture::Tap{463, picture::kWhole * 3 / 5})) << "the first mixes in its top";
  EXPECT_EQ(picture::dest_range(0, 8, 640, 1024).last, 13) << "the pixel that mixes in column 8 is drawn again";
}

TEST(SharpScale, MixAndDim) {
  EXPECT_EQ(picture::mix(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
  EXPECT_EQ(picture::mix(0x123456, 0xFFFFFF, 0), 0x123456u);
  EXPECT_EQ(picture::mix(0xFF0000, 0x0000FF, 64), 0xBF003Fu);
  EXPECT_EQ(picture::dim(0xFFFFFF, picture::kWhole), 0xFFFFFFu);
  EXPECT_EQ(picture::dim(0xFF8040, 128), 0x7F4020u);
}

TEST(CrtFilter, TheGapsDarkenEachRowAlikeAtAnyScale) {
  const auto two = picture::scanlines(480, 960);
  for (size_t d = 0; d < two.size(); d += 2) {
    EXPECT_EQ(two[d], picture::kWhole) << "the row's upper half is lit";
    EXPECT_LT(two[d + 1], picture::kWhole * 3 / 4) << "its lower half in the gap";
  }
  // At a fraction each picture row gets its share of the light, its gap included: no beat pattern
  // of rows with and without a dark line.
  for (const int dest : {768, 1080, 1024}) {
    const auto level = picture::scanlines(480, dest);
    const auto taps = picture::taps(480, dest);
    std::vector<double> light(480, 0);
    for (size_t d = 0; d < level.size(); ++d) {
      light[static_cast<size_t>(taps[d].src)] += level[d] * (picture::kWhole - taps[d].next) / double(picture::kWhole);
      if (taps[d].next)
        light[static_cast<size_t>(taps[d].src) + 1] += level[d] * taps[d].next / double(picture::kWhole);
    }
    const double want = dest / 480.0 * (0.6 + 0.4 * 0.55);
    for (int s = 0; s < 480; ++s)
      EXPECT_NEAR(light[static_cast<size_t>(s)] / picture::kWhole, want, 0.2) << dest << " row " << s;
  }
}

}  // namespace
