// The DOS executable format (MZ): a header with the load module's size, the memory it asks for,
// the initial CS:IP and SS:SP, and the relocation table of segment words that the loader adds
// the load segment to; then the load module.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mz {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A segment word of the load module, as segment:offset from the module's start.
struct Fixup {
  std::uint16_t seg = 0;
  std::uint16_t off = 0;
};

struct Program {
  std::vector<std::uint8_t> module;  // the load module, copied to the load segment
  std::vector<Fixup> fixups;
  std::uint16_t cs = 0, ip = 0, ss = 0, sp = 0;  // relative to the load segment
  std::uint16_t min_extra = 0;                   // paragraphs beyond the module, at least...
  std::uint16_t max_extra = 0xFFFF;              // ...and at most (FFFFh: all free memory)
};

// Header fields at their offsets (all little-endian words).
namespace field {
inline constexpr int kMagic = 0x00, kLastPageBytes = 0x02, kPages = 0x04, kRelocCount = 0x06, kHeaderParas = 0x08,
                     kMinAlloc = 0x0A, kMaxAlloc = 0x0C, kSS = 0x0E, kSP = 0x10, kChecksum = 0x12, kIP = 0x14,
                     kCS = 0x16, kRelocTable = 0x18, kOverlay = 0x1A;
}
inline constexpr int kFixedHeader = 0x1C;

// The whole file. Fails when the program cannot be described by the format (a module past what
// DOS can load, a fixup outside the module).
std::vector<std::uint8_t> write(const Program& p);

// Reads a file written by write() (or any MZ file without overlay) back into its parts.
Program read(const std::vector<std::uint8_t>& file);

}  // namespace mz
