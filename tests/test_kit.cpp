// The frontend kit: the texts and the choice that follow from a table of frontends, and the
// realtime host base's wait loop, quit, signals, typematic repeat and restoring.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

#include "frontends/common/frontend.h"
#include "frontends/common/realtime.h"
#include "pc/keys.h"
#include "pc/machine.h"

namespace {

bool yes(std::string&) { return true; }
bool no(std::string& why) {
  why = "no window: the X display :5 does not answer";
  return false;
}
int run_none(const kit::Settings&) { return 0; }

constexpr std::string_view kPadOptions[] = {"mute"};

// A table with a fourth, made-up host between the terminal and the headless run.
const kit::Frontend kTable[] = {
    {"window", "a desktop window", {}, no, "opens a window when a display is there", "display", run_none},
    {"terminal", "the terminal", {}, yes, "draws in the terminal", "terminal", run_none},
    {"pad", "a drawing pad", kPadOptions, yes, "draws on the pad", "pad", run_none},
    {"headless", "no display", {}, nullptr, nullptr, nullptr, run_none},
};

TEST(FrontendTable, TextsAndChoiceFollowFromTheRows) {
  EXPECT_EQ(kit::frontend_choices(kTable), "--window | --terminal | --pad | --headless");
  EXPECT_EQ(kit::frontend_lines(kTable),
            "  --window             a desktop window\n"
            "  --terminal           the terminal\n"
            "  --pad                a drawing pad\n"
            "  --headless           no display\n");
  EXPECT_EQ(kit::automatic_choice(kTable),
            "opens a window when a display is there, else draws in the terminal, else draws on the pad");
  EXPECT_EQ(kit::none_can_start(kTable),
            "no display and no terminal and no pad here: use --window, --terminal, --pad or --headless");
  // The first row that can start, in table order; the headless run is never chosen by itself.
  std::string passed;
  EXPECT_EQ(kit::choose(kTable, &passed), &kTable[1]);
  EXPECT_EQ(kit::second_choice(passed, kTable[1]),
            "no window: the X display :5 does not answer, so zurg draws in the terminal");
  EXPECT_EQ(kit::choose(std::span(kTable).subspan(1), &passed), &kTable[1]);
  EXPECT_EQ(passed, "") << "the first choice says nothing";
  EXPECT_EQ(kit::choose(std::span(kTable).subspan(3)), nullptr);
  EXPECT_TRUE(kTable[2].takes("mute"));
  EXPECT_FALSE(kTable[2].takes("mut"));
}

TEST(FrontendTable, FillBreaksAtSpacesAndKeepsLineBreaks) {
  struct Case {
    const char* text;
    size_t width;
    const char* filled;
  };
  // clang-format off
  const Case kCases[] = {
      {"one two three", 7, "one two\nthree"},
      {"one two three", 8, "one two\nthree"},
      {"one two three", 13, "one two three"},
      {"a\nb c", 3, "a\nb c"},
      {"longword x", 4, "longword\nx"},
      {"", 5, ""},
  };
  // clang-format on
  for (const Case& c : kCases) EXPECT_EQ(kit::fill(c.text, c.width), c.filled) << c.text;
}

// A realtime host whose input is a pipe: each byte written is a key (the byte's letter).
class PipeHost : public kit::RealtimeHost {
 public:
  PipeHost() {
    EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    watch(fds_[0], 0);
  }
  ~PipeHost() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void send(char ch) { EXPECT_EQ(::write(fds_[1], &ch, 1), 1); }

  int typed = 0, entered = 0, left = 0;
  bool hold = false;     // the next key is held: it repeats
  bool stop_at = false;  // the next key quits

 private:
  void take_input(pc::Console& c, unsigned ready) override {
    if (!(ready & 1u)) return;
    char ch;
    while (::read(fds_[0], &ch, 1) == 1) {
      if (stop_at) {
        quit();
        continue;
      }
      const pc::KeyToken key = *pc::parse_key_token("a");
      if (hold) press(c, key, ch);
      else type(c, key);
    }
  }
  void enter() override { ++entered; }
  void leave() override { ++left; }

  int fds_[2] = {-1, -1};
};

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

TEST(RealtimeHost, WaitsUntilTheDeadlineOrAKey) {
  PipeHost host;
  pc::Machine m(host);
  pc::Console& c = m.console();
  const size_t room = m.keyboard.room();

  // Nothing comes: the wait lasts until the deadline.
  auto t = Clock::now();
  host.sleep_until(c, host.clock_now() + pc::ms_to_ticks(30));
  EXPECT_GE(ms_since(t), 29.0);
  EXPECT_EQ(m.keyboard.room(), room);

  // A key ends it long before the deadline, and reaches the keyboard.
  host.send('a');
  t = Clock::now();
  host.sleep_until(c, host.clock_now() + pc::ms_to_ticks(5000));
  EXPECT_LT(ms_since(t), 2000.0);
  EXPECT_LT(m.keyboard.room(), room);
}

TEST(RealtimeHost, QuitSwitchesTheMachineOff) {
  PipeHost host;
  pc::Machine m(host);
  host.stop_at = true;
  host.send('q');
  EXPECT_THROW(host.sleep_until(m.console(), host.clock_now() + pc::ms_to_ticks(5000)), pc::PowerOff);
}

TEST(RealtimeHost, AHeldKeyRepeatsAfterTheTypematicDelay) {
  PipeHost host;
  pc::Machine m(host);
  pc::Console& c = m.console();
  host.hold = true;
  host.send('a');
  host.sleep_until(c, host.clock_now() + pc::ms_to_ticks(5000));  // the press itself
  const size_t after_press = m.keyboard.room();
  // The repeat comes by itself, half a second later, and ends the next wait.
  const auto t = Clock::now();
  host.sleep_until(c, host.clock_now() + pc::ms_to_ticks(5000));
  EXPECT_GE(ms_since(t), 450.0);
  EXPECT_LT(ms_since(t), 2000.0);
  EXPECT_LT(m.keyboard.room(), after_press);
}

TEST(RealtimeHost, ASessionPutsTheHostBackOnEveryWayOut) {
  PipeHost host;
  std::string error;
  ASSERT_TRUE(kit::RealtimeHost::catch_signals({}, nullptr, error)) << error;
  auto e = host.session([] { return kit::RealtimeHost::Ending{3, ""}; });
  EXPECT_EQ(e.status, 3);
  EXPECT_EQ(host.entered, 1);
  EXPECT_EQ(host.left, 1);

  ASSERT_TRUE(kit::RealtimeHost::catch_signals({}, nullptr, error)) << error;
  e = host.session([]() -> kit::RealtimeHost::Ending { throw std::runtime_error("no room"); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.error, "no room");
  EXPECT_EQ(host.left, 2);
}

TEST(RealtimeHost, AStopSignalSwitchesTheMachineOffAndGivesTheSignalsStatus) {
  PipeHost host;
  pc::Machine m(host);
  std::string error;
  ASSERT_TRUE(kit::RealtimeHost::catch_signals({}, nullptr, error)) << error;
  bool off = false;
  const auto e = host.session([&] {
    std::raise(SIGTERM);
    try {
      host.sleep_until(m.console(), host.clock_now() + pc::ms_to_ticks(5000));
    } catch (const pc::PowerOff&) {
      off = true;
    }
    return kit::RealtimeHost::Ending{};
  });
  EXPECT_TRUE(off);
  EXPECT_EQ(e.status, 128 + SIGTERM);  // as shells expect
  EXPECT_EQ(host.left, 1);
  // The session gave the signal its default back.
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
