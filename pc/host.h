// The one boundary between the virtual PC and whatever runs it. A frontend implements these few
// calls; every one has a harmless default, so a bare Host runs the machine with no display. What
// a host may do to the machine in return is the Console's handful of calls: type on the keyboard,
// let machine time pass, look at the screen and at the machine's state.
#pragma once

#include <array>
#include <string>

#include "pc/frame.h"
#include "pc/keys.h"
#include "pc/types.h"

namespace pc {

class Machine;

// Thrown by a host out of a wait when the machine is switched off (the script ran out, the window
// was closed, a signal arrived). It unwinds whatever the program was doing: the machine stops as a
// whole, never halfway through one of its own operations.
struct PowerOff {};

// What a host may record of the machine's hardware (a headless run writes it as JSON, with the
// services' part that the launcher adds): plain data, read at once.
struct MachineState {
  Ticks now = 0;
  u16 display_start = 0;
  std::array<u8, 3> dac63{};
  u8 pit0_mode = 0;
  u32 pit0_divisor = 0;
  u64 bells = 0;
  // The 80x25 text mode's characters and attributes from the display start, or empty.
  std::string text_chars, text_attrs;
};

class Console {
 public:
  explicit Console(Machine& m) : m_(m) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A byte from the keyboard (make code, break code or E0h) into the keyboard controller.
  void key_byte(u8 byte);
  // One press of a key with a modifier: its make and break codes. A keyboard whose own buffer
  // cannot take all of them (the machine has not read the earlier ones) drops the whole press.
  void type(KeyToken key);
  // Scripted hosts: let machine time pass, the machine running meanwhile.
  void run_for(Ticks duration);
  // Realtime hosts: let the machine run until input arrives.
  void wait_for_input();
  Ticks now() const;
  // The screen now; cells marked as changed since the last look.
  const Frame& frame();
  MachineState state();

  // The services floor's part of frames: the glyphs of its character set.
  void set_matcher(FrameTracker::Matcher m) { tracker_.set_matcher(std::move(m)); }

 private:
  Machine& m_;
  FrameTracker tracker_;
};

class Host {
 public:
  virtual ~Host() = default;

  // True when machine time follows a host clock; false when it passes only in waits (headless).
  virtual bool realtime() const { return false; }

  // Realtime hosts: the host clock, in machine ticks since power-on.
  virtual Ticks clock_now() { return 0; }

  // Realtime hosts: sleep until the host clock reaches `deadline` or input arrives, whichever is
  // first. Keys typed meanwhile go to the console's keyboard from here.
  virtual void sleep_until(Console&, Ticks /*deadline*/) {}

  // The program waits for a key and the keyboard buffer is empty. A scripted host runs its script
  // here; an interactive one waits for input (the default for realtime hosts). Returning with the
  // buffer still empty is allowed: the machine asks again. A virtual host's default switches the
  // machine off.
  virtual void key_wait(Console& c);

  // Hosts that show frames: one at the start of every vertical retrace.
  virtual bool wants_frames() const { return false; }
  virtual void frame(const Frame&) {}

  // The PC speaker sounded the bell.
  virtual void bell() {}

  // A byte the program wrote to DOS standard output.
  virtual void stdout_byte(u8) {}
};

}  // namespace pc
