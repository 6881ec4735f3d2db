// Showing the machine's frames in the window: the window's own surface drawn by the processor and
// updated rectangle by rectangle, or an SDL renderer with a texture and VSync; both with the sharp
// scale and the optional CRT filter of frontends/common/scaler.h.
#pragma once

#include <memory>

#include "frontends/window/sdl_api.h"
#include "frontends/window/view.h"
#include "pc/frame.h"

namespace window {

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual const char* name() const = 0;
  // Shows the frame: everything when `all`, else the changed cells.
  virtual void present(const pc::Frame& f, bool all) = 0;
  // The window changed size or was uncovered: the next present() must be whole.
  virtual void invalidate() {}
  // Whole multiples up to `scale` only, or 0: as large as fits at any fraction (full screen
  // always so).
  virtual void set_fixed_scale(int scale) = 0;
  // Where the picture was last drawn, in the window's pixels.
  virtual View view() const = 0;
};

// `fixed_scale` as set_fixed_scale()'s; `crt`: the scanlines of the CRT filter.
std::unique_ptr<Presenter> surface_presenter(SDL_Window* w, int fixed_scale, bool crt);
// Takes the renderer over.
std::unique_ptr<Presenter> renderer_presenter(SDL_Renderer* r, int fixed_scale, bool crt);

// Is there a GPU's render node; does a renderer draw with the processor after all.
bool has_render_node();
bool renderer_is_software(SDL_Renderer* r);

}  // namespace window
