// Writes the reader's DOS executable: the compiled code segment (a flat binary whose first bytes
// are the header of dos/entry.S), then the same packed image the virtual PC loads, its segment
// words relocated, and the line buffer's 4,000 paragraphs as the least memory DOS must give.
//
//   mkexe CODE.BIN OUT.EXE
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "image_layout.h"
#include "tools/mkexe/mz.h"

namespace {

std::uint16_t get16(const std::vector<std::uint8_t>& b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

constexpr std::uint16_t kLineBufferParagraphs = 4000;  // 64,000 bytes after the image

mz::Program build(std::vector<std::uint8_t> code) {
  // The code header: magic, entry, timer entry, stack top, reserved, code segment size (32 bits).
  if (code.size() < 20 || std::memcmp(code.data(), "ZURGCODE", 8) != 0)
    throw mz::Error("code: no header at the start of the code segment");
  const std::uint16_t entry = get16(code, 8);
  const std::uint16_t timer_entry = get16(code, 10);
  const std::uint16_t stack_top = get16(code, 12);
  const std::uint32_t code_size = get16(code, 16) | (static_cast<std::uint32_t>(get16(code, 18)) << 16);
  if (code_size % 16 != 0 || code_size > 0xFFF0 || code.size() > code_size)
    throw mz::Error("code: the segment is not a whole number of paragraphs below 64 KiB");
  if (entry >= code.size() || timer_entry >= code.size() || stack_top > code_size || stack_top % 2 != 0)
    throw mz::Error("code: an entry or the stack lies outside the segment");
  code.resize(code_size, 0);  // uninitialised data: zeros in the file, so the loader clears it
  const std::uint16_t image_para = static_cast<std::uint16_t>(code_size / 16);

  mz::Program p;
  p.module = std::move(code);
  const size_t image_at = p.module.size();
  p.module.insert(p.module.end(), std::begin(image::kBytes), std::end(image::kBytes));
  // The image's segment words hold paragraphs from the image's start; in the load module the
  // image starts `image_para` paragraphs in.
  for (std::uint16_t off : image::kRelocations) {
    const size_t at = image_at + off;
    const std::uint16_t v = static_cast<std::uint16_t>(get16(p.module, at) + image_para);
    p.module[at] = static_cast<std::uint8_t>(v);
    p.module[at + 1] = static_cast<std::uint8_t>(v >> 8);
    p.fixups.push_back({image_para, off});
  }
  // The timer slot: JMP FAR to the interrupt entry, whose segment (the code's, paragraph 0 of the
  // module) the loader fills in. The slot runs up to the timer state.
  if (image::kTimerState - image::kTimerTick < 5) throw mz::Error("image: no room for the timer's far jump");
  const size_t slot = image_at + image::kTimerTick;
  const std::uint8_t jump[5] = {0xEA, static_cast<std::uint8_t>(timer_entry),
                                static_cast<std::uint8_t>(timer_entry >> 8), 0, 0};
  std::memcpy(p.module.data() + slot, jump, sizeof jump);
  p.fixups.push_back({image_para, static_cast<std::uint16_t>(image::kTimerTick + 3)});

  p.cs = 0;
  p.ip = entry;
  p.ss = 0;
  p.sp = stack_top;
  p.min_extra = kLineBufferParagraphs;  // DOS refuses to load it rather than let it run short
  p.max_extra = 0xFFFF;
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mkexe CODE.BIN OUT.EXE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "mkexe: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const mz::Program p = build(std::move(code));
    const std::vector<std::uint8_t> file = mz::write(p);
    const std::string out = argv[2];
    const std::string tmp = out + ".tmp";
    {
      std::ofstream o(tmp, std::ios::binary);
      o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      if (!o) throw mz::Error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) throw mz::Error("cannot write " + out);
    std::printf("zurg02.exe: code segment %zu bytes (stacks included), image %zu bytes, %zu bytes in all\n",
                p.module.size() - sizeof image::kBytes, sizeof image::kBytes, file.size());
  } catch (const mz::Error& e) {
    std::cerr << "mkexe: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
