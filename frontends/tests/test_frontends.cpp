// Unit tests of the interactive frontends' pure parts: the window's key translation, the
// terminal's key parser, the window's picture placement, the terminal's cells and colours, and
// the frame tracker that finds what changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontends/app/run_reader.h"
#include "frontends/common/live.h"
#include "frontends/terminal/cells.h"
#include "frontends/terminal/input.h"
#include "pc/frame.h"
#include "pc/machine.h"
#include "platform/glyphs.h"
#include "platform/system.h"
#include "tests/harness.h"

#if ZURG_HAVE_WINDOW
#include "frontends/window/icon.h"
#include "frontends/window/keymap.h"
#include "frontends/window/view.h"
#endif

namespace {

pc::KeyToken token(const char* name) { return *pc::parse_key_token(name); }

// What the BIOS stores for one press of `key` on a fresh PC (0: nothing): what a host's key
// translation comes to in the end.
pc::u16 bios_word(pc::KeyToken key) {
  pc::Host host;
  platform::System sys(host);
  return test::stored_word(sys, key);
}

// ---- The window's keys ------------------------------------------------------------------------

#if ZURG_HAVE_WINDOW
using window::KeyAction;
using K = KeyAction::Kind;

// What a key press does in the end: the window's own action, or the BIOS word it stores.
struct Effect {
  K kind = K::none;
  pc::u16 code = 0;
  bool operator==(const Effect&) const = default;
};

Effect effect(const KeyAction& a) {
  if (a.kind != K::machine) return {a.kind, 0};
  const pc::u16 w = bios_word(a.key);
  return w ? Effect{K::machine, w} : Effect{};
}

TEST(WindowKeys, TranslatesByPhysicalKeyWithTheBiosModifier) {
  struct Case {
    SDL_Scancode sc;
    Uint16 mod;
    Effect want;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, {K::machine, 0x011B}},
      {SDL_SCANCODE_RETURN, KMOD_NONE, {K::machine, 0x1C0D}},
      {SDL_SCANCODE_KP_ENTER, KMOD_NONE, {K::machine, 0xE00D}},
      {SDL_SCANCODE_UP, KMOD_NONE, {K::machine, 0x48E0}},  // the grey cursor block
      {SDL_SCANCODE_DOWN, KMOD_NONE, {K::machine, 0x50E0}},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {K::machine, 0x51E0}},
      {SDL_SCANCODE_HOME, KMOD_LCTRL, {K::machine, 0x77E0}},
      {SDL_SCANCODE_END, KMOD_RALT, {K::machine, 0x9F00}},
      {SDL_SCANCODE_F1, KMOD_NONE, {K::machine, 0x3B00}},
      {SDL_SCANCODE_F1, KMOD_LCTRL, {K::machine, 0x5E00}},
      {SDL_SCANCODE_F10, KMOD_LALT, {K::machine, 0x7100}},
      {SDL_SCANCODE_A, KMOD_NONE, {K::machine, 0x1E61}},
      {SDL_SCANCODE_A, KMOD_RSHIFT, {K::machine, 0x1E41}},
      {SDL_SCANCODE_A, KMOD_CAPS, {K::machine, 0x1E61}},
      {SDL_SCANCODE_Q, KMOD_LCTRL, {K::machine, 0x1011}},
      {SDL_SCANCODE_Z, KMOD_LALT | KMOD_LCTRL, {K::machine, 0x2C00}},  // Alt wins over Ctrl
      {SDL_SCANCODE_1, KMOD_NONE, {K::machine, 0x0231}},
      {SDL_SCANCODE_0, KMOD_LSHIFT, {K::machine, 0x0B29}},
      {SDL_SCANCODE_1, KMOD_LCTRL, {}},  // the BIOS stores nothing for Ctrl+1
      // The keypad, Num Lock off and on.
      {SDL_SCANCODE_KP_8, KMOD_NONE, {K::machine, 0x4800}},
      {SDL_SCANCODE_KP_8, KMOD_NUM, {K::machine, 0x4838}},
      {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, {K::machine, 0x4800}},
      {SDL_SCANCODE_KP_0, KMOD_NUM, {K::machine, 0x5230}},
      {SDL_SCANCODE_KP_3, KMOD_LCTRL, {K::machine, 0x7600}},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {K::machine, 0x5300}},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, {K::machine, 0x532E}},
      // Keys the window keeps for itself.
      {SDL_SCANCODE_F11, KMOD_NONE, {K::fullscreen}},
      {SDL_SCANCODE_F11, KMOD_LSHIFT, {K::fullscreen}},
      {SDL_SCANCODE_RETURN, KMOD_LALT, {K::fullscreen}},
      {SDL_SCANCODE_KP_ENTER, KMOD_RALT, {K::fullscreen}},
      {SDL_SCANCODE_F12, KMOD_NONE, {K::screenshot}},
      {SDL_SCANCODE_F12, KMOD_LCTRL, {K::screenshot}},
      {SDL_SCANCODE_M, KMOD_LCTRL | KMOD_RSHIFT, {K::mute}},
      {SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT, {K::copy}},
      {SDL_SCANCODE_F1, KMOD_LSHIFT, {K::help}},  // Shift+F1 and ?, which the reader ignores
      {SDL_SCANCODE_SLASH, KMOD_RSHIFT, {K::help}},
      {SDL_SCANCODE_F1, KMOD_LSHIFT | KMOD_LALT, {K::machine, 0x6800}},
      {SDL_SCANCODE_M, KMOD_LCTRL, {K::machine, 0x320D}},  // Ctrl alone still reaches the machine
      {SDL_SCANCODE_C, KMOD_LSHIFT, {K::machine, 0x2E43}},
      // Keys outside the BIOS table do nothing.
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
      {SDL_SCANCODE_SEMICOLON, KMOD_NONE, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(effect(window::translate_key(c.sc, c.mod)), c.want)
        << "scancode " << c.sc << " with modifiers " << std::hex << c.mod;
}

