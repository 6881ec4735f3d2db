// The reader run in a realtime host's session (the window's, the terminal's). Apart from
// run_reader.h, which the web page's host takes too: that host has no realtime session.
#pragma once

#include "frontends/app/run_reader.h"
#include "frontends/common/realtime.h"

namespace launcher {

// The program's exit code as the status, a fault of the machine as status 1 and the line to say
// once the host is put back.
inline kit::RealtimeHost::Ending run_reader_session(kit::RealtimeHost& host, const kit::ReaderConfig& config) {
  return host.session([&] {
    kit::RealtimeHost::Ending e;
    const Outcome o = run_reader(host, config);
    if (o.ended) e.status = o.exit_code;
    if (!o.fault.empty()) e = {1, "the machine stopped: " + o.fault};
    return e;
  });
}

}  // namespace launcher
