#include "platform/target/realmode.h"

#include <algorithm>
#include <cstring>

namespace platform {

void RealMode::rep_stosd(u16 es, u16 di, u32 value, u32 count) {
  const u32 start = pc::linear(es, di);
  if (u32{di} + 4 * count <= 0x10000 && start + 4 * count <= m_.conventional_top()) {
    // All of it in ordinary memory, no offset wrap: one fill, the pattern doubled at each step.
    pc::u8* p = m_.ram() + start;
    const size_t n = 4 * size_t{count};
    if (n > 0) std::memcpy(p, &value, std::min<size_t>(4, n));
    for (size_t done = 4; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done));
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

void RealMode::rep_movsb_bytewise(u16 ds, u16 si, u16 es, u16 di, u16 count) {
  // An overlapping copy forwards repeats its first bytes, as the instruction's does.
  for (u16 i = 0; i < count; ++i)
    m_.write8(pc::linear(es, static_cast<u16>(di + i)), m_.read8(pc::linear(ds, static_cast<u16>(si + i))));
  m_.boundary_fast();
}

u16 RealMode::repne_scasb_bytewise(u16 es, u16 di, u8 value, u16 count) {
  u16 n = count;
  for (u16 i = 0; i < count; ++i)
    if (m_.read8(pc::linear(es, static_cast<u16>(di + i))) == value) {
      n = i;
      break;
    }
  m_.boundary_fast();
  return n;
}

}  // namespace platform
