// The terminal frontend: the machine's screen drawn with characters in a terminal, the keys read
// from its escape sequences, machine time following the host clock.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/app/launcher.h"
#include "frontends/common/live.h"
#include "frontends/terminal/cells.h"
#include "frontends/terminal/input.h"

namespace term {

namespace {

using live::HostClock;
using pc::Ticks;
using pc::u8;

constexpr int kCols = 80, kRows = 30;

// ---- What the signal handlers need: the terminal's saved state --------------------------------

int g_in = 0, g_out = 1;
termios g_saved{};
volatile std::sig_atomic_t g_active = 0;  // the terminal is in our mode
volatile std::sig_atomic_t g_kitty = 0;   // the kitty keyboard protocol is pushed
int g_signal_pipe[2] = {-1, -1};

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

constexpr char kLeave[] = "\x1b[?2026l\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// Puts the terminal back as it was; safe to call from a signal handler.
void leave_terminal() {
  if (!g_active) return;
  if (g_kitty) write_all(g_out, "\x1b[<u", 4);
  write_all(g_out, kLeave, sizeof kLeave - 1);
  ::tcsetattr(g_in, TCSADRAIN, &g_saved);
  g_active = 0;
}

void on_crash(int sig) {
  leave_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_signal(int sig) {
  const int saved = errno;
  const u8 b = static_cast<u8>(sig);
  if (g_signal_pipe[1] >= 0) (void)!::write(g_signal_pipe[1], &b, 1);
  errno = saved;
}

constexpr int kPipedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

void set_handler(int sig, void (*h)(int)) {
  struct sigaction sa {};
  sa.sa_handler = h;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

// ---- The host ---------------------------------------------------------------------------------

class TerminalHost : public pc::Host {
 public:
  explicit TerminalHost(const launcher::Settings& s)
      : mute_(s.mute), depth_(colour_depth_from_env(std::getenv("COLORTERM"), std::getenv("TERM"))) {
    waiter_.watch(g_in, 0);
    waiter_.watch(g_signal_pipe[0], 1);
  }

  bool realtime() const override { return true; }
  Ticks clock_now() override { return HostClock::now(); }
  bool wants_frames() const override { return true; }
  void bell() override {
    if (!mute_ && g_active) write_all(g_out, "\a", 1);
  }
  void stdout_byte(u8 b) override { stdout_bytes_ += static_cast<char>(b); }

  void sleep_until(pc::Console& c, Ticks deadline) override;
  void frame(const pc::Frame& f) override { draw(f); }

  // Raw mode, the alternate screen, no cursor.
  void enter();
  void leave() { leave_terminal(); }
  const std::string& stdout_bytes() const { return stdout_bytes_; }

 private:
  void handle_signal(int sig);
  void handle_events(pc::Console& c);
  void query_size();
  void send(const std::string& s) {
    if (!write_all(g_out, s.data(), s.size())) hung_up_ = true;
  }
  void draw(const pc::Frame& f);
  // Each adds the cells that differ from what the terminal shows, in screen order.
  void draw_graphics(const pc::Frame& f, std::vector<std::pair<int, Cell>>& changes);
  void draw_text(const pc::Frame& f, std::vector<std::pair<int, Cell>>& changes);

  bool mute_;
  ColourDepth depth_;
  bool sync_ = false;
  bool queried_ = false;
  bool hung_up_ = false;
  bool power_off_ = false;
  bool typed_ = false;
  int term_cols_ = 0, term_rows_ = 0;
  bool too_small_ = false;
  bool redraw_all_ = true;
  InputParser parser_;
  static constexpr unsigned kInputTag = 1, kSignalTag = 2;
  live::Waiter waiter_;
  std::vector<Cell> sent_;  // what the terminal shows, quantised colours
  std::vector<std::pair<int, Cell>> changes_;
  std::string stdout_bytes_;
  live::Trace trace_;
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
  std::string s = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0m\x1b[2J";
  if (!queried_) {
    // Is the kitty keyboard protocol there, are synchronized updates; the device attributes
    // come last from every terminal.
    s += "\x1b[?u\x1b[?2026$p\x1b[c";
    queried_ = true;
  } else if (g_kitty) {
    s += "\x1b[>1u";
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

void TerminalHost::handle_signal(int sig) {
  switch (sig) {
    case SIGINT:
    case SIGTERM:
    case SIGHUP: power_off_ = true; break;
    case SIGWINCH: query_size(); break;
    case SIGTSTP: {
      leave();
      set_handler(SIGTSTP, SIG_DFL);
      std::raise(SIGTSTP);  // stops here until continued
      set_handler(SIGTSTP, on_signal);
      enter();
      break;
    }
    case SIGCONT: enter(); break;  // continued after a stop we did not ask for
    default: break;
  }
}

void TerminalHost::handle_events(pc::Console& c) {
  for (const InputEvent& e : parser_.take()) {
    switch (e.kind) {
      case InputEvent::Kind::key:
        c.type(e.key);
        typed_ = true;
        trace_.key();
        break;
      case InputEvent::Kind::interrupt: power_off_ = true; break;
      case InputEvent::Kind::suspend: handle_signal(SIGTSTP); break;
      case InputEvent::Kind::kitty_supported:
        if (!g_kitty) {
          // Escape then arrives as a sequence of its own: no waiting to tell it apart.
          send("\x1b[>1u");
          g_kitty = 1;
        }
        break;
      case InputEvent::Kind::sync_supported: sync_ = true; break;
      case InputEvent::Kind::queries_done: break;
    }
  }
}

void TerminalHost::sleep_until(pc::Console& c, Ticks deadline) {
  typed_ = false;
  for (;;) {
    if (power_off_ || hung_up_) throw pc::PowerOff{};
    Ticks until = deadline;
    if (const auto d = parser_.deadline()) until = std::min(until, HostClock::to_ticks(std::chrono::nanoseconds(*d)) + 1);
    const unsigned ready = waiter_.wait(until);
    if (ready & kSignalTag) {
      u8 sigs[32];
      const ssize_t got = ::read(g_signal_pipe[0], sigs, sizeof sigs);
      for (ssize_t i = 0; i < got; ++i) handle_signal(sigs[i]);
    }
    if (ready & kInputTag) {
      char buf[4096];
      const ssize_t got = ::read(g_in, buf, sizeof buf);
      if (got > 0) parser_.feed(std::string_view(buf, static_cast<size_t>(got)), now_ns());
      else if (got == 0 || (errno != EINTR && errno != EAGAIN)) hung_up_ = true;
    }
    parser_.tick(now_ns());
    handle_events(c);
    if (power_off_ || hung_up_) throw pc::PowerOff{};
    if (typed_ || HostClock::now() >= deadline) return;
  }
}

void TerminalHost::draw_graphics(const pc::Frame& f, std::vector<std::pair<int, Cell>>& changes) {
  if (!f.any_changed && !redraw_all_) return;
  const bool all = redraw_all_ || f.mode_changed;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      if (!all && !f.dirty(r, c)) continue;
      Cell cell = classify_cell(f.cell_pixels(r, c), f.width, f.palette, f.cell(r, c));
      cell.fg = quantise(depth_, cell.fg);
      cell.bg = quantise(depth_, cell.bg);
      const int i = r * kCols + c;
      if (!(cell == sent_[static_cast<size_t>(i)])) changes.emplace_back(i, cell);
    }
}

void TerminalHost::draw_text(const pc::Frame& f, std::vector<std::pair<int, Cell>>& changes) {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      Cell cell;
      if (r < f.rows()) {
        const pc::CellText& t = f.cell(r, c);
        cell.text = cp437_utf8(static_cast<u8>(t.ch));
        cell.fg = f.palette[t.fg];
        cell.bg = f.palette[t.bg];
      } else {
        cell.fg = cell.bg = f.palette[0];
      }
      cell.fg = quantise(depth_, cell.fg);
      cell.bg = quantise(depth_, cell.bg);
      const int i = r * kCols + c;
      if (!(cell == sent_[static_cast<size_t>(i)])) changes.emplace_back(i, cell);
    }
}

void TerminalHost::draw(const pc::Frame& f) {
  if (!g_active || hung_up_) return;
  const bool small = term_cols_ < kCols || term_rows_ < kRows;
  if (small) {
    if (redraw_all_ || !too_small_) {
      std::string msg = "zurg needs a terminal of at least 80x30 cells (this one is " + std::to_string(term_cols_) +
                        "x" + std::to_string(term_rows_) + "): please make it larger";
      if (static_cast<int>(msg.size()) > term_cols_) msg.resize(static_cast<size_t>(term_cols_));
      send("\x1b[0m\x1b[2J\x1b[1;1H" + msg);
    }
    too_small_ = true;
    redraw_all_ = false;
    return;
  }
  if (too_small_) {
    too_small_ = false;
    redraw_all_ = true;
  }
  const bool all = redraw_all_;
  if (all || sent_.size() != static_cast<size_t>(kCols * kRows))
    sent_.assign(static_cast<size_t>(kCols * kRows), Cell{"", 0xFFFFFFFFu, 0xFFFFFFFFu});
  changes_.clear();
  if (f.layout == pc::VgaLayout::planar640) draw_graphics(f, changes_);
  else draw_text(f, changes_);
  redraw_all_ = false;
  if (changes_.empty()) return;

  const int ox = (term_cols_ - kCols) / 2, oy = (term_rows_ - kRows) / 2;
  std::string out;
  if (sync_) out += "\x1b[?2026h";
  if (all) out += "\x1b[0m\x1b[2J";
  pc::u32 fg = 0xFFFFFFFFu, bg = 0xFFFFFFFFu;
  int cur_r = -1, cur_c = -1;
  for (const auto& [i, cell] : changes_) {
    const int r = i / kCols, c = i % kCols;
    if (r != cur_r || c != cur_c) {
      out += "\x1b[" + std::to_string(r + oy + 1) + ";" + std::to_string(c + ox + 1) + "H";
      cur_r = r;
      cur_c = c;
    }
    // A space shows no foreground: keep whichever is set.
    const bool set_fg = cell.fg != fg && cell.text != " ";
    if (set_fg || cell.bg != bg) {
      out += "\x1b[";
      if (set_fg) out += sgr_colour(depth_, cell.fg, false);
      if (cell.bg != bg) {
        if (set_fg) out += ';';
        out += sgr_colour(depth_, cell.bg, true);
      }
      out += 'm';
      if (set_fg) fg = cell.fg;
      bg = cell.bg;
    }
    out += cell.text;
    ++cur_c;
    if (c + ox + 1 >= term_cols_) cur_r = -1;  // at the right margin the cursor stays put
    sent_[static_cast<size_t>(i)] = cell;
  }
  if (sync_) out += "\x1b[?2026l";
  send(out);
  trace_.presented();
}

}  // namespace

int run(const launcher::Settings& s) {
  if (!::isatty(0) || !::isatty(1)) {
    std::fputs("zurg: the terminal frontend needs a terminal on standard input and output\n", stderr);
    return 1;
  }
  const char* t = std::getenv("TERM");
  if (!t || !*t || std::string_view(t) == "dumb") {
    std::fputs("zurg: this terminal (TERM is unset or dumb) cannot place the cursor; use --window or --headless\n", stderr);
    return 1;
  }
  if (::tcgetattr(0, &g_saved) != 0) {
    std::fprintf(stderr, "zurg: cannot read the terminal's settings: %s\n", std::strerror(errno));
    return 1;
  }
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "zurg: %s\n", std::strerror(errno));
    return 1;
  }
  for (int sig : kPipedSignals) set_handler(sig, on_signal);
  for (int sig : kCrashSignals) set_handler(sig, on_crash);
  std::signal(SIGPIPE, SIG_IGN);

  TerminalHost host(s);
  int status = 0;
  std::string error;
  try {
    host.enter();
    const launcher::Outcome o = launcher::run_reader(host, s.config);
    if (o.ended) status = o.exit_code;
    if (!o.fault.empty()) {
      error = "the machine stopped: " + o.fault;
      status = 1;
    }
  } catch (const std::exception& e) {
    error = e.what();
    status = 1;
  }
  host.leave();
  for (int sig : kPipedSignals) std::signal(sig, SIG_DFL);
  if (!host.stdout_bytes().empty()) write_all(1, host.stdout_bytes().data(), host.stdout_bytes().size());
  if (!error.empty()) std::fprintf(stderr, "zurg: %s\n", error.c_str());
  return status;
}

}  // namespace term

namespace launcher {
int run_terminal(const Settings& s) { return term::run(s); }
}  // namespace launcher
