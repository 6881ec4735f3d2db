// What a host says of its own on the screen, over the picture (the overlay), never into the
// machine: a toast for a few seconds in the picture's bottom right corner for what the host did
// by itself (a saved article and the folder it went to, a screenshot's name, the bell muted, text
// copied, a save that failed), and a panel of the host's own keys that goes at the next key.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/common/overlay.h"
#include "pc/types.h"

namespace notice {

inline constexpr std::string_view kToast = "toast", kHelp = "help";
inline constexpr pc::Ticks kToastFor = pc::ms_to_ticks(4000);
inline constexpr std::size_t kToastWidth = 78;  // a line of it, in characters

// The toast in an overlay, and when it goes.
class Toast {
 public:
  explicit Toast(overlay::Overlay& o) : overlay_(o) {}
  // Shows `text` until `now` + kToastFor, in place of the one shown.
  void say(const std::string& text, pc::Ticks now);
  // When it goes; 0: none shown.
  pc::Ticks until() const { return until_; }
  // Hides it when its time is up; true when it went.
  bool on_time(pc::Ticks now);
  const std::string& text() const { return text_; }

 private:
  overlay::Overlay& overlay_;
  pc::Ticks until_ = 0;
  std::string text_;
};

// The panel of the host's keys: a title line, then `lines`.
overlay::Box help_box(std::span<const std::string_view> lines);

// A folder as a person reads it: the home folder as "~", its folders under "~/".
std::string shown_folder(std::string_view folder, std::string_view home);
// "saved zurg02_3.txt in ~/Documents" for a file the reader saved in `folder`.
std::string saved_in(std::string_view name, std::string_view folder, std::string_view home);
// A failed save told: the reader's own note, and the folder ("save failed: ... (in ~/Documents)").
std::string failed_save(std::string_view note, std::string_view shown_folder);
// The current directory as shown_folder() gives it, with $HOME.
std::string current_folder();

// Files written in a folder (inotify): those `saved` names as the reader's (the articles it saves),
// as they are closed, or appear in one step (under a new name by a link, or renamed over an older
// copy).
class SaveWatch {
 public:
  explicit SaveWatch(bool (*saved)(std::string_view name), const char* folder = ".");
  ~SaveWatch();
  SaveWatch(const SaveWatch&) = delete;
  SaveWatch& operator=(const SaveWatch&) = delete;
  // The descriptor to wait on, -1 when the folder cannot be watched.
  int fd() const { return fd_; }
  // The articles saved since the last call.
  std::vector<std::string> take();

 private:
  bool (*saved_)(std::string_view);
  int fd_ = -1;
};

}  // namespace notice
