#include "frontends/app/export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "frontends/common/cp437.h"
#include "hostio/files.h"
#include "hostio/quote.h"
#include "image_layout.h"
#include "platform/system.h"
#include "program/data.h"
#include "program/layout.h"
#include "program/prog.h"
#include "program/program.h"

namespace launcher {

namespace {

std::string file_name(int i) { return program::save_name(i).text; }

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

// A 16-character field of the image as UTF-8, without its padding.
std::string field_text(std::span<const pc::u8> image, size_t at) {
  std::string s(reinterpret_cast<const char*>(image.data() + at), layout::kFieldWidth);
  s.erase(s.find_last_not_of(' ') + 1);
  const auto first = s.find_first_not_of(' ');
  return frontend::cp437_to_utf8(first == std::string::npos ? std::string() : s.substr(first));
}

}  // namespace

std::vector<ExportedFile> exported_files(std::span<const pc::u8> image) {
  std::vector<ExportedFile> files;
  std::string index;
  size_t title = image::kTitles, byline = image::kBylines;
  for (int i = 0; i < layout::kArticles; ++i) {
    const size_t entry = image::kArticleTable + 2u * static_cast<size_t>(i);
    const size_t para = static_cast<size_t>(image[entry] | (image[entry + 1] << 8));
    files.push_back({file_name(i), article_text(image, para * 16)});
    index += file_name(i) + "\t" + menu_string(image, title) + "\t" + menu_string(image, byline) + "\n";
  }
  files.push_back({"index.txt", index});
  return files;
}

std::vector<ShownArticle> shown_articles(std::span<const pc::u8> image) {
  // The formatter reads the article at a paragraph and fills the line buffer that follows the
  // image of the data segment it is given; the article goes after that buffer.
  constexpr pc::u16 kDs = 0x1000;
  constexpr pc::u16 kBuffer = kDs + image::kImageParagraphs;
  constexpr pc::u16 kArticle = kBuffer + layout::kBufferParagraphs;
  pc::Host quiet;
  platform::System sys(quiet);
  zurg::Prog p{sys.cpu, kDs};
  std::vector<ShownArticle> out;
  for (int i = 0; i < layout::kArticles; ++i) {
    const size_t entry = image::kArticleTable + 2u * static_cast<size_t>(i);
    size_t at = static_cast<size_t>(image[entry] | (image[entry + 1] << 8)) * 16;
    for (pc::u32 k = 0; at < image.size(); ++k) {
      sys.machine.write8(pc::linear(kArticle, 0) + k, image[at]);
      if (image[at++] == 0xFF) break;
    }
    zurg::format_article(p, kArticle);
    ShownArticle a;
    a.title = field_text(image, image::kTitleFields + size_t{layout::kFieldWidth} * static_cast<size_t>(i));
    a.byline = field_text(image, image::kBylineFields + size_t{layout::kFieldWidth} * static_cast<size_t>(i));
    const int count = p.get16(zurg::reader_state::line_count);
    for (int n = 0; n < count && n < layout::kBufferLines; ++n) {
      std::string line(layout::kColumns, ' ');
      for (int c = 0; c < layout::kColumns; ++c)
        line[static_cast<size_t>(c)] = static_cast<char>(
            sys.machine.read8(pc::linear(kBuffer, 0) + static_cast<pc::u32>(n * layout::kColumns + c)));
      a.lines.push_back(std::move(line));
    }
    out.push_back(std::move(a));
  }
  return out;
}

std::span<const pc::u8> reader_font() { return zurg::reader_executable().image.subspan(image::kFontTable, 256 * 16); }

const std::vector<ShownArticle>& shown_articles() {
  static const std::vector<ShownArticle> articles = shown_articles(zurg::reader_executable().image);
  return articles;
}

bool is_article_file(std::string_view name) {
  for (int i = 0; i < layout::kArticles; ++i)
    if (name == file_name(i)) return true;
  return false;
}

int export_articles(const std::string& dir, bool force, std::FILE* out, std::FILE* err) {
  auto fail = [&](const std::string& what) {
    std::fprintf(err, "zurg: %s\n", what.c_str());
    return 1;
  };
  auto shown = [&](const std::string& name) { return hostio::quoted(dir + "/" + name); };
  const bool made = ::mkdir(dir.c_str(), 0777) == 0;
  if (!made && errno != EEXIST) return fail("cannot make the folder " + hostio::quoted(dir) + ": " + error_text(errno));
  const std::string trimmed = dir.substr(0, dir.find_last_not_of('/') + 1);
  const size_t slash = trimmed.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : trimmed.substr(0, slash);
  if (made) {
    // DIR's own entry reaches the disk too, or a power cut could lose the folder with the files.
    const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd >= 0) {
      hostio::sync_folder(parent_fd);
      ::close(parent_fd);
    }
  }
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return fail("cannot open the folder " + hostio::quoted(dir) + ": " + error_text(errno));
  const auto files = exported_files(zurg::reader_executable().image);
  // All or nothing: every name is looked at first, then every file is written whole with no name
  // in the folder yet, and only then do they take their names. A failure before that leaves DIR
  // as it was (and removes DIR when this run made it); one while naming removes the names this
  // run added.
  int status = 0;
  for (const auto& f : files) {
    if (const auto kind = hostio::not_regular(dir_fd, f.name)) {
      status = fail(shown(f.name) + " is " + *kind + ", not a regular file: nothing written");
      break;
    }
    struct stat st {};
    if (!force && ::fstatat(dir_fd, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      status = fail(shown(f.name) + " is there already: nothing written (--force replaces the files)");
      break;
    }
  }
  std::vector<hostio::NewFile> written(files.size());
  for (size_t i = 0; i < files.size() && status == 0; ++i) {
    if (!written[i].make(dir_fd) || !written[i].write_flushed(files[i].bytes))
      status = fail("cannot write " + shown(files[i].name) + ": " + error_text(errno) + ": nothing written");
  }
  std::vector<std::string> added;
  for (size_t i = 0; i < files.size() && status == 0; ++i) {
    struct stat st {};
    const bool there = ::fstatat(dir_fd, files[i].name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!written[i].name_as(files[i].name, force ? hostio::Existing::replace : hostio::Existing::keep)) {
      status = fail("cannot write " + shown(files[i].name) + ": " + error_text(errno));
      for (const auto& n : added) ::unlinkat(dir_fd, n.c_str(), 0);
      hostio::sync_folder(dir_fd);
    } else if (!there) {
      added.push_back(files[i].name);
    }
  }
  written.clear();
  ::close(dir_fd);
  if (status != 0 && made) ::rmdir(dir.c_str());
  if (status == 0) std::fprintf(out, "zurg: the ten articles and index.txt are in %s\n", hostio::quoted(dir).c_str());
  return status;
}

}  // namespace launcher
