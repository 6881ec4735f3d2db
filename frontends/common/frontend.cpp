#include "frontends/common/frontend.h"

#include <algorithm>

namespace kit {

std::string frontend_choices(std::span<const Frontend> table) {
  std::string out;
  for (const Frontend& f : table) out += (out.empty() ? "--" : " | --") + std::string(f.name);
  return out;
}

std::string frontend_lines(std::span<const Frontend> table) {
  std::string out;
  for (const Frontend& f : table) {
    std::string line = "  --" + std::string(f.name);
    line.resize(std::max<size_t>(line.size() + 1, 23), ' ');
    out += line + f.summary + "\n";
  }
  return out;
}

std::string automatic_choice(std::span<const Frontend> table) {
  std::string out;
  for (const Frontend& f : table)
    if (f.available) out += (out.empty() ? "" : ", else ") + std::string(f.chosen_when);
  return out;
}

std::string none_can_start(std::span<const Frontend> table) {
  std::string no;
  for (const Frontend& f : table)
    if (f.available) no += (no.empty() ? "no " : " and no ") + std::string(f.missing);
  std::string names;
  size_t i = 0;
  for (const Frontend& f : table) {
    if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
    names += "--" + std::string(f.name);
    ++i;
  }
  return no + " here: use " + names;
}

const Frontend* choose(std::span<const Frontend> table, std::string* passed_over) {
  std::string passed;
  for (const Frontend& f : table) {
    if (!f.available) continue;
    std::string why;
    if (f.available(why)) {
      if (passed_over) *passed_over = passed;
      return &f;
    }
    if (!why.empty()) passed += (passed.empty() ? "" : "; ") + why;
  }
  if (passed_over) *passed_over = passed;
  return nullptr;
}

std::string second_choice(const std::string& passed_over, const Frontend& chosen) {
  return passed_over + ", so zurg " + chosen.chosen_when;
}

std::string fill(std::string_view text, std::size_t width) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t para_end = std::min(text.find('\n', at), text.size());
    std::string line;
    for (size_t w = at; w < para_end;) {
      const size_t end = std::min(text.find(' ', w), para_end);
      const std::string_view word = text.substr(w, end - w);
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        out += line + "\n";
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      w = end + 1;
    }
    out += line;
    if (para_end == text.size()) return out;
    out += "\n";
    at = para_end + 1;
  }
}

}  // namespace kit
