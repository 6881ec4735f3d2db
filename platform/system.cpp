#include "platform/system.h"

namespace platform {

System::System(pc::Host& host, SystemConfig config)
    : machine(host, config.machine), bios(machine, config.bios), dos(machine, config.dos), cpu(machine) {
  bios.power_on();
  dos.power_on();
}

bool System::run(const Executable& exe) {
  try {
    exit_code_ = dos.run(exe);
    return true;
  } catch (const pc::PowerOff&) {
    return false;
  }
}

}  // namespace platform
