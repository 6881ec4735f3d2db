#include "tools/pack/content_source.h"

#include "program/layout.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pack {

namespace fs = std::filesystem;

// The documented limits keep titles and bylines inside the room the menu has for them, and a
// line of text with its CR inside the viewer's columns.
static_assert(kTitleMax <= layout::kTitleRoom && kBylineMax <= layout::kBylineRoom);
static_assert(kLineMax + 1 < layout::kColumns);

namespace {

struct Lines {
  std::string file;
  std::vector<std::string> text;  // without line ends; a CR before LF is kept for the caller
};

Lines read_lines(const fs::path& p, const std::string& shown) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw ContentError(shown + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string all = ss.str();
  Lines out{shown, {}};
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string::npos) {
      out.text.push_back(all.substr(pos));
      break;
    }
    out.text.push_back(all.substr(pos, nl - pos));
    pos = nl + 1;
  }
  return out;
}

// `line` counts from 1; what is missing from an empty file is reported at its line 1.
[[noreturn]] void fail(const std::string& file, size_t line, const std::string& what) {
  throw ContentError(file + ":" + std::to_string(line == 0 ? 1 : line) + ": " + what);
}

std::string strip_cr(std::string s) {
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

bool is_comment_or_blank(const std::string& s, char comment) { return s.empty() || s[0] == comment; }

std::uint8_t take_shape(const std::string& s, size_t& i);

// A fixed-width field written between two bars: |text|. With `shapes`, the field may hold the
// PC's drawing characters too, written in UTF-8, and comes back with their CP437 bytes.
std::string barred(const Lines& f, size_t i, const std::string& s, size_t width, const char* what,
                   bool shapes = false) {
  std::string cells;
  for (size_t c = 0; c < s.size();) {
    if (const std::uint8_t shape = shapes ? take_shape(s, c) : 0) {
      cells.push_back(static_cast<char>(shape));
      continue;
    }
    if (static_cast<unsigned char>(s[c]) < 0x20 || static_cast<unsigned char>(s[c]) > 0x7E)
      fail(f.file, i + 1,
           std::string(what) +
               (shapes ? " holds a byte that is neither printable ASCII nor a box, block or shade character in UTF-8"
                       : " holds a byte that is not printable ASCII"));
    cells.push_back(s[c++]);
  }
  if (cells.size() < 2 || cells.front() != '|' || cells.back() != '|')
    fail(f.file, i + 1, std::string(what) + " must be written between two | bars");
  std::string v = cells.substr(1, cells.size() - 2);
  if (v.size() != width)
    fail(f.file, i + 1,
         std::string(what) + " has " + std::to_string(v.size()) + " characters, not exactly " + std::to_string(width));
  return v;
}

// The PC's drawing characters an article may hold besides printable ASCII: the shades B0h-B2h,
// the box drawing B3h-DAh and the blocks DBh-DFh, which the font draws as regular shapes. The text
// file holds them as UTF-8; the image holds the one CP437 byte each.
// The shapes in the order of their PC bytes, B0h to DFh, a row of twelve a line.
// clang-format off
constexpr char16_t kShapes[] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
// clang-format on
constexpr unsigned kFirstShape = 0xB0;

// The CP437 byte of the drawing character whose UTF-8 starts at s[i], stepping i past it; 0 when
// s[i] does not start one (every drawing character is three bytes of UTF-8, E2h first).
std::uint8_t take_shape(const std::string& s, size_t& i) {
  if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xE2) return 0;
  const unsigned b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
  if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
  const char16_t cp = static_cast<char16_t>(0x2000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
  for (unsigned k = 0; k < std::size(kShapes); ++k)
    if (kShapes[k] == cp) {
      i += 3;
      return static_cast<std::uint8_t>(kFirstShape + k);
    }
  return 0;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Article read_article(const fs::path& p, const std::string& shown) {
  Lines f = read_lines(p, shown);
  Article a;
  a.file = shown;
  static const char* kKeys[4] = {"title: ", "byline: ", "title_field: ", "byline_field: "};
  if (f.text.size() < 5)
    fail(shown, f.text.size() + 1, "the header (title, byline, title_field, byline_field, ---) is incomplete");
  std::string v[4];
  for (size_t i = 0; i < 4; ++i) {
    std::string s = strip_cr(f.text[i]);
    std::string key = kKeys[i];
    if (s.rfind(key, 0) != 0) fail(shown, i + 1, "expected a line starting with \"" + key + "\"");
    v[i] = s.substr(key.size());
  }
  a.title = v[0];
  a.byline = v[1];
  if (a.title.find('$') != std::string::npos) fail(shown, 1, "the title holds \"$\", which ends a menu string");
  if (a.byline.find('$') != std::string::npos) fail(shown, 2, "the byline holds \"$\", which ends a menu string");
  if (a.title.size() < kTitleMin || a.title.size() > kTitleMax)
    fail(shown, 1,
         "the title has " + std::to_string(a.title.size()) + " characters, not " + std::to_string(kTitleMin) + " to " +
             std::to_string(kTitleMax));
  if (a.byline.size() < kBylineMin || a.byline.size() > kBylineMax)
    fail(shown, 2,
         "the byline has " + std::to_string(a.byline.size()) + " characters, not " + std::to_string(kBylineMin) +
             " to " + std::to_string(kBylineMax));
  for (size_t i = 0; i < 2; ++i)
    for (char c : v[i])
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        fail(shown, i + 1, "holds a byte that is not printable ASCII");
  a.title_field = barred(f, 2, v[2], layout::kFieldWidth, "title_field");
  a.byline_field = barred(f, 3, v[3], layout::kFieldWidth, "byline_field");
  if (strip_cr(f.text[4]) != "---") fail(shown, 5, "expected the line \"---\" after the header");

  // The text: every line ends in CR LF in the image; printable ASCII and the drawing characters
  // only, each one column of the screen.
  for (size_t i = 5; i < f.text.size(); ++i) {
    std::string s = strip_cr(f.text[i]);
    size_t columns = 0;
    for (size_t c = 0; c < s.size(); ++columns) {
      const unsigned char b = static_cast<unsigned char>(s[c]);
      if (b >= 0x20 && b <= 0x7E) {
        a.bytes.push_back(b);
        ++c;
      } else if (const std::uint8_t shape = take_shape(s, c)) {
        a.bytes.push_back(shape);
      } else {
        char buf[128];
        std::snprintf(
            buf, sizeof buf,
            "column %zu: byte %02Xh is not allowed (printable ASCII, or a box, block or shade character in UTF-8)",
            columns + 1, b);
        fail(shown, i + 1, buf);
      }
    }
    if (columns > kLineMax)
      fail(shown, i + 1,
           "the line has " + std::to_string(columns) + " characters, at most " + std::to_string(kLineMax));
    const bool last = (i + 1 == f.text.size());
    // read_lines drops the final line end; a file ending with a newline yields no empty last line
    // to mark it, so every line read here except a final unterminated one had a line end.
    (void)last;
    a.bytes.push_back('\r');
    a.bytes.push_back('\n');
    if (a.bytes.size() + 1 >= 65536)
      fail(shown, i + 1, "the article reaches 65,536 bytes with its terminator (it must stay below)");
  }
  // A file that does not end in a newline: its last line has no line end in the image either.
  {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::streamoff>(in.tellg());
    if (size > 0) {
      in.seekg(size - 1);
      char lastc = 0;
      in.get(lastc);
      if (lastc != '\n' && a.bytes.size() >= 2) a.bytes.resize(a.bytes.size() - 2);
    }
  }
  a.lines = layout_lines(a.bytes);
  if (a.lines > layout::kBufferLines)
    fail(shown, f.text.size(),
         "the article needs " + std::to_string(a.lines) + " lines of the viewer; at most " +
             std::to_string(layout::kBufferLines) + " fit");
  return a;
}

}  // namespace

int layout_lines(const std::vector<std::uint8_t>& bytes) {
  int line_ends = 0, column = 0;
  for (std::uint8_t b : bytes) {
    if (b == 0xFF) break;
    if (b == '\n') {
      ++line_ends;
      column = 0;
      continue;
    }
    if (++column == layout::kColumns) {
      ++line_ends;
      column = 0;
    }
  }
  return line_ends + 1;
}

std::array<std::uint8_t, 4096> read_font(const fs::path& p, const std::string& shown_as) {
  const std::string shown = shown_as.empty() ? p.generic_string() : shown_as;
  Lines f = read_lines(p, shown);
  std::array<std::uint8_t, 4096> font{};
  int glyph = -1, row = 16;
  size_t glyph_line = 0;
  for (size_t i = 0; i < f.text.size(); ++i) {
    std::string s = strip_cr(f.text[i]);
    if (is_comment_or_blank(s, ';')) continue;
    if (s.rfind("glyph ", 0) == 0) {
      if (glyph >= 0 && row != 16)
        fail(shown, i + 1, "glyph " + std::to_string(glyph) + " has " + std::to_string(row) + " rows, not 16");
      const int hi = s.size() >= 8 ? hex_digit(s[6]) : -1, lo = s.size() >= 8 ? hex_digit(s[7]) : -1;
      if (hi < 0 || lo < 0 || (s.size() > 8 && s[8] != ' '))
        fail(shown, i + 1, "expected \"glyph XX\" with two hex digits");
      const int code = hi * 16 + lo;
      if (code != glyph + 1) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "glyph %02X is out of order: glyph %02X expected", code, glyph + 1);
        fail(shown, i + 1, buf);
      }
      glyph = code;
      row = 0;
      glyph_line = i + 1;
      continue;
    }
    if (glyph < 0) fail(shown, i + 1, "pixel rows before the first \"glyph XX\" line");
    if (row == 16) fail(shown, i + 1, "a glyph has more than 16 rows");
    if (s.size() != 8) fail(shown, i + 1, "a glyph row has " + std::to_string(s.size()) + " pixels, not 8");
    std::uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (s[x] == '#') bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
      else if (s[x] != '.') fail(shown, i + 1, "a glyph row may hold only '#' and '.'");
    }
    font[static_cast<size_t>(glyph) * 16 + static_cast<size_t>(row++)] = bits;
  }
  if (glyph >= 0 && row != 16) fail(shown, glyph_line, "the last glyph has " + std::to_string(row) + " rows, not 16");
  if (glyph != 255)
    fail(shown, f.text.size(), "the font has " + std::to_string(glyph + 1) + " glyphs, not 256 of 8x16");
  return font;
}

