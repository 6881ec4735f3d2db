// The terminal frontend's entry, for the launcher's table (frontends/app/frontends.cpp).
#pragma once

#include "frontends/common/frontend.h"

namespace term {

// Standard input and output are a terminal.
bool available();
int run(const kit::Settings& s);

}  // namespace term