TEST(WindowView, OpensAsLargeAsFitsNeverLargerThanTheDisplay) {
  struct Case {
    int usable_w, usable_h, scale;
    window::View want;
  };
  const Case cases[] = {
      {1920, 1080, 0, {0, 0, 1384, 1038}},  // 4:3 under the title bar and inside the frame
      {1366, 768, 0, {0, 0, 968, 726}},
      {1280, 1024, 0, {0, 0, 1264, 948}},
      {1366, 768, 3, {0, 0, 640, 480}},  // --scale 3 does not fit: the largest whole multiple
      {1920, 1080, 2, {0, 0, 1280, 960}},
      {1280, 1024, 2, {0, 0, 1280, 960}},  // as wide as the display: the frame's border past it
      {1920, 1080, 1, {0, 0, 640, 480}},
      {800, 480, 2, {0, 0, 584, 438}},  // not even 1x fits: the largest 4:3 that does
  };
  for (const Case& c : cases) {
    window::View v = window::initial_size(c.usable_w, c.usable_h, c.scale);
    v.x = v.y = 0;
    EXPECT_EQ(v, c.want) << c.usable_w << "x" << c.usable_h << " scale " << c.scale;
  }
}

// The icon from the logo the program draws: at the smallest sizes a letter that fills the
// square in its proportions, not the whole wordmark shrunk to a strip.
TEST(WindowIcon, ALetterFillingARoundedSquareAtEverySize) {
  test::Pc p;
  std::vector<pc::u8> indices;
  std::array<pc::u32, 16> palette{};
  p.wait_ms(200).then([&](test::Pc& pc_) {
    const pc::Frame& f = pc_.sys.machine.console().frame();
    indices.assign(f.indices, f.indices + f.width * f.height);
    palette = f.palette;
  });
  p.run();
  ASSERT_EQ(indices.size(), 640u * 480u);
  const auto dist = [](pc::u32 a, pc::u32 b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8)
      d += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
    return d;
  };
  for (int size : {16, 24, 32, 48, 256}) {
    const std::vector<pc::u32> icon = window::logo_icon(indices.data(), palette, size);
    const auto at = [&](int x, int y) { return icon[static_cast<size_t>(y * size + x)]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u) << size;  // rounded corners
    EXPECT_EQ(at(size / 2, 0) >> 24, 255u) << size;
    EXPECT_EQ(at(0, size / 2) >> 24, 255u) << size;
    // The letter's pixels, well apart from the dark tile: their extent.
    const pc::u32 tile = at(size / 2, 1) & 0xFFFFFF;
    int x0 = size, x1 = -1, y0 = size, y1 = -1, inked = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        if (dist(at(x, y) & 0xFFFFFF, tile) < 96) continue;
        ++inked;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    EXPECT_GE(y1 - y0 + 1, size * 3 / 4) << size;
    EXPECT_GE(x1 - x0 + 1, size / 2) << size;
    // A letter, not a filled block.
    EXPECT_GT(inked, size * size / 6) << size;
    EXPECT_LT(inked, size * size * 2 / 3) << size;
  }
}

