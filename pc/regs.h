// The register file of a real-mode 386 as seen by code that calls a service or handles an
// interrupt: general registers in their 32-bit form, the segment registers that services read,
// and the FLAGS word that an interrupt pushes and IRET pops.
#pragma once

#include "pc/types.h"

namespace pc {

namespace flag {
inline constexpr u16 CF = 1u << 0;
inline constexpr u16 ZF = 1u << 6;
inline constexpr u16 TF = 1u << 8;
inline constexpr u16 IF = 1u << 9;
inline constexpr u16 DF = 1u << 10;
}  // namespace flag

struct Regs {
  u32 eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  u16 cs = 0, ds = 0, es = 0, ss = 0;
  u16 sp = 0;
  u16 flags = 0x0002;  // bit 1 always reads as 1

  constexpr u16 ax() const { return static_cast<u16>(eax); }
  constexpr u16 bx() const { return static_cast<u16>(ebx); }
  constexpr u16 cx() const { return static_cast<u16>(ecx); }
  constexpr u16 dx() const { return static_cast<u16>(edx); }
  constexpr u16 si() const { return static_cast<u16>(esi); }
  constexpr u16 di() const { return static_cast<u16>(edi); }
  constexpr u16 bp() const { return static_cast<u16>(ebp); }
  constexpr u8 al() const { return static_cast<u8>(eax); }
  constexpr u8 ah() const { return static_cast<u8>(eax >> 8); }
  constexpr u8 bl() const { return static_cast<u8>(ebx); }
  constexpr u8 bh() const { return static_cast<u8>(ebx >> 8); }
  constexpr u8 cl() const { return static_cast<u8>(ecx); }
  constexpr u8 ch() const { return static_cast<u8>(ecx >> 8); }
  constexpr u8 dl() const { return static_cast<u8>(edx); }
  constexpr u8 dh() const { return static_cast<u8>(edx >> 8); }

  // 16-bit and 8-bit writes keep the rest of the 32-bit register, as on the processor.
  static constexpr void set16(u32& r, u16 v) { r = (r & 0xFFFF0000u) | v; }
  static constexpr void set_lo(u32& r, u8 v) { r = (r & 0xFFFFFF00u) | v; }
  static constexpr void set_hi(u32& r, u8 v) { r = (r & 0xFFFF00FFu) | (static_cast<u32>(v) << 8); }

  constexpr void set_ax(u16 v) { set16(eax, v); }
  constexpr void set_bx(u16 v) { set16(ebx, v); }
  constexpr void set_cx(u16 v) { set16(ecx, v); }
  constexpr void set_dx(u16 v) { set16(edx, v); }
  constexpr void set_si(u16 v) { set16(esi, v); }
  constexpr void set_di(u16 v) { set16(edi, v); }
  constexpr void set_bp(u16 v) { set16(ebp, v); }
  constexpr void set_al(u8 v) { set_lo(eax, v); }
  constexpr void set_ah(u8 v) { set_hi(eax, v); }
  constexpr void set_bl(u8 v) { set_lo(ebx, v); }
  constexpr void set_bh(u8 v) { set_hi(ebx, v); }
  constexpr void set_cl(u8 v) { set_lo(ecx, v); }
  constexpr void set_ch(u8 v) { set_hi(ecx, v); }
  constexpr void set_dl(u8 v) { set_lo(edx, v); }
  constexpr void set_dh(u8 v) { set_hi(edx, v); }

  constexpr bool carry() const { return (flags & flag::CF) != 0; }
  constexpr void set_carry(bool on) { flags = on ? (flags | flag::CF) : (flags & ~flag::CF); }

  friend constexpr bool operator==(const Regs&, const Regs&) = default;
};

}  // namespace pc
