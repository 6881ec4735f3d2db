#include "tools/mkexe/mz.h"

namespace mz {

namespace {
void put16(std::vector<std::uint8_t>& b, size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint16_t get16(const std::vector<std::uint8_t>& b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
}  // namespace

std::vector<std::uint8_t> write(const Program& p) {
  const size_t reloc_bytes = 4 * p.fixups.size();
  if (p.fixups.size() > 0xFFFF) throw Error("too many relocations");
  // The header is a whole number of paragraphs: the fixed part, the table, zeros to the boundary.
  const size_t header = (kFixedHeader + reloc_bytes + 15) / 16 * 16;
  const size_t total = header + p.module.size();
  // A real-mode program ends below 640 KiB; the page count is a 16-bit field of 512-byte pages.
  if (p.module.size() > 0xA0000 || (total + 511) / 512 > 0xFFFF) throw Error("load module too large for DOS");
  for (const Fixup& f : p.fixups) {
    const size_t at = 16u * f.seg + f.off;
    if (at + 2 > p.module.size()) throw Error("relocation outside the load module");
  }
  std::vector<std::uint8_t> out(header, 0);
  out[0] = 'M';
  out[1] = 'Z';
  put16(out, field::kLastPageBytes, static_cast<std::uint16_t>(total % 512));
  put16(out, field::kPages, static_cast<std::uint16_t>((total + 511) / 512));
  put16(out, field::kRelocCount, static_cast<std::uint16_t>(p.fixups.size()));
  put16(out, field::kHeaderParas, static_cast<std::uint16_t>(header / 16));
  put16(out, field::kMinAlloc, p.min_extra);
  put16(out, field::kMaxAlloc, p.max_extra);
  put16(out, field::kSS, p.ss);
  put16(out, field::kSP, p.sp);
  put16(out, field::kIP, p.ip);
  put16(out, field::kCS, p.cs);
  put16(out, field::kRelocTable, kFixedHeader);
  for (size_t i = 0; i < p.fixups.size(); ++i) {
    put16(out, kFixedHeader + 4 * i, p.fixups[i].off);
    put16(out, kFixedHeader + 4 * i + 2, p.fixups[i].seg);
  }
  out.insert(out.end(), p.module.begin(), p.module.end());
  return out;
}

Program read(const std::vector<std::uint8_t>& file) {
  if (file.size() < kFixedHeader || file[0] != 'M' || file[1] != 'Z') throw Error("not an MZ executable");
  const size_t pages = get16(file, field::kPages);
  const size_t last = get16(file, field::kLastPageBytes);
  const size_t total = last ? (pages - 1) * 512 + last : pages * 512;
  const size_t header = 16u * get16(file, field::kHeaderParas);
  const size_t relocs = get16(file, field::kRelocCount);
  const size_t table = get16(file, field::kRelocTable);
  if (pages == 0 || total > file.size() || header > total || table + 4 * relocs > header)
    throw Error("inconsistent MZ header");
  Program p;
  p.module.assign(file.begin() + static_cast<std::ptrdiff_t>(header),
                  file.begin() + static_cast<std::ptrdiff_t>(total));
  for (size_t i = 0; i < relocs; ++i) p.fixups.push_back({get16(file, table + 4 * i + 2), get16(file, table + 4 * i)});
  p.cs = get16(file, field::kCS);
  p.ip = get16(file, field::kIP);
  p.ss = get16(file, field::kSS);
  p.sp = get16(file, field::kSP);
  p.min_extra = get16(file, field::kMinAlloc);
  p.max_extra = get16(file, field::kMaxAlloc);
  return p;
}

}  // namespace mz