// The letter alone: the next one leans into the first one's box and their outlines touch, but
// nothing of it shows, nor the glint in the pulsing colour 15 on the first one's outline.
TEST(WindowIcon, ShowsTheFirstLetterAloneWithoutTheGlint) {
  const launcher::Rect logo = launcher::reader_logo();
  std::vector<pc::u8> indices(640u * 480u, 0);
  const auto put = [&](int x, int y, pc::u8 c) { indices[static_cast<size_t>((logo.y + y) * 640 + logo.x + x)] = c; };
  // Each letter painted in turn: its outline (colour 9) one pixel round a solid block.
  const auto letter = [&](int x0, int y0, int x1, int y1, pc::u8 c) {
    for (int y = y0 - 1; y <= y1 + 1; ++y)
      for (int x = x0 - 1; x <= x1 + 1; ++x) put(x, y, x < x0 || x > x1 || y < y0 || y > y1 ? 9 : c);
  };
  letter(3, 3, 20, 40, 4);
  letter(23, 12, 40, 40, 2);  // its outline at column 22 touches the first one's at 21
  put(10, 2, 15);
  std::array<pc::u32, 16> palette{};
  palette[4] = 0xFF0000, palette[9] = 0x0000FF, palette[2] = 0x00FF00, palette[15] = 0x00FF00;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::vector<pc::u32> icon = window::logo_icon(indices.data(), palette, size);
    bool red = false;
    for (size_t i = 0; i < icon.size(); ++i) {
      ASSERT_EQ((icon[i] >> 8) & 0xFF, 0u) << "green at " << i % size << "," << i / size << " of " << size;
      red |= ((icon[i] >> 16) & 0xFF) > 0xC0;
    }
    EXPECT_TRUE(red) << size;
  }
}
#endif

// ---- The terminal's keys ----------------------------------------------------------------------

using term::InputEvent;
using term::InputParser;
constexpr std::int64_t kMs = 1'000'000;

std::vector<InputEvent> keys(const std::vector<const char*>& tokens) {
  std::vector<InputEvent> v;
  for (const char* t : tokens) v.push_back({InputEvent::Kind::key, token(t), {}});
  return v;
}

// The key events alone, without the text they type.
std::vector<InputEvent> only_keys(std::vector<InputEvent> events) {
  std::erase_if(events, [](const InputEvent& e) { return e.kind != InputEvent::Kind::key; });
  for (auto& e : events) e.text.clear();
  return events;
}

