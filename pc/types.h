// Basic integer types and real-mode addresses shared by every layer of the virtual PC.
#pragma once

#include <cstdint>

namespace pc {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// Machine time, counted in the timer chip's input clocks (1,193,182 a second).
using Ticks = u64;
inline constexpr u64 kPitHz = 1'193'182;

constexpr Ticks ms_to_ticks(u64 ms) { return (ms * kPitHz + 500) / 1000; }
constexpr double ticks_to_ms(Ticks t) { return static_cast<double>(t) * 1000.0 / static_cast<double>(kPitHz); }

// A real-mode far address: segment and offset, 20-bit linear address seg*16 + off.
struct FarPtr {
  u16 seg = 0;
  u16 off = 0;
  constexpr u32 linear() const { return (static_cast<u32>(seg) << 4) + off; }
  constexpr u32 packed() const { return (static_cast<u32>(seg) << 16) | off; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

constexpr u32 linear(u16 seg, u16 off) { return (static_cast<u32>(seg) << 4) + off; }

}  // namespace pc
