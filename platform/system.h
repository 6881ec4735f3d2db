// A whole PC: the machine with its BIOS and DOS, switched on and ready to run one executable.
#pragma once

#include <optional>

#include "pc/machine.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/target/realmode.h"

namespace platform {

struct SystemConfig {
  pc::MachineConfig machine;
  BiosConfig bios;
  DosConfig dos;
};

class System {
 public:
  System(pc::Host& host, SystemConfig config = {});

  // Runs the executable until it terminates (returns true, exit_code() set) or the machine is
  // switched off (returns false).
  bool run(const Executable& exe);

  bool program_ended() const { return exit_code_.has_value(); }
  std::optional<u8> exit_code() const { return exit_code_; }

  pc::Machine machine;
  Bios bios;
  Dos dos;
  RealMode cpu;

 private:
  std::optional<u8> exit_code_;
};

}  // namespace platform
