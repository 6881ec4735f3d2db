#include "platform/realmode.h"

#include <cstring>

namespace platform {

void RealMode::rep_stosd(u16 es, u16 di, u32 value, u32 count) {
  const u32 start = pc::linear(es, di);
  if (u32{di} + 4 * count <= 0x10000 && start + 4 * count <= m_.conventional_top()) {
    // All of it in ordinary memory, no offset wrap: one fill.
    pc::u8* p = m_.ram() + start;
    for (u32 i = 0; i < count; ++i) std::memcpy(p + 4 * i, &value, 4);
    m_.boundary_fast();
    return;
  }
  for (u32 i = 0; i < count; ++i) m_.write32(pc::linear(es, static_cast<u16>(di + 4 * i)), value);
  m_.boundary_fast();
}

void RealMode::rep_movsd(u16 ds, u16 si, u16 es, u16 di, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    const u32 v = m_.read32(pc::linear(ds, static_cast<u16>(si + 4 * i)));
    m_.write32(pc::linear(es, static_cast<u16>(di + 4 * i)), v);
  }
  m_.boundary_fast();
}

}  // namespace platform