TEST(TerminalKeys, DecodesTheCommonFormsOfEachKey) {
  struct Case {
    std::string bytes;
    std::vector<const char*> want;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {"Up", "Down", "Right", "Left"}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {"Up", "Down", "Right", "Left"}},  // application cursor mode
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {"Home", "Home", "Home", "Home"}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {"End", "End", "End", "End"}},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {"PgUp", "PgDn", "Ins", "Del"}},
      // F1 in its forms; F2 is taken as F1 for terminals that keep F1 for their help.
      {"\x1bOP\x1b[11~\x1b[[A\x1b[P\x1b[1P", {"F1", "F1", "F1", "F1", "F1"}},
      {"\x1bOQ\x1b[12~", {"F1", "F1"}},
      {"\x1b[15~\x1b[21~\x1b[[E", {"F5", "F10", "F5"}},
      // xterm's modifier parameter: Alt before Ctrl before Shift.
      {"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;7D", {"Ctrl+Up", "Shift+Down", "Alt+Right", "Alt+Left"}},
      {"\x1b[5;5~\x1b[1;2P", {"Ctrl+PgUp", "Shift+F1"}},
      {"\r\n\t\x7f\x08", {"Enter", "Enter", "Tab", "Backspace", "Backspace"}},
      {"aZ7 %", {"a", "Shift+z", "7", "Space", "Shift+5"}},
      {"\x01\x11", {"Ctrl+a", "Ctrl+q"}},
      {"\x1bx\x1b\r", {"Alt+x", "Alt+Enter"}},  // ESC and a key: the key with Alt
      {"\x1b[Z", {"Shift+Tab"}},
      // The kitty keyboard protocol.
      {"\x1b[27u\x1b[13u\x1b[97;3u\x1b[1;5A", {"Esc", "Enter", "Alt+a", "Ctrl+Up"}},
      {"\x1b[27;1:3u", {}},  // a release is no key
      // What has no key in the BIOS table, and what terminals report unasked, is dropped.
      {"\x1b[I\x1b[O\x1b[<0;10;5M\xc3\xa9;", {}},
  };
  for (const Case& c : cases) {
    InputParser p;
    p.feed(c.bytes, 0);
    p.tick(100 * kMs);
    EXPECT_EQ(only_keys(p.take()), keys(c.want)) << testing::PrintToString(c.bytes);
  }
}

TEST(TerminalKeys, TextTypedAndSgrMouseReports) {
  using K = InputEvent::Kind;
  InputParser p;
  p.feed("/\xc3\xa9 Ab\x1bx", 0);
  p.tick(100 * kMs);
  std::vector<std::pair<K, std::string>> text;
  for (const auto& e : p.take()) text.emplace_back(e.kind, e.text);
  const std::vector<std::pair<K, std::string>> want_text = {{K::text, "/"}, {K::text, "\xc3\xa9"}, {K::key, " "},
                                                            {K::key, "A"},  {K::key, "b"},         {K::key, ""}};
  EXPECT_EQ(text, want_text) << "Alt+x types no text";
  // A character is its lead byte and the bytes it announces, however the input is cut: the
  // stray continuation byte after it is dropped.
  for (const size_t cut : {1u, 2u}) {
    const std::string bytes = "\xd9\x94\x94";
    InputParser q;
    q.feed(bytes.substr(0, cut), 0);
    q.feed(bytes.substr(cut), 0);
    const auto events = q.take();
    ASSERT_EQ(events.size(), 1u) << cut;
    EXPECT_EQ(events[0].text, "\xd9\x94") << cut;
  }

  struct Mouse {
    int button, col, row;
    bool release, motion;
  };
  p.feed("\x1b[<0;10;5M\x1b[<0;12;5m\x1b[<64;3;4M\x1b[<65;3;4M\x1b[<32;11;6M\x1b[<20;1;30M\x1b[<0;10M\x1b[<0;0;3M", 0);
  std::vector<Mouse> got;
  for (const auto& e : p.take())
    if (e.kind == K::mouse) got.push_back({e.button, e.col, e.row, e.release, e.motion});
  const Mouse want[] = {{0, 10, 5, false, false}, {0, 12, 5, true, false}, {64, 3, 4, false, false},
                        {65, 3, 4, false, false}, {0, 11, 6, false, true}, {0, 1, 30, false, false}};
  ASSERT_EQ(got.size(), std::size(want)) << "a report without its row or at column 0 is dropped";
  // The X10 form: a press at column 10, row 5, then its release (button 3).
  p.feed(
      std::string("\x1b[M") + char(32) + char(32 + 10) + char(32 + 5) + "\x1b[M" + char(32 + 3) + char(42) + char(37),
      0);
  for (const auto& e : p.take())
    if (e.kind == K::mouse) got.push_back({e.button, e.col, e.row, e.release, e.motion});
  ASSERT_EQ(got.size(), std::size(want) + 2);
  EXPECT_TRUE(got[6].button == 0 && got[6].col == 10 && got[6].row == 5 && !got[6].release);
  EXPECT_TRUE(got[7].col == 10 && got[7].row == 5 && got[7].release);
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(got[i].button, want[i].button) << i;
    EXPECT_EQ(got[i].col, want[i].col) << i;
    EXPECT_EQ(got[i].row, want[i].row) << i;
    EXPECT_EQ(got[i].release, want[i].release) << i;
    EXPECT_EQ(got[i].motion, want[i].motion) << i;
  }
}

