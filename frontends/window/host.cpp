#include "frontends/window/host.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/reader_view.h"
#include "frontends/common/snapshot.h"
#include "frontends/window/icon.h"
#include "frontends/window/keymap.h"
#include "frontends/window/screen_copy.h"
#include "frontends/window/view.h"

namespace window {

namespace {

constexpr char kTitle[] = "ZuRG issue 2";
constexpr Ticks kTellFor = notice::kToastFor;

// The window's own keys, for its help panel.
constexpr std::string_view kHelp[] = {
    "F11 or Alt+Enter  full screen and back",
    "F12               a screenshot, zurg-screen-N.png in the current folder",
    "Ctrl+Shift+C      copy the text shown (the article's lines or the list)",
    "Ctrl+Shift+M      the bell off and on",
    "/ or Ctrl+F       search the issue: Enter finds the next, Esc closes",
    "? or Shift+F1     this help",
    "",
    "The pointer: a click on an entry opens it; in an article the wheel",
    "and a drag scroll, a swipe sideways steps to the next or previous one,",
    "and a click on a hint does what it names.",
};

}  // namespace

WindowHost::WindowHost(const kit::Settings& s, launcher::Guide& guide, SDL_Window* w, std::unique_ptr<Presenter> p,
                       int windowed_w, int windowed_h)
    : mute_(s.mute),
      win_(w),
      presenter_(std::move(p)),
      fixed_scale_(s.scale),
      guide_(guide),
      composer_(launcher::reader_font()) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl().SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11) {
    x11_fd_ = ConnectionNumber(info.info.x11.display);
    x11_display_ = info.info.x11.display;
  }
#endif
  // The waits poll the server's connection and the directory; with no connection to poll, SDL's
  // own wait (see wait()).
  if (x11_fd_ >= 0) {
    watch(x11_fd_, kServerTag);
    watch(saves_.fd(), kDirectoryTag);
  }
  if (s.fullscreen) {
    presenter_->set_fixed_scale(0);
    if (!window_manager_there()) {
      // Made at the size it has when leaving full screen, then made full screen by itself.
      sdl().SDL_SetWindowFullscreen(win_, 0);
      sdl().SDL_SetWindowSize(win_, windowed_w, windowed_h);
      sdl().SDL_SetWindowPosition(win_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      set_own_fullscreen(true);
    }
  }
}

WindowHost::~WindowHost() = default;

void WindowHost::tell(const std::string& what) {
  const std::string title = what + " - " + kTitle;
  sdl().SDL_SetWindowTitle(win_, title.c_str());
  const Ticks now = HostClock::now();
  told_until_ = now + kTellFor;
  toast_.say(what, now);
  pump_ = true;
}

void WindowHost::look_at_directory() {
  for (const std::string& name : saves_.take()) tell("saved " + name + " in " + folder_);
}

void WindowHost::look_at_note(const pc::Frame& f) {
  if (f.layout != pc::VgaLayout::planar640 || !f.pixels_changed) return;
  bool touched = false;
  for (int c = 0; c < pc::Frame::kCols && !touched; ++c) touched = f.rows() > 28 && f.dirty(28, c);
  if (!touched) return;
  const std::string note = frontend::read_view(f).status;
  if (note != note_ && !note.empty()) tell(notice::failed_save(note, folder_));
  note_ = note;
}

void WindowHost::toggle_help() {
  overlay::Overlay& o = guide_.overlay();
  if (o.find(notice::kHelp)) o.hide(notice::kHelp);
  else o.show(notice::help_box(kHelp));
}

