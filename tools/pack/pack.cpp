// Packs the content into the reader's load image.
//
//   pack content DIR OUT_DIR   writes OUT_DIR/image.cpp, OUT_DIR/image_layout.h, OUT_DIR/image.map
//   pack font FILE OUT_CPP SYMBOL   compiles one font text file into a 4,096-byte C++ array
//
// Every item the program locates by paragraph starts on a 16-byte boundary; each article is
// followed by its FFh terminator and zero bytes up to the next boundary.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/pack/content_source.h"

namespace {

using pack::Content;

struct Image {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::string, std::uint32_t>> symbols;
  std::vector<std::uint16_t> relocations;

  std::uint32_t here() const { return static_cast<std::uint32_t>(bytes.size()); }
  void align(std::uint32_t n) {
    while (bytes.size() % n) bytes.push_back(0);
  }
  void mark(const std::string& name) { symbols.emplace_back(name, here()); }
  void put(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
  void put(const std::vector<std::uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
  template <size_t N>
  void put(const std::array<std::uint8_t, N>& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
  }
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void set16(std::uint32_t at, std::uint16_t v) {
    bytes[at] = static_cast<std::uint8_t>(v);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

const std::string kFailure =
    "\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n$";
const std::string kNoMemory = "Sorry, not enough free memory to run this program\r\n$";

Image build(const Content& c) {
  Image im;
  // Code area: the routines' entry points, each an IRET byte standing for native code. The timer
  // handler's state sits beside its code, reached through CS.
  im.mark("kStart");
  im.u8(0xCF);
  im.align(16);
  im.mark("kTimerTick");
  im.u8(0xCF);
  im.align(16);
  im.mark("kTimerState");  // chain_count, level, delta, old_vector (offset, segment), frame_offset
  im.u8(12);
  im.u8(5);
  im.u8(0xFF);
  im.u16(0);
  im.u16(0);
  im.u16(0);
  im.align(16);
  im.mark("kReaderState");  // selected, menu_row, save_length, top_line, line_count, article_para
  im.zeros(10);
  im.mark("kSaveNotice");  // 1 while the viewer shows that the last save failed
  im.u8(0);
  im.align(16);
  im.mark("kSaveNameTemplate");
  im.put(std::string("zurg02_"));
  im.u8(0);
  im.put(std::string(".txt"));
  im.u8(0);
  im.mark("kSaveTempTemplate");  // the temporary a save is written to before it takes the name
  im.put(std::string("zurg02_"));
  im.u8(0);
  im.put(std::string(".$$$"));
  im.u8(0);
  im.align(16);
  im.mark("kArticleTable");
  const std::uint32_t table = im.here();
  for (int i = 0; i < 10; ++i) {
    im.relocations.push_back(static_cast<std::uint16_t>(im.here()));
    im.u16(0);
  }
  im.mark("kFailureMessage");
  im.put(kFailure);
  im.mark("kNoMemoryMessage");
  im.put(kNoMemory);
  im.mark("kLabelArticle");
  im.put(std::string("article:$"));
  im.mark("kLabelAuthor");
  im.put(std::string("author:$"));
  im.mark("kIssueNumber");
  im.put(std::string("#2"));
  im.mark("kMenuHelp1");
  im.put(std::string("use the up and down arrows to choose an article to read") + std::string(10, ' '));
  im.mark("kMenuHelp2");
  im.put(std::string("ENTER to read the highlighted article or ESCape to exit") + std::string(6, ' '));
  im.mark("kHintExit");
  im.put(std::string("ESCape to exit"));
  im.mark("kHintSave");
  im.put(std::string("f1 to save to disk"));
  im.mark("kHintMove");
  im.put(std::string("cursor keys to move around"));
  im.mark("kBlankField");
  im.put(std::string(16, ' '));
  im.mark("kSaveFailed");
  im.put(std::string("save failed: the file on disk is as it was"));
  im.mark("kSaveFailedBlank");
  im.put(std::string(42, ' '));
  im.mark("kTitles");
  for (const auto& a : c.articles) im.put(a.title + "$");
  im.mark("kBylines");
  for (const auto& a : c.articles) im.put(a.byline + "$");
  im.mark("kTitleFields");
  for (const auto& a : c.articles) im.put(a.title_field);
  im.mark("kBylineFields");
  for (const auto& a : c.articles) im.put(a.byline_field);
  im.mark("kScrollerFrames");
  for (const auto& f : c.frames) im.put(f);
  im.put(std::string("$"));
  im.align(16);
  im.mark("kFontTable");
  im.put(c.font);
  im.align(16);
  im.mark("kLogoBitmap");
  im.put(c.logo);
  im.align(16);
  im.mark("kExitScreen");
  im.put(c.exit_screen);
  im.align(16);
  im.mark("kStackBottom");
  im.zeros(1024);
  im.mark("kStackTop");
  if (im.here() > 0xFFF0) throw pack::ContentError("content: the tables do not fit in one 64 KiB data segment");
  for (int i = 0; i < 10; ++i) {
    im.align(16);
    im.mark("kArticle" + std::to_string(i));
    im.set16(table + 2u * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(im.here() / 16));
    im.put(c.articles[static_cast<size_t>(i)].bytes);
    im.u8(0xFF);
  }
  im.align(16);
  im.mark("kImageEnd");
  return im;
}

void write_array(std::ostream& o, const std::uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    o << static_cast<unsigned>(p[i]) << (i + 1 < n ? "," : "");
    if (i % 24 == 23) o << "\n";
  }
}

bool write_file(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << text;
    if (!o) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

int pack_content(const std::string& dir, const std::string& out) {
  const Content c = pack::read_content(dir);
  const Image im = build(c);

  std::ostringstream h;
  h << "// Generated by tools/pack from content/: where each item sits in the reader's load image.\n"
       "#pragma once\n#include <cstdint>\n\nnamespace image {\n";
  for (const auto& [name, off] : im.symbols)
    h << "inline constexpr std::uint32_t " << name << " = 0x" << std::hex << off << std::dec << ";\n";
  h << "inline constexpr std::uint32_t kImageParagraphs = " << im.bytes.size() / 16 << ";\n";
  h << "inline constexpr int kFrameCount = " << c.frames.size() << ";\n";
  h << "extern const unsigned char kBytes[" << im.bytes.size() << "];\n";
  h << "extern const std::uint16_t kRelocations[" << im.relocations.size() << "];\n";
  h << "}  // namespace image\n";

  std::ostringstream cpp;
  cpp << "// Generated by tools/pack from content/.\n#include \"image_layout.h\"\n\nnamespace image {\n";
  cpp << "const unsigned char kBytes[" << im.bytes.size() << "] = {\n";
  write_array(cpp, im.bytes.data(), im.bytes.size());
  cpp << "};\nconst std::uint16_t kRelocations[" << im.relocations.size() << "] = {";
  for (size_t i = 0; i < im.relocations.size(); ++i) cpp << (i ? "," : "") << im.relocations[i];
  cpp << "};\n}  // namespace image\n";

  std::ostringstream map;
  map << "offset  item\n";
  for (const auto& [name, off] : im.symbols) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%05X   %s\n", off, name.c_str());
    map << buf;
  }
  map << "\narticle  bytes  lines  file\n";
  for (size_t i = 0; i < c.articles.size(); ++i) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu  %6zu  %5d  %s\n", i, c.articles[i].bytes.size(), c.articles[i].lines,
                  c.articles[i].file.c_str());
    map << buf;
  }

  if (!write_file(out + "/image_layout.h", h.str()) || !write_file(out + "/image.cpp", cpp.str()) ||
      !write_file(out + "/image.map", map.str())) {
    std::cerr << "pack: cannot write into " << out << "\n";
    return 1;
  }
  return 0;
}

int pack_font(const std::string& file, const std::string& out, const std::string& symbol) {
  const auto font = pack::read_font(file);
  std::ostringstream cpp;
  cpp << "// Generated by tools/pack from " << file << ".\nextern const unsigned char " << symbol << "[4096];\n"
      << "const unsigned char " << symbol << "[4096] = {\n";
  write_array(cpp, font.data(), font.size());
  cpp << "};\n";
  if (!write_file(out, cpp.str())) {
    std::cerr << "pack: cannot write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "content") return pack_content(a[1], a[2]);
    if (a.size() == 4 && a[0] == "font") return pack_font(a[1], a[2], a[3]);
    std::cerr << "usage: pack content DIR OUT_DIR | pack font FILE OUT_CPP SYMBOL\n";
    return 2;
  } catch (const pack::ContentError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
