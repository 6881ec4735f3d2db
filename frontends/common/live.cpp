#include "frontends/common/live.h"

namespace live {

namespace {
// Taken while the process starts, before main runs.
const HostClock::Clock::time_point kOrigin = HostClock::Clock::now();
}  // namespace

HostClock::Clock::time_point HostClock::origin() { return kOrigin; }

}  // namespace live

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace live {

void Waiter::watch(int fd, int tag) {
  fds_.push_back({fd, POLLIN, 0});
  tags_.push_back(tag);
}

void Waiter::fail(std::string what) {
  if (failure_.empty()) failure_ = std::move(what);
  ++failures_;
}

unsigned Waiter::wait(pc::Ticks deadline) {
  const std::int64_t ns = HostClock::ns_until(deadline);
  const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const int n = ::ppoll(fds_.data(), fds_.size(), &ts, nullptr);
  if (n < 0) {
    if (errno == EINTR) return 0;
    fail(std::string("waiting for input failed: ") + std::strerror(errno));
    // Not a spin: at most 10 ms to the next try.
    const std::int64_t rest = std::min<std::int64_t>(ns, 10'000'000);
    const timespec nap{0, static_cast<long>(rest)};
    ::nanosleep(&nap, nullptr);
    return 0;
  }
  unsigned tags = 0;
  for (size_t i = 0; n > 0 && i < fds_.size(); ++i) {
    const short r = fds_[i].revents;
    if (!r) continue;
    if (r & POLLNVAL) {
      fail("descriptor " + std::to_string(fds_[i].fd) + " is not open");
      fds_[i].fd = -1;  // ppoll passes over it from now on
      continue;
    }
    tags |= 1u << tags_[i];
  }
  return tags;
}

}  // namespace live