bool WindowHost::window_manager_there() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!x11_display_) return true;  // Wayland: the compositor is the window manager
  // libX11 is in the process already, loaded by SDL.
  void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!x11) return true;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                              unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  auto intern = reinterpret_cast<InternAtom>(::dlsym(x11, "XInternAtom"));
  auto get = reinterpret_cast<GetProperty>(::dlsym(x11, "XGetWindowProperty"));
  auto free_x = reinterpret_cast<Free>(::dlsym(x11, "XFree"));
  bool there = true;
  if (intern && get && free_x) {
    auto* d = static_cast<Display*>(x11_display_);
    // A window manager of today says so on the root window (and only such a one takes full
    // screen requests).
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, rest = 0;
    unsigned char* data = nullptr;
    const Atom check = intern(d, "_NET_SUPPORTING_WM_CHECK", False);
    there = get(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format, &n, &rest, &data) ==
                Success &&
            n > 0;
    if (data) free_x(data);
  }
  ::dlclose(x11);
  return there;
#else
  return true;
#endif
}

void WindowHost::set_own_fullscreen(bool on) {
  if (on == own_fullscreen_) return;
  if (on) {
    sdl().SDL_GetWindowPosition(win_, &saved_x_, &saved_y_);
    sdl().SDL_GetWindowSize(win_, &saved_w_, &saved_h_);
    SDL_Rect b{0, 0, 0, 0};
    const int display = std::max(sdl().SDL_GetWindowDisplayIndex(win_), 0);
    if (sdl().SDL_GetDisplayBounds(display, &b) != 0 || b.w <= 0 || b.h <= 0) return;
    sdl().SDL_SetWindowBordered(win_, SDL_FALSE);
    sdl().SDL_SetWindowPosition(win_, b.x, b.y);
    sdl().SDL_SetWindowSize(win_, b.w, b.h);
    sdl().SDL_RaiseWindow(win_);
  } else {
    sdl().SDL_SetWindowSize(win_, saved_w_, saved_h_);
    sdl().SDL_SetWindowPosition(win_, saved_x_, saved_y_);
    sdl().SDL_SetWindowBordered(win_, SDL_TRUE);
  }
  own_fullscreen_ = on;
}