TEST(TerminalKeys, EscapeAloneCountsOnlyAfterAShortTimeout) {
  InputParser p;
  p.feed("\x1b", 0);
  EXPECT_TRUE(p.take().empty());
  ASSERT_TRUE(p.deadline().has_value());
  EXPECT_LE(*p.deadline(), 50 * kMs);  // tens of milliseconds, not a quarter of a second
  p.tick(*p.deadline() - 1);
  EXPECT_TRUE(p.take().empty());
  p.tick(*p.deadline());
  EXPECT_EQ(p.take(), keys({"Esc"}));
  EXPECT_FALSE(p.deadline().has_value());

  // A sequence cut in two by the reads is one key, not Escape and characters.
  p.feed("\x1b", 0);
  p.feed("[", 10 * kMs);
  EXPECT_TRUE(p.take().empty());
  p.feed("B", 20 * kMs);
  EXPECT_EQ(p.take(), keys({"Down"}));

  // The timeout counts from the Escape, not from later bytes of the same cut-off sequence.
  p.feed("\x1b[1;", 0);
  p.feed("5", 25 * kMs);
  p.tick(InputParser::kEscapeTimeout);
  EXPECT_TRUE(p.take().empty());
  EXPECT_FALSE(p.deadline().has_value());
}

TEST(TerminalKeys, RecognisesTheTerminalsAnswersAndKittyControlKeys) {
  using Kd = InputEvent::Kind;
  InputParser p;
  p.feed("\x1b[?1u\x1b[?2026;2$y\x1b[?62;22c\x1b[?2026;0$y", 0);
  EXPECT_EQ(p.take(), (std::vector<InputEvent>{{Kd::kitty_supported}, {Kd::sync_supported}, {Kd::queries_done}}));
  p.feed("\x1b[99;5u\x1b[122;5u", 0);
  EXPECT_EQ(p.take(), (std::vector<InputEvent>{{Kd::interrupt}, {Kd::suspend}}));
}

// ---- The terminal's cells ---------------------------------------------------------------------

// An index frame 8 pixels wide holding one cell.
struct CellFixture {
  std::array<pc::u8, 8 * 16> px{};
  std::array<pc::u32, 16> pal{};
  platform::GlyphIndex glyphs;
  CellFixture() {
    for (int i = 0; i < 16; ++i) pal[static_cast<size_t>(i)] = 0x111111u * static_cast<pc::u32>(i);
    std::array<pc::u8, 4096> font{};
    for (int y = 0; y < 16; ++y) {
      font[static_cast<size_t>('A' * 16 + y)] = static_cast<pc::u8>(0x18 + y);  // any distinct rows
      font[static_cast<size_t>(0xC9 * 16 + y)] = static_cast<pc::u8>(0xF0 ^ y);
      font[static_cast<size_t>(0x01 * 16 + y)] = static_cast<pc::u8>(0xF0 ^ y);  // same glyph as C9h
    }
    glyphs.load(font);
  }
  void draw_glyph(int ch, pc::u8 fg, pc::u8 bg) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        px[static_cast<size_t>(y * 8 + x)] = (glyphs.font()[static_cast<size_t>(ch * 16 + y)] & (0x80 >> x)) ? fg : bg;
  }
  // The character the services floor matches, and the terminal's cell from it.
  term::Cell cell() const { return term::classify_cell(px.data(), 8, pal, platform::match_cell(px.data(), 8, glyphs)); }
};

