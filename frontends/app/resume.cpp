/*
 * Stores a reading place as a small text file in the user's state folder and reads it back.
 * guide_options() ties this together: it hands out a callback that writes the place and chooses
 * where to open, from an explicit request or from the file. Reading is strict, and text that does
 * not match the format gives no place at all.
 */
#include "frontends/app/resume.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "frontends/app/guide.h"
#include "hostio/files.h"
#include "hostio/quote.h"
#include "program/layout.h"

namespace launcher {

namespace {

constexpr const char* kFile = "place";
constexpr const char* kHeader = "zurg place";
constexpr std::size_t kMaxBytes = 256;

// getenv gives null for a variable that is not set; an empty or relative value is refused as well.
bool absolute(const char* p) { return p && p[0] == '/'; }

// Makes `path` and the folders above it that are missing, private to the user.
bool make_folders(const std::string& path) {
  // Starts at 1 to pass over the leading slash. For "/a/b" it makes "/a" and then "/a/b"; folders
  // that exist already are accepted through EEXIST.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST also comes back when a plain file has the name, so the last part is checked to be a
  // directory.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> state_folder(const char* xdg_state_home, const char* home) {
  if (absolute(xdg_state_home)) return std::string(xdg_state_home) + "/zurg";
  if (absolute(home)) return std::string(home) + "/.local/state/zurg";
  return std::nullopt;
}

std::optional<std::string> state_folder() { return state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

std::string place_text(const Target& t) {
  return std::string(kHeader) + "\narticle " + std::to_string(t.article) + "\nline " + std::to_string(t.line) + "\n";
}

std::optional<Target> read_place_text(const std::string& text) {
  std::istringstream in(text);
  std::string header, a_word, l_word, rest;
  int article = -1, line = 0;
  if (!std::getline(in, header) || header != kHeader) return std::nullopt;
  // A number too large for an int fails the extraction, so the text is refused rather than cut to
  // some other place.
  if (!(in >> a_word >> article >> l_word >> line) || a_word != "article" || l_word != "line") return std::nullopt;
  // Whitespace may follow the line number, but one more word makes the text foreign.
  if (in >> rest) return std::nullopt;
  if (article < 0 || article >= layout::kArticles || line < 1) return std::nullopt;
  return Target{article, line};
}

bool keep_place(const std::string& folder, const Target& t) {
  if (!make_folders(folder)) return false;
  std::string error;
  return hostio::write_file(folder + "/" + kFile, place_text(t), error);
}

std::optional<Target> kept_place(const std::string& folder, std::FILE* err) {
  const std::string path = folder + "/" + kFile;
  struct stat st {};
  // Only a missing file is passed over in silence. lstat does not follow links, so a link to
  // nothing counts as present and goes on to the read.
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  std::string error;
  const auto text = hostio::read_regular_file(path, kMaxBytes, error);
  if (!text) {
    std::fprintf(err, "zurg: the place kept is not read: %s\n", error.c_str());
    return std::nullopt;
  }
  const auto t = read_place_text(*text);
  if (!t) std::fprintf(err, "zurg: %s is not a place zurg kept: left alone\n", hostio::quoted(path).c_str());
  return t;
}

GuideOptions guide_options(const kit::Settings& s, std::FILE* err) {
  GuideOptions o;
  const auto folder = state_folder();
  // The folder is copied into the callback, which outlives the local variable here.
  if (folder) o.keep = [f = *folder](const Target& t) { return keep_place(f, t); };
  // An explicit place wins over resuming. If its text does not parse, the target stays empty and
  // the kept place is not consulted.
  if (s.open) o.open = parse_target(*s.open);
  else if (s.resume && folder) o.open = kept_place(*folder, err);
  return o;
}

}  // namespace launcher
