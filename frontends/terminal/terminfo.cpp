#include "frontends/terminal/terminfo.h"

#include <term.h>
#include <unistd.h>

namespace terminfo {

namespace {
bool present(const char* s) { return s && s != reinterpret_cast<const char*>(-1); }
}  // namespace

bool load(const char* term_name, std::string& error) {
  int err = 0;
  if (::setupterm(const_cast<char*>(term_name), STDOUT_FILENO, &err) != 0) {
    error = err == 0 ? std::string("no terminfo entry for TERM=") + (term_name ? term_name : "")
                     : std::string("the terminfo database cannot be read");
    return false;
  }
  return true;
}

std::string string_cap(const char* name) {
  const char* s = ::tigetstr(const_cast<char*>(name));
  return present(s) ? std::string(s) : std::string();
}

std::string param_cap(const char* name, int value) {
  const char* s = ::tigetstr(const_cast<char*>(name));
  if (!present(s)) return {};
  const char* out = ::tiparm(s, value);
  return out ? std::string(out) : std::string();
}

bool flag_cap(const char* name) { return ::tigetflag(const_cast<char*>(name)) > 0; }

int number_cap(const char* name) {
  const int n = ::tigetnum(const_cast<char*>(name));
  return n >= 0 ? n : -1;
}

void unload() {
  if (cur_term) ::del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace terminfo
