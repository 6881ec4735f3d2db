// The headless run's --keys-file: a key script kept in a file.
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

// A keys file holds at most this many bytes: room for a million tokens of four characters,
// far more than any script needs, and little enough to hold in memory at once.
inline constexpr std::size_t kMaxKeysFileBytes = 4u << 20;

// The script in the regular file `path`, read once, as it is (its comments are the parser's, so
// that its messages give lines and columns as they are in the file). Anything but a regular file
// of at most kMaxKeysFileBytes (a folder, a FIFO, a device, a file too big) is a
// headless::UsageError naming it.
std::string read_keys_file(const std::string& path);

}  // namespace launcher
