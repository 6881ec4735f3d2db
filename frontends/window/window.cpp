// The window frontend (SDL2), its start-up: SDL loaded and set up, the window opened, the way of
// drawing chosen, the reader run on the window's host (host.h).
//
// Drawing: where a GPU is really there, an accelerated SDL renderer with VSync; elsewhere (and
// always under a virtual X server) the window's own surface, updating only the changed
// rectangles, which costs next to nothing while the menu waits. ZURG_RENDERER=software or gpu
// forces one or the other.
#include "frontends/window/window.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frontends/app/guide.h"
#include "frontends/app/reader_session.h"
#include "frontends/app/run_reader.h"
#include "frontends/window/host.h"
#include "frontends/window/view.h"

namespace window {

namespace {

struct SdlSession {
  ~SdlSession() { sdl().SDL_Quit(); }
};

// libX11 ends the process when its connection fails, a lost server or an allocation that failed
// inside it, after printing a paragraph of its own; the window says one line, as for every other
// failure, and ends with status 1. Nothing can be drawn or put back over a dead connection, and
// libX11 must not be called again, so the line is written and the process ends at once.
int on_x_connection_lost(void*) {
  static const char kOutOfMemory[] = "zurg: out of memory\n";
  static const char kLost[] = "zurg: the connection to the X display was lost\n";
  const bool memory = errno == ENOMEM;
  const char* line = memory ? kOutOfMemory : kLost;
  const size_t n = memory ? sizeof kOutOfMemory - 1 : sizeof kLost - 1;
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, n);
  ::_exit(1);
}

// Set in the libX11 that SDL's X11 driver is about to load (the same library, so the same
// handler); kept loaded, as the handler lives in it for the rest of the process.
void catch_x_connection_errors() {
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!x11) return;  // SDL will say what it finds
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(x11, "XSetIOErrorHandler"))) set(on_x_connection_lost);
}

}  // namespace

