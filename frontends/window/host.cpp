#include "frontends/window/host.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/common/snapshot.h"
#include "frontends/window/icon.h"
#include "frontends/window/keymap.h"

namespace window {

volatile std::sig_atomic_t g_stop = 0;

namespace {

// The keyboard's power-on typematic: repeats start after half a second, 10.9 a second.
constexpr Ticks kTypematicDelay = pc::ms_to_ticks(500);
constexpr Ticks kTypematicPeriod = pc::kPitHz * 10 / 109;

}  // namespace

void WindowHost::handle(pc::Console& c, const SDL_Event& e) {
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
          type(c, a.key);
          repeating_ = true;
          repeat_key_ = e.key.keysym.scancode;
          repeat_key_token_ = a.key;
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

void WindowHost::sleep_until(pc::Console& c, Ticks deadline) {
  typed_ = false;
  for (;;) {
    if (pump_ || x11_fd_ < 0) {
      SDL_Event e;
      while (sdl().SDL_PollEvent(&e)) handle(c, e);
      pump_ = false;
    }
    if (quit_ || g_stop) throw pc::PowerOff{};
    const Ticks now = HostClock::now();
    if (repeating_ && now >= repeat_next_) {
      type(c, repeat_key_token_);
      repeat_next_ = std::max(repeat_next_ + kTypematicPeriod, now + 1);
    }
    bell_.idle(now);
    if (typed_ || now >= deadline) return;
    Ticks until = deadline;
    if (repeating_) until = std::min(until, repeat_next_);
    if (bell_.open()) until = std::min(until, bell_.close_at());
    wait_for_events(c, until);
  }
}

void WindowHost::wait_for_events(pc::Console& c, Ticks until) {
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
  if (sdl().SDL_WaitEventTimeout(&e, std::max(ms, 1))) handle(c, e);
}

void WindowHost::frame(const pc::Frame& f) {
  last_frame_ = &f;
  if (!f.any_changed && !whole_) return;
  presenter_->present(f, whole_ || f.mode_changed);
  whole_ = false;
  pump_ = true;  // presenting waits for the server's reply, which may bring events along
  trace_.presented();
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
      return;
    }
    if (::lstat(name.c_str(), &st) != 0) break;  // failed for another reason than the name
  }
  std::fprintf(stderr, "zurg: cannot save the screen: %s\n", error.c_str());
}

}  // namespace window
