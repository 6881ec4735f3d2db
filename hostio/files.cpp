#include "hostio/files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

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

// A fresh temporary in the folder, its name unpredictable (from the kernel's random source), made
// with O_EXCL and O_NOFOLLOW so that nothing already there is opened. Returns the descriptor and
// sets `name`, or -1 with errno set.
int make_temporary(int dir_fd, std::string& name) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 64; ++attempt) {
    unsigned char r[12];
    if (::getentropy(r, sizeof r) != 0) return -1;
    name = ".zurg-";
    for (unsigned char c : r) name += kChars[c % 36];
    name += ".tmp";
    const int fd = ::openat(dir_fd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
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
  std::string tmp;
  Fd fd(make_temporary(dir_fd, tmp));
  if (fd.fd < 0) {
    err = errno;
    return Step::temporary;
  }
  auto discard = [&](Step step) {
    err = errno;
    ::close(fd.release());
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return step;
  };
  if (!write_all(fd.fd, bytes) || ::fsync(fd.fd) != 0) return discard(Step::write);
  if (::close(fd.release()) != 0) {
    err = errno;
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return Step::write;
  }
  int rc;
  if (existing == Existing::keep) {
#ifdef RENAME_NOREPLACE
    rc = ::renameat2(dir_fd, tmp.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE);
#else
    rc = -1;
    errno = ENOSYS;
#endif
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: a new hard link fails just the same on an
      // existing name.
      rc = ::linkat(dir_fd, tmp.c_str(), dir_fd, name.c_str(), 0);
      if (rc == 0) ::unlinkat(dir_fd, tmp.c_str(), 0);
    }
  } else {
    rc = ::renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str());
  }
  if (rc != 0) {
    err = errno;
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    return Step::rename;
  }
  sync_folder(dir_fd);
  return Step::none;
}

}  // namespace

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
            (e == ENOENT ? " does not exist" : e == ENOTDIR ? " is not a folder" : std::string(": ") + std::strerror(e));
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

bool check_writable(const std::string& path, std::string& error) {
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

int create_replacing(int dir_fd, const std::string& name) {
  if (not_regular(dir_fd, name)) {
    errno = EACCES;
    return -1;
  }
  std::string tmp;
  Fd fd(make_temporary(dir_fd, tmp));
  if (fd.fd < 0) return -1;
  if (::renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str()) != 0) {
    const int e = errno;
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    errno = e;
    return -1;
  }
  return fd.release();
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
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) return too_big(static_cast<unsigned long long>(st.st_size));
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
