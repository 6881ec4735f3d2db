// The window frontend (SDL2): the machine's monitor in a desktop window, machine time following
// the host clock, frames shown at the machine's vertical retrace with only what changed sent.
//
// Drawing: where a GPU is really there, an accelerated SDL renderer with VSync; elsewhere (and
// always under a virtual X server) the window's own surface, updating only the changed
// rectangles, which costs next to nothing while the menu waits. ZURG_RENDERER=software or gpu
// forces one or the other.
#include <glob.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontends/app/launcher.h"
#include "frontends/common/snapshot.h"
#include "frontends/terminal/frame.h"
#include "frontends/terminal/live.h"
#include "frontends/window/icon.h"
#include "frontends/window/keymap.h"
#include "frontends/window/sdl_api.h"
#include "frontends/window/view.h"
#include "shell/program.h"

namespace window {

namespace {

using live::FrameTracker;
using live::HostClock;
using pc::Ticks;
using pc::u32;
using pc::u8;

const SdlApi* g_sdl = nullptr;
const SdlApi& sdl() { return *g_sdl; }

volatile std::sig_atomic_t g_stop = 0;
void on_stop_signal(int) { g_stop = 1; }

// The keyboard's power-on typematic: repeats start after half a second, 10.9 a second.
constexpr Ticks kTypematicDelay = pc::ms_to_ticks(500);
constexpr Ticks kTypematicPeriod = pc::kPitHz * 10 / 109;

// The PC speaker's bell: a square wave at the BIOS's 896 Hz.
constexpr int kBellHz = 896;
constexpr int kBellMs = 200;

// ---- Presenting frames ------------------------------------------------------------------------

// Runs of changed cells in one cell row.
template <typename F>
void for_dirty_runs(const FrameTracker& t, bool all, F&& f) {
  for (int r = 0; r < t.rows(); ++r) {
    int c = 0;
    while (c < FrameTracker::kCols) {
      if (!all && !t.dirty(r, c)) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < FrameTracker::kCols && (all || t.dirty(r, c))) ++c;
      f(r, c0, c);
    }
  }
}

class Presenter {
 public:
  virtual ~Presenter() = default;
  virtual const char* name() const = 0;
  // Shows the tracker's frame: everything when `all`, else the changed cells.
  virtual void present(const FrameTracker& t, bool all) = 0;
  // The window changed size or was uncovered: the next present() must be whole.
  virtual void invalidate() {}
};

// The window's own surface, drawn by the processor, updated rectangle by rectangle.
class SurfacePresenter : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* w, int fixed_scale) : win_(w), fixed_scale_(fixed_scale) {}
  const char* name() const override { return "the window surface"; }
  void invalidate() override { surf_ = nullptr; }

  void present(const FrameTracker& t, bool all) override {
    if (!surf_) {
      surf_ = sdl().SDL_GetWindowSurface(win_);
      if (!surf_ || surf_->format->BytesPerPixel != 4) {
        surf_ = nullptr;
        return;
      }
      all = true;
      src_h_ = 0;
    }
    if (t.height() != src_h_ || surf_->w != surf_w_ || surf_->h != surf_h_) {
      surf_w_ = surf_->w;
      surf_h_ = surf_->h;
      src_h_ = t.height();
      view_ = fit_view(surf_w_, surf_h_, fixed_scale_);
      col_src_.resize(static_cast<size_t>(view_.w));
      for (int dx = 0; dx < view_.w; ++dx) col_src_[static_cast<size_t>(dx)] = dx * 640 / view_.w;
      all = true;
    }
    for (int i = 0; i < 16; ++i) {
      const u32 c = t.palette()[static_cast<size_t>(i)];
      pal_[i] = sdl().SDL_MapRGB(surf_->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
    }
    if (SDL_MUSTLOCK(surf_)) sdl().SDL_LockSurface(surf_);
    if (all) sdl().SDL_FillRect(surf_, nullptr, sdl().SDL_MapRGB(surf_->format, 0, 0, 0));
    rects_.clear();
    for_dirty_runs(t, all, [&](int r, int c0, int c1) { draw_run(t, r, c0, c1); });
    if (SDL_MUSTLOCK(surf_)) sdl().SDL_UnlockSurface(surf_);
    if (all) sdl().SDL_UpdateWindowSurface(win_);
    else if (!rects_.empty()) sdl().SDL_UpdateWindowSurfaceRects(win_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  // The first destination pixel whose source pixel is at or past `src` (of `src_size`).
  static int first_dest(int src, int src_size, int dest_size) { return (src * dest_size + src_size - 1) / src_size; }

  void draw_run(const FrameTracker& t, int r, int c0, int c1) {
    const int x0 = first_dest(c0 * 8, 640, view_.w), x1 = first_dest(c1 * 8, 640, view_.w);
    const int y0 = first_dest(r * 16, src_h_, view_.h), y1 = first_dest((r + 1) * 16, src_h_, view_.h);
    if (x1 <= x0 || y1 <= y0) return;
    auto* base = static_cast<u8*>(surf_->pixels);
    const auto row_ptr = [&](int dy) { return reinterpret_cast<u32*>(base + (view_.y + dy) * surf_->pitch) + view_.x; };
    int prev_sy = -1;
    for (int dy = y0; dy < y1; ++dy) {
      const int sy = dy * src_h_ / view_.h;
      u32* dst = row_ptr(dy);
      if (sy == prev_sy) {
        std::memcpy(dst + x0, row_ptr(dy - 1) + x0, static_cast<size_t>(x1 - x0) * 4);
        continue;
      }
      prev_sy = sy;
      const u8* src = t.indices() + sy * 640;
      for (int dx = x0; dx < x1; ++dx) dst[dx] = pal_[src[col_src_[static_cast<size_t>(dx)]] & 15];
    }
    rects_.push_back({view_.x + x0, view_.y + y0, x1 - x0, y1 - y0});
  }

  SDL_Window* win_;
  int fixed_scale_;
  SDL_Surface* surf_ = nullptr;
  int surf_w_ = 0, surf_h_ = 0, src_h_ = 0;
  View view_;
  std::vector<int> col_src_;
  u32 pal_[16] = {};
  std::vector<SDL_Rect> rects_;
};

// An SDL renderer: the frame in a texture, scaled by the renderer, presented with VSync.
class RendererPresenter : public Presenter {
 public:
  RendererPresenter(SDL_Renderer* r, int fixed_scale) : ren_(r), fixed_scale_(fixed_scale) {
    sdl().SDL_GetRendererInfo(r, &info_);
  }
  ~RendererPresenter() override {
    if (tex_) sdl().SDL_DestroyTexture(tex_);
    sdl().SDL_DestroyRenderer(ren_);
  }
  const char* name() const override { return info_.name; }

  void present(const FrameTracker& t, bool all) override {
    if (!tex_ || tex_h_ != t.height()) {
      if (tex_) sdl().SDL_DestroyTexture(tex_);
      tex_ = sdl().SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, t.height());
      if (!tex_) return;
      tex_h_ = t.height();
      rgb_.assign(static_cast<size_t>(640 * tex_h_), 0);
      all = true;
    }
    for_dirty_runs(t, all, [&](int r, int c0, int c1) {
      const int x0 = c0 * 8, w = (c1 - c0) * 8;
      for (int y = r * 16; y < r * 16 + 16; ++y) {
        const u8* src = t.indices() + y * 640;
        u32* dst = rgb_.data() + y * 640;
        for (int x = x0; x < x0 + w; ++x) dst[x] = 0xFF000000u | t.palette()[src[x] & 15];
      }
      const SDL_Rect rect{x0, r * 16, w, 16};
      sdl().SDL_UpdateTexture(tex_, &rect, rgb_.data() + r * 16 * 640 + x0, 640 * 4);
    });
    int ow = 0, oh = 0;
    sdl().SDL_GetRendererOutputSize(ren_, &ow, &oh);
    const View v = fit_view(ow, oh, fixed_scale_);
    const SDL_Rect dst{v.x, v.y, v.w, v.h};
    sdl().SDL_SetRenderDrawColor(ren_, 0, 0, 0, 255);
    sdl().SDL_RenderClear(ren_);
    sdl().SDL_RenderCopy(ren_, tex_, nullptr, &dst);
    sdl().SDL_RenderPresent(ren_);
  }

 private:
  SDL_Renderer* ren_;
  int fixed_scale_;
  SDL_RendererInfo info_{};
  SDL_Texture* tex_ = nullptr;
  int tex_h_ = 0;
  std::vector<u32> rgb_;
};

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

// Is there anything to play a sound on: a sound server's socket, or sound cards?
bool audio_plausible() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  struct stat st {};
  if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* sock : {"/pulse/native", "/pipewire-0"})
      if (::stat((std::string(run) + sock).c_str(), &st) == 0) return true;
  }
  return ::stat("/dev/snd", &st) == 0;
}