TEST(TerminalCells, ShowsAGlyphAsItsCharacterAndOtherPixelsAsBlocks) {
  CellFixture f;
  f.draw_glyph('A', 10, 0);
  EXPECT_EQ(f.cell(), (term::Cell{"A", f.pal[10], f.pal[0]}));
  f.draw_glyph('A', 0, 12);  // the same glyph, the colours the other way round
  EXPECT_EQ(f.cell(), (term::Cell{"A", f.pal[0], f.pal[12]}));
  f.draw_glyph(0xC9, 3, 1);  // two characters share the glyph: the box corner wins
  EXPECT_EQ(f.cell(), (term::Cell{"\u2554", f.pal[3], f.pal[1]}));

  f.px.fill(7);
  EXPECT_EQ(f.cell(), (term::Cell{" ", f.pal[7], f.pal[7]}));
  // Upper half in colour 9, lower in 2, one stray pixel of 4: no glyph, a half block.
  for (int i = 0; i < 128; ++i) f.px[static_cast<size_t>(i)] = i < 64 ? 9 : 2;
  f.px[70] = 4;
  const term::Cell half = f.cell();
  EXPECT_TRUE((half == term::Cell{"\u2580", f.pal[9], f.pal[2]}) || (half == term::Cell{"\u2584", f.pal[2], f.pal[9]}))
      << half.text;
  // The left quarter-column of the upper half: the upper-left quadrant.
  f.px.fill(0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) f.px[static_cast<size_t>(y * 8 + x)] = 14;
  f.px[127] = 5;
  EXPECT_EQ(f.cell(), (term::Cell{"\u2598", f.pal[14], f.pal[0]}));
}

TEST(TerminalCells, MapsTheCharacterSetAndTextAttributes) {
  EXPECT_EQ(term::cp437_utf8('A'), "A");
  EXPECT_EQ(term::cp437_utf8(0x82), "\u00e9");
  EXPECT_EQ(term::cp437_utf8(0xB3), "\u2502");
  EXPECT_EQ(term::cp437_utf8(0xDB), "\u2588");
  EXPECT_EQ(term::cp437_utf8(0xE1), "\u00df");
  EXPECT_EQ(term::cp437_utf8(0x00), " ");
  EXPECT_EQ(term::cp437_utf8(0xFF), " ");
}

TEST(TerminalCells, InAsciiShowsNearestSignsAndBlockShapes) {
  for (int ch = 0; ch < 256; ++ch) {
    const std::string_view a = term::cp437_ascii(static_cast<pc::u8>(ch));
    ASSERT_EQ(a.size(), 1u) << ch;
    EXPECT_TRUE(a[0] >= 0x20 && a[0] < 0x7F) << ch;
  }
  EXPECT_EQ(term::cp437_ascii('A'), "A");
  EXPECT_EQ(term::cp437_ascii(0x82), "e");  // e acute
  EXPECT_EQ(term::cp437_ascii(0xB3), "|");  // box, vertical
  EXPECT_EQ(term::cp437_ascii(0xC9), "+");  // box, corner
  EXPECT_EQ(term::cp437_ascii(0xCD), "=");  // box, double horizontal
  EXPECT_EQ(term::cp437_ascii(0xE1), "B");  // sharp s
  EXPECT_EQ(term::cp437_ascii(0xFF), " ");

  CellFixture f;
  f.draw_glyph(0xC9, 3, 1);
  EXPECT_EQ(
      term::classify_cell(f.px.data(), 8, f.pal, platform::match_cell(f.px.data(), 8, f.glyphs), term::Glyphs::ascii),
      (term::Cell{"+", f.pal[3], f.pal[1]}));
  // No glyph: the shape of the quadrants, the set ones in the foreground, never turned inside out.
  const auto blocks = [&](int mask) {
    f.px.fill(0);
    for (int q = 0; q < 4; ++q)
      if (mask & (1 << q))
        for (int y = (q >> 1) * 8; y < (q >> 1) * 8 + 8; ++y)
          for (int x = (q & 1) * 4; x < (q & 1) * 4 + 4; ++x) f.px[static_cast<size_t>(y * 8 + x)] = 9;
    f.px[0] = f.px[0] == 9 ? 9 : 4;  // a stray pixel: no glyph of two colours
    return term::classify_cell(f.px.data(), 8, f.pal, pc::CellText{}, term::Glyphs::ascii);
  };
  EXPECT_EQ(blocks(0b1100), (term::Cell{"_", f.pal[9], f.pal[0]}));  // lower half
  EXPECT_EQ(blocks(0b0110), (term::Cell{"/", f.pal[9], f.pal[0]}));
  EXPECT_EQ(blocks(0b1010), (term::Cell{"]", f.pal[9], f.pal[0]}));  // right half
  EXPECT_EQ(blocks(0b0111), (term::Cell{".", f.pal[0], f.pal[9]}));  // three: the fourth on colour 9
}

