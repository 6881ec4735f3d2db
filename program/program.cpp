#include "program/program.h"

#include "program/prog.h"

namespace zurg {

const platform::Executable& reader_executable() {
  static const platform::Executable exe = [] {
    platform::Executable e;
    e.image = image::kBytes;
    e.relocations = image::kRelocations;
    e.entry = static_cast<u16>(image::kStart);
    e.stack_segment = static_cast<u16>(image::kStackBottom / 16);
    e.stack_pointer = static_cast<u16>(image::kStackTop - image::kStackBottom);
    e.min_extra = 0;       // nothing beyond the image is required to load...
    e.max_extra = 0xFFFF;  // ...and all free memory is asked for: the line buffer lives there
    e.code = {{static_cast<u16>(image::kStart), start}, {static_cast<u16>(image::kTimerTick), timer_tick}};
    return e;
  }();
  return exe;
}

}  // namespace zurg
