// A pointer event as every host hands it on: a mouse, pen or finger on the machine's screen, in
// the machine's screen pixels (640x480, fractions allowed), so that a gesture means the same at
// whatever size the host shows the screen.
#pragma once

namespace kit {

struct PointerEvent {
  enum class Kind { press, move, release, cancel, wheel };
  Kind kind = Kind::press;
  double x = 0, y = 0;  // machine pixels
  double ms = 0;        // the host's clock, for the speed of a flick
  int notches = 0;      // wheel: positive towards the end of the text
};

}  // namespace kit
