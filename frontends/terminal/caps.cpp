#include "frontends/terminal/caps.h"

#include <algorithm>
#include <cstring>

#include "frontends/terminal/terminfo.h"

namespace term {

std::string without_padding(const std::string& cap) {
  std::string out;
  for (size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      const size_t end = cap.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    out += cap[i];
  }
  return out;
}

bool load_caps(const char* term_name, Caps& caps, std::string& error) {
  if (!terminfo::load(term_name, error)) return false;
  const auto str = [](const char* name) { return without_padding(terminfo::string_cap(name)); };
  caps.enter_screen = str("smcup");
  caps.leave_screen = str("rmcup");
  caps.hide_cursor = str("civis");
  caps.show_cursor = str("cnorm");
  caps.wrap_off = str("rmam");
  caps.wrap_on = str("smam");
  caps.plain = str("sgr0");
  caps.reverse = str("rev");
  caps.bold = str("bold");
  caps.clear = str("clear");
  caps.title_start = str("tsl");
  caps.title_end = str("fsl");
  if (caps.title_start.empty() && terminfo::flag_cap("XT")) {
    caps.title_start = "\x1b]2;";
    caps.title_end.assign(1, '\a');  // not = "\a": g++ 12's -Wrestrict misreads that in Release
    caps.title_stack = true;
  }
  if (caps.title_end.empty()) caps.title_start.clear();
  caps.mouse = !terminfo::string_cap("kmous").empty();
  const int colours = terminfo::number_cap("colors");
  const bool usable = !terminfo::string_cap("setaf").empty() && !terminfo::string_cap("setab").empty();
  caps.colours = usable && colours > 0 ? std::min(colours, 256) : 0;
  for (int i = 0; i < caps.colours; ++i) {
    caps.fg[static_cast<size_t>(i)] = without_padding(terminfo::param_cap("setaf", i));
    caps.bg[static_cast<size_t>(i)] = without_padding(terminfo::param_cap("setab", i));
  }
  terminfo::unload();
  return true;
}

}  // namespace term
