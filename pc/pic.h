// The 8259 interrupt controller, reduced to what this PC needs (the timer on line 0, the keyboard
// on line 1): a request latch and an in-service bit per line, the mask register and the
// non-specific end-of-interrupt.
//
// Ports:
//   20h  command: 20h is the non-specific end-of-interrupt (clears the highest in-service bit)
//   21h  interrupt mask register
#pragma once

#include "pc/types.h"

namespace pc {

class Pic {
 public:
  u8 irr = 0;  // requested
  u8 isr = 0;  // in service
  u8 imr = 0;  // masked

  void raise(int line) { irr = static_cast<u8>(irr | (1u << line)); }
  // The line to deliver now, or -1: highest priority request not masked, not blocked by a line of
  // equal or higher priority in service.
  int pending() const;
  void acknowledge(int line);
  void port_write(u16 port, u8 value);
  u8 port_read(u16 port) const { return port == 0x21 ? imr : irr; }
};

}  // namespace pc
