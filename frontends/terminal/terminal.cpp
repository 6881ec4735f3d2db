// The terminal frontend: the machine's screen drawn with characters in a terminal, the keys read
// from its escape sequences, machine time following the host clock. What the terminal can do
// comes from its terminfo entry; NO_COLOR, COLORTERM and the locale's character set decide how
// the screen is drawn.
#include "frontends/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontends/app/guide.h"
#include "frontends/app/reader_session.h"
#include "frontends/app/reader_view.h"
#include "frontends/app/run_reader.h"
#include "frontends/common/cp437.h"
#include "frontends/common/live.h"
#include "frontends/common/notices.h"
#include "frontends/common/overlay.h"
#include "frontends/common/realtime.h"
#include "frontends/terminal/caps.h"
#include "frontends/terminal/cells.h"
#include "frontends/terminal/input.h"

namespace term {

namespace {

using live::HostClock;
using pc::Ticks;
using pc::u8;

constexpr int kCols = 80, kRows = 30;

// The program's screen, as far as the terminal needs to know it: the scroller's field
// (launcher::reader_screen()) and colour 15, which pulses, are kept still with --still; the menu
// marks its highlighted entry by colour 3 alone (the viewer draws only signs in it), which with
// no colours becomes reverse video.
constexpr int kPulseColour = 15, kHighlightColour = 3;
constexpr pc::u32 kSteadyWhite = 0xFFFFFF;

// The mouse as xterm reports it: presses and releases (1000), drags (1002), in the SGR form
// (1006) that has no limit on the column.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// The overlay's colours: yellow on blue, as the window's.
constexpr pc::u32 kBoxInk = 0xFFFF55, kBoxPaper = 0x0000AA;

// ---- What the signal handlers need: the terminal's saved state --------------------------------

int g_in = 0, g_out = 1;
termios g_saved{};
volatile std::sig_atomic_t g_active = 0;  // the terminal is in our mode
volatile std::sig_atomic_t g_kitty = 0;   // the kitty keyboard protocol is pushed
volatile std::sig_atomic_t g_sync = 0;    // synchronized updates are in use
volatile std::sig_atomic_t g_mouse = 0;   // the mouse reports are on
// What puts the terminal back, from its terminfo entry: made before the terminal is changed.
char g_leave[512];
size_t g_leave_len = 0;

bool write_all(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    s += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Puts the terminal back as it was; safe to call from a signal handler.
void leave_terminal() {
  if (!g_active) return;
  if (g_kitty) write_all(g_out, "\x1b[<u", 4);
  if (g_mouse) write_all(g_out, kMouseOff, sizeof kMouseOff - 1);
  if (g_sync) write_all(g_out, "\x1b[?2026l", 8);
  write_all(g_out, g_leave, g_leave_len);
  ::tcsetattr(g_in, TCSADRAIN, &g_saved);
  g_active = 0;
}

// ---- The host ---------------------------------------------------------------------------------

// The terminal's own keys, for its help panel.
constexpr std::string_view kHelp[] = {
    "F1 or F2          save the article (F2 where the terminal keeps F1)",
    "Ctrl+C            end zurg at once",
    "Ctrl+Z            stop zurg; fg brings it back",
    "/                 search the issue: Enter finds the next, Esc closes",
    "? or Shift+F1     this help",
    "",
    "The mouse, where the terminal reports it: a click on an entry opens",
    "it; in an article the wheel scrolls, a click on a hint does what it",
    "names. Shift with the mouse selects text as the terminal does.",
};
constexpr std::string_view kTitle = "ZuRG issue 2";
// The rows shown in a terminal of 24 to 29 rows: everything the menu and the viewer draw (row 6's
// header, the list or the article, the help and hints), not the logo, issue number and scroller.
constexpr int kShortFirstRow = 6, kShortRows = 24;
// The overlay's colours (colours 14 and 1 at power-on) in the terminal.
constexpr pc::u32 kOverlayInk = 0xFFFF55, kOverlayPaper = 0x0000AA;

class TerminalHost : public kit::RealtimeHost {
 public:
  TerminalHost(const kit::Settings& s, launcher::Guide& guide, const Caps& caps, Glyphs glyphs)
      : mute_(s.mute),
        still_(s.still),
        caps_(caps),
        depth_(colour_depth(std::getenv("NO_COLOR"), std::getenv("COLORTERM"), caps.colours)),
        glyphs_(glyphs),
        painter_(caps_, depth_),
        mouse_(s.mouse && caps.mouse),
        guide_(guide) {
    watch(g_in, kInputTag);
    watch(saves_.fd(), kSavesTag);
  }

  void bell() override {
    if (!mute_ && g_active) write_all(g_out, "\a", 1);
  }
  void stdout_byte(u8 b) override { stdout_bytes_ += static_cast<char>(b); }

  void frame(const pc::Frame& f) override;
  const std::string& stdout_bytes() const { return stdout_bytes_; }
  // The run is over: the guide keeps the place.
  void end() { guide_.end(); }

 private:
  // Raw mode, the alternate screen, no cursor.
  void enter() override;
  void leave() override { leave_terminal(); }
  void take_input(pc::Console& c, unsigned ready) override;
  Ticks next_timer() override;
  void on_time(Ticks now) override;
  void on_signal(int sig) override;
  void handle_events(pc::Console& c);
  void mouse(pc::Console& c, const InputEvent& e);
  void pointer(pc::Console& c, const kit::PointerEvent& e) override;
  void query_size();
  void send(const std::string& s) {
    if (!write_all(g_out, s.data(), s.size())) hung_up_ = true;
  }
  void draw(const pc::Frame& f);
  bool small() const { return term_cols_ < kCols || term_rows_ < kShortRows; }
  void show_small_message();
  // Which machine rows the terminal shows, and whether a row below them is free for the overlay.
  void lay_out(const pc::Frame& f);
  // Each sets the cells of base_ that it looked at.
  void draw_graphics(const pc::Frame& f);
  void draw_text(const pc::Frame& f);
  // The overlay's cells over base_ (ov_, with has_ov_), redone when the overlay changed.
  void draw_overlay();
  std::string_view interned(std::u32string_view ch);
  // Says `what` in a toast and the title.
  void tell(const std::string& what);
  void set_title(const std::string& what);
  void look_at_note(const pc::Frame& f);
  // The logo's cells: the name written in the logo's colour, centred on the logo's middle row.
  bool in_logo(int r, int c) const {
    return r >= screen_.logo_y / 16 && r <= (screen_.logo_y + screen_.logo_height - 1) / 16 &&
           c >= screen_.logo_x / 8 && c <= (screen_.logo_x + screen_.logo_width - 1) / 8;
  }
  Cell logo_name_cell(const pc::Frame& f, const std::array<pc::u32, 16>& palette, int r, int c) const;

  bool mute_;
  bool still_;
  const launcher::ReaderScreen screen_ = launcher::reader_screen();
  const Caps& caps_;
  ColourDepth depth_;
  Glyphs glyphs_;
  bool blend_ = depth_ == ColourDepth::direct || depth_ == ColourDepth::palette256;
  // With fewer colours, no UTF-8 or the Linux console's fonts, the logo's letters cannot be told
  // in 17x4 cells: the magazine's name is written in its place.
  bool logo_as_name_ = !blend_ || glyphs_ != Glyphs::unicode;
  Painter painter_;
  bool sync_ = false;
  bool queried_ = false;
  bool hung_up_ = false;
  int term_cols_ = 0, term_rows_ = 0;
  bool too_small_ = false;
  bool redraw_all_ = true;
  InputParser parser_;
  static constexpr int kInputTag = 0, kSavesTag = 1;
  // The grid the terminal shows: `shown_` machine rows from `first_row_`, and with `below_` one
  // row more under them for the overlay. Cells are indexed by grid row and column.
  static constexpr int kGridCells = kCols * (kRows + 1);
  int first_row_ = 0, shown_ = kRows;
  bool below_ = false;
  bool noted_short_ = false;                                // the note that rows are left out was shown
  std::vector<Cell> sent_;                                  // what the terminal shows, quantised colours
  std::vector<Cell> base_ = std::vector<Cell>(kGridCells);  // the machine's picture, quantised
  std::vector<Cell> ov_ = std::vector<Cell>(kGridCells);    // the overlay's cells
  std::vector<pc::u8> has_ov_ = std::vector<pc::u8>(kGridCells, 0);
  unsigned ov_version_ = ~0u;
  std::set<std::string, std::less<>> interned_;  // the overlay's characters, for Cell::text
  // Cells whose colours changed in frames not drawn yet (see frame()).
  std::vector<pc::u8> pending_ = std::vector<pc::u8>(kCols * kRows, 0);
  bool any_pending_ = false;
  Ticks last_drawn_ = 0;
  std::vector<std::pair<int, Cell>> changes_;
  std::string stdout_bytes_;
  bool mouse_;
  launcher::Guide& guide_;
  std::vector<pc::KeyToken> guide_keys_;  // to type at the next look at input
  const pc::Frame* last_frame_ = nullptr;
  bool mouse_down_ = false;
  // What the terminal says of its own, in the guide's overlay with the search prompt.
  notice::Toast toast_{guide_.overlay()};
  notice::SaveWatch saves_{launcher::is_article_file};
  std::string folder_ = notice::current_folder();
  std::string note_;
  bool titled_ = false;  // the title shows a message
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(HostClock::Clock::now() - HostClock::origin()).count();
}

void TerminalHost::enter() {
  if (g_active) return;
  termios raw = g_saved;
  ::cfmakeraw(&raw);
  raw.c_lflag |= ISIG;  // Ctrl+C, Ctrl+Z and Ctrl+\ stay signals
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(g_in, TCSADRAIN, &raw);
  g_active = 1;
  std::string s = caps_.enter_screen + caps_.hide_cursor + caps_.wrap_off + caps_.plain + caps_.clear;
  if (caps_.title_stack) s += "\x1b[22;2t";
  if (!caps_.title_start.empty()) s += caps_.title_start + std::string(kTitle) + caps_.title_end;
  painter_.forget();
  if (!queried_) {
    // Is the kitty keyboard protocol there, are synchronized updates; the device attributes
    // come last from every terminal.
    s += "\x1b[?u\x1b[?2026$p\x1b[c";
    queried_ = true;
  } else if (g_kitty) {
    s += "\x1b[>1u";
  }
  if (mouse_) {
    s += kMouseOn;
    g_mouse = 1;
  }
  send(s);
  query_size();
  redraw_all_ = true;
}

void TerminalHost::query_size() {
  winsize ws{};
  if (::ioctl(g_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    term_cols_ = ws.ws_col;
    term_rows_ = ws.ws_row;
  } else {
    term_cols_ = kCols;
    term_rows_ = kRows;
  }
  redraw_all_ = true;
}

void TerminalHost::on_signal(int sig) {
  switch (sig) {
    case SIGWINCH: query_size(); break;
    case SIGTSTP: {
      leave();
      default_signal(SIGTSTP);
      std::raise(SIGTSTP);  // stops here until continued
      pipe_signal(SIGTSTP);
      enter();
      break;
    }
    case SIGCONT: enter(); break;  // continued after a stop we did not ask for
    default: break;
  }
}

void TerminalHost::handle_events(pc::Console& c) {
  for (const InputEvent& e : parser_.take()) {
    const bool typed = e.kind == InputEvent::Kind::key || e.kind == InputEvent::Kind::text;
    if (typed && guide_.overlay().find(notice::kHelp)) {
      // The help goes at the next key, which does nothing else.
      guide_.overlay().hide(notice::kHelp);
      continue;
    }
    const bool help =
        (e.kind == InputEvent::Kind::text && e.text == "?") ||
        (e.kind == InputEvent::Kind::key && e.key.key && e.key.key->name == "F1" && e.key.mod == pc::Mod::shift);
    if (help && !small() && !guide_.prompt_open()) {
      guide_.overlay().show(notice::help_box(kHelp));
      continue;
    }
    switch (e.kind) {
      case InputEvent::Kind::key:
        // Keys pressed while the terminal is too small to show the screen do nothing: they would
        // act on a screen no one sees.
        if (small()) break;
        if (guide_.key(e.key, e.text)) type(c, e.key);
        break;
      case InputEvent::Kind::text:
        if (!small()) guide_.text(e.text);
        break;
      case InputEvent::Kind::mouse:
        if (!small()) mouse(c, e);
        break;
      case InputEvent::Kind::interrupt: quit(SIGINT); break;  // Ctrl+C read as a key
      case InputEvent::Kind::suspend: on_signal(SIGTSTP); break;
      case InputEvent::Kind::kitty_supported:
        if (!g_kitty) {
          // Escape then arrives as a sequence of its own: no waiting to tell it apart.
          send("\x1b[>1u");
          g_kitty = 1;
        }
        break;
      case InputEvent::Kind::sync_supported:
        sync_ = true;
        g_sync = 1;
        break;
      case InputEvent::Kind::queries_done: break;
    }
  }
}

Ticks TerminalHost::next_timer() {
  // An escape that may yet start a sequence is settled when its time is up.
  Ticks until = toast_.until() ? toast_.until() : kNever;
  if (const auto d = parser_.deadline()) until = std::min(until, HostClock::to_ticks(std::chrono::nanoseconds(*d)) + 1);
  return until;
}

void TerminalHost::on_time(Ticks now) {
  if (toast_.on_time(now) && titled_) {
    set_title(std::string(kTitle));
    titled_ = false;
  }
}

void TerminalHost::set_title(const std::string& what) {
  if (caps_.title_start.empty() || !g_active) return;
  std::string clean;
  for (const char ch : what) clean += static_cast<unsigned char>(ch) < 0x20 ? ' ' : ch;
  send(caps_.title_start + clean + caps_.title_end);
}

void TerminalHost::tell(const std::string& what) {
  toast_.say(what, HostClock::now());
  set_title(what + " - " + std::string(kTitle));
  titled_ = true;
}

void TerminalHost::mouse(pc::Console& c, const InputEvent& e) {
  // The centre of the machine's cell under the pointer, in its pixels: a row dragged is a line.
  const int ox = (term_cols_ - kCols) / 2, oy = (term_rows_ - shown_ - (below_ ? 1 : 0)) / 2;
  kit::PointerEvent p;
  p.x = (e.col - 1 - ox) * pc::Frame::kCellW + pc::Frame::kCellW / 2.0;
  p.y = (e.row - 1 - oy + first_row_) * pc::Frame::kCellH + pc::Frame::kCellH / 2.0;
  p.ms = static_cast<double>(now_ns()) / 1e6;
  if (e.button == 64 || e.button == 65) {
    p.kind = kit::PointerEvent::Kind::wheel;
    p.notches = e.button == 64 ? -1 : 1;
  } else if (e.release) {
    if (!mouse_down_) return;
    mouse_down_ = false;
    p.kind = kit::PointerEvent::Kind::release;
  } else if (e.button == 0) {
    p.kind = e.motion ? kit::PointerEvent::Kind::move : kit::PointerEvent::Kind::press;
    if (e.motion && !mouse_down_) return;
    mouse_down_ = true;
  } else {
    return;  // the middle and right buttons
  }
  pointer(c, p);
}

void TerminalHost::pointer(pc::Console& c, const kit::PointerEvent& e) {
  if (!last_frame_) return;
  if (const auto k = guide_.pointer(e, *last_frame_)) type(c, *k);
}

void TerminalHost::take_input(pc::Console& c, unsigned ready) {
  // The keys the guide asked for at the last frame.
  for (const auto& k : guide_keys_) type(c, k);
  guide_keys_.clear();
  if (ready & (1u << kInputTag)) {
    char buf[4096];
    const ssize_t got = ::read(g_in, buf, sizeof buf);
    if (got > 0) parser_.feed(std::string_view(buf, static_cast<size_t>(got)), now_ns());
    else if (got == 0 || (errno != EINTR && errno != EAGAIN)) hung_up_ = true;
  }
  if (ready & (1u << kSavesTag))
    for (const std::string& name : saves_.take()) tell("saved " + name + " in " + folder_);
  parser_.tick(now_ns());
  handle_events(c);
  if (hung_up_) quit();
}

// A frame that changes only colours (the pulse) is drawn at most every kColourGap: a terminal
// shows some 60 frames a second at best, and each write costs it and us. Its cells are kept
// for the next frame drawn. Frames that change pixels (keys, the scroller) are drawn at once.
constexpr Ticks kColourGap = pc::ms_to_ticks(28);

void TerminalHost::frame(const pc::Frame& f) {
  last_frame_ = &f;
  for (const auto& k : guide_.frame(f)) guide_keys_.push_back(k);
  if (const auto a = guide_.take_arrival(); a && trace().on())
    std::fprintf(stderr, "zurg: %s to its page %.1f ms\n", a->what, a->ms);
  const Ticks now = HostClock::now();
  look_at_note(f);
  if (f.layout == pc::VgaLayout::planar640 && f.any_changed && !f.pixels_changed && !f.mode_changed && !redraw_all_ &&
      now - last_drawn_ < kColourGap && guide_.overlay().version() == ov_version_) {
    for (int i = 0; i < kCols * f.rows() && i < kCols * kRows; ++i) pending_[static_cast<size_t>(i)] |= f.changed[i];
    any_pending_ = true;
    return;
  }
  draw(f);
  if (any_pending_) {
    std::fill(pending_.begin(), pending_.end(), 0);
    any_pending_ = false;
  }
  last_drawn_ = now;
}

void TerminalHost::look_at_note(const pc::Frame& f) {
  if (f.layout != pc::VgaLayout::planar640 || !f.pixels_changed || f.rows() <= 28) return;
  bool touched = false;
  for (int c = 0; c < kCols && !touched; ++c) touched = f.dirty(28, c);
  if (!touched) return;
  const std::string note = frontend::read_view(f).status;
  if (note != note_ && !note.empty()) tell(notice::failed_save(note, folder_));
  note_ = note;
}

void TerminalHost::lay_out(const pc::Frame& f) {
  int first = 0, shown = kRows;
  if (f.layout != pc::VgaLayout::planar640) shown = std::min(kRows, term_rows_);
  else if (term_rows_ < kRows) first = kShortFirstRow, shown = kShortRows;
  const bool below = term_rows_ > shown;
  if (first != first_row_ || shown != shown_ || below != below_) redraw_all_ = true;
  first_row_ = first;
  shown_ = shown;
  below_ = below;
  if (first > 0 && !noted_short_) {
    noted_short_ = true;
    tell("the logo and the scroller are left out at " + std::to_string(term_rows_) + " rows; 30 show them");
  }
}

void TerminalHost::draw_graphics(const pc::Frame& f) {
  const bool all = redraw_all_ || f.mode_changed;
  if (!f.any_changed && !all && !any_pending_) return;
  const bool mono = depth_ == ColourDepth::none;
  std::array<pc::u32, 16> palette = f.palette;
  if (still_) palette[kPulseColour] = kSteadyWhite;
  Cell row[kCols];
  bool look[kCols];
  for (int r = first_row_; r < first_row_ + shown_; ++r) {
    bool any = all;
    for (int c = 0; c < kCols && !any; ++c) any = f.dirty(r, c) || pending_[static_cast<size_t>(r * kCols + c)];
    if (!any) continue;
    int first = -1, last = -1;
    for (int c = 0; c < kCols; ++c) {
      // With no colours the whole row is looked at: the highlight spans it.
      look[c] = all || mono || f.dirty(r, c) || pending_[static_cast<size_t>(r * kCols + c)];
      if (!look[c]) continue;
      const pc::CellText& t = f.cell(r, c);
      if (still_ && r == screen_.scroller_row && c >= screen_.scroller_column &&
          c < screen_.scroller_column + screen_.scroller_length)
        row[c] = quantised(depth_, Cell{" ", palette[0], palette[0]});
      else if (logo_as_name_ && in_logo(r, c)) row[c] = quantised(depth_, logo_name_cell(f, palette, r, c));
      else row[c] = quantised(depth_, classify_cell(f.cell_pixels(r, c), f.width, palette, t, glyphs_, blend_));
      const bool letter = (t.ch >= 0 && t.ch < 0x80 && std::isalnum(t.ch)) || (t.ch >= 0x80 && t.ch <= 0xA5);
      if (mono && letter && t.fg == kHighlightColour) {
        if (first < 0) first = c;
        last = c;
      }
    }
    for (int c = first; first >= 0 && c <= last; ++c) row[c].reverse = true;
    for (int c = 0; c < kCols; ++c)
      if (look[c]) base_[static_cast<size_t>((r - first_row_) * kCols + c)] = row[c];
  }
}

Cell TerminalHost::logo_name_cell(const pc::Frame& f, const std::array<pc::u32, 16>& palette, int r, int c) const {
  static constexpr std::string_view kName = "Z u R G";
  const int first_col = screen_.logo_x / 8, last_col = (screen_.logo_x + screen_.logo_width - 1) / 8;
  const int row = (screen_.logo_y / 16 + (screen_.logo_y + screen_.logo_height - 1) / 16) / 2;
  const int at = c - (first_col + (last_col - first_col + 1 - static_cast<int>(kName.size())) / 2);
  Cell cell{" ", palette[0], palette[0]};
  if (r != row || at < 0 || at >= static_cast<int>(kName.size()) || kName[static_cast<size_t>(at)] == ' ') return cell;
  // The logo's colour: the commonest of its pixels that are not the background.
  int count[16] = {};
  for (int y = screen_.logo_y; y < screen_.logo_y + screen_.logo_height; y += 2)
    for (int x = screen_.logo_x; x < screen_.logo_x + screen_.logo_width; x += 2)
      ++count[f.indices[y * f.width + x] & 15];
  int ink = -1;
  for (int i = 1; i < 16; ++i)
    if (count[i] > 0 && (ink < 0 || count[i] > count[ink])) ink = i;
  if (ink < 0) ink = 15;
  cell.text = frontend::cp437_utf8(static_cast<u8>(kName[static_cast<size_t>(at)]));
  cell.fg = palette[static_cast<size_t>(ink)];
  return cell;
}

void TerminalHost::draw_text(const pc::Frame& f) {
  for (int r = first_row_; r < first_row_ + shown_; ++r)
    for (int c = 0; c < kCols; ++c) {
      Cell cell;
      if (r < f.rows()) {
        const pc::CellText& t = f.cell(r, c);
        const u8 ch = static_cast<u8>(t.ch);
        cell.text = glyph_text(ch, glyphs_);
        cell.fg = f.palette[t.fg];
        cell.bg = f.palette[t.bg];
      } else {
        cell.fg = cell.bg = f.palette[0];
      }
      base_[static_cast<size_t>((r - first_row_) * kCols + c)] = quantised(depth_, cell);
    }
}

std::string_view TerminalHost::interned(std::u32string_view ch) {
  std::string s;
  for (const char32_t c : ch) {
    if (c >= 0x20 && c < 0x7F) s += static_cast<char>(c);
    else if (const auto b = frontend::cp437_byte(c); b && glyphs_ != Glyphs::ascii) s += glyph_text(*b, glyphs_);
    else s += '?';
  }
  auto it = interned_.find(s);
  if (it == interned_.end()) it = interned_.insert(std::move(s)).first;
  return *it;
}

void TerminalHost::draw_overlay() {
  if (guide_.overlay().version() == ov_version_ && !redraw_all_) return;
  ov_version_ = guide_.overlay().version();
  std::fill(has_ov_.begin(), has_ov_.end(), 0);
  const int grid_rows = shown_ + (below_ ? 1 : 0);
  for (const auto& b : guide_.overlay().boxes()) {
    // The toast and the prompt on the row below the picture where there is one; the help over
    // the picture's middle.
    const bool low = b.place == overlay::Box::Place::bottom || b.place == overlay::Box::Place::corner;
    const overlay::Area a = overlay::area(b, low ? grid_rows : shown_, kCols);
    const auto text = overlay::cells_of(b, a.cols);
    const int margin = b.place == overlay::Box::Place::centre || b.place == overlay::Box::Place::corner ? 1 : 0;
    for (int r = 0; r < a.rows; ++r)
      for (int c = 0; c < a.cols; ++c) {
        const size_t i = static_cast<size_t>((a.row + r) * kCols + a.col + c);
        const bool cursor = b.cursor >= 0 && r == 0 && c == b.cursor + margin;
        Cell cell{interned(std::u32string_view(&text[static_cast<size_t>(r)][static_cast<size_t>(c)], 1)),
                  cursor ? kOverlayPaper : kOverlayInk, cursor ? kOverlayInk : kOverlayPaper};
        cell = quantised(depth_, cell);
        if (depth_ == ColourDepth::none) cell.reverse = !cursor;
        ov_[i] = cell;
        has_ov_[i] = 1;
      }
  }
  for (const auto& m : guide_.overlay().marks()) {
    const int g = m.row - first_row_;
    if (g < 0 || g >= shown_) continue;
    for (int c = std::max(m.col, 0); c < std::min(m.col + m.length, kCols); ++c) {
      const size_t i = static_cast<size_t>(g * kCols + c);
      Cell cell = base_[i];
      if (depth_ == ColourDepth::none) cell.reverse = !cell.reverse;
      else std::swap(cell.fg, cell.bg);
      ov_[i] = cell;
      has_ov_[i] = 1;
    }
  }
}

// The words of `text` in lines of at most `width` characters (a longer word cut).
std::vector<std::string> wrap_words(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  const size_t w = static_cast<size_t>(std::max(width, 1));
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > w) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, w));
      word.erase(0, w);
    }
    if (!line.empty() && line.size() + 1 + word.size() > w) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void TerminalHost::show_small_message() {
  const std::string msg = "zurg needs a terminal of at least 80x24 cells (80x30 shows the logo too); this one is " +
                          std::to_string(term_cols_) + "x" + std::to_string(term_rows_) +
                          ". Please make it larger. Until then keys do nothing; Ctrl+C ends zurg.";
  std::string out = caps_.plain + caps_.clear;
  const std::vector<std::string> lines = wrap_words(msg, term_cols_);
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < term_rows_; ++i)
    out += "\x1b[" + std::to_string(i + 1) + ";1H" + lines[i];
  send(out);
  painter_.forget();
}