// ---- The host ---------------------------------------------------------------------------------

class WindowHost : public pc::Host {
 public:
  WindowHost(const launcher::Settings& s, SDL_Window* w, std::unique_ptr<Presenter> p)
      : mute_(s.mute), win_(w), presenter_(std::move(p)) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl().SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) x11_fd_ = ConnectionNumber(info.info.x11.display);
#endif
  }
  ~WindowHost() override {
    if (audio_) sdl().SDL_CloseAudioDevice(audio_);
  }

  void attach(platform::System* sys) { sys_ = sys; }
  const char* presenter_name() const { return presenter_->name(); }

  bool realtime() const override { return true; }
  Ticks clock_now() override { return HostClock::now(); }
  bool wants_retrace() const override { return true; }
  void key_wait(pc::Machine& m) override { m.wait_for_input(); }
  void stdout_byte(u8 b) override { std::fputc(b, stdout); }
  void sleep_until(pc::Machine& m, Ticks deadline) override;
  void retrace(pc::Machine& m) override;
  void bell() override;

 private:
  void wait_for_events(Ticks until);
  void handle(const SDL_Event& e);
  void type(pc::u16 code) {
    if (sys_->bios.type_key(code)) {
      typed_ = true;
      trace_.key();
    }
  }
  void toggle_fullscreen() {
    const bool full = (sdl().SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN) != 0;
    sdl().SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    invalidate();
    pump_ = true;
  }
  void invalidate() {
    presenter_->invalidate();
    whole_ = true;
  }
  void screenshot();
  void set_icon();
  void audio_idle(Ticks now);

  platform::System* sys_ = nullptr;
  bool mute_;
  SDL_Window* win_;
  std::unique_ptr<Presenter> presenter_;
  FrameTracker tracker_;
  bool whole_ = true;
  bool quit_ = false;
  bool typed_ = false;
  bool icon_set_ = false;
  // The X server's connection: waits poll it, and SDL's events are read only when it has
  // something (or after SDL itself talked to the server), not at every tick of the timer.
  int x11_fd_ = -1;
  bool pump_ = true;
  // The key being held, for the typematic repeat.
  bool repeating_ = false;
  SDL_Scancode repeat_key_ = SDL_SCANCODE_UNKNOWN;
  pc::u16 repeat_code_ = 0;
  Ticks repeat_next_ = 0;
  // The bell's audio device, open only while a tone plays.
  SDL_AudioDeviceID audio_ = 0;
  bool audio_failed_ = false;
  Ticks audio_close_at_ = 0;
  live::Trace trace_;
};

void WindowHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: invalidate(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: repeating_ = false; break;
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      if (e.key.repeat) break;  // the machine's own typematic repeats
      const KeyAction a = translate_key(e.key.keysym.scancode, e.key.keysym.mod);
      switch (a.kind) {
        case KeyAction::Kind::fullscreen: toggle_fullscreen(); break;
        case KeyAction::Kind::screenshot: screenshot(); break;
        case KeyAction::Kind::machine:
          type(a.code);
          repeating_ = true;
          repeat_key_ = e.key.keysym.scancode;
          repeat_code_ = a.code;
          repeat_next_ = HostClock::now() + kTypematicDelay;
          break;
        case KeyAction::Kind::none: break;
      }
      break;
    }
    case SDL_KEYUP:
      if (repeating_ && e.key.keysym.scancode == repeat_key_) repeating_ = false;
      break;
    default: break;
  }
}

void WindowHost::sleep_until(pc::Machine&, Ticks deadline) {
  typed_ = false;
  for (;;) {
    if (pump_ || x11_fd_ < 0) {
      SDL_Event e;
      while (sdl().SDL_PollEvent(&e)) handle(e);
      pump_ = false;
    }
    if (quit_ || g_stop) throw pc::PowerOff{};
    const Ticks now = HostClock::now();
    if (repeating_ && now >= repeat_next_) {
      type(repeat_code_);
      repeat_next_ = std::max(repeat_next_ + kTypematicPeriod, now + 1);
    }
    audio_idle(now);
    if (typed_ || now >= deadline) return;
    Ticks until = deadline;
    if (repeating_) until = std::min(until, repeat_next_);
    if (audio_) until = std::min(until, audio_close_at_);
    wait_for_events(until);
  }
}

