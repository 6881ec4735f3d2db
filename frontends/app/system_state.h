// The reader's machine's state from the services that run it: the launcher's own (run_reader.cpp)
// and the tests', which build the services directly.
#pragma once

#include "frontends/common/snapshot.h"
#include "platform/system.h"

namespace launcher {

frontend::ReaderState system_state(platform::System& sys);

}  // namespace launcher
