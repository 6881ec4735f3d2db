#include "tests/harness.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "program/program.h"

namespace test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("zurg-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Pc::Pc(platform::SystemConfig config) : sys(*this, config) {}

Pc& Pc::key(const std::string& token) {
  const auto k = pc::parse_key_token(token);
  if (!k) throw std::invalid_argument("no key named " + token);
  const pc::KeyToken key = *k;
  steps.push_back([key](Pc& p) {
    p.sys.machine.console().type(key);
    ++p.keys_typed;
  });
  return *this;
}

Pc& Pc::keys(const std::string& tokens) {
  std::istringstream in(tokens);
  std::string t;
  while (in >> t) key(t);
  return *this;
}

Pc& Pc::wait_ms(unsigned ms) {
  steps.push_back([ms](Pc& p) { p.sys.machine.run_for(pc::ms_to_ticks(ms)); });
  return *this;
}

Pc& Pc::then(Step step) {
  steps.push_back(std::move(step));
  return *this;
}

void Pc::key_wait(pc::Console&) {
  // Steps run until one typed (the machine takes the key in through IRQ 1 and, when the BIOS
  // stored nothing for it, asks again).
  while (!steps.empty()) {
    Step s = std::move(steps.front());
    steps.pop_front();
    s(*this);
    if (sys.machine.keyboard.output_full() || sys.bios.key_available()) return;
  }
  throw pc::PowerOff{};
}

bool Pc::run() { return sys.run(zurg::reader_executable()); }

std::string Pc::buffer_line(int n) {
  const pc::u16 seg = static_cast<pc::u16>(image_seg() + image::kImageParagraphs);
  std::string s;
  for (int c = 0; c < 80; ++c)
    s.push_back(static_cast<char>(sys.machine.read8(pc::linear(seg, static_cast<pc::u16>(n * 80 + c)))));
  return s;
}

pc::u8 Pc::pixel(int x, int y) {
  const pc::u32 off = static_cast<pc::u32>(y * 80 + x / 8);
  const int bit = 7 - (x & 7);
  pc::u8 v = 0;
  for (int p = 0; p < 4; ++p) v = static_cast<pc::u8>(v | (((sys.machine.vga.plane(p, off) >> bit) & 1) << p));
  return v;
}

Pc::Cell Pc::cell(int row, int col) {
  pc::u8 rows[16];
  pc::u8 fg = 0, bg = 0;
  bool have_fg = false, one_colour = true;
  for (int y = 0; y < 16; ++y) {
    rows[y] = 0;
    for (int x = 0; x < 8; ++x) {
      const pc::u8 c = pixel(col * 8 + x, row * 16 + y);
      if (c != 0) {
        rows[y] = static_cast<pc::u8>(rows[y] | (0x80 >> x));
        if (!have_fg) fg = c;
        one_colour = one_colour && c == fg;
        have_fg = true;
      }
    }
  }
  // Text is drawn in one colour on black: a cell of more (the logo's) is no character.
  if (!one_colour) return {-1, fg, bg};
  const pc::u32 font = sys.machine.vector(0x43).linear();
  int match = -1;
  for (int ch = 0; ch < 256 && match < 0; ++ch) {
    bool same = true;
    for (int y = 0; y < 16 && same; ++y) same = sys.machine.read8(font + static_cast<pc::u32>(ch * 16 + y)) == rows[y];
    if (same) match = ch;
  }
  if (match == 0 || match == 0xFF) match = ' ';  // the blank glyphs
  return {match, fg, bg};
}

std::string Pc::text_at(int row, int col, int len) {
  std::string s;
  for (int i = 0; i < len; ++i) {
    const Cell c = cell(row, col + i);
    s.push_back(c.ch < 0 ? '?' : static_cast<char>(c.ch));
  }
  return s;
}

Layout reference_layout(const std::vector<pc::u8>& bytes, size_t max_lines) {
  Layout l;
  std::vector<std::string> lines(1, std::string(80, ' '));
  size_t line = 0, col = 0;
  int ends = 0;
  size_t i = 0;
  auto newline = [&] {
    ++line;
    col = 0;
    ++ends;
    if (lines.size() <= line) lines.emplace_back(80, ' ');
  };
  for (; i < bytes.size(); ++i) {
    const pc::u8 b = bytes[i];
    if (b == 0xFF) break;
    if (b == '\n') {
      newline();
      continue;
    }
    if (b != '\r') lines[line][col] = static_cast<char>(b);
    if (++col == 80) newline();
  }
  l.save_length = static_cast<int>(i + 1);
  l.line_count = std::max(ends + 1, 20);
  lines.resize(std::max<size_t>(lines.size(), static_cast<size_t>(l.line_count)), std::string(80, ' '));
  if (lines.size() > max_lines) lines.resize(max_lines);
  l.lines = lines;
  return l;
}

std::vector<pc::u8> stored_article(int i) {
  const pc::u16 para = static_cast<pc::u16>(image::kBytes[image::kArticleTable + 2 * i] |
                                            (image::kBytes[image::kArticleTable + 2 * i + 1] << 8));
  std::vector<pc::u8> out;
  for (size_t at = static_cast<size_t>(para) * 16; at < sizeof image::kBytes; ++at) {
    out.push_back(image::kBytes[at]);
    if (image::kBytes[at] == 0xFF) break;
  }
  return out;
}

pc::u16 stored_word(platform::System& sys, pc::KeyToken key) {
  sys.machine.console().type(key);
  sys.machine.run_for(1);
  if (!sys.bios.key_available()) return 0;
  pc::Regs r;
  r.set_ah(0x10);
  sys.machine.software_interrupt(0x16, r);
  return r.ax();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace test
