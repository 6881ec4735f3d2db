// What an interactive host adds to the reader besides its own keys and picture, in one place so
// that the window, the terminal and the web page share it: the navigator that types the keys for
// pointer gestures, links (--open N[:L]), search hits and resume; the pointer mapping; the search
// prompt; the overlay they draw; and the place kept for --resume. A host feeds it each frame the
// machine shows, its pointer events and the keys the person presses, types the keys it returns,
// and draws its overlay over the picture. Nothing here writes into the machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontends/app/navigator.h"
#include "frontends/app/pointer.h"
#include "frontends/app/search_prompt.h"
#include "frontends/common/overlay.h"

namespace launcher {

class Guide {
 public:
  struct Options {
    std::optional<Target> open;              // where to go once the menu is there
    std::optional<std::string> state_folder;  // where the place is kept; none: not kept
  };
  explicit Guide(Options o);

  // A frame the machine showed: the keys to type now (at most a buffer's worth).
  std::vector<pc::KeyToken> frame(const pc::Frame& f);

  // A pointer event: a key to type now (a hint's), if any.
  std::optional<pc::KeyToken> pointer(const PointerEvent& e, const pc::Frame& f);

  // A key the person pressed, with the text it types (UTF-8; empty for keys that type none) and
  // whether Ctrl was held. True when it goes on to the machine; false when the guide took it (the
  // search prompt's keys, "/" and Ctrl+F, which open the prompt).
  bool key(pc::KeyToken k, const std::string& text, bool ctrl);
  // Text alone (a host whose text arrives apart from its keys): true when the prompt took it.
  bool text(const std::string& utf8);

  bool prompt_open() const { return prompt_.open(); }
  const overlay::Overlay& overlay() const { return overlay_; }
  const Navigator& navigator() const { return nav_; }

  // The run is over (ended, or the host is closing): the place is kept if it is an article's.
  void end();

 private:
  void keep(const Place& p);

  Navigator nav_;
  PointerMapping pointer_;
  Search search_;
  SearchPrompt prompt_;
  overlay::Overlay overlay_;
  std::optional<Target> open_;
  std::optional<std::string> folder_;
  Place last_article_;  // the last article place the screen showed
  Place kept_;          // the place last kept
};

}  // namespace launcher