// The logo's fine detail: with many colours a cell shows the mean of its pixels in two groups of
// quadrants, not the majority; on the Linux console one colour a cell and only characters its
// fonts have.
TEST(TerminalCells, BlendsFineDetailAndKeepsToTheConsolesFonts) {
  CellFixture f;
  // Upper half: a checkerboard of colours 15 and 0; lower half all colour 6. By majority the top
  // would be one of the two; blended it is their mean.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) f.px[static_cast<size_t>(y * 8 + x)] = y < 8 ? ((x + y) % 2 ? 15 : 0) : 6;
  const term::Cell blended = term::classify_cell(f.px.data(), 8, f.pal, pc::CellText{}, term::Glyphs::unicode, true);
  const pc::u32 grey = 0x7F7F7Fu;  // (0xFF + 0x00) / 2 a channel: the fixture's colour 15 is FFFFFF
  EXPECT_TRUE((blended == term::Cell{"\u2580", grey, f.pal[6]}) || (blended == term::Cell{"\u2584", f.pal[6], grey}))
      << blended.text << " " << std::hex << blended.fg << " " << blended.bg;
  const term::Cell voted = term::classify_cell(f.px.data(), 8, f.pal, pc::CellText{}, term::Glyphs::unicode, false);
  EXPECT_FALSE(voted.fg == grey || voted.bg == grey) << "without blending the majority's colours";

  const term::Cell console = term::classify_cell(f.px.data(), 8, f.pal, pc::CellText{}, term::Glyphs::console);
  EXPECT_EQ(console.text, " ") << "no half block on the console";
  EXPECT_EQ(console.fg, console.bg);
  // Characters: those all the console fonts map as themselves, the others in ASCII.
  EXPECT_EQ(term::glyph_text(0x82, term::Glyphs::console), "\u00e9");  // e acute: in every Latin font
  EXPECT_EQ(term::glyph_text(0xDB, term::Glyphs::console), "\u2588");  // the full block
  EXPECT_EQ(term::glyph_text(0xDF, term::Glyphs::console), "\"");      // the upper half block: not there
  EXPECT_EQ(term::glyph_text(0x86, term::Glyphs::console), "a");       // a ring: not in Latin-2's
  EXPECT_EQ(term::glyph_text('Q', term::Glyphs::console), "Q");
  for (int ch = 0x20; ch < 0x7F; ++ch) EXPECT_TRUE(term::in_console_fonts(static_cast<pc::u8>(ch))) << ch;
}