void WindowHost::toggle_fullscreen() {
  const bool full = own_fullscreen_ || (sdl().SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (own_fullscreen_) set_own_fullscreen(false);
  else if (!full && !window_manager_there()) set_own_fullscreen(true);
  else sdl().SDL_SetWindowFullscreen(win_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  presenter_->set_fixed_scale(full ? fixed_scale_ : 0);
  invalidate();
  pump_ = true;
}

void WindowHost::copy_text() {
  if (!last_frame_) return;
  const std::string text = visible_text(*last_frame_);
  if (text.empty()) return;
  if (sdl().SDL_SetClipboardText(text.c_str()) != 0) {
    tell("cannot copy");
    return;
  }
  const auto lines = std::count(text.begin(), text.end(), '\n');
  tell("copied " + std::to_string(lines) + " lines");
}

void WindowHost::handle(pc::Console& c, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: invalidate(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: release_all(); break;
        case SDL_WINDOWEVENT_CLOSE: quit(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: key_down(c, e.key); break;
    case SDL_KEYUP: release(e.key.keysym.scancode); break;
    case SDL_TEXTINPUT: {
      const std::string text = e.text.text;
      if (!(skip_slash_ && text == "/")) guide_.text(text);
      skip_slash_ = false;
      prompt_changed();
      break;
    }
    // The mouse: the left button presses, drags and clicks; the wheel scrolls. Touches come as
    // their own events, not as the mouse SDL makes of them.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouse_down_ = e.type == SDL_MOUSEBUTTONDOWN;
      {
        kit::PointerEvent p;
        p.kind = mouse_down_ ? kit::PointerEvent::Kind::press : kit::PointerEvent::Kind::release;
        to_machine(e.button.x, e.button.y, p.x, p.y);
        p.ms = e.button.timestamp;
        pointer(c, p);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_down_) break;
      {
        kit::PointerEvent p;
        p.kind = kit::PointerEvent::Kind::move;
        to_machine(e.motion.x, e.motion.y, p.x, p.y);
        p.ms = e.motion.timestamp;
        pointer(c, p);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
      {
        kit::PointerEvent p;
        p.kind = kit::PointerEvent::Kind::wheel;
        // SDL's wheel is positive away from the person: towards the start of the text.
        p.notches = (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? 1 : -1) * e.wheel.y;
        pointer(c, p);
      }
      break;
    // A touch screen: the first finger down is followed until it lifts; others are ignored.
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.type == SDL_FINGERDOWN) {
        if (finger_down_) break;
        finger_down_ = true;
        finger_ = e.tfinger.fingerId;
      } else if (!finger_down_ || e.tfinger.fingerId != finger_) {
        break;
      }
      int w = 0, h = 0;
      sdl().SDL_GetWindowSize(win_, &w, &h);
      kit::PointerEvent p;
      p.kind = e.type == SDL_FINGERDOWN ? kit::PointerEvent::Kind::press
               : e.type == SDL_FINGERUP ? kit::PointerEvent::Kind::release
                                        : kit::PointerEvent::Kind::move;
      if (e.type == SDL_FINGERUP) finger_down_ = false;
      to_machine(e.tfinger.x * w, e.tfinger.y * h, p.x, p.y);
      p.ms = e.tfinger.timestamp;
      pointer(c, p);
      break;
    }
    default: break;
  }
}

void WindowHost::key_down(pc::Console& c, const SDL_KeyboardEvent& k) {
  if (k.repeat && !guide_.prompt_open()) return;  // the machine's own typematic repeats
  if (guide_.overlay().find(notice::kHelp)) {
    // The help goes at the next key, which does nothing else.
    guide_.overlay().hide(notice::kHelp);
    return;
  }
  const KeyAction a = translate_key(k.keysym.scancode, k.keysym.mod);
  skip_slash_ = false;
  switch (a.kind) {
    case KeyAction::Kind::help:
      if (!guide_.prompt_open()) toggle_help();
      break;
    case KeyAction::Kind::fullscreen: toggle_fullscreen(); break;
    case KeyAction::Kind::screenshot: screenshot(); break;
    case KeyAction::Kind::mute:
      mute_ = !mute_;
      tell(mute_ ? "bell off" : "bell on");
      break;
    case KeyAction::Kind::copy: copy_text(); break;
    case KeyAction::Kind::machine:
      // The prompt's keys (its text comes as text input) and Ctrl+F stay with the window.
      if (guide_.key(a.key, "")) press(c, a.key, k.keysym.scancode);
      break;
    case KeyAction::Kind::none:
      if (k.keysym.sym == SDLK_SLASH && !guide_.prompt_open()) {
        guide_.open_prompt();
        skip_slash_ = true;
      }
      break;
  }
  prompt_changed();
}

void WindowHost::prompt_changed() {
  // Text input (and with it an input method) only while the prompt is open.
  if (guide_.prompt_open() == text_input_) return;
  text_input_ = guide_.prompt_open();
  if (text_input_) sdl().SDL_StartTextInput();
  else sdl().SDL_StopTextInput();
}

void WindowHost::pointer(pc::Console& c, const kit::PointerEvent& e) {
  if (!last_frame_) return;
  if (const auto k = guide_.pointer(e, *last_frame_)) type(c, *k);
}

void WindowHost::to_machine(double wx, double wy, double& x, double& y) {
  int w = 0, h = 0;
  sdl().SDL_GetWindowSize(win_, &w, &h);
  const bool full = own_fullscreen_ || (sdl().SDL_GetWindowFlags(win_) & SDL_WINDOW_FULLSCREEN) != 0;
  const View v = picture::fit(w, h, full ? 0 : fixed_scale_);
  const int src_h = last_frame_ ? last_frame_->height : 480;
  x = v.w > 0 ? (wx - v.x) * 640.0 / v.w : 0;
  y = v.h > 0 ? (wy - v.y) * src_h / v.h : 0;
}

void WindowHost::take_input(pc::Console& c, unsigned ready) {
  // The keys the guide asked for at the last frame.
  for (const auto& k : guide_keys_) type(c, k);
  guide_keys_.clear();
  if (ready & (1u << kServerTag)) pump_ = true;
  if (ready & (1u << kDirectoryTag)) look_at_directory();
  if (have_event_) {
    have_event_ = false;
    handle(c, event_);
  }
  if (pump_ || x11_fd_ < 0) {
    SDL_Event e;
    while (sdl().SDL_PollEvent(&e)) handle(c, e);
    pump_ = false;
  }
}

void WindowHost::on_time(Ticks now) {
  bell_.idle(now);
  toast_.on_time(now);
  if (told_until_ && now >= told_until_) {
    sdl().SDL_SetWindowTitle(win_, kTitle);
    told_until_ = 0;
    pump_ = true;
  }
}

Ticks WindowHost::next_timer() {
  Ticks until = kNever;
  if (told_until_) until = std::min(until, told_until_);
  if (toast_.until()) until = std::min(until, toast_.until());
  if (bell_.open()) until = std::min(until, bell_.close_at());
  return until;
}

unsigned WindowHost::wait(Ticks until) {
  if (x11_fd_ >= 0) return RealtimeHost::wait(until);
  look_at_directory();
  // Whole milliseconds, rounded up: waking a little late is harmless, early would spin.
  const Ticks now = HostClock::now();
  const Ticks ticks_per_ms = pc::kPitHz / 1000;
  const int ms =
      until > now ? static_cast<int>(std::min<Ticks>((until - now + ticks_per_ms - 1) / ticks_per_ms, 1000)) : 0;
  have_event_ = sdl().SDL_WaitEventTimeout(&event_, std::max(ms, 1)) != 0;
  return 0;
}

void WindowHost::frame(const pc::Frame& f) {
  last_frame_ = &f;
  look_at_note(f);
  for (const auto& k : guide_.frame(f)) guide_keys_.push_back(k);
  if (const auto a = guide_.take_arrival(); a && trace().on())
    std::fprintf(stderr, "zurg: %s to its page %.1f ms\n", a->what, a->ms);
  // The overlay over a copy of the picture; the machine's own frame stays as it is (screenshots
  // and copies take that one).
  const pc::Frame& shown = composer_.compose(f, guide_.overlay());
  if (!shown.any_changed && !whole_) return;
  presenter_->present(shown, whole_ || f.mode_changed);
  whole_ = false;
  pump_ = true;  // presenting waits for the server's reply, which may bring events along
  trace().presented();
  if (!icon_set_ && f.layout == pc::VgaLayout::planar640) set_icon(f);
}

void WindowHost::set_icon(const pc::Frame& f) {
  icon_set_ = true;
  std::vector<u32> px = logo_icon(f.indices, f.palette, 64);
  SDL_Surface* s = sdl().SDL_CreateRGBSurfaceWithFormatFrom(px.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  sdl().SDL_SetWindowIcon(win_, s);
  sdl().SDL_FreeSurface(s);
}

void WindowHost::screenshot() {
  if (!last_frame_) return;
  // The first free name: the file takes it only if nothing has it by then, so an existing file
  // (or anything else planted there) is never replaced.
  const frontend::Rgb frame = frontend::displayed_frame(*last_frame_);
  std::string name, error = "no zurg-screen-N.png name is free";
  for (int n = 1; n < 100000; ++n) {
    name = "zurg-screen-" + std::to_string(n) + ".png";
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 || errno != ENOENT) continue;
    if (frontend::write_png(name, frame, error, hostio::Existing::keep)) {
      std::fprintf(stderr, "zurg: saved %s\n", name.c_str());
      tell("saved " + name);
      return;
    }
    if (::lstat(name.c_str(), &st) != 0) break;  // failed for another reason than the name
  }
  std::fprintf(stderr, "zurg: cannot save the screen: %s\n", error.c_str());
  tell("cannot save the screen");
}

}  // namespace window
