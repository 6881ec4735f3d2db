#include "pc/pic.h"

namespace pc {

int Pic::pending() const {
  for (int line = 0; line < 8; ++line) {
    const u8 bit = static_cast<u8>(1u << line);
    if (isr & bit) return -1;  // an equal or higher priority line is in service
    if ((irr & bit) && !(imr & bit)) return line;
  }
  return -1;
}

void Pic::acknowledge(int line) {
  const u8 bit = static_cast<u8>(1u << line);
  irr = static_cast<u8>(irr & ~bit);
  isr = static_cast<u8>(isr | bit);
}

void Pic::port_write(u16 port, u8 value) {
  if (port == 0x21) {
    imr = value;
    return;
  }
  if (port == 0x20 && value == 0x20) {
    for (int line = 0; line < 8; ++line) {
      const u8 bit = static_cast<u8>(1u << line);
      if (isr & bit) {
        isr = static_cast<u8>(isr & ~bit);
        break;
      }
    }
  }
}

}  // namespace pc
