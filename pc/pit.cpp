#include "pc/pit.h"

namespace pc {

void Pit::reset(Ticks now) {
  ch0 = {};
  load(0, now);
}

void Pit::load(u16 count, Ticks now) {
  ch0.count = count;
  ch0.loaded_at = now;
  ch0.next_fire = now + divisor();
}

u16 Pit::current_count(Ticks now) const {
  const u32 d = divisor();
  const u32 elapsed = static_cast<u32>((now - ch0.loaded_at) % d);
  // Mode 3 counts down by two twice per period; report the count of the current half as the
  // chip does.
  if (ch0.mode == 3) {
    const u32 half = d / 2;
    const u32 in_half = elapsed % (half == 0 ? 1 : half);
    return static_cast<u16>((d - 2 * in_half) & 0xFFFF);
  }
  return static_cast<u16>((d - elapsed) & 0xFFFF);
}

void Pit::port_write(u16 port, u8 value, Ticks now) {
  if (port == 0x43) {
    const int channel = value >> 6;
    if (channel != 0) return;  // channels 1 and 2 and the read-back command are not wired up
    const int access = (value >> 4) & 3;
    if (access == 0) {
      ch0.latched = true;
      ch0.latch_value = current_count(now);
      ch0.read_high_next = false;
      return;
    }
    ch0.access = static_cast<u8>(access);
    ch0.mode = static_cast<u8>((value >> 1) & 7);
    if (ch0.mode > 5) ch0.mode &= 3;  // modes 6 and 7 are aliases of 2 and 3
    ch0.bcd = value & 1;
    ch0.low_written = false;
    ch0.read_high_next = false;
    return;
  }
  if (port != 0x40) return;
  switch (ch0.access) {
    case 1: load(value, now); break;
    case 2: load(static_cast<u16>(value << 8), now); break;
    default:
      if (!ch0.low_written) {
        ch0.pending_low = value;
        ch0.low_written = true;
      } else {
        ch0.low_written = false;
        load(static_cast<u16>(ch0.pending_low | (value << 8)), now);
      }
      break;
  }
}

u8 Pit::port_read(u16 port, Ticks now) {
  if (port != 0x40) return 0xFF;
  const u16 v = ch0.latched ? ch0.latch_value : current_count(now);
  if (ch0.access == 1) return static_cast<u8>(v);
  if (ch0.access == 2) return static_cast<u8>(v >> 8);
  if (!ch0.read_high_next) {
    ch0.read_high_next = true;
    return static_cast<u8>(v);
  }
  ch0.read_high_next = false;
  ch0.latched = false;
  return static_cast<u8>(v >> 8);
}

}  // namespace pc
