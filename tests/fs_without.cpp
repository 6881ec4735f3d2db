// Loaded before the C library (LD_PRELOAD) into the tests and the zurg processes they start, so
// that they run as on a host whose file systems lack what every write uses first, and the second
// ways of hostio::NewFile are the ones that run:
//
//   ZURG_FS_WITHOUT=unnamed  no unnamed files: an O_TMPFILE open fails with EOPNOTSUPP, as on a
//                            file system that has none (vfat, older network file systems), so each
//                            new file is a hidden temporary under a random name;
//   ZURG_FS_WITHOUT=proc     unnamed files, but neither way of naming one: linkat through the
//                            descriptor fails with ENOENT, as for a user without the capability
//                            to, and /proc/self/fd is not there, as where /proc is not mounted,
//                            so the bytes are copied into a hidden temporary and that is renamed.
//
// Anything else is passed on to the C library untouched.
#undef _FORTIFY_SOURCE  // the C library's checked wrappers would take the place of these

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool without(const char* what) {
  const char* w = std::getenv("ZURG_FS_WITHOUT");
  return w && std::strcmp(w, what) == 0;
}

bool unnamed(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

bool in_proc_fd(const char* path) { return path && std::strncmp(path, "/proc/self/fd", 13) == 0; }

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using Open = int (*)(const char*, int, ...);

int refuse(int err) {
  errno = err;
  return -1;
}

// An open's start: its mode argument, which is there only with O_CREAT or O_TMPFILE, and the
// refusal of an unnamed file.
#define ZURG_OPEN_START(flags) \
  mode_t mode = 0; \
  if (((flags)&O_CREAT) || unnamed(flags)) { \
    va_list ap; \
    va_start(ap, flags); \
    mode = va_arg(ap, mode_t); \
    va_end(ap); \
  } \
  if (unnamed(flags) && without("unnamed")) return refuse(EOPNOTSUPP);

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  ZURG_OPEN_START(flags)
  static const OpenAt real = next<OpenAt>("openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  ZURG_OPEN_START(flags)
  static const OpenAt real = next<OpenAt>("openat64");
  return real(dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  ZURG_OPEN_START(flags)
  static const Open real = next<Open>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  ZURG_OPEN_START(flags)
  static const Open real = next<Open>("open64");
  return real(path, flags, mode);
}

int linkat(int old_dir, const char* old_path, int new_dir, const char* new_path, int flags) {
  if (without("proc") && (((flags & AT_EMPTY_PATH) && old_path && !*old_path) || in_proc_fd(old_path)))
    return refuse(ENOENT);
  using LinkAt = int (*)(int, const char*, int, const char*, int);
  static const LinkAt real = next<LinkAt>("linkat");
  return real(old_dir, old_path, new_dir, new_path, flags);
}

int access(const char* path, int mode) {
  if (without("proc") && in_proc_fd(path)) return refuse(ENOENT);
  using Access = int (*)(const char*, int);
  static const Access real = next<Access>("access");
  return real(path, mode);
}

}  // extern "C"
