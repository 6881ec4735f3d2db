// The PC speaker's bell in the window: a square wave at the BIOS's 896 Hz, on an audio device
// opened when the bell first rings and closed again once the tone has played (a device left open
// feeds silence for ever, which costs processor time).
#pragma once

#include "frontends/window/sdl_api.h"
#include "pc/types.h"

namespace window {

class Bell {
 public:
  ~Bell();
  void ring(pc::Ticks now);
  // Closes the device once the tone has played.
  void idle(pc::Ticks now);
  // While the device is open: when idle() should next look.
  bool open() const { return audio_ != 0; }
  pc::Ticks close_at() const { return close_at_; }

 private:
  SDL_AudioDeviceID audio_ = 0;
  bool failed_ = false;
  pc::Ticks close_at_ = 0;
};

}  // namespace window
