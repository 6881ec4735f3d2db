// The processor as a real-mode program sees it, written once: INT n with a register file, port
// input and output, memory by segment and offset, the interrupt flag and FLAGS, the string moves
// a 386 program uses for bulk fills, the retrace wait and the far jump an interrupt handler
// chains with. Two targets provide it, each a class `platform::RealMode` that states here that it
// does: the virtual PC's (platform/target/realmode.h) and a real 386's under DOS
// (dos/target/realmode.h). The build chooses one by the folder it puts on the program's include
// path; the program's routines include "realmode.h" and never know which they run on.
//
// Plain language only: the real-mode build is freestanding, with no standard library headers.
#pragma once

#include "pc/regs.h"
#include "pc/types.h"

namespace platform {

namespace detail {
template <class A, class B>
inline constexpr bool same = false;
template <class A>
inline constexpr bool same<A, A> = true;
}  // namespace detail

template <class A, class B>
concept SameAs = detail::same<A, B>;

// What every RealMode offers, with the result each operation gives.
//
// jmp_far(target, frame), the one operation whose timing differs between the targets: called
// from an interrupt handler, it hands the interrupt to `target` (the handler that was in the
// vector before), which finishes it (acknowledges the interrupt controller and returns to the
// interrupted code). On the virtual PC the target runs inside the call; on a real 386 it runs
// after the handler's C++ routine has returned, from the interrupt entry, once every register of
// the interrupted code is back. Either way the handler must return straight after jmp_far and
// do nothing more: no port, no memory, no acknowledgement of its own.
//
// fault(why) does not return (the machine stops); wait_retrace() returns at the start of the
// next vertical retrace.
template <class Cpu>
concept RealModeInterface = requires(Cpu& cpu, const Cpu& still, pc::Regs& r, pc::u8 n, pc::u16 port, pc::u8 b,
                                     pc::u16 w, pc::u32 d, pc::FarPtr target, const char* why) {
  { cpu.intr(n, r) } -> SameAs<void>;
  { cpu.in8(port) } -> SameAs<pc::u8>;
  { cpu.out8(port, b) } -> SameAs<void>;
  { cpu.out16(port, w) } -> SameAs<void>;
  { cpu.read8(w, w) } -> SameAs<pc::u8>;
  { cpu.read16(w, w) } -> SameAs<pc::u16>;
  { cpu.write8(w, w, b) } -> SameAs<void>;
  { cpu.write16(w, w, w) } -> SameAs<void>;
  // REP STOSD, REP MOVSD, REP MOVSB with DF clear (segment, offset pairs, then the count);
  // REPNE SCASB gives the bytes before the first equal one, or the count when none is.
  { cpu.rep_stosd(w, w, d, d) } -> SameAs<void>;
  { cpu.rep_movsd(w, w, w, w, d) } -> SameAs<void>;
  { cpu.rep_movsb(w, w, w, w, w) } -> SameAs<void>;
  { cpu.repne_scasb(w, w, b, w) } -> SameAs<pc::u16>;
  { cpu.cli() } -> SameAs<void>;
  { cpu.sti() } -> SameAs<void>;
  { still.pushf() } -> SameAs<pc::u16>;
  { cpu.popf(w) } -> SameAs<void>;
  { cpu.jmp_far(target, r) } -> SameAs<void>;
  { cpu.wait_retrace() } -> SameAs<void>;
  cpu.fault(why);
};

}  // namespace platform