void WindowHost::wait_for_events(Ticks until) {
  if (x11_fd_ >= 0) {
    const std::int64_t ns = HostClock::ns_until(until);
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    pollfd p{x11_fd_, POLLIN, 0};
    if (::ppoll(&p, 1, &ts, nullptr) != 0) pump_ = true;  // events, or a signal
    return;
  }
  // Whole milliseconds, rounded up: waking a little late is harmless, early would spin.
  const Ticks now = HostClock::now();
  const Ticks ticks_per_ms = pc::kPitHz / 1000;
  const int ms = until > now ? static_cast<int>(std::min<Ticks>((until - now + ticks_per_ms - 1) / ticks_per_ms, 1000)) : 0;
  SDL_Event e;
  if (sdl().SDL_WaitEventTimeout(&e, std::max(ms, 1))) handle(e);
}

void WindowHost::retrace(pc::Machine& m) {
  const bool changed = tracker_.update(m);
  if (!changed && !whole_) return;
  presenter_->present(tracker_, whole_ || tracker_.mode_changed());
  whole_ = false;
  pump_ = true;  // presenting waits for the server's reply, which may bring events along
  trace_.presented();
  if (!icon_set_ && tracker_.layout() == pc::VgaLayout::planar640) set_icon();
}

void WindowHost::set_icon() {
  icon_set_ = true;
  std::vector<u32> px = logo_icon(tracker_.indices(), tracker_.palette(), 64);
  SDL_Surface* s = sdl().SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  sdl().SDL_SetWindowIcon(win_, s);
  sdl().SDL_FreeSurface(s);
}

void WindowHost::screenshot() {
  std::string name;
  for (int n = 1; n < 100000; ++n) {
    name = "zurg-screen-" + std::to_string(n) + ".png";
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 && errno == ENOENT) break;
  }
  std::string error;
  if (frontend::write_png(name, frontend::displayed_frame(sys_->machine), error))
    std::fprintf(stderr, "zurg: saved %s\n", name.c_str());
  else
    std::fprintf(stderr, "zurg: cannot save the screen: %s\n", error.c_str());
}

