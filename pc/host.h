// The one boundary between the virtual PC and whatever runs it. A frontend implements these few
// calls; every one has a harmless default, so a bare Host runs the machine with no display.
#pragma once

#include <exception>

#include "pc/types.h"

namespace pc {

class Machine;

// Thrown by a host out of a wait when the machine is switched off (the script ran out, the window
// was closed, a signal arrived). It unwinds whatever the program was doing: the machine stops as a
// whole, never halfway through one of its own operations.
struct PowerOff {};

class Host {
 public:
  virtual ~Host() = default;

  // True when machine time follows a host clock; false when it passes only in waits (headless).
  virtual bool realtime() const { return false; }

  // Realtime hosts: the host clock, in machine ticks since power-on.
  virtual Ticks clock_now() { return 0; }

  // Realtime hosts: sleep until the host clock reaches `deadline` or input arrives, whichever is
  // first. Input is handed to the machine from here (keys into the keyboard buffer).
  virtual void sleep_until(Machine&, Ticks /*deadline*/) {}

  // The program waits for a key and the keyboard buffer is empty. A scripted host runs its script
  // here; an interactive one waits for input. Returning with the buffer still empty is allowed:
  // the machine asks again. The default switches the machine off.
  virtual void key_wait(Machine&) { throw PowerOff{}; }

  // Realtime hosts that show frames: called at the start of every vertical retrace.
  virtual bool wants_retrace() const { return false; }
  virtual void retrace(Machine&) {}

  // The PC speaker sounded the bell.
  virtual void bell() {}

  // A byte the program wrote to DOS standard output.
  virtual void stdout_byte(u8) {}
};

}  // namespace pc
