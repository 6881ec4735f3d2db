// The processor as a real-mode program sees it on the virtual PC: every operation of
// platform/realmode.h's interface, each one step of the program on the machine. Hardware
// interrupts that fall due are delivered after a step, never inside it.
//
// This folder is the virtual PC's target: the build puts it on the program's include path, and
// the program's routines include "realmode.h" from here (a real 386 has dos/target instead).
#pragma once

#include <cstring>

#include "pc/machine.h"
#include "platform/realmode.h"
namespace platform {

using pc::FarPtr;
using pc::Regs;
using pc::u16;
using pc::u32;
using pc::u8;

class RealMode {
 public:
  explicit RealMode(pc::Machine& m) : m_(m) {}

  void intr(u8 n, Regs& r) {
    m_.software_interrupt(n, r);
    m_.boundary();
  }
  u8 in8(u16 port) {
    const u8 v = m_.in8(port);
    m_.boundary();
    return v;
  }
  void out8(u16 port, u8 v) {
    m_.out8(port, v);
    m_.boundary();
  }
  void out16(u16 port, u16 v) {
    m_.out16(port, v);
    m_.boundary();
  }

  u8 read8(u16 seg, u16 off) { return m_.read8(pc::linear(seg, off)); }
  u16 read16(u16 seg, u16 off) { return m_.read16(pc::linear(seg, off)); }
  void write8(u16 seg, u16 off, u8 v) {
    m_.write8(pc::linear(seg, off), v);
    m_.boundary_fast();
  }
  void write16(u16 seg, u16 off, u16 v) {
    m_.write16(pc::linear(seg, off), v);
    m_.boundary_fast();
  }
  // REP STOSD with DF clear: `count` doublewords of `value` from es:di on.
  void rep_stosd(u16 es, u16 di, u32 value, u32 count);
  // REP MOVSD with DF clear: `count` doublewords from ds:si to es:di.
  void rep_movsd(u16 ds, u16 si, u16 es, u16 di, u32 count);
  // REP MOVSB with DF clear: `count` bytes from ds:si to es:di.
  void rep_movsb(u16 ds, u16 si, u16 es, u16 di, u16 count) {
    const u32 from = pc::linear(ds, si), to = pc::linear(es, di);
    const u32 top = m_.conventional_top();
    if (u32{si} + count <= 0x10000 && u32{di} + count <= 0x10000 && from + count <= top && to + count <= top &&
        (to >= from + count || from >= to + count)) {
      // Ordinary memory, no offset wrap, no overlap: one copy.
      std::memcpy(m_.ram() + to, m_.ram() + from, count);
      m_.boundary_fast();
      return;
    }
    rep_movsb_bytewise(ds, si, es, di, count);
  }
  // REPNE SCASB with DF clear: compares up to `count` bytes from es:di on with `value`; the
  // number of bytes before the first equal one, or `count` when none is.
  u16 repne_scasb(u16 es, u16 di, u8 value, u16 count) {
    const u32 start = pc::linear(es, di);
    if (u32{di} + count <= 0x10000 && start + count <= m_.conventional_top()) {
      // Ordinary memory, no offset wrap: one search.
      const pc::u8* p = m_.ram() + start;
      const void* hit = count ? std::memchr(p, value, count) : nullptr;
      m_.boundary_fast();
      return hit ? static_cast<u16>(static_cast<const pc::u8*>(hit) - p) : count;
    }
    return repne_scasb_bytewise(es, di, value, count);
  }

  void cli() { m_.cli(); }
  void sti() {
    m_.sti();
    m_.boundary();
  }
  u16 pushf() const { return m_.flags(); }
  void popf(u16 v) {
    m_.load_flags(v);
    m_.boundary();
  }

  // JMP FAR from an interrupt handler: the target runs inside this call and finishes the
  // interrupt; the handler returns straight after it.
  void jmp_far(FarPtr target, Regs& r) { m_.jump_far(target, r); }

  // Where a program can go no further (a service that does not return did): the machine stops.
  [[noreturn]] void fault(const char* why) { throw pc::MachineFault(why); }

  // Waits for the start of the next vertical retrace (input status 1, bit 3), as a loop on
  // port 3DAh would: while in a retrace, until it ends, then until the next one begins.
  void wait_retrace() { m_.wait_until(m_.vga.next_retrace_start(m_.now())); }

 private:
  // The instructions byte by byte, as they go: offset wrap, video memory, overlapping copies.
  void rep_movsb_bytewise(u16 ds, u16 si, u16 es, u16 di, u16 count);
  u16 repne_scasb_bytewise(u16 es, u16 di, u8 value, u16 count);

  pc::Machine& m_;
};

static_assert(RealModeInterface<RealMode>, "the virtual PC's processor offers every operation a program uses");

}  // namespace platform