void WindowHost::bell() {
  if (mute_ || audio_failed_) return;
  if (!audio_) {
    if (!audio_plausible()) {
      audio_failed_ = true;  // no sound card and no sound server: silence, without asking SDL
      return;
    }
    if (!sdl().SDL_WasInit(SDL_INIT_AUDIO) && sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_failed_ = true;  // no sound here: the program runs on silently
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
      audio_failed_ = true;
      return;
    }
  }
  const int rate = 22050;
  const int n = rate * kBellMs / 1000;
  if (sdl().SDL_GetQueuedAudioSize(audio_) > static_cast<Uint32>(n)) return;  // a tone is still playing
  std::vector<Sint16> tone(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) tone[static_cast<size_t>(i)] = ((i * 2 * kBellHz / rate) & 1) ? -6000 : 6000;
  sdl().SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
  sdl().SDL_PauseAudioDevice(audio_, 0);
  audio_close_at_ = HostClock::now() + pc::ms_to_ticks(kBellMs + 300);
}

void WindowHost::audio_idle(Ticks now) {
  // A device left open feeds silence for ever: close it once the tone has played.
  if (audio_ && now >= audio_close_at_ && sdl().SDL_GetQueuedAudioSize(audio_) == 0) {
    sdl().SDL_CloseAudioDevice(audio_);
    audio_ = 0;
  }
}

struct SdlSession {
  ~SdlSession() { sdl().SDL_Quit(); }
};

}  // namespace

int run(const launcher::Settings& s) {
  std::string why;
  g_sdl = load_sdl(why);
  if (!g_sdl) {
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
    std::fputs("zurg: cannot open a window: no display server answered (is DISPLAY or WAYLAND_DISPLAY right?)\n", stderr);
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);

  int scale = s.scale;
  if (scale == 0) {
    SDL_Rect usable{0, 0, 1280, 1024};
    if (sdl().SDL_GetDisplayUsableBounds(0, &usable) != 0) sdl().SDL_GetDisplayBounds(0, &usable);
    scale = initial_scale(usable.w, usable.h);
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  auto make_window = [&] {
    return sdl().SDL_CreateWindow("ZuRG issue 2", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale, flags);
  };
  SDL_Window* win = make_window();
  if (!win) {
    std::fprintf(stderr, "zurg: cannot open a window: %s\n", sdl().SDL_GetError());
    return 1;
  }
  sdl().SDL_SetWindowMinimumSize(win, 320, 240);

  std::unique_ptr<Presenter> presenter;
  const char* want = std::getenv("ZURG_RENDERER");
  const std::string choice = want ? want : "";
  if (choice == "gpu" || (choice != "software" && has_render_node())) {
    if (SDL_Renderer* r = sdl().SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
      if (choice == "gpu" || !renderer_is_software(r)) {
        presenter = std::make_unique<RendererPresenter>(r, s.scale);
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
      presenter = std::make_unique<SurfacePresenter>(win, s.scale);
    } else if (SDL_Renderer* r = sdl().SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE)) {
      presenter = std::make_unique<RendererPresenter>(r, s.scale);
    } else {
      std::fprintf(stderr, "zurg: cannot draw in the window: %s\n", sdl().SDL_GetError());
      sdl().SDL_DestroyWindow(win);
      return 1;
    }
  }
  sdl().SDL_StopTextInput();

  int status = 0;
  {
    WindowHost host(s, win, std::move(presenter));
    live::Trace trace;
    if (trace.on()) std::fprintf(stderr, "zurg: drawing with %s\n", host.presenter_name());
    try {
      platform::System sys(host, s.config);
      host.attach(&sys);
      if (sys.run(zurg::reader_executable())) status = *sys.exit_code();
    } catch (const pc::MachineFault& e) {
      std::fprintf(stderr, "zurg: the machine stopped: %s\n", e.what());
      status = 1;
    }
  }
  sdl().SDL_DestroyWindow(win);
  std::fflush(stdout);
  return status;
}

bool display_available() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(w && *w)) return false;
  std::string why;
  return load_sdl(why) != nullptr;  // a display, but no SDL2 to show a window on it: the terminal
}

}  // namespace window

namespace launcher {
bool display_available() { return window::display_available(); }
int run_window(const Settings& s) { return window::run(s); }
}  // namespace launcher
