// A PC for the tests: the reader (or nothing) on the virtual machine, driven by a queue of steps
// that run whenever the program waits for a key, with readers for the screen and the program's
// variables.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image_layout.h"
#include "pc/keys.h"
#include "platform/system.h"
#include "program/prog.h"

namespace test {

// A fresh empty folder under the system's temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

class Pc : public pc::Host {
 public:
  using Step = std::function<void(Pc&)>;

  explicit Pc(platform::SystemConfig config = {});

  // Steps run in order while the program waits for a key; one that types a key ends the wait.
  Pc& key(const std::string& token);
  Pc& keys(const std::string& tokens);  // white-space separated key names
  Pc& wait_ms(unsigned ms);
  Pc& then(Step step);

  // Runs the reader until it ends (true) or the steps run out while it waits for a key (false).
  bool run();

  void key_wait(pc::Console& c) override;
  void bell() override { ++bells_heard; }
  void stdout_byte(pc::u8 b) override { out.push_back(static_cast<char>(b)); }

  // The program's variables, read from its data segment.
  pc::u16 image_seg() { return sys.dos.load_segment(); }
  pc::u8 var8(pc::u32 off) { return sys.machine.read8(pc::linear(image_seg(), static_cast<pc::u16>(off))); }
  pc::u16 var16(pc::u32 off) { return sys.machine.read16(pc::linear(image_seg(), static_cast<pc::u16>(off))); }
  int selected() { return static_cast<pc::i8>(var8(zurg::reader_state::selected)); }
  int top_line() { return static_cast<pc::i16>(var16(zurg::reader_state::top_line)); }
  int line_count() { return var16(zurg::reader_state::line_count); }
  int save_length() { return var16(zurg::reader_state::save_length); }
  // The formatted line n of the line buffer.
  std::string buffer_line(int n);

  // The screen: colour index of a pixel; the character and colours of a text cell, found by
  // matching its pixels against the character set that INT 43h points at.
  pc::u8 pixel(int x, int y);
  struct Cell {
    int ch;  // -1: no glyph of the character set matches
    pc::u8 fg, bg;
  };
  Cell cell(int row, int col);
  std::string text_at(int row, int col, int len);  // '?' where no glyph matches
  pc::u8 colour_at(int row, int col) { return cell(row, col).fg; }

  platform::System sys;
  std::string out;
  int bells_heard = 0;
  int keys_typed = 0;
  std::deque<Step> steps;
};

// The layout of an article as the viewer's formatter defines it, computed independently.
struct Layout {
  std::vector<std::string> lines;  // 80 characters each, spaces where nothing was stored
  int line_count = 0;              // at least 20
  int save_length = 0;             // bytes read, the terminator included
};
Layout reference_layout(const std::vector<pc::u8>& bytes, size_t max_lines = 800);

// The stored bytes of article i in the image, up to and including its FFh.
std::vector<pc::u8> stored_article(int i);

std::string read_file(const std::string& path);

// What the BIOS stores for one press of `key` (0: nothing): typed on the keyboard of `sys`, taken
// in through IRQ 1, read back with the extended read.
pc::u16 stored_word(platform::System& sys, pc::KeyToken key);

}  // namespace test
