#include "hostio/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "hostio/quote.h"

namespace hostio {

namespace {

// One descriptor, closed at the end of its scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

const char* kind_of(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a file";
}

constexpr std::string_view kTempPrefix = ".zurg-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempRandomChars = 12;
// An empty temporary of ours untouched for this long belongs to a writer that was killed before
// it wrote anything.
constexpr time_t kStaleSeconds = 60;

bool is_temporary_name(std::string_view n) {
  return n.size() == kTempPrefix.size() + kTempRandomChars + kTempSuffix.size() && n.starts_with(kTempPrefix) &&
         n.ends_with(kTempSuffix);
}

// A fresh temporary name, unpredictable (from the kernel's random source); false with errno set.
bool temporary_name(std::string& name) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[kTempRandomChars];
  if (::getentropy(r, sizeof r) != 0) return false;
  name = kTempPrefix;
  for (unsigned char c : r) name += kChars[c % 36];
  name += kTempSuffix;
  return true;
}

// A fresh temporary in the folder under a hidden name, made with O_EXCL and O_NOFOLLOW so that
// nothing already there is opened. Returns the descriptor and sets `name`, or -1 with errno set.
int make_temporary(int dir_fd, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (!temporary_name(name)) return -1;
    const int fd = ::openat(dir_fd, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno ? errno : EACCES;
        ::close(fd);
        ::unlinkat(dir_fd, name.c_str(), 0);
        errno = e;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives the open file `fd` a name in the folder (an unnamed file its first): through the
// descriptor itself where we are allowed to, else through /proc's view of it. Fails with EEXIST
// on a name that is taken.
int link_descriptor(int fd, int dir_fd, const char* name) {
  if (::linkat(fd, "", dir_fd, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return -1;
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, proc, dir_fd, name, AT_SYMLINK_FOLLOW);
}

bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

enum class Step { none, temporary, write, rename };

Step write_at(int dir_fd, const std::string& name, std::string_view bytes, Existing existing, int& err) {
  NewFile file;
  if (!file.make(dir_fd)) {
    err = errno;
    return Step::temporary;
  }
  if (!file.write_flushed(bytes)) {
    err = errno;
    return Step::write;
  }
  if (!file.name_as(name, existing)) {
    err = errno;
    return Step::rename;
  }
  return Step::none;
}

}  // namespace

NewFile::NewFile(NewFile&& other) noexcept { *this = std::move(other); }

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    drop();
    dir_fd_ = other.dir_fd_;
    fd_ = std::exchange(other.fd_, -1);
    temp_name_ = std::move(other.temp_name_);
    named_ = other.named_;
    other.temp_name_.clear();
  }
  return *this;
}

bool NewFile::make(int dir_fd) {
  drop();
  remove_stale_temporaries(dir_fd);
  dir_fd_ = dir_fd;
  named_ = false;
  fd_ = ::openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  // No unnamed files on this file system (or a kernel without them, which takes the flag for
  // O_DIRECTORY): a hidden temporary instead.
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) fd_ = make_temporary(dir_fd, temp_name_);
  if (fd_ < 0) return false;
  // Held until the file is named or dropped, so that the stale clean-up of other writers knows
  // it is being written (a lock goes with its process, however that ends).
  ::flock(fd_, LOCK_EX | LOCK_NB);
  return true;
}

bool NewFile::write_flushed(std::string_view bytes) { return write_all(fd_, bytes) && ::fsync(fd_) == 0; }

bool NewFile::link_as(const std::string& name) {
  if (link_descriptor(fd_, dir_fd_, name.c_str()) == 0) return true;
  if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return false;
  // No /proc to name an unnamed file through: its bytes move to a hidden temporary, which is
  // then renamed like any other.
  const int e = errno;
  std::string temp;
  const int copy = make_temporary(dir_fd_, temp);
  if (copy < 0) return false;
  ::flock(copy, LOCK_EX | LOCK_NB);  // being written, as make() marks its own
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !write_all(copy, std::string_view(buf, static_cast<size_t>(n))))) {
      ::close(copy);
      ::unlinkat(dir_fd_, temp.c_str(), 0);
      return false;
    }
    if (n == 0) break;
    at += n;
  }
  if (::fsync(copy) != 0) {
    ::close(copy);
    ::unlinkat(dir_fd_, temp.c_str(), 0);
    return false;
  }
  ::close(fd_);
  fd_ = copy;
  temp_name_ = temp;
  errno = e;
  return false;
}

