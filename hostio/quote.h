// Naming a culprit in a message: whatever bytes a user, a file or a folder handed us, the
// message stays one line of printable ASCII that cannot steer the user's terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostio {

// `s` between single quotes: bytes outside 20h-7Eh (NUL, escape, line ends, UTF-8) and the
// backslash and quote as \xHH, \\ and \'. What does not fit in `max_chars` characters between
// the quotes is cut, and the quote is followed by "..." and the full length in bytes, e.g.
// 'aaaa'... (5000000 bytes).
std::string quoted(std::string_view s, std::size_t max_chars = 64);

}  // namespace hostio
