#include "frontends/window/presenter.h"

#include <glob.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "frontends/window/view.h"

namespace window {

using pc::u32;
using pc::u8;

namespace {

// Runs of changed cells in one cell row.
template <typename F>
void for_dirty_runs(const pc::Frame& t, bool all, F&& f) {
  for (int r = 0; r < t.rows(); ++r) {
    int c = 0;
    while (c < pc::Frame::kCols) {
      if (!all && !t.dirty(r, c)) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < pc::Frame::kCols && (all || t.dirty(r, c))) ++c;
      f(r, c0, c);
    }
  }
}

// The window's own surface, drawn by the processor, updated rectangle by rectangle.
class SurfacePresenter : public Presenter {
 public:
  SurfacePresenter(SDL_Window* w, int fixed_scale, bool crt) : win_(w), fixed_scale_(fixed_scale), crt_(crt) {}
  const char* name() const override { return "the window surface"; }
  void invalidate() override { surf_ = nullptr; }
  void set_fixed_scale(int scale) override {
    fixed_scale_ = scale;
    surf_ = nullptr;
  }
  View view() const override { return view_; }

  void present(const pc::Frame& t, bool all) override {
    if (!surf_) {
      surf_ = sdl().SDL_GetWindowSurface(win_);
      if (!surf_ || surf_->format->BytesPerPixel != 4) {
        surf_ = nullptr;
        return;
      }
      all = true;
      src_h_ = 0;
    }
    if (t.height != src_h_ || surf_->w != surf_w_ || surf_->h != surf_h_) {
      surf_w_ = surf_->w;
      surf_h_ = surf_->h;
      src_h_ = t.height;
      view_ = picture::fit(surf_w_, surf_h_, fixed_scale_);
      reduced_ = view_.w < 640 || view_.h < src_h_;
      col_src_.resize(static_cast<size_t>(view_.w) + 1);
      for (int dx = 0; dx <= view_.w; ++dx) col_src_[static_cast<size_t>(dx)] = dx * 640 / view_.w;
      if (!reduced_) scaler_.set(640, src_h_, view_.w, view_.h, crt_);
      all = true;
    }
    const SDL_PixelFormat* fmt = surf_->format;
    for (int i = 0; i < 16; ++i) {
      const u32 c = t.palette[static_cast<size_t>(i)];
      rgb_[i] = c & 0xFFFFFF;
    }
    // 0xRRGGBB as the surface keeps it (8 bits a colour in 4 bytes).
    native_ = fmt->Rshift == 16 && fmt->Gshift == 8 && fmt->Bshift == 0;
    if (SDL_MUSTLOCK(surf_)) sdl().SDL_LockSurface(surf_);
    if (all) sdl().SDL_FillRect(surf_, nullptr, sdl().SDL_MapRGB(fmt, 0, 0, 0));
    rects_.clear();
    for_dirty_runs(t, all, [&](int r, int c0, int c1) { draw_run(t, r, c0, c1); });
    if (SDL_MUSTLOCK(surf_)) sdl().SDL_UnlockSurface(surf_);
    if (all) sdl().SDL_UpdateWindowSurface(win_);
    else if (!rects_.empty()) sdl().SDL_UpdateWindowSurfaceRects(win_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  // The first destination pixel whose source pixel is at or past `src` (of `src_size`).
  static int first_dest(int src, int src_size, int dest_size) { return (src * dest_size + src_size - 1) / src_size; }

  void draw_run(const pc::Frame& t, int r, int c0, int c1) {
    if (reduced_) {
      // Smaller than the picture: the pixels at the run's edges take in the neighbours too.
      int x0 = first_dest(c0 * 8, 640, view_.w), x1 = first_dest(c1 * 8, 640, view_.w);
      int y0 = first_dest(r * 16, src_h_, view_.h), y1 = first_dest((r + 1) * 16, src_h_, view_.h);
      x0 = std::max(x0 - 1, 0);
      x1 = std::min(x1 + 1, view_.w);
      y0 = std::max(y0 - 1, 0);
      y1 = std::min(y1 + 1, view_.h);
      draw_reduced(t, x0, x1, y0, y1);
      return;
    }
    auto* base = reinterpret_cast<u32*>(static_cast<u8*>(surf_->pixels) + view_.y * surf_->pitch) + view_.x;
    const size_t stride = static_cast<size_t>(surf_->pitch) / 4;
    const picture::SharpScaler::Rect d =
        scaler_.draw(t.indices, rgb_, c0 * 8, c1 * 8, r * 16, (r + 1) * 16, base, stride);
    if (d.w <= 0 || d.h <= 0) return;
    if (!native_) {
      // Another order of the colours in the surface's pixels: each pixel mapped.
      for (int y = d.y; y < d.y + d.h; ++y)
        for (u32* p = base + static_cast<size_t>(y) * stride + d.x;
             p < base + static_cast<size_t>(y) * stride + d.x + d.w; ++p)
          *p = sdl().SDL_MapRGB(surf_->format, static_cast<Uint8>(*p >> 16), static_cast<Uint8>(*p >> 8),
                                static_cast<Uint8>(*p));
    }
    rects_.push_back({view_.x + d.x, view_.y + d.y, d.w, d.h});
  }

  // A window smaller than the picture: each window pixel the average of the picture's pixels it
  // covers, so that thin strokes fade rather than vanish or double.
  void draw_reduced(const pc::Frame& t, int x0, int x1, int y0, int y1) {
    if (x1 <= x0 || y1 <= y0) return;
    auto* base = static_cast<u8*>(surf_->pixels);
    for (int dy = y0; dy < y1; ++dy) {
      const int sy0 = dy * src_h_ / view_.h, sy1 = std::max(sy0 + 1, (dy + 1) * src_h_ / view_.h);
      u32* dst = reinterpret_cast<u32*>(base + (view_.y + dy) * surf_->pitch) + view_.x;
      for (int dx = x0; dx < x1; ++dx) {
        const int sx0 = col_src_[static_cast<size_t>(dx)];
        const int sx1 = std::max(sx0 + 1, col_src_[static_cast<size_t>(dx) + 1]);
        u32 r = 0, g = 0, b = 0, n = 0;
        for (int sy = sy0; sy < sy1; ++sy) {
          const u8* src = t.indices + sy * 640;
          for (int sx = sx0; sx < sx1; ++sx) {
            const u32 c = t.palette[src[sx] & 15];
            r += (c >> 16) & 0xFF;
            g += (c >> 8) & 0xFF;
            b += c & 0xFF;
            ++n;
          }
        }
        dst[dx] = sdl().SDL_MapRGB(surf_->format, static_cast<Uint8>(r / n), static_cast<Uint8>(g / n),
                                   static_cast<Uint8>(b / n));
      }
    }
    rects_.push_back({view_.x + x0, view_.y + y0, x1 - x0, y1 - y0});
  }

  SDL_Window* win_;
  int fixed_scale_;
  bool crt_;
  SDL_Surface* surf_ = nullptr;
  int surf_w_ = 0, surf_h_ = 0, src_h_ = 0;
  View view_;
  bool reduced_ = false;
  bool native_ = true;
  std::vector<int> col_src_;  // reduced: each window column's first picture column
  picture::SharpScaler scaler_;
  u32 rgb_[16] = {};
  std::vector<SDL_Rect> rects_;
};

// An SDL renderer: the frame in a texture, scaled by the renderer, presented with VSync. The
// sharp scale on the GPU: the picture scaled up with nearest neighbour by the smallest whole
// multiple that covers the window's picture, into a texture of the renderer's, and that one
// brought down to the size with linear filtering (less than a factor of two, so each window pixel
// mixes only the picture pixels it covers). The CRT filter: a column of the scanlines' shade,
// stretched across and blended over.
class RendererPresenter : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* r, int fixed_scale, bool crt) : ren_(r), fixed_scale_(fixed_scale), crt_(crt) {
    sdl().SDL_GetRendererInfo(r, &info_);
  }
  ~RendererPresenter() override {
    for (SDL_Texture* t : {tex_, big_, shade_})
      if (t) sdl().SDL_DestroyTexture(t);
    sdl().SDL_DestroyRenderer(ren_);
  }
  const char* name() const override { return info_.name; }
  void set_fixed_scale(int scale) override { fixed_scale_ = scale; }
  View view() const override { return view_; }

