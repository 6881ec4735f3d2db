// Showing the machine's frames in the window: the window's own surface drawn by the processor and
// updated rectangle by rectangle, or an SDL renderer with a texture and VSync.
#pragma once

#include <memory>

#include "frontends/window/sdl_api.h"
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
  // A fixed whole scale, or 0 for the largest that fits (full screen always fills).
  virtual void set_fixed_scale(int scale) = 0;
};

// `fixed_scale` 0: the largest whole multiple that fits.
std::unique_ptr<Presenter> surface_presenter(SDL_Window* w, int fixed_scale);
// Takes the renderer over.
std::unique_ptr<Presenter> renderer_presenter(SDL_Renderer* r, int fixed_scale);

// Is there a GPU's render node; does a renderer draw with the processor after all.
bool has_render_node();
bool renderer_is_software(SDL_Renderer* r);

}  // namespace window
