#include "frontends/common/notices.h"

#include "frontends/common/frontend.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace notice {

void Toast::say(const std::string& text, pc::Ticks now) {
  text_ = text;
  until_ = now + kToastFor;
  // In lines that fit the screen's 80 columns with the box's margins (a long folder's name).
  overlay::Box b{std::string(kToast), overlay::Box::Place::corner, {}};
  const std::string filled = kit::fill(text, kToastWidth);
  for (size_t at = 0; at <= filled.size();) {
    const size_t end = std::min(filled.find('\n', at), filled.size());
    b.lines.push_back(filled.substr(at, end - at));
    at = end + 1;
  }
  overlay_.show(std::move(b));
}

bool Toast::on_time(pc::Ticks now) {
  if (!until_ || now < until_) return false;
  until_ = 0;
  overlay_.hide(kToast);
  return true;
}

overlay::Box help_box(std::span<const std::string_view> lines) {
  overlay::Box b{std::string(kHelp), overlay::Box::Place::centre, {"zurg's own keys (any key closes this)", ""}};
  for (const std::string_view l : lines) b.lines.emplace_back(l);
  return b;
}

std::string shown_folder(std::string_view folder, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  if (!home.empty() && home != "/" && folder.substr(0, home.size()) == home) {
    const std::string_view rest = folder.substr(home.size());
    std::string shown = "~";
    if (rest.empty()) return shown;
    // Appended, not joined with +: g++ 12's -Wrestrict misreads "~" + string in Release.
    if (rest.front() == '/') return shown.append(rest);
  }
  return std::string(folder);
}

std::string saved_in(std::string_view name, std::string_view folder, std::string_view home) {
  std::string said = "saved ";
  return said.append(name).append(" in ").append(shown_folder(folder, home));
}

std::string failed_save(std::string_view note, std::string_view shown_folder) {
  std::string said(note);
  return said.append(" (in ").append(shown_folder).append(")");
}

std::string current_folder() {
  char buf[PATH_MAX];
  const char* home = std::getenv("HOME");
  if (!::getcwd(buf, sizeof buf)) return "the current folder";
  return shown_folder(buf, home ? home : "");
}

SaveWatch::SaveWatch(bool (*saved)(std::string_view), const char* folder) : saved_(saved) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0 && ::inotify_add_watch(fd_, folder, IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SaveWatch::~SaveWatch() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> SaveWatch::take() {
  std::vector<std::string> out;
  if (fd_ < 0) return out;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buf, sizeof buf);
    if (got <= 0) return out;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len && saved_(e->name)) out.emplace_back(e->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

}  // namespace notice