Content read_content(const fs::path& dir) {
  Content c;
  auto shown = [&](const fs::path& p) { return (fs::path("content") / fs::relative(p, dir)).generic_string(); };

  // Articles: content/articles/N-slug.txt, N = 0-9.
  std::vector<fs::path> files(layout::kArticles);
  const fs::path adir = dir / "articles";
  if (!fs::is_directory(adir)) throw ContentError("content/articles: missing");
  for (const auto& e : fs::directory_iterator(adir)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".txt") continue;
    if (name.size() < 3 || name[0] < '0' || name[0] > '9' || name[1] != '-')
      throw ContentError(shown(e.path()) + ":1: an article file is named N-slug.txt, N its index 0-9");
    const int n = name[0] - '0';
    if (!files[n].empty()) throw ContentError(shown(e.path()) + ":1: a second article with index " + std::to_string(n));
    files[n] = e.path();
  }
  for (int n = 0; n < layout::kArticles; ++n) {
    if (files[n].empty())
      throw ContentError("content/articles: article " + std::to_string(n) + " (" + std::to_string(n) +
                         "-slug.txt) is missing");
    c.articles.push_back(read_article(files[n], shown(files[n])));
  }

  c.font = read_font(dir / "font.txt", shown(dir / "font.txt"));

  {  // Logo: 50 rows of 136 pixels, '.' colour 0, hex digits colours 1-15.
    const fs::path p = dir / "logo.txt";
    Lines f = read_lines(p, shown(p));
    int y = 0;
    for (size_t i = 0; i < f.text.size(); ++i) {
      std::string s = strip_cr(f.text[i]);
      if (is_comment_or_blank(s, ';')) continue;
      if (y == layout::kLogoHeight)
        fail(f.file, i + 1, "the logo has more than " + std::to_string(layout::kLogoHeight) + " rows");
      if (s.size() != layout::kLogoWidth)
        fail(f.file, i + 1,
             "a logo row has " + std::to_string(s.size()) + " pixels, not " + std::to_string(layout::kLogoWidth));
      for (size_t x = 0; x < layout::kLogoWidth; ++x) {
        const int v = s[x] == '.' ? 0 : hex_digit(s[x]);
        if (v < 0)
          fail(f.file, i + 1,
               std::string("pixel '") + s[x] + "' is not '.' or a colour 1-F (colours above 15 do not exist)");
        c.logo[static_cast<size_t>(y) * layout::kLogoWidth + x] = static_cast<std::uint8_t>(v);
      }
      ++y;
    }
    if (y != layout::kLogoHeight)
      fail(f.file, f.text.size(),
           "the logo has " + std::to_string(y) + " rows, not " + std::to_string(layout::kLogoHeight));
  }

  {  // Scroller frames: |16 characters| each.
    const fs::path p = dir / "scroller.txt";
    Lines f = read_lines(p, shown(p));
    for (size_t i = 0; i < f.text.size(); ++i) {
      std::string s = strip_cr(f.text[i]);
      if (is_comment_or_blank(s, ';')) continue;
      std::string frame = barred(f, i, s, layout::kFrameWidth, "a scroller frame");
      if (frame[0] == '$')
        fail(f.file, i + 1, "a scroller frame may not start with \"$\": it marks the end of the frames");
      c.frames.push_back(frame);
    }
    if (c.frames.empty()) fail(f.file, f.text.size(), "no scroller frames");
  }

  {  // Exit screen: legend, 22 text rows, 22 attribute rows.
    const fs::path p = dir / "exit_screen.txt";
    Lines f = read_lines(p, shown(p));
    std::array<int, 256> legend;
    legend.fill(-1);
    enum { kLegend, kText, kAttrs } section = kLegend;
    int text_rows = 0, attr_rows = 0;
    size_t attrs_line = 0, text_line = 0;
    for (size_t i = 0; i < f.text.size(); ++i) {
      std::string s = strip_cr(f.text[i]);
      if (is_comment_or_blank(s, ';')) continue;
      if (s == "text:") {
        section = kText;
        text_line = i + 1;
        continue;
      }
      if (s == "attrs:") {
        section = kAttrs;
        attrs_line = i + 1;
        continue;
      }
      if (section == kLegend) {
        if (s.size() != 9 || s.rfind("attr ", 0) != 0 || s[6] != ' ' || hex_digit(s[7]) < 0 || hex_digit(s[8]) < 0)
          fail(f.file, i + 1, "expected a legend line \"attr K HH\" or \"text:\"");
        legend[static_cast<unsigned char>(s[5])] = hex_digit(s[7]) * 16 + hex_digit(s[8]);
        continue;
      }
      std::string row = section == kText ? barred(f, i, s, 80, "an exit screen text row", true)
                                         : barred(f, i, s, 80, "an exit screen attribute row");
      if (section == kText) {
        if (text_rows == layout::kExitRows)
          fail(f.file, i + 1, "the exit screen has more than " + std::to_string(layout::kExitRows) + " text rows");
        for (int x = 0; x < 80; ++x)
          c.exit_screen[static_cast<size_t>(text_rows) * 160 + static_cast<size_t>(x) * 2] =
              static_cast<std::uint8_t>(row[static_cast<size_t>(x)]);
        ++text_rows;
      } else {
        if (attr_rows == layout::kExitRows)
          fail(f.file, i + 1, "the exit screen has more than " + std::to_string(layout::kExitRows) + " attribute rows");
        for (int x = 0; x < 80; ++x) {
          const int a = legend[static_cast<unsigned char>(row[static_cast<size_t>(x)])];
          if (a < 0)
            fail(f.file, i + 1, std::string("attribute key '") + row[static_cast<size_t>(x)] + "' has no legend line");
          c.exit_screen[static_cast<size_t>(attr_rows) * 160 + static_cast<size_t>(x) * 2 + 1] =
              static_cast<std::uint8_t>(a);
        }
        ++attr_rows;
      }
    }
    if (text_rows != layout::kExitRows)
      fail(f.file, text_line ? text_line : f.text.size(),
           "the exit screen has " + std::to_string(text_rows) + " text rows, not " + std::to_string(layout::kExitRows) +
               " rows of 80 cells");
    if (attr_rows != layout::kExitRows)
      fail(f.file, attrs_line ? attrs_line : f.text.size(),
           "the exit screen has " + std::to_string(attr_rows) + " attribute rows, not " +
               std::to_string(layout::kExitRows) + " rows of 80 cells");
  }
  return c;
}

}  // namespace pack
