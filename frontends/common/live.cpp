#include "frontends/common/live.h"

namespace live {

namespace {
// Taken while the process starts, before main runs.
const HostClock::Clock::time_point kOrigin = HostClock::Clock::now();
}  // namespace

HostClock::Clock::time_point HostClock::origin() { return kOrigin; }

}  // namespace live

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace live {

Waiter::Waiter() : fd_(::epoll_create1(EPOLL_CLOEXEC)) {}
Waiter::~Waiter() {
  if (fd_ >= 0) ::close(fd_);
}

void Waiter::watch(int fd, int tag) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u32 = static_cast<std::uint32_t>(tag);
  ::epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &ev);
}

unsigned Waiter::wait(pc::Ticks deadline) {
  const std::int64_t ns = HostClock::ns_until(deadline);
  epoll_event evs[8];
  const timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  const int n = ::epoll_pwait2(fd_, evs, 8, &ts, nullptr);
  unsigned tags = 0;
  for (int i = 0; i < n; ++i) tags |= 1u << evs[i].data.u32;
  return tags;
}

}  // namespace live
