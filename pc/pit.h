// The 8253/8254 programmable interval timer, channel 0, which raises IRQ 0.
//
// Ports:
//   40h  channel 0 count: with access mode 3 the low byte, then the high byte; a count of 0
//        means 65,536. Reading gives the latched or current count in the same order.
//   43h  control word: bits 7-6 channel, 5-4 access (0 latch, 1 low, 2 high, 3 low then high),
//        3-1 mode, 0 BCD.
// The input clock runs at 1,193,182 Hz, so channel 0 fires 1,193,182 / divisor times a second.
#pragma once

#include "pc/types.h"

namespace pc {

class Pit {
 public:
  static constexpr Ticks kNever = ~Ticks{0};

  struct Channel0 {
    u8 mode = 3;
    u8 access = 3;
    bool bcd = false;
    u16 count = 0;             // as programmed; 0 stands for 65,536
    bool low_written = false;  // access 3: the low byte has arrived, the high byte is next
    u8 pending_low = 0;
    bool read_high_next = false;
    bool latched = false;
    u16 latch_value = 0;
    Ticks loaded_at = 0;  // when counting began with the current count
    Ticks next_fire = 0;  // when the output next raises IRQ 0
  };
  Channel0 ch0;

  // Power-on: mode 3, divisor 65,536, counting from time 0 as a BIOS leaves it.
  void reset(Ticks now);

  u32 divisor() const { return ch0.count == 0 ? 0x10000u : ch0.count; }
  Ticks next_fire() const { return ch0.next_fire; }
  // Channel 0 reached the end of a period at next_fire(): schedule the next one.
  void fired() { ch0.next_fire += divisor(); }

  void port_write(u16 port, u8 value, Ticks now);
  u8 port_read(u16 port, Ticks now);

 private:
  void load(u16 count, Ticks now);
  u16 current_count(Ticks now) const;
};

}  // namespace pc
