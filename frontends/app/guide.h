// What an interactive host adds to the reader besides its own keys and picture, in one place so
// that the window, the terminal and the web page share it: the navigator that types the keys for
// pointer gestures, links (--open N[:L]), search hits and resume; the pointer mapping; the search
// prompt; the overlay they draw; and the place kept for --resume. A host feeds it each frame the
// machine shows, its pointer events and the keys the person presses, types the keys it returns,
// and draws its overlay over the picture. Nothing here writes into the machine.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frontends/app/navigator.h"
#include "frontends/app/pointer.h"
#include "frontends/app/search_prompt.h"
#include "frontends/common/frontend.h"
#include "frontends/common/overlay.h"

namespace launcher {

class Guide;

// The guide's options: the place to open at once the menu is there, and how the place is kept
// when the reader leaves an article or ends (true when it was; none: not kept).
struct GuideOptions {
  std::optional<Target> open;
  std::function<bool(const Target&)> keep;
};
// The options from the launcher's settings: --open, or the place kept for --resume (a bad file
// there said on `err` in one line), the place kept in the state folder of the environment. In
// resume.cpp, beside the state file's code, which a host that keeps the place elsewhere (the web
// page) then leaves out.
GuideOptions guide_options(const kit::Settings& s, std::FILE* err);

class Guide {
 public:
  using Options = GuideOptions;
  explicit Guide(Options o);

  // A frame the machine showed: the keys to type now (at most a buffer's worth).
  std::vector<pc::KeyToken> frame(const pc::Frame& f);

  // A pointer event: a key to type now (a hint's), if any.
  std::optional<pc::KeyToken> pointer(const PointerEvent& e, const pc::Frame& f);

  // A key the person pressed, with the text it types (UTF-8; empty for keys that type none).
  // True when it goes on to the machine; false when the guide took it: the search prompt's keys
  // while it is open, and Ctrl+F, which opens it.
  bool key(pc::KeyToken k, const std::string& text);
  // Text typed that no key of the machine stands for, or that arrives apart from the keys: "/"
  // opens the prompt, and while it is open the text is the query's. True when taken.
  bool text(const std::string& utf8);
  void open_prompt();

  bool prompt_open() const { return prompt_.open(); }
  const SearchPrompt& prompt() const { return prompt_; }
  const overlay::Overlay& overlay() const { return overlay_; }
  // The host's own boxes (toasts, its help) go into the same overlay.
  overlay::Overlay& overlay() { return overlay_; }
  const Navigator& navigator() const { return nav_; }

  // A place asked for while the reader runs (the web page's address changed, a resume offer
  // taken): the target's, or the menu with the article seen last highlighted when there is none.
  void go(const std::optional<Target>& t);

  // The run is over (ended, or the host is closing): the place is kept if it is an article's.
  void end();

  // For the timing trace: once the screen shows the place a gesture, a link or a search asked
  // for, how long that took (host steady clock), and what asked.
  struct Arrival {
    const char* what;
    double ms;
  };
  std::optional<Arrival> take_arrival() {
    auto a = arrival_;
    arrival_.reset();
    return a;
  }

 private:
  void keep(const Place& p);

  Navigator nav_;
  PointerMapping pointer_;
  Search search_;
  SearchPrompt prompt_;
  overlay::Overlay overlay_;
  std::optional<Target> open_;
  std::function<bool(const Target&)> keep_;
  Place last_article_;  // the last article place the screen showed
  Place kept_;          // the place last kept
  // The request on its way, for the trace.
  void asked(const char* what);
  const char* asked_what_ = nullptr;
  std::chrono::steady_clock::time_point asked_at_{};
  std::optional<Arrival> arrival_;
};

}  // namespace launcher
