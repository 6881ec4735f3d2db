// libFuzzer target: format_article on arbitrary bytes (up to 65,535, an FFh appended) against a
// plain model of the layout; the line buffer's neighbours must stay untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system.h"
#include "program/prog.h"

namespace {

constexpr pc::u16 kDs = 0x1000;
constexpr pc::u16 kArticle = 0x7000;

struct Model {
  std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(64000, ' ');
  unsigned count = 0, line_count = 0;
};

Model model(const std::uint8_t* d, size_t n) {
  Model m;
  unsigned line = 0, col = 0, ends = 0;
  size_t i = 0;
  for (;; ++i) {
    const std::uint8_t b = i < n ? d[i] : 0xFF;
    ++m.count;
    if (b == 0xFF) break;
    if (b == '\n') {
      ++line, col = 0, ++ends;
    } else {
      if (b != '\r' && line < 800) m.buf[line * 80 + col] = b;
      if (++col == 80) ++line, col = 0, ++ends;
    }
    if (m.count == 0xFFFF) break;
  }
  m.line_count = ends + 1 < 20 ? 20 : ends + 1;
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size > 65535) return 0;
  static pc::Host host;
  static platform::System sys(host);
  auto& mem = sys.machine;
  const pc::u16 lb = static_cast<pc::u16>(kDs + image::kImageParagraphs);
  for (size_t i = 0; i < 65536; ++i) mem.write8(pc::linear(kArticle, 0) + static_cast<pc::u32>(i), 0xFF);
  for (size_t i = 0; i < size; ++i) mem.write8(pc::linear(kArticle, 0) + static_cast<pc::u32>(i), data[i]);
  for (int i = 0; i < 64; ++i) mem.write8(pc::linear(lb, 0) + 64000 + static_cast<pc::u32>(i), 0xA5);
  zurg::Prog p{sys.cpu, kDs};
  zurg::format_article(p, kArticle);
  const Model want = model(data, size);
  if (mem.read16(pc::linear(kDs, static_cast<pc::u16>(zurg::reader_state::save_length))) !=
      static_cast<pc::u16>(want.count))
    std::abort();
  if (mem.read16(pc::linear(kDs, static_cast<pc::u16>(zurg::reader_state::line_count))) !=
      static_cast<pc::u16>(want.line_count))
    std::abort();
  if (std::memcmp(mem.ram() + pc::linear(lb, 0), want.buf.data(), 64000) != 0) std::abort();
  for (int i = 0; i < 64; ++i)
    if (mem.read8(pc::linear(lb, 0) + 64000 + static_cast<pc::u32>(i)) != 0xA5) std::abort();
  return 0;
}
