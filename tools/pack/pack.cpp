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

#include "shell/layout.h"
#include "tools/pack/content_source.h"

namespace {

using pack::Content;

// A named value of the layout header beyond the items' offsets: a record's field (offset and
// size), a text's shown length, a slot inside an item.
struct Name {
  std::string space;  // the namespace inside `image`, or empty
  std::string name;
  std::uint32_t value;
  std::string note;
};

// A field of a fixed record: its name, its size in bytes, its bytes in the image (zeros if empty).
struct Field {
  std::string name;
  std::uint32_t size;
  std::vector<std::uint8_t> initial;
};

struct Image {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::string, std::uint32_t>> symbols;
  std::vector<std::uint16_t> relocations;
  std::vector<Name> names;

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

  // A record of fields one after another: each field's offset and size go into the header under
  // the record's namespace.
  void record(const std::string& space, const std::vector<Field>& fields) {
    for (const auto& f : fields) {
      names.push_back({space, f.name, here(), std::to_string(f.size) + (f.size == 1 ? " byte" : " bytes")});
      names.push_back({space, f.name + "_size", f.size, ""});
      if (f.initial.empty()) zeros(f.size);
      else put(f.initial);
      if (!f.initial.empty() && f.initial.size() != f.size) throw pack::ContentError("pack: field " + f.name + " has the wrong size");
    }
    names.push_back({space, "kSize", static_cast<std::uint32_t>(fields.size() ? here() - names[names.size() - 2 * fields.size()].value : 0), ""});
  }
  // A text item: `stored` in the image, of which the routines show the first `shown` characters.
  void text(const std::string& name, const std::string& stored, size_t shown) {
    if (shown > stored.size()) throw pack::ContentError("pack: " + name + " shows more than it stores");
    mark(name);
    put(stored);
    names.push_back({"", name + "Length", static_cast<std::uint32_t>(shown), "characters shown"});
  }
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
  im.mark("kTimerState");
  im.record("timer_state", {
                               {"chain_count", 1, {12}},  // ticks until the system clock's next one
                               {"level", 1, {5}},         // the pulse's brightness
                               {"delta", 1, {0xFF}},      // its step, signed
                               {"old_vector", 2, {}},     // the previous INT 08h handler: offset,
                               {"old_vector_segment", 2, {}},  // then segment
                               {"frame_offset", 2, {}},   // the next scroller frame
                           });
  im.align(16);
  im.mark("kReaderState");
  im.record("reader_state", {
                                {"selected", 1, {}},      // signed
                                {"menu_row", 1, {}},
                                {"save_length", 2, {}},
                                {"top_line", 2, {}},      // signed
                                {"line_count", 2, {}},
                                {"article_para", 2, {}},
                            });
  im.mark("kSaveNotice");  // 1 while the viewer shows that the last save failed
  im.u8(0);
  im.align(16);
  // The save's file names: "zurg02_", a slot for the article's digit, the extension.
  for (const auto& [item, extension] : {std::pair<std::string, std::string>{"kSaveNameTemplate", ".txt"},
                                        {"kSaveTempTemplate", ".$$$"}}) {  // the temporary a save is written to first
    im.mark(item);
    im.put(std::string("zurg02_"));
    im.names.push_back({"", item.substr(0, item.size() - 8) + "Digit", im.here(), "the article's digit"});
    im.u8(0);
    im.put(extension);
    im.u8(0);
  }
  im.align(16);
  im.mark("kArticleTable");
  const std::uint32_t table = im.here();
  for (int i = 0; i < layout::kArticles; ++i) {
    im.relocations.push_back(static_cast<std::uint16_t>(im.here()));
    im.u16(0);
  }
  im.mark("kFailureMessage");
  im.put(kFailure);
  im.mark("kNoMemoryMessage");
  im.put(kNoMemory);
  im.text("kLabelArticle", "article:$", 8);
  im.text("kLabelAuthor", "author:$", 7);
  im.text("kIssueNumber", "#2", 2);
  im.names.push_back({"", "kIssueDigit", im.here() - 1, "the \"2\" alone"});
  // The help lines: the text and 3 of the spaces stored after it.
  im.text("kMenuHelp1", std::string("use the up and down arrows to choose an article to read") + std::string(10, ' '), 58);
  im.text("kMenuHelp2", std::string("ENTER to read the highlighted article or ESCape to exit") + std::string(6, ' '), 58);
  im.text("kHintExit", "ESCape to exit", 14);
  im.text("kHintSave", "f1 to save to disk", 18);
  im.text("kHintMove", "cursor keys to move around", 26);
  im.text("kBlankField", std::string(layout::kFieldWidth, ' '), layout::kFieldWidth);
  const std::string save_failed = "save failed: the file on disk is as it was";
  im.text("kSaveFailed", save_failed, save_failed.size());
  im.text("kSaveFailedBlank", std::string(save_failed.size(), ' '), save_failed.size());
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
  for (int i = 0; i < layout::kArticles; ++i) {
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
  h << "// Generated by tools/pack from content/: where each item sits in the reader's load image, the\n"
       "// fields of its records (offset and size), the lengths its texts are shown at.\n"
       "#pragma once\n#include <cstdint>\n\nnamespace image {\n";
  for (const auto& [name, off] : im.symbols)
    h << "inline constexpr std::uint32_t " << name << " = 0x" << std::hex << off << std::dec << ";\n";
  for (const auto& n : im.names)
    if (n.space.empty())
      h << "inline constexpr std::uint32_t " << n.name << " = " << n.value << ";" << (n.note.empty() ? "" : "  // " + n.note) << "\n";
  for (const std::string space : {"timer_state", "reader_state"}) {
    h << "namespace " << space << " {\n";
    for (const auto& n : im.names)
      if (n.space == space)
        h << "inline constexpr std::uint32_t " << n.name << " = " << n.value << ";" << (n.note.empty() ? "" : "  // " + n.note) << "\n";
    h << "}  // namespace " << space << "\n";
  }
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
