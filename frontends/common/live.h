// What the realtime frontends share: the host clock that machine time follows, and the
// optional timing trace (ZURG_TRACE=1 in the environment) that reports when the first frame was
// shown and how long a key took to reach the screen.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/types.h"

namespace live {

// The host's steady clock, counted in machine ticks from the moment the process started.
class HostClock {
 public:
  using Clock = std::chrono::steady_clock;

  static Clock::time_point origin();

  static pc::Ticks now() { return to_ticks(Clock::now() - origin()); }
  static Clock::time_point at(pc::Ticks t) {
    const std::uint64_t ns = t / pc::kPitHz * 1'000'000'000u + t % pc::kPitHz * 1'000'000'000u / pc::kPitHz;
    return origin() + std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
  }
  static pc::Ticks to_ticks(Clock::duration d) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    if (ns <= 0) return 0;
    const auto n = static_cast<std::uint64_t>(ns);
    return n / 1'000'000'000u * pc::kPitHz + n % 1'000'000'000u * pc::kPitHz / 1'000'000'000u;
  }
  // Nanoseconds from now until tick `t` (0 when it has passed).
  static std::int64_t ns_until(pc::Ticks t) {
    const auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(at(t) - Clock::now()).count();
    return d > 0 ? d : 0;
  }
};

// ZURG_TRACE=1: timing lines on standard error.
class Trace {
 public:
  Trace() : on_(std::getenv("ZURG_TRACE") && *std::getenv("ZURG_TRACE") == '1') {}
  bool on() const { return on_; }
  // A key was handed to the machine.
  void key() {
    if (on_ && !pending_key_) {
      pending_key_ = true;
      key_at_ = HostClock::Clock::now();
    }
  }
  // A frame that changed something reached the screen.
  void presented() {
    if (!on_) return;
    const auto t = HostClock::Clock::now();
    if (!first_done_) {
      first_done_ = true;
      std::fprintf(stderr, "zurg: first frame %.1f ms after start\n", ms(t - HostClock::origin()));
    }
    if (pending_key_) {
      pending_key_ = false;
      std::fprintf(stderr, "zurg: key to frame %.1f ms\n", ms(t - key_at_));
    }
  }

 private:
  static double ms(HostClock::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
  bool on_;
  bool first_done_ = false;
  bool pending_key_ = false;
  HostClock::Clock::time_point key_at_{};
};

}  // namespace live

namespace live {

// Sleeping until a tick of the host clock or until one of a few file descriptors has input, with
// ppoll. A wait that fails is recorded (failure()) and replaced by a short sleep, so that a broken
// wait never spins; a descriptor that is not open is recorded and no longer watched.
class Waiter {
 public:
  // Watches `fd` for input; `tag` identifies it in wait()'s result (0-31).
  void watch(int fd, int tag);
  // Sleeps until the clock reaches `deadline` or a watched descriptor has input (or has hung
  // up, or failed: reading it then tells), or a signal arrives. Returns the tags as bits.
  unsigned wait(pc::Ticks deadline);
  // What went wrong with the waits, the first time; empty while nothing has.
  const std::string& failure() const { return failure_; }
  unsigned failures() const { return failures_; }

 private:
  void fail(std::string what);
  std::vector<pollfd> fds_;
  std::vector<int> tags_;
  std::string failure_;
  unsigned failures_ = 0;
};

}  // namespace live
