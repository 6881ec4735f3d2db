// The terminal frontend's entry, for the launcher's table (frontends/app/frontends.cpp).
#pragma once

#include <string>

#include "frontends/common/frontend.h"

namespace term {

// Standard input and output are a terminal (`why`: when not, that there is none).
bool available(std::string& why);
int run(const kit::Settings& s);

}  // namespace term
