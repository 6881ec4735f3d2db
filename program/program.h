// The reader as an executable for the virtual PC's DOS: its load image (packed from content/ by
// the build), the image's relocations and its native routines.
#pragma once

#include "platform/dos.h"

namespace zurg {

const platform::Executable& reader_executable();

}  // namespace zurg
