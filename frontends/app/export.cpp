#include "frontends/app/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "frontends/common/cp437.h"
#include "image_layout.h"
#include "shell/program.h"

namespace launcher {

namespace {

constexpr int kArticles = 10;

std::string file_name(int i) { return "zurg02_" + std::to_string(i) + ".txt"; }

// An article's bytes up to its terminator as text: CR LF (the DOS line end) becomes LF; a CR on
// its own, which the reader shows as a blank cell, a space.
std::string article_text(std::span<const pc::u8> image, size_t at) {
  std::string out;
  for (; at < image.size() && image[at] != 0xFF; ++at) {
    const pc::u8 b = image[at];
    if (b == '\r') {
      if (at + 1 < image.size() && image[at + 1] == '\n') continue;
      out += ' ';
    } else if (b == '\n') {
      out += '\n';
    } else {
      out += frontend::cp437_utf8(b);
    }
  }
  return out;
}

// The next dollar-terminated string of a menu list from `at`, which moves past it.
std::string menu_string(std::span<const pc::u8> image, size_t& at) {
  std::string s;
  while (at < image.size() && image[at] != '$') s += static_cast<char>(image[at++]);
  ++at;
  return frontend::cp437_to_utf8(s);
}

std::string error_text(int e) { return std::strerror(e); }

// Writes `bytes` as `name` in the folder `dir_fd`: into a fresh temporary of an unpredictable
// name (O_EXCL and O_NOFOLLOW, so that nothing planted there is written through), then given its
// name: by link(), which fails when the name is taken, or, to replace, by rename(), which puts
// the new file in place of whatever regular file or link had the name. Returns 0 or an errno.
int write_one(int dir_fd, const std::string& name, const std::string& bytes, bool replace) {
  static std::random_device rd;
  std::string tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 16; ++tries) {
    tmp = "." + name + "." + std::to_string(rd()) + ".tmp";
    fd = ::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  int e = 0;
  for (size_t done = 0; done < bytes.size() && !e;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno != EINTR) e = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  if (!e && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && !e) e = errno;
  if (!e) {
    if (replace) {
      if (::renameat(dir_fd, tmp.c_str(), dir_fd, name.c_str()) != 0) e = errno;
    } else if (::linkat(dir_fd, tmp.c_str(), dir_fd, name.c_str(), 0) != 0) {
      e = errno;
    }
  }
  ::unlinkat(dir_fd, tmp.c_str(), 0);  // after rename() there is nothing left to remove
  return e;
}

}  // namespace

std::vector<ExportedFile> exported_files(std::span<const pc::u8> image) {
  std::vector<ExportedFile> files;
  std::string index;
  size_t title = image::kTitles, byline = image::kBylines;
  for (int i = 0; i < kArticles; ++i) {
    const size_t entry = image::kArticleTable + 2u * static_cast<size_t>(i);
    const size_t para = static_cast<size_t>(image[entry] | (image[entry + 1] << 8));
    files.push_back({file_name(i), article_text(image, para * 16)});
    index += file_name(i) + "\t" + menu_string(image, title) + "\t" + menu_string(image, byline) + "\n";
  }
  files.push_back({"index.txt", index});
  return files;
}

int export_articles(const std::string& dir, bool force, std::FILE* out, std::FILE* err) {
  auto fail = [&](const std::string& what) {
    std::fprintf(err, "zurg: %s\n", what.c_str());
    return 1;
  };
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return fail("cannot make the folder '" + dir + "': " + error_text(errno));
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return fail("cannot open the folder '" + dir + "': " + error_text(errno));
  const auto files = exported_files(zurg::reader_executable().image);
  int status = 0;
  if (!force) {
    for (const auto& f : files) {
      struct stat st {};
      if (::fstatat(dir_fd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        status = fail("'" + dir + "/" + f.name + "' is there already: nothing written (--force replaces the files)");
        break;
      }
    }
  }
  for (size_t i = 0; i < files.size() && status == 0; ++i)
    if (const int e = write_one(dir_fd, files[i].name, files[i].bytes, force))
      status = fail("cannot write '" + dir + "/" + files[i].name + "': " + error_text(e));
  ::close(dir_fd);
  if (status == 0) std::fprintf(out, "zurg: the ten articles and index.txt are in '%s'\n", dir.c_str());
  return status;
}

}  // namespace launcher
