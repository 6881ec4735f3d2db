// libFuzzer target: the terminal's input decoder. Property: the keys and answers it finds do not
// depend on how the bytes arrive: all at once, or cut into pieces read one after another, give
// the same events once the Escape timeout has passed.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontends/terminal/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the cuts; the rest is what the terminal sent.
  unsigned seed = data[0] * 2654435761u + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::int64_t kLater = term::InputParser::kEscapeTimeout * 10;

  term::InputParser whole;
  whole.feed(bytes, 0);
  std::vector<term::InputEvent> want = whole.take();
  whole.tick(kLater);
  for (const auto& e : whole.take()) want.push_back(e);

  term::InputParser pieces;
  std::vector<term::InputEvent> got;
  size_t at = 0;
  while (at < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    const size_t n = 1 + (seed >> 16) % 7;
    pieces.feed(bytes.substr(at, n), 0);
    for (const auto& e : pieces.take()) got.push_back(e);
    at += n;
  }
  pieces.tick(kLater);
  for (const auto& e : pieces.take()) got.push_back(e);

  if (got != want) std::abort();
  return 0;
}
