#include "pc/keyboard.h"

namespace pc {

bool KeyboardController::receive(u8 byte) {
  if (!full_) {
    output_ = byte;
    full_ = true;
    return true;
  }
  if (count_ == kQueue) return false;
  queue_[(head_ + count_++) % kQueue] = byte;
  return false;
}

u8 KeyboardController::read_data(bool& next_loaded) {
  const u8 v = output_;
  next_loaded = false;
  if (!full_) return v;  // reading an empty buffer gives the last byte again
  full_ = false;
  if (count_ > 0) {
    output_ = queue_[head_];
    head_ = (head_ + 1) % kQueue;
    --count_;
    full_ = true;
    next_loaded = true;
  }
  return v;
}

}  // namespace pc