bool NewFile::name_as(const std::string& name, Existing existing) {
  if (fd_ < 0 || named_) {
    errno = EBADF;
    return false;
  }
  if (not_regular(dir_fd_, name)) {
    errno = EACCES;
    return false;
  }
  int rc = -1;
  if (temp_name_.empty()) {
    // A free name is taken at once, with no temporary at all.
    if (link_as(name)) {
      rc = 0;
    } else if (errno == EEXIST && existing == Existing::replace) {
      // Only a rename puts a file over another in one step, and only a named file can be
      // renamed: the file is named for that moment.
      std::string temp;
      for (int attempt = 0; attempt < 64 && rc != 0; ++attempt) {
        if (!temporary_name(temp)) break;
        rc = link_descriptor(fd_, dir_fd_, temp.c_str());
        if (rc != 0 && errno != EEXIST) break;
      }
      if (rc == 0 && ::renameat(dir_fd_, temp.c_str(), dir_fd_, name.c_str()) != 0) {
        const int e = errno;
        ::unlinkat(dir_fd_, temp.c_str(), 0);
        errno = e;
        rc = -1;
      }
    }
  }
  if (rc != 0 && !temp_name_.empty()) {
    if (existing == Existing::keep) {
#ifdef RENAME_NOREPLACE
      rc = ::renameat2(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str(), RENAME_NOREPLACE);
#else
      rc = -1;
      errno = ENOSYS;
#endif
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a new hard link fails just the same on an
        // existing name.
        rc = ::linkat(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str(), 0);
        if (rc == 0) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
      }
    } else {
      rc = ::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name.c_str());
    }
  }
  if (rc != 0) return false;
  named_ = true;
  temp_name_.clear();
  sync_folder(dir_fd_);
  return true;
}

