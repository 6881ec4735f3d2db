// The headless run's --keys-file: a key script kept in a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

// A keys file holds at most this many bytes: room for a million tokens of four characters,
// far more than any script needs, and little enough to hold in memory at once.
inline constexpr std::size_t kMaxKeysFileBytes = 4u << 20;

// The script in the regular file `path`, read once, with its comment lines (first non-blank
// character '#') left out. Anything but a regular file of at most kMaxKeysFileBytes (a folder, a
// FIFO, a device, a file too big) is a headless::UsageError naming it.
std::string read_keys_file(const std::string& path);

// The script a keys file's text holds: the text without its comment lines.
std::string keys_file_script(std::string_view text);

}  // namespace launcher