int run(const kit::Settings& s) {
  // The guide's tables (the articles as shown) are made before the display is opened, so that
  // what they take is there before the display's library asks for its own.
  launcher::Guide guide(launcher::guide_options(s, stderr));
  std::string why;
  if (!load_sdl(why)) {
    std::fprintf(stderr, "zurg: cannot open a window: %s\n", why.c_str());
    return 1;
  }
  // The display server that is there, and no probing of the others (which says so on stderr).
  if (!std::getenv("SDL_VIDEODRIVER")) {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    const bool has_x = x && *x, has_w = w && *w;
    if (!has_x && !has_w) {
      // Nothing to connect to: say so plainly instead of letting each driver complain.
      std::fputs("zurg: cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n", stderr);
      return 1;
    }
    if (has_x != has_w) sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x ? "x11" : "wayland");
  }
  if (const char* x = std::getenv("DISPLAY"); x && *x) catch_x_connection_errors();
  sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The window surface drawn by the processor and sent as it is: by default SDL would put an
  // OpenGL renderer behind it, a software one where there is no GPU.
  sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl().SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "zurg: cannot open a window: %s\n", sdl().SDL_GetError());
    return 1;
  }
  SdlSession session;
  // With no display server SDL falls back to drawing into memory: no window anyone would see.
  const std::string driver = sdl().SDL_GetCurrentVideoDriver() ? sdl().SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && driver == asked)) {
    std::fputs("zurg: cannot open a window: no display server answered (is DISPLAY or WAYLAND_DISPLAY right?)\n",
               stderr);
    return 1;
  }
  // SIGINT, SIGTERM and SIGHUP switch the machine off at its next wait (realtime.h). There is
  // nothing of the host's to put back at a second one (the window goes with the connection).
  if (std::string error; !kit::RealtimeHost::catch_signals({}, nullptr, error)) {
    std::fprintf(stderr, "zurg: %s\n", error.c_str());
    return 1;
  }

  // Never larger than the display: its usable area (without panels) where it says.
  SDL_Rect usable{0, 0, 1280, 1024};
  if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    sdl().SDL_GetDisplayBounds(0, &usable);
  const View size = initial_size(usable.w, usable.h, s.scale);
  const Uint32 flags =
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  auto make_window = [&] {
    return sdl().SDL_CreateWindow("ZuRG issue 2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                  flags);
  };
  SDL_Window* win = make_window();
  if (!win) {
    std::fprintf(stderr, "zurg: cannot open a window: %s\n", sdl().SDL_GetError());
    return 1;
  }

  std::unique_ptr<Presenter> presenter;
  const char* want = std::getenv("ZURG_RENDERER");
  const std::string choice = want ? want : "";
  if (choice == "gpu" || (choice != "software" && has_render_node())) {
    if (SDL_Renderer* r = sdl().SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
      if (choice == "gpu" || !renderer_is_software(r)) {
        presenter = renderer_presenter(r, s.scale, s.crt);
      } else {
        sdl().SDL_DestroyRenderer(r);
        sdl().SDL_DestroyWindow(win);  // a fresh window, without the OpenGL context
        win = make_window();
        if (!win) {
          std::fprintf(stderr, "zurg: cannot open a window: %s\n", sdl().SDL_GetError());
          return 1;
        }
      }
    }
  }
  if (!presenter) {
    SDL_Surface* surf = sdl().SDL_GetWindowSurface(win);
    if (surf && surf->format->BytesPerPixel == 4) {
      presenter = surface_presenter(win, s.scale, s.crt);
    } else if (SDL_Renderer* r = sdl().SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE)) {
      presenter = renderer_presenter(r, s.scale, s.crt);
    } else {
      std::fprintf(stderr, "zurg: cannot draw in the window: %s\n", sdl().SDL_GetError());
      sdl().SDL_DestroyWindow(win);
      return 1;
    }
  }
  sdl().SDL_StopTextInput();
  // Never smaller than the machine's picture where a window manager keeps to it (elsewhere the
  // picture is scaled down smoothly), unless the display itself is.
  sdl().SDL_SetWindowMinimumSize(win, std::min(640, size.w), std::min(480, size.h));

  int status = 0;
  {
    WindowHost host(s, guide, win, std::move(presenter), size.w, size.h);
    live::Trace trace;
    if (trace.on()) std::fprintf(stderr, "zurg: drawing with %s\n", host.presenter_name());
    const kit::RealtimeHost::Ending e = launcher::run_reader_session(host, s.config);
    host.end();
    if (!e.error.empty()) std::fprintf(stderr, "zurg: %s\n", e.error.c_str());
    if (host.waiter().failures())
      std::fprintf(stderr, "zurg: %s (%u times)\n", host.waiter().failure().c_str(), host.waiter().failures());
    status = e.status;
  }
  sdl().SDL_DestroyWindow(win);
  std::fflush(stdout);
  return status;
}

bool display_available(std::string& why) {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(w && *w)) {
    why = "no window: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  std::string error;
  if (!load_sdl(error)) {
    why = "no window: " + error;  // a display, but no SDL2 to show a window on it
    return false;
  }
  if (w && *w) {
    // A Wayland compositor listens on its socket in the runtime folder (or at the path given).
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    const std::string path = *w == '/' ? std::string(w) : std::string(run ? run : "") + "/" + w;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return true;
    if (!(x && *x)) {
      why = "no window: the Wayland display " + std::string(w) + " is not there";
      return false;
    }
  }
  // An X server that answers: asked through libX11, which SDL loads for its X11 driver anyway.
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return true;  // SDL will say what it finds
  using Open = void* (*)(const char*);
  using Close = int (*)(void*);
  auto open = reinterpret_cast<Open>(::dlsym(x11, "XOpenDisplay"));
  auto close = reinterpret_cast<Close>(::dlsym(x11, "XCloseDisplay"));
  bool answers = true;
  if (open && close) {
    if (void* d = open(nullptr)) close(d);
    else answers = false;
  }
  ::dlclose(x11);
  if (!answers) why = "no window: the X display " + std::string(x) + " does not answer";
  return answers;
}

}  // namespace window
