// The keyboard controller (an 8042) with the keyboard behind it, as the BIOS sees them: the
// keyboard sends one byte of scan code set 1 at a time, the controller holds it in its output
// buffer and raises IRQ 1; reading port 60h takes the byte, and the next one the keyboard has
// queued follows, with IRQ 1 again.
//
// Ports:
//   60h  data: the byte in the output buffer (make code, break code = make | 80h, or E0h)
//   64h  status: bit 0 set while the output buffer holds a byte not yet read
#pragma once

#include <array>
#include <cstddef>

#include "pc/types.h"

namespace pc {

class KeyboardController {
 public:
  static constexpr u8 kOutputFull = 0x01;

  // A byte from the keyboard. True when it went straight into the output buffer (the caller
  // raises IRQ 1); false when it waits behind others, or is lost because the keyboard's own
  // buffer of kQueue bytes is full.
  bool receive(u8 byte);
  // Port 60h. True in `next_loaded` when the keyboard's next byte moved into the output buffer.
  u8 read_data(bool& next_loaded);
  u8 status() const { return full_ ? kOutputFull : 0; }
  // How many more bytes the keyboard can take before it loses them.
  std::size_t room() const { return kQueue - count_ + (full_ ? 0 : 1); }
  bool output_full() const { return full_; }

 private:
  static constexpr std::size_t kQueue = 64;
  u8 output_ = 0;
  bool full_ = false;
  std::array<u8, kQueue> queue_{};
  std::size_t head_ = 0, count_ = 0;
};

}  // namespace pc