void TerminalHost::draw(const pc::Frame& f) {
  if (!g_active || hung_up_) return;
  if (small()) {
    if (redraw_all_ || !too_small_) show_small_message();
    too_small_ = true;
    redraw_all_ = false;
    return;
  }
  if (too_small_) {
    too_small_ = false;
    redraw_all_ = true;
  }
  lay_out(f);
  const bool all = redraw_all_;
  const bool overlay_changed = guide_.overlay().version() != ov_version_;
  if (all) {
    sent_.assign(static_cast<size_t>(kGridCells), Cell{"", 0xFFFFFFFFu, 0xFFFFFFFFu});
    const Cell black = quantised(depth_, Cell{" ", f.palette[0], f.palette[0]});
    std::fill(base_.begin(), base_.end(), black);
  }
  if (f.layout == pc::VgaLayout::planar640) draw_graphics(f);
  else draw_text(f);
  draw_overlay();
  redraw_all_ = false;
  if (!all && !overlay_changed && !f.any_changed && !any_pending_ && guide_.overlay().marks().empty()) return;
  // What differs from what the terminal shows, in screen order.
  changes_.clear();
  const int grid = kCols * (shown_ + (below_ ? 1 : 0));
  for (int i = 0; i < grid; ++i) {
    const Cell& want = has_ov_[static_cast<size_t>(i)] ? ov_[static_cast<size_t>(i)] : base_[static_cast<size_t>(i)];
    if (!(want == sent_[static_cast<size_t>(i)])) changes_.emplace_back(i, want);
  }
  if (changes_.empty()) return;

  const int ox = (term_cols_ - kCols) / 2, oy = (term_rows_ - shown_ - (below_ ? 1 : 0)) / 2;
  std::string out;
  if (sync_) out += "\x1b[?2026h";
  if (all) {
    out += caps_.plain + caps_.clear;
    painter_.forget();
  }
  int cur_r = -1, cur_c = -1;
  for (const auto& [i, cell] : changes_) {
    const int r = i / kCols, c = i % kCols;
    if (r != cur_r || c != cur_c) {
      out += "\x1b[" + std::to_string(r + oy + 1) + ";" + std::to_string(c + ox + 1) + "H";
      cur_r = r;
      cur_c = c;
    }
    painter_.style(cell, out);
    out += cell.text;
    ++cur_c;
    if (c + ox + 1 >= term_cols_) cur_r = -1;  // at the right margin the cursor stays put
    sent_[static_cast<size_t>(i)] = cell;
  }
  if (sync_) out += "\x1b[?2026l";
  send(out);
  trace().presented();
}

}  // namespace

