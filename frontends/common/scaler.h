// How the machine's picture is shown large on a host's pixels: where it goes (the monitor's 4:3,
// as large as the area allows, at any fraction or at whole multiples only) and how its pixels are
// spread over the host's (the sharp scale).
//
// The sharp scale: every host pixel takes the colours of the picture's pixels it covers, each in
// proportion to how much of it that pixel covers. Scaling up, a host pixel covers at most two of
// the picture's pixels in each direction, so a host pixel either shows one picture pixel exactly
// or blends the two at an edge between them: the same result as scaling up by a large whole
// multiple with nearest neighbour and then down to the size with an area filter. No row or column
// of a glyph is lost, none is doubled more than its neighbours (each is shown over its share of
// host pixels, give or take the one pixel at its edge), and nothing blurs beyond that one pixel.
// The text mode's 640x400 is stretched to 4:3 as a monitor shows it, so its rows scale the same way.
//
// The CRT filter darkens the lower part of each picture row, as the gaps between a monitor's
// scanlines: by how much of each host row falls in the gap, so that it beats no pattern into the
// picture at fractional scales.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picture {

struct View {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const View&) const = default;
};

// The picture's 640x480 (4:3) place in an area of `area_w` x `area_h` host pixels, centred.
// `whole_scale` 0: as large as fits, at any fraction. N: the largest whole multiple up to N that
// fits, and where not even 1 fits, as large as fits.
View fit(int area_w, int area_h, int whole_scale = 0);

// One host pixel on one axis: the first picture pixel it covers and the share of it (out of
// kWhole) that goes to the next one.
inline constexpr int kWhole = 256;
struct Tap {
  int src = 0;
  int next = 0;  // 0..kWhole-1
  bool operator==(const Tap&) const = default;
};
// For each of `dest` host pixels on an axis of `src` picture pixels (dest >= src).
std::vector<Tap> taps(int src, int dest);

// The host pixels [first, last) that show something of the picture pixels [src_first, src_last).
struct Range {
  int first = 0, last = 0;
};
Range dest_range(int src_first, int src_last, int src, int dest);

// The CRT filter's brightness of each host row (out of kWhole), for `dest` rows showing `src`.
std::vector<int> scanlines(int src, int dest);

// a and b (0xRRGGBB) mixed: `share_b` of kWhole of b.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, int share_b) {
  if (share_b == 0) return a;
  const auto s = static_cast<std::uint32_t>(share_b), r = static_cast<std::uint32_t>(kWhole - share_b);
  const std::uint32_t rb = (((a & 0xFF00FF) * r + (b & 0xFF00FF) * s) >> 8) & 0xFF00FF;
  const std::uint32_t g = (((a & 0x00FF00) * r + (b & 0x00FF00) * s) >> 8) & 0x00FF00;
  return rb | g;
}

// Scales a colour by `level` of kWhole.
inline std::uint32_t dim(std::uint32_t c, int level) {
  if (level >= kWhole) return c;
  const auto l = static_cast<std::uint32_t>(level);
  return ((((c & 0xFF00FF) * l) >> 8) & 0xFF00FF) | ((((c & 0x00FF00) * l) >> 8) & 0x00FF00);
}

// The sharp scale of a picture of colour indices (`src_w` x `src_h`, 16 colours) onto host pixels
// (`dest_w` x `dest_h`, each at least the picture's size), with the CRT filter when `crt`: the
// host pixels that show a rectangle of the picture, drawn as 0xRRGGBB.
class SharpScaler {
 public:
  void set(int src_w, int src_h, int dest_w, int dest_h, bool crt);
  // Draws the host pixels that show something of picture pixels [x0, x1) x [y0, y1) into `dest`
  // (the host pixel (0, 0) of the picture's place; `stride` pixels a row); returns which.
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Rect draw(const std::uint8_t* indices, const std::uint32_t (&rgb)[16], int x0, int x1, int y0, int y1,
            std::uint32_t* dest, std::size_t stride);

 private:
  void line(const std::uint8_t* row, const std::uint32_t (&rgb)[16], int dx0, int dx1,
            std::vector<std::uint32_t>& into) const;
  int src_w_ = 0, src_h_ = 0, dest_w_ = 0, dest_h_ = 0;
  std::vector<Tap> tx_, ty_;
  std::vector<int> level_;
  std::vector<std::uint32_t> upper_, lower_;  // the picture rows a host row shows, scaled across
};

}  // namespace picture