  void present(const pc::Frame& t, bool all) override {
    if (!tex_ || tex_h_ != t.height) {
      if (tex_) sdl().SDL_DestroyTexture(tex_);
      tex_ = sdl().SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, t.height);
      if (!tex_) return;
      tex_h_ = t.height;
      scale_mode_ = SDL_ScaleModeNearest;
      rgb_.assign(static_cast<size_t>(640 * tex_h_), 0);
      view_ = {};
      all = true;
    }
    for_dirty_runs(t, all, [&](int r, int c0, int c1) {
      const int x0 = c0 * 8, w = (c1 - c0) * 8;
      for (int y = r * 16; y < r * 16 + 16; ++y) {
        const u8* src = t.indices + y * 640;
        u32* dst = rgb_.data() + y * 640;
        for (int x = x0; x < x0 + w; ++x) dst[x] = 0xFF000000u | t.palette[src[x] & 15];
      }
      const SDL_Rect rect{x0, r * 16, w, 16};
      sdl().SDL_UpdateTexture(tex_, &rect, rgb_.data() + r * 16 * 640 + x0, 640 * 4);
    });
    int ow = 0, oh = 0;
    sdl().SDL_GetRendererOutputSize(ren_, &ow, &oh);
    const View v = picture::fit(ow, oh, fixed_scale_);
    if (!(v == view_)) resize(v);
    // Smaller than the picture: filtered, not every other pixel dropped.
    set_mode(tex_, v.w < 640 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest, scale_mode_);
    SDL_Texture* shown = tex_;
    if (big_) {
      sdl().SDL_SetRenderTarget(ren_, big_);
      sdl().SDL_RenderCopy(ren_, tex_, nullptr, nullptr);
      sdl().SDL_SetRenderTarget(ren_, nullptr);
      shown = big_;
    }
    const SDL_Rect dst{v.x, v.y, v.w, v.h};
    sdl().SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    sdl().SDL_RenderClear(ren_);
    sdl().SDL_RenderCopy(ren_, shown, nullptr, &dst);
    if (shade_) sdl().SDL_RenderCopy(ren_, shade_, nullptr, &dst);
    sdl().SDL_RenderPresent(ren_);
  }

