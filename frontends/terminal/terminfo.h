// ncurses' terminfo functions, behind names of our own: term.h declares a global `term` (and many
// short macros) that must not meet the frontend's namespace of that name.
#pragma once

#include <string>

namespace terminfo {

// Loads the entry of `term_name`. False, with `error` set, when there is none.
bool load(const char* term_name, std::string& error);
// A string capability as it is stored (padding included), empty when the entry has none.
std::string string_cap(const char* name);
// A string capability with one parameter applied, empty when the entry has none.
std::string param_cap(const char* name, int value);
// A boolean capability, the entry's own extended ones too ("XT"); false when it has none.
bool flag_cap(const char* name);
// A numeric capability, -1 when the entry has none.
int number_cap(const char* name);
// Lets the loaded entry go.
void unload();

}  // namespace terminfo
