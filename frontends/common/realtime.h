// The realtime host base: what every interactive frontend (the window, the terminal) needs
// around the machine, written once.
//
//  - Machine time follows the host's steady clock (live::HostClock).
//  - The wait loop: the machine's waits come to sleep_until(), which sleeps in one place (a
//    live::Waiter over the host's descriptors and the signal pipe, or the host's own wait) until
//    the deadline, the host's next timer, the next typematic repeat or input, whichever is first,
//    and returns as soon as a key was typed. It never spins.
//  - Quit and PowerOff: quit() (the window closed, the terminal hung up) and the stop signals
//    (SIGINT, SIGTERM, SIGHUP) switch the machine off at its next wait. A session that SIGINT or
//    SIGTERM ended ends with 130 or 143 once the host is put back, as shells expect of a program
//    a signal ended; a Ctrl+C that a host reads as a key (quit(SIGINT)) counts as SIGINT.
//  - The signal pipe: the handlers only write the signal's number into a pipe that the wait
//    watches; the host hears any further signals it asked for (watch_signal()) in on_signal(),
//    outside the handler. A second stop signal while the first is still pending (the host stuck,
//    say, in a display server that froze) puts the host back as far as a signal handler may
//    (the host's crash restore) and ends the process at once.
//  - Restoring on every way out: session() runs the reader between enter() and leave() (raw mode
//    and the alternate screen, say); leave() runs on a return, an exception and a PowerOff, and
//    the crash restore on a crash signal.
//  - Typematic repeat, for hosts whose keys come as presses and releases: press() types a key
//    and repeats it as the keyboard's power-on typematic does while it is held.
//
// Two additions are meant to fit here without changing the loop:
//  - Pointer input. A host turns its own pointer events (a click or tap at a point, a wheel
//    notch, a drag) into kit::PointerEvent (frontends/common/pointer_event.h, in machine
//    pixels), and hands them to pointer() from its take_input(). The launcher's guide
//    (frontends/app/guide.h: the pointer mapping and the navigator, which knows where the reader
//    is only from the screen) then decides the keys, which the host types with type(): the
//    machine never sees a pointer. pointer() is the one virtual for that; its default ignores
//    the event.
//  - A host-drawn overlay (toasts, a help panel, a one-line search prompt): one model,
//    overlay::Overlay (frontends/common/overlay.h), drawn over the machine's picture in the
//    host's present path, never into the machine. The window composes it over each frame's
//    pixels (overlay::Composer) before its presenter shows the result; the terminal draws it in
//    its own cells where its output for a frame is complete and not yet written. A change to the
//    overlay alone (a toast that times out) asks for a present with redraw(), which the host's
//    present path takes with take_redraw(); its time-outs are host timers, through next_timer()
//    and on_time().
#pragma once

#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>

#include "frontends/common/live.h"
#include "frontends/common/pointer_event.h"
#include "pc/host.h"

namespace kit {

class RealtimeHost : public pc::Host {
 public:
  // What a session ended with: the process's exit status, and an error to say once the host is
  // put back (empty: none).
  struct Ending {
    int status = 0;
    std::string error;
  };

  ~RealtimeHost() override;

  bool realtime() const final { return true; }
  pc::Ticks clock_now() final { return live::HostClock::now(); }
  bool wants_frames() const override { return true; }
  void sleep_until(pc::Console& c, pc::Ticks deadline) final;

  // The stop signals and those given go to the signal pipe from now on, until the session ends.
  // Hosts call it as early as they can, so that a signal during their set-up is not lost; false
  // (with `error`) when no pipe can be made. `crash_restore`, when given, must be safe in a signal
  // handler: it runs on a crash signal (SIGSEGV, SIGABRT, ...) and on the second stop signal.
  static bool catch_signals(std::initializer_list<int> also, void (*crash_restore)(), std::string& error);
  // A piped signal's handler put back, after the host raised it to itself with its default
  // action (the terminal stopping at SIGTSTP).
  static void pipe_signal(int sig);
  static void default_signal(int sig);

  // Runs `body` (the reader on this host) between enter() and leave(); leave() runs on every way
  // out. The signals go back to their defaults at the end. The error of a std::exception from
  // `body` is the ending's error, with status 1. When SIGINT or SIGTERM switched the machine off,
  // the status is 128 + the signal.
  Ending session(const std::function<Ending()>& body);

  const live::Waiter& waiter() const { return waiter_; }

 protected:
  // ---- What a host implements -----------------------------------------------------------------
  // Takes what arrived: `ready` holds the tags (as bits) of the descriptors with input, 0 when
  // the loop looks before waiting. Typed keys go through type() or press().
  virtual void take_input(pc::Console& c, unsigned ready) = 0;
  // Signals asked for in catch_signals() beyond the stop signals.
  virtual void on_signal(int /*sig*/) {}
  // The host's own timers: when the next one falls due (kNever: none), and the time, once per
  // round of the loop.
  static constexpr pc::Ticks kNever = ~pc::Ticks{0};
  virtual pc::Ticks next_timer() { return kNever; }
  virtual void on_time(pc::Ticks /*now*/) {}
  // Sleeps until `until` or input; returns the tags of the descriptors with input. The default
  // is the waiter over watch()ed descriptors and the signal pipe.
  virtual unsigned wait(pc::Ticks until) { return waiter_.wait(until); }
  // Sets the host up and puts it back; leave() may run more than once.
  virtual void enter() {}
  virtual void leave() {}
  // The hook for pointer input (see the header's comment).
  virtual void pointer(pc::Console& /*c*/, const PointerEvent& /*e*/) {}

  // ---- What a host calls --------------------------------------------------------------------
  // Watches `fd` for input under `tag` (0-30).
  void watch(int fd, int tag);
  // Types `key` now.
  void type(pc::Console& c, pc::KeyToken key);
  // Types `key` and repeats it while it is held; `id` names the physical key for release().
  void press(pc::Console& c, pc::KeyToken key, int id);
  void release(int id);
  void release_all() { repeating_ = false; }
  // Switches the machine off at its next wait; `as_signal`: as that signal would.
  void quit(int as_signal = 0) {
    quit_ = true;
    if (!quit_signal_) quit_signal_ = as_signal;
  }
  bool quitting() const;
  // The overlay changed: the present path should run even if the machine's picture did not.
  void redraw() { redraw_ = true; }
  bool take_redraw() {
    const bool r = redraw_;
    redraw_ = false;
    return r;
  }
  live::Trace& trace() { return trace_; }

 private:
  void take_signals();

  live::Waiter waiter_;
  bool signals_watched_ = false;
  bool quit_ = false;
  int quit_signal_ = 0;  // the signal quit() was taken as
  int stopped_by_ = 0;   // the signal that switched the machine off, 0: none
  bool typed_ = false;
  bool redraw_ = false;
  // The key being held, for the typematic repeat.
  bool repeating_ = false;
  int repeat_id_ = 0;
  pc::KeyToken repeat_key_{nullptr, pc::Mod::none};
  pc::Ticks repeat_next_ = 0;
  live::Trace trace_;
};

}  // namespace kit