bool available(std::string& why) {
  if (::isatty(0) && ::isatty(1)) return true;
  why = "no terminal on standard input and output";
  return false;
}

int run(const kit::Settings& s) {
  if (!::isatty(0) || !::isatty(1)) {
    std::fputs("zurg: the terminal frontend needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  // The guide's tables (the articles as shown), made before the terminal is set up.
  launcher::Guide guide(launcher::guide_options(s, stderr));
  const char* t = std::getenv("TERM");
  if (!t || !*t || std::string_view(t) == "dumb") {
    std::fputs("zurg: this terminal (TERM is unset or dumb) cannot place the cursor; use --window or --headless\n",
               stderr);
    return 1;
  }
  if (::tcgetattr(0, &g_saved) != 0) {
    std::fprintf(stderr, "zurg: cannot read the terminal's settings: %s\n", std::strerror(errno));
    return 1;
  }
  Caps caps;
  std::string why, instead;
  if (!load_caps(t, caps, why)) {
    // A terminal emulator this machine has no entry for (one of today's, over ssh, say): drawn as
    // xterm-256color, which they all take, and said once the terminal is back.
    constexpr const char* kCommon = "xterm-256color";
    std::string also;
    if (!load_caps(kCommon, caps, also)) {
      std::fprintf(stderr, "zurg: %s, nor for %s; use --window or --headless\n", why.c_str(), kCommon);
      return 1;
    }
    instead = why + ": drew as " + kCommon + " (set TERM to one that infocmp knows to change that)";
  }
  if (caps.clear.empty()) caps.clear = "\x1b[H\x1b[2J";
  if (caps.plain.empty()) caps.plain = "\x1b[0m";
  // Leaving: attributes off, margins and cursor back, the main screen (or, with no alternate
  // screen, a cleared one rather than a picture under the shell's prompt).
  const std::string leave = caps.plain + caps.wrap_on + caps.show_cursor +
                            (caps.leave_screen.empty() ? caps.clear : caps.leave_screen) +
                            (caps.title_stack ? "\x1b[23;2t" : "");
  g_leave_len = std::min(leave.size(), sizeof g_leave);
  std::memcpy(g_leave, leave.data(), g_leave_len);
  // Block characters only where the locale's character set is UTF-8, and on the Linux console only
  // the characters its fonts have.
  std::setlocale(LC_CTYPE, "");
  const Glyphs glyphs = std::string_view(nl_langinfo(CODESET)) != "UTF-8" ? Glyphs::ascii
                        : std::string_view(t).substr(0, 5) == "linux"     ? Glyphs::console
                                                                          : Glyphs::unicode;

  if (std::string error; !kit::RealtimeHost::catch_signals({SIGTSTP, SIGCONT, SIGWINCH}, leave_terminal, error)) {
    std::fprintf(stderr, "zurg: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);

  TerminalHost host(s, guide, caps, glyphs);
  const kit::RealtimeHost::Ending e = launcher::run_reader_session(host, s.config);
  host.end();
  if (!host.stdout_bytes().empty()) write_all(1, host.stdout_bytes().data(), host.stdout_bytes().size());
  if (!instead.empty()) std::fprintf(stderr, "zurg: %s\n", instead.c_str());
  if (!e.error.empty()) std::fprintf(stderr, "zurg: %s\n", e.error.c_str());
  if (host.waiter().failures())
    std::fprintf(stderr, "zurg: %s (%u times)\n", host.waiter().failure().c_str(), host.waiter().failures());
  return e.status;
}

}  // namespace term
