// Files on the host: every file zurg writes (screenshots, state dumps, the packer's outputs, the
// files of the virtual PC's DOS) and the few it reads from a name the user gives.
//
// A write never goes through a name someone else may have prepared: the bytes go to a new file
// of the target's own folder that has no name there yet (NewFile below), are flushed to the
// disk, and the file then takes the target's name in one step and the folder is flushed, so that
// after a kill, a crash or a power cut the target holds either its old bytes or all of the new
// ones, and nothing else is left. A target that exists and is not a regular file (a device,
// FIFO, folder, socket or symbolic link) is refused.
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
// message naming `path`, and leaves no temporary behind. The null device (/dev/null itself, not
// a link to it) takes the bytes and discards them.
bool write_file(const std::string& path, std::string_view bytes, std::string& error,
                Existing existing = Existing::replace);

// Whether write_file could write `path` now: its folder is there and writable, and nothing but a
// regular file has the name. Sets `error` as write_file would.
bool check_writable(const std::string& path, std::string& error);

// The same in the folder open as `dir_fd` (AT_FDCWD for the current folder), `name` a plain
// name within it; `errno_out` gets the errno of the step that failed. No message.
bool write_file_at(int dir_fd, const std::string& name, std::string_view bytes, int& errno_out,
                   Existing existing = Existing::replace);

// A file being written that has no name in its folder yet, so that no other process can open it
// by a name and a kill leaves nothing behind: an unnamed file (O_TMPFILE) where the folder's file
// system has them, else a fresh temporary of ours under a hidden unpredictable name (".zurg-" and
// twelve random letters and digits, ".tmp"), made with O_EXCL and O_NOFOLLOW. It takes its name
// in one step when complete; until then, and when it is dropped, the folder is as it was.
//
// Giving it a name that is already taken needs a moment under a hidden temporary name (the host
// cannot put an unnamed file over an existing one), and a writer killed in that moment leaves the
// whole file under it. So making one first removes our stale temporaries from that folder:
// regular files of our prefix, owned by us, that no live writer holds (each holds a lock on its
// file until it is named), and empty ones only when untouched for a minute.
class NewFile {
 public:
  NewFile() = default;
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { drop(); }

  // Makes it, empty, in the folder `dir_fd` (AT_FDCWD for the current folder), for reading and
  // writing; false with errno set.
  bool make(int dir_fd);
  int fd() const { return fd_; }
  // Writes all of `bytes` at its end and flushes it to the disk; false with errno set.
  bool write_flushed(std::string_view bytes);
  // Gives it the name `name` in its folder in one step and flushes the folder; the caller has
  // flushed the bytes. A regular file of that name gives way (also one with other hard links,
  // which keep their bytes), or with Existing::keep makes it fail with EEXIST; anything else
  // there is refused with EACCES. False with errno set, the file still unnamed.
  bool name_as(const std::string& name, Existing existing);
  // Closes it and, while it has no name, removes it.
  void drop();

 private:
  bool link_as(const std::string& name);
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string temp_name_;  // its hidden name when the file system has no unnamed files
  bool named_ = false;
};

// Removes our stale temporaries from the folder, as NewFile::make does.
void remove_stale_temporaries(int dir_fd);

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
