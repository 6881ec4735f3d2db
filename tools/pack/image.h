// The reader's load image built from the content: the program's records, tables and
// strings, the font, logo and exit screen, then the articles, each item where the program finds
// it, with the names the layout header gives them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/content_source.h"

namespace pack {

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
      if (!f.initial.empty() && f.initial.size() != f.size)
        throw ContentError("pack: field " + f.name + " has the wrong size");
    }
    names.push_back(
        {space, "kSize",
         static_cast<std::uint32_t>(fields.size() ? here() - names[names.size() - 2 * fields.size()].value : 0), ""});
  }
  // A text item: `stored` in the image, of which the routines show the first `shown` characters.
  void text(const std::string& name, const std::string& stored, size_t shown) {
    if (shown > stored.size()) throw ContentError("pack: " + name + " shows more than it stores");
    mark(name);
    put(stored);
    names.push_back({"", name + "Length", static_cast<std::uint32_t>(shown), "characters shown"});
  }
};

// What the program needs at load: its image and, right behind it, the 64,000-byte line buffer,
// all within the 640 KiB of conventional memory less what DOS keeps for itself and the program
// segment prefix. 64 KiB is allowed for DOS: the kernel, its buffers, the resident part of the
// command interpreter and a few drivers, loaded low.
inline constexpr std::uint32_t kConventionalBytes = 640u * 1024;
inline constexpr std::uint32_t kDosKeepsBytes = 64u * 1024;
inline constexpr std::uint32_t kPspBytes = 256;
inline constexpr std::uint32_t kLineBufferBytes = layout::kBufferBytes;
inline constexpr std::uint32_t kMaxImageBytes = kConventionalBytes - kDosKeepsBytes - kPspBytes - kLineBufferBytes;

// Lays the content out; a ContentError naming the article that makes it too big for memory.
Image build(const Content& c);

}  // namespace pack
