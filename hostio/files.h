// Files on the host: every file zurg writes (screenshots, state dumps, the packer's outputs, the
// files of the virtual PC's DOS) and the few it reads from a name the user gives.
//
// A write never goes through a name someone else may have prepared: the bytes go to a fresh
// temporary with an unpredictable name in the target's own folder (created with O_EXCL and
// O_NOFOLLOW, so that nothing planted there is opened), are flushed to the disk, and the
// temporary is then renamed over the target and the folder flushed, so that after a crash or a
// power cut the target holds either its old bytes or all of the new ones. A target that exists
// and is not a regular file (a device, FIFO, folder, socket or symbolic link) is refused.
//
// Messages are one line and name the culprit quoted safely (hostio/quote.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hostio {

enum class Existing {
  replace,  // an existing regular file is replaced
  keep,     // an existing file of that name is left alone and the write fails (EEXIST)
};

// Writes `bytes` as the file `path`. On failure returns false, sets `error` to a one-line
// message naming `path`, and leaves no temporary behind.
bool write_file(const std::string& path, std::string_view bytes, std::string& error,
                Existing existing = Existing::replace);

// Whether write_file could write `path` now: its folder is there and writable, and nothing but a
// regular file has the name. Sets `error` as write_file would.
bool check_writable(const std::string& path, std::string& error);

// The same in the folder open as `dir_fd` (AT_FDCWD for the current folder), `name` a plain
// name within it; `errno_out` gets the errno of the step that failed. No message.
bool write_file_at(int dir_fd, const std::string& name, std::string_view bytes, int& errno_out,
                   Existing existing = Existing::replace);

// Opens a new empty file `name` in the folder `dir_fd` for writing and returns its descriptor,
// or -1 with errno set. The file is made as a fresh temporary and renamed onto `name`, so that
// whatever was there is replaced, never written through: an existing regular file (also one with
// other hard links, which keep their bytes) gives way; anything else there (a symbolic link,
// FIFO, device, folder or socket) is refused with EACCES. The descriptor is non-blocking.
int create_replacing(int dir_fd, const std::string& name);

// What is at `name` in `dir_fd` when it is not a regular file: "a folder", "a FIFO", ..., or
// nothing when there is a regular file or nothing at all.
std::optional<std::string> not_regular(int dir_fd, const std::string& name);

// Flushes the folder's entries (a rename or a new name in it) to the disk.
void sync_folder(int dir_fd);

// Reads the whole of `path`, which must be a regular file of at most `max_bytes`, at once (never
// blocking on a FIFO or device, which are refused). Sets a one-line `error` naming `path` and
// returns nothing otherwise.
std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string& error);

// A file-size limit (ulimit -f) makes a write fail with EFBIG instead of killing the process.
void ignore_file_size_signal();

}  // namespace hostio
