#include "frontends/common/realtime.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace kit {

namespace {

using live::HostClock;
using pc::Ticks;

// The keyboard's power-on typematic: repeats start after half a second, 10.9 a second.
constexpr Ticks kTypematicDelay = pc::ms_to_ticks(500);
constexpr Ticks kTypematicPeriod = pc::kPitHz * 10 / 109;

constexpr int kSignalTag = 31;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What the handlers see: the process has one set of signal handlers, so these are the process's.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stop = 0;  // the first stop signal, 0 while none came
void (*g_crash_restore)() = nullptr;
std::vector<int> g_piped;  // the signals piped, for putting their defaults back

void piped(int sig) {
  const int saved = errno;
  if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) {
    if (g_stop) {
      if (g_crash_restore) g_crash_restore();
      static const char kMsg[] = "zurg: stopped at the second signal\n";
      (void)!::write(2, kMsg, sizeof kMsg - 1);
      ::_exit(128 + sig);
    }
    g_stop = sig;
  }
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_pipe[1] >= 0) (void)!::write(g_pipe[1], &b, 1);
  errno = saved;
}

void on_crash(int sig) {
  if (g_crash_restore) g_crash_restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void set_handler(int sig, void (*h)(int)) {
  struct sigaction sa {};
  sa.sa_handler = h;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void release_signals() {
  for (const int sig : g_piped) std::signal(sig, SIG_DFL);
  g_piped.clear();
  if (g_crash_restore)
    for (const int sig : kCrashSignals) std::signal(sig, SIG_DFL);
  g_crash_restore = nullptr;
}

}  // namespace

bool RealtimeHost::catch_signals(std::initializer_list<int> also, void (*crash_restore)(), std::string& error) {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    return false;
  }
  g_stop = 0;
  g_piped.assign(std::begin(kStopSignals), std::end(kStopSignals));
  g_piped.insert(g_piped.end(), also.begin(), also.end());
  for (const int sig : g_piped) set_handler(sig, piped);
  g_crash_restore = crash_restore;
  if (crash_restore)
    for (const int sig : kCrashSignals) set_handler(sig, on_crash);
  return true;
}

void RealtimeHost::pipe_signal(int sig) { set_handler(sig, piped); }
void RealtimeHost::default_signal(int sig) { set_handler(sig, SIG_DFL); }

RealtimeHost::~RealtimeHost() = default;

RealtimeHost::Ending RealtimeHost::session(const std::function<Ending()>& body) {
  Ending e;
  try {
    enter();
    e = body();
  } catch (const std::bad_alloc&) {
    e.status = 1;
    e.error = "out of memory";
  } catch (const std::exception& x) {
    e.status = 1;
    e.error = x.what();
  }
  leave();
  release_signals();
  if (e.error.empty() && (stopped_by_ == SIGINT || stopped_by_ == SIGTERM)) e.status = 128 + stopped_by_;
  return e;
}

void RealtimeHost::watch(int fd, int tag) {
  if (fd >= 0) waiter_.watch(fd, tag);
}

bool RealtimeHost::quitting() const { return quit_ || g_stop; }

void RealtimeHost::type(pc::Console& c, pc::KeyToken key) {
  c.type(key);
  typed_ = true;
  trace_.key();
}

void RealtimeHost::press(pc::Console& c, pc::KeyToken key, int id) {
  type(c, key);
  repeating_ = true;
  repeat_id_ = id;
  repeat_key_ = key;
  repeat_next_ = HostClock::now() + kTypematicDelay;
}

void RealtimeHost::release(int id) {
  if (repeating_ && id == repeat_id_) repeating_ = false;
}

void RealtimeHost::take_signals() {
  unsigned char sigs[32];
  ssize_t got;
  while ((got = ::read(g_pipe[0], sigs, sizeof sigs)) > 0)
    for (ssize_t i = 0; i < got; ++i)
      if (sigs[i] != SIGINT && sigs[i] != SIGTERM && sigs[i] != SIGHUP) this->on_signal(sigs[i]);
}

void RealtimeHost::sleep_until(pc::Console& c, Ticks deadline) {
  if (!signals_watched_ && g_pipe[0] >= 0) {
    waiter_.watch(g_pipe[0], kSignalTag);
    signals_watched_ = true;
  }
  typed_ = false;
  unsigned ready = 0;
  for (;;) {
    if (ready & (1u << kSignalTag)) take_signals();
    take_input(c, ready & ~(1u << kSignalTag));
    if (quitting()) {
      stopped_by_ = g_stop ? static_cast<int>(g_stop) : quit_signal_;
      throw pc::PowerOff{};
    }
    const Ticks now = HostClock::now();
    if (repeating_ && now >= repeat_next_) {
      type(c, repeat_key_);
      repeat_next_ = std::max(repeat_next_ + kTypematicPeriod, now + 1);
    }
    on_time(now);
    if (typed_ || now >= deadline) return;
    Ticks until = std::min(deadline, next_timer());
    if (repeating_) until = std::min(until, repeat_next_);
    ready = wait(until);
  }
}

}  // namespace kit
