#include "platform/system.h"

#include <tuple>

namespace platform {

System::System(pc::Host& host, SystemConfig config)
    : machine(host, config.machine), bios(machine, config.bios), dos(machine, config.dos), cpu(machine) {
  bios.power_on();
  dos.power_on();
  machine.console().describe = [this](pc::MachineState& s) {
    s.exited = program_ended();
    s.exit_code = exit_code_;
    s.video_mode = bios.video_mode();
    std::tie(s.cursor_row, s.cursor_col) = bios.cursor();
    s.timer_vector_original = machine.vector(0x08) == Bios::timer_handler();
    s.bios_ticks = bios.ticks();
  };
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
