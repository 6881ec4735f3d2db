#include "frontends/terminal/live.h"

namespace live {

namespace {
// Taken while the process starts, before main runs.
const HostClock::Clock::time_point kOrigin = HostClock::Clock::now();
}  // namespace

HostClock::Clock::time_point HostClock::origin() { return kOrigin; }

}  // namespace live