void NewFile::drop() {
  if (fd_ >= 0) ::close(fd_);
  if (!named_ && !temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
  fd_ = -1;
  temp_name_.clear();
  named_ = false;
}

void remove_stale_temporaries(int dir_fd) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const time_t now = std::time(nullptr);
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    if (!is_temporary_name(e->d_name)) continue;
    // Only a regular file of ours is opened (a device of that name is never touched), and it must
    // still be the same file once open.
    struct stat seen {
    }, st{}, now_there{};
    if (::fstatat(::dirfd(dir), e->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != me)
      continue;
    Fd t(::openat(::dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (t.fd < 0 || ::fstat(t.fd, &st) != 0 || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev) continue;
    // A live writer holds its file's lock from its making to its naming; an empty one may be a
    // temporary made a moment ago and not yet locked.
    if (::flock(t.fd, LOCK_EX | LOCK_NB) != 0) continue;
    if (st.st_size == 0 && now - st.st_mtime < kStaleSeconds) continue;
    if (::fstatat(::dirfd(dir), e->d_name, &now_there, AT_SYMLINK_NOFOLLOW) == 0 && now_there.st_ino == st.st_ino &&
        now_there.st_dev == st.st_dev)
      ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

std::optional<std::string> not_regular(int dir_fd, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (const char* k = kind_of(st.st_mode)) return std::string(k);
  return std::nullopt;
}

void sync_folder(int dir_fd) {
  if (dir_fd == AT_FDCWD) {
    Fd d(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) ::fsync(d.fd);
    return;
  }
  ::fsync(dir_fd);
}

bool write_file_at(int dir_fd, const std::string& name, std::string_view bytes, int& errno_out, Existing existing) {
  if (not_regular(dir_fd, name)) {
    errno_out = EACCES;
    return false;
  }
  return write_at(dir_fd, name, bytes, existing, errno_out) == Step::none;
}

namespace {

// The folder of `path`, open, with `name` set to the last component; -1 and a message when the
// folder cannot be used or the name is taken by something other than a regular file.
int open_target_folder(const std::string& path, std::string& dir, std::string& name, std::string& error) {
  const std::string culprit = quoted(path);
  const size_t slash = path.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = "cannot write " + culprit + ": it names a folder, not a file";
    return -1;
  }
  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.fd < 0) {
    const int e = errno;
    error = "cannot write " + culprit + ": its folder " + quoted(dir) +
            (e == ENOENT    ? " does not exist"
             : e == ENOTDIR ? " is not a folder"
                            : std::string(": ") + std::strerror(e));
    return -1;
  }
  if (const auto kind = not_regular(dir_fd.fd, name)) {
    error = "cannot write " + culprit + ": it is " + *kind + ", not a regular file";
    return -1;
  }
  return dir_fd.release();
}

std::string not_writable(const std::string& path, const std::string& dir, int e) {
  return "cannot write " + quoted(path) + ": " +
         (e == EACCES || e == EPERM || e == EROFS ? "its folder " + quoted(dir) + " is not writable"
                                                  : std::string(std::strerror(e)));
}

}  // namespace

namespace {
// The null device itself (not a link to it), where scripts send what they mean to discard.
bool is_null_device(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}
}  // namespace

bool check_writable(const std::string& path, std::string& error) {
  if (is_null_device(path)) return true;
  std::string dir, name;
  Fd dir_fd(open_target_folder(path, dir, name, error));
  if (dir_fd.fd < 0) return false;
  if (::faccessat(dir_fd.fd, ".", W_OK, AT_EACCESS) != 0) {
    error = not_writable(path, dir, errno);
    return false;
  }
  return true;
}

bool write_file(const std::string& path, std::string_view bytes, std::string& error, Existing existing) {
  if (is_null_device(path)) return true;
  std::string dir, name;
  Fd dir_fd(open_target_folder(path, dir, name, error));
  if (dir_fd.fd < 0) return false;
  int e = 0;
  switch (write_at(dir_fd.fd, name, bytes, existing, e)) {
    case Step::none: return true;
    case Step::temporary: error = not_writable(path, dir, e); return false;
    case Step::write: error = "cannot write " + quoted(path) + ": " + std::strerror(e); return false;
    case Step::rename:
      error = "cannot write " + quoted(path) + ": " +
              (e == EEXIST ? std::string("it exists already") : std::string(std::strerror(e)));
      return false;
  }
  return false;
}

std::optional<std::string> read_regular_file(const std::string& path, std::size_t max_bytes, std::string& error) {
  const std::string culprit = quoted(path);
  // Non-blocking, so that opening a FIFO with no writer returns at once; then only a regular
  // file is read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.fd < 0) {
    error = "cannot read " + culprit + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0) {
    error = "cannot read " + culprit + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (const char* k = kind_of(st.st_mode)) {
    error = "cannot read " + culprit + ": it is " + std::string(k) + ", not a regular file";
    return std::nullopt;
  }
  auto too_big = [&](unsigned long long size) {
    error = "cannot read " + culprit + ": it has " + std::to_string(size) + " bytes, more than the " +
            std::to_string(max_bytes) + " allowed";
    return std::nullopt;
  };
  if (static_cast<unsigned long long>(st.st_size) > max_bytes)
    return too_big(static_cast<unsigned long long>(st.st_size));
  // Up to one byte more than the limit is read, so that a file still growing is caught.
  std::string out(std::min<size_t>(max_bytes + 1, static_cast<size_t>(st.st_size) + 4096), '\0');
  size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > max_bytes) return too_big(out.size());
      out.resize(std::min(max_bytes + 1, out.size() * 2));
    }
    const ssize_t n = ::read(fd.fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = "cannot read " + culprit + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace hostio
