#include "platform/realmode.h"

namespace platform {

void RealMode::rep_stosd(u16 es, u16 di, u32 value, u32 count) {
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