 private:
  static void set_mode(SDL_Texture* t, SDL_ScaleMode want, SDL_ScaleMode& have) {
    if (want == have) return;
    sdl().SDL_SetTextureScaleMode(t, want);
    have = want;
  }

  void resize(const View& v) {
    view_ = v;
    for (SDL_Texture** t : {&big_, &shade_})
      if (*t) {
        sdl().SDL_DestroyTexture(*t);
        *t = nullptr;
      }
    // A fractional scale up: the whole multiple above it, in a texture of the renderer's.
    const int kx = (v.w + 639) / 640, ky = (v.h + tex_h_ - 1) / tex_h_;
    const bool whole = v.w % 640 == 0 && v.h % tex_h_ == 0;
    if (v.w >= 640 && !whole && sdl().SDL_RenderTargetSupported(ren_)) {
      big_ = sdl().SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640 * kx, tex_h_ * ky);
      if (big_) {
        SDL_ScaleMode none = SDL_ScaleModeNearest;
        set_mode(big_, SDL_ScaleModeLinear, none);
      }
    }
    if (crt_ && v.h >= tex_h_) {
      const std::vector<int> level = picture::scanlines(tex_h_, v.h);
      shade_ = sdl().SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, v.h);
      if (shade_) {
        std::vector<u32> px(level.size());
        for (size_t i = 0; i < px.size(); ++i)
          px[i] = static_cast<u32>(std::min(255, (picture::kWhole - level[i]) * 255 / picture::kWhole)) << 24;
        sdl().SDL_UpdateTexture(shade_, nullptr, px.data(), 4);
        sdl().SDL_SetTextureBlendMode(shade_, SDL_BLENDMODE_BLEND);
      }
    }
  }

  SDL_Renderer* ren_;
  int fixed_scale_;
  bool crt_;
  SDL_RendererInfo info_{};
  SDL_Texture* tex_ = nullptr;    // the picture, 640 wide
  SDL_Texture* big_ = nullptr;    // the picture at a whole multiple, for a fractional scale
  SDL_Texture* shade_ = nullptr;  // the scanlines
  int tex_h_ = 0;
  View view_;
  SDL_ScaleMode scale_mode_ = SDL_ScaleModeNearest;
  std::vector<u32> rgb_;
};

}  // namespace

std::unique_ptr<Presenter> surface_presenter(SDL_Window* w, int fixed_scale, bool crt) {
  return std::make_unique<SurfacePresenter>(w, fixed_scale, crt);
}

std::unique_ptr<Presenter> renderer_presenter(SDL_Renderer* r, int fixed_scale, bool crt) {
  return std::make_unique<RendererPresenter>(r, fixed_scale, crt);
}

bool has_render_node() {
  glob_t g{};
  const bool found = ::glob("/dev/dri/renderD*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
  ::globfree(&g);
  return found;
}

// True when the renderer draws with the processor after all (a software OpenGL).
bool renderer_is_software(SDL_Renderer* r) {
  SDL_RendererInfo info{};
  if (sdl().SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get = reinterpret_cast<GetString>(sdl().SDL_GL_GetProcAddress("glGetString"));
  const auto* s = get ? reinterpret_cast<const char*>(get(0x1F01 /* GL_RENDERER */)) : nullptr;
  if (!s) return true;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software", "software"})
    if (std::strstr(s, soft)) return true;
  return false;
}

}  // namespace window