TEST(TerminalColours, DepthFromNoColorColortermAndTerminfo) {
  using D = term::ColourDepth;
  struct Case {
    const char* no_color;
    const char* colorterm;
    int colours;
    D want;
  };
  for (const Case& c :
       {Case{nullptr, "truecolor", 256, D::direct}, Case{nullptr, "24bit", 8, D::direct},
        Case{nullptr, nullptr, 256, D::palette256}, Case{"", "", 16, D::ansi16}, Case{nullptr, "", 8, D::ansi8},
        Case{nullptr, nullptr, 0, D::none}, Case{"1", "truecolor", 256, D::none}})
    EXPECT_EQ(term::colour_depth(c.no_color, c.colorterm, c.colours), c.want)
        << (c.no_color ? c.no_color : "-") << " " << (c.colorterm ? c.colorterm : "-") << " " << c.colours;

  EXPECT_EQ(term::nearest_256(0x000000), 16);
  EXPECT_EQ(term::nearest_256(0xFFFFFF), 231);
  EXPECT_EQ(term::nearest_256(0x808080), 244);
  for (pc::u32 c : {0xAA0000u, 0x00AA00u, 0x555555u, 0xAA5500u, 0x3F003Fu})
    EXPECT_GE(term::nearest_256(c), 16) << std::hex << c;
  // With no colours: lit against dark, the pulse's darkest is dark.
  EXPECT_EQ(term::quantise(D::none, 0x55FF55), 1u);
  EXPECT_EQ(term::quantise(D::none, 0x040004), 0u);
  EXPECT_EQ(term::quantised(D::none, term::Cell{"A", 0x000000, 0xAAAAAA}), (term::Cell{"A", 0, 1, true}));
  EXPECT_EQ(term::quantised(D::none, term::Cell{"A", 0x55FF55, 0x55FFFF}), (term::Cell{" ", 1, 1, true}));
}

// The attribute sequences from real terminfo entries.
TEST(TerminalColours, SequencesComeFromTheTerminfoEntry) {
  using D = term::ColourDepth;
  const auto painted = [](const char* term_name, D depth, std::vector<term::Cell> cells) {
    term::Caps caps;
    std::string error;
    EXPECT_TRUE(term::load_caps(term_name, caps, error)) << error;
    term::Painter p(caps, depth);
    std::string out;
    for (term::Cell& c : cells) p.style(term::quantised(depth, c), out);
    return out;
  };
  EXPECT_EQ(painted("xterm-256color", D::direct, {{"A", 0xFF5555, 0x0000AA}, {" ", 0x00FF00, 0x0000AA}}),
            "\x1b[38;2;255;85;85;48;2;0;0;170m");  // a space keeps the foreground
  EXPECT_EQ(painted("xterm-256color", D::palette256, {{"A", 0xFFFFFF, 0x000000}}), "\x1b[38;5;231m\x1b[48;5;16m");
  // Eight colours (the Linux console): bright foregrounds as bold, which only a reset ends.
  EXPECT_EQ(painted("linux", D::ansi8, {{"A", 0x55FF55, 0x000000}, {"b", 0x00AA00, 0x000000}}),
            "\x1b[m\x0f\x1b[32m\x1b[40m\x1b[1m\x1b[m\x0f\x1b[32m\x1b[40m");
  // No colours: reverse video for a lit background, padding dropped.
  EXPECT_EQ(painted("vt100", D::none, {{"A", 0xFFFFFF, 0}, {"B", 0, 0xFFFFFF}, {"C", 0, 0xFFFFFF}, {"D", 0xFFFFFF, 0}}),
            "\x1b[m\x0f\x1b[7m\x1b[m\x0f");
  term::Caps caps;
  std::string error;
  EXPECT_FALSE(term::load_caps("no-such-terminal-here", caps, error));
  EXPECT_NE(error.find("no-such-terminal-here"), std::string::npos) << error;
}

// A wait on a descriptor that is no longer open reports it and still sleeps: no spinning.
TEST(Waiter, ReportsAClosedDescriptorAndDoesNotSpin) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  live::Waiter w;
  w.watch(p[0], 0);
  ::close(p[0]);
  ::close(p[1]);
  const pc::Ticks deadline = live::HostClock::now() + pc::ms_to_ticks(30);
  int waits = 0;
  while (live::HostClock::now() < deadline && waits < 1000) {
    EXPECT_EQ(w.wait(deadline), 0u);
    ++waits;
  }
  EXPECT_LE(waits, 3);
  EXPECT_NE(w.failure().find("not open"), std::string::npos) << w.failure();
}

}  // namespace
