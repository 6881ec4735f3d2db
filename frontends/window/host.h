// The window's host: machine time following the host clock, SDL's events waited for on the
// display server's connection, keys typed on the machine's keyboard (with the keyboard's own
// typematic repeat), frames shown at each retrace with only what changed sent. What the window
// does by itself (a save seen in the current directory, a screenshot, the bell muted, text
// copied) it says for a few seconds in a toast over the picture's corner (full screen too) and in
// its title; ? or Shift+F1 shows its own keys over the picture until the next key. The mouse and touch screen, links,
// search and the place kept go through the launcher's guide (frontends/app/guide.h), whose overlay the toast and the
// help share; it is composed over each frame before the frame is shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontends/app/guide.h"
#include "frontends/common/frontend.h"
#include "frontends/common/live.h"
#include "frontends/common/notices.h"
#include "frontends/common/overlay.h"
#include "frontends/common/realtime.h"
#include "frontends/window/bell.h"
#include "frontends/window/presenter.h"
#include "pc/host.h"

namespace window {

using live::HostClock;
using pc::Ticks;
using pc::u32;
using pc::u8;

class WindowHost : public kit::RealtimeHost {
 public:
  // `windowed_w` x `windowed_h`: the window's size when not full screen.
  WindowHost(const kit::Settings& s, launcher::Guide& guide, SDL_Window* w, std::unique_ptr<Presenter> p,
             int windowed_w, int windowed_h);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;
  const char* presenter_name() const { return presenter_->name(); }

  void stdout_byte(u8 b) override { std::fputc(b, stdout); }
  void frame(const pc::Frame& f) override;
  // The run is over: the guide keeps the place.
  void end() { guide_.end(); }
  void bell() override {
    if (!mute_) bell_.ring(HostClock::now());
  }

 private:
  void take_input(pc::Console& c, unsigned ready) override;
  Ticks next_timer() override;
  void on_time(Ticks now) override;
  unsigned wait(Ticks until) override;
  void handle(pc::Console& c, const SDL_Event& e);
  void pointer(pc::Console& c, const kit::PointerEvent& e) override;
  // A key pressed: the search prompt's, or the machine's.
  void key_down(pc::Console& c, const SDL_KeyboardEvent& k);
  // A point of the window in the machine's screen pixels.
  void to_machine(double wx, double wy, double& x, double& y);
  void prompt_changed();
  void toggle_fullscreen();
  // With no window manager to ask: the window itself made as large as the display, and back.
  bool window_manager_there();
  void set_own_fullscreen(bool on);
  void invalidate() {
    presenter_->invalidate();
    whole_ = true;
  }
  void screenshot();
  void copy_text();
  void set_icon(const pc::Frame& f);
  // Says `what` in a toast and the title for a few seconds.
  void tell(const std::string& what);
  // Files that appeared in the current directory: a saved article is told.
  void look_at_directory();
  // The note the reader leaves when a save failed, told.
  void look_at_note(const pc::Frame& f);
  void toggle_help();

  bool mute_;
  SDL_Window* win_;
  std::unique_ptr<Presenter> presenter_;
  const pc::Frame* last_frame_ = nullptr;  // the machine's, valid while it runs
  bool whole_ = true;
  bool icon_set_ = false;
  // The X server's connection: waits poll it, and SDL's events are read only when it has
  // something (or after SDL itself talked to the server), not at every tick of the timer.
  int x11_fd_ = -1;
  void* x11_display_ = nullptr;
  bool pump_ = true;
  // The current directory, watched for files written (inotify), and the title's message.
  notice::SaveWatch saves_{launcher::is_article_file};
  std::string folder_ = notice::current_folder();
  std::string note_;  // the failed save's note last seen
  Ticks told_until_ = 0;
  int fixed_scale_ = 0;  // --scale, which full screen sets aside
  bool own_fullscreen_ = false;
  int saved_x_ = 0, saved_y_ = 0, saved_w_ = 640, saved_h_ = 480;
  static constexpr int kServerTag = 0, kDirectoryTag = 1;
  // The SDL event taken by a wait with no server connection to poll, handled by take_input().
  bool have_event_ = false;
  SDL_Event event_{};
  Bell bell_;
  launcher::Guide& guide_;
  // What the window draws over the picture, in the guide's overlay: the search prompt and its
  // marks, the toast and the help panel.
  overlay::Composer composer_;
  notice::Toast toast_{guide_.overlay()};
  std::vector<pc::KeyToken> guide_keys_;  // to type at the next look at input
  bool text_input_ = false;
  bool skip_slash_ = false;  // the "/" that opened the prompt may come again as text
  bool mouse_down_ = false;
  SDL_FingerID finger_ = 0;
  bool finger_down_ = false;
};

}  // namespace window
