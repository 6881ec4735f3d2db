// The search prompt that every interactive host opens with "/" (the window with Ctrl+F too): a
// one-line box of the host's overlay in which the person types a word; Enter finds the next match
// after the current place (search.h) and has the navigator bring its line to the top; the host
// marks the matched cells until the next key. The prompt's line says what happened ("not found",
// or the article's title and the line found), which is what a screen reader hears. Esc closes it. While it is
// open the keys are the prompt's, not the machine's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontends/app/navigator.h"
#include "frontends/app/search.h"
#include "frontends/common/overlay.h"

namespace launcher {

class SearchPrompt {
 public:
  static constexpr const char* kBox = "search";

  explicit SearchPrompt(const Search& search) : search_(search) {}

  bool open() const { return open_; }
  void start(overlay::Overlay& o);
  void close(overlay::Overlay& o, Navigator& nav);

  // Text typed (UTF-8), and the keys that edit it.
  void type(std::string_view utf8, overlay::Overlay& o);
  void backspace(overlay::Overlay& o);
  void enter(Navigator& nav, overlay::Overlay& o);

  // After each step of the navigator: once the screen shows the match's page, its cells are
  // marked.
  void after_step(const Navigator::Step& s, overlay::Overlay& o);
  // A key of the person's own (the prompt closed or not): the marks go.
  static void key_typed(overlay::Overlay& o) { o.clear_marks(); }

  // The prompt's line as shown.
  std::string line() const;
  const std::string& query() const { return query_; }
  // What the last Enter found: "not found", or the title and line; empty before one.
  const std::string& status() const { return status_; }

 private:
  void show(overlay::Overlay& o);

  const Search& search_;
  bool open_ = false;
  std::string query_;
  std::string status_;            // "not found", or the title and line found: after the last Enter
  std::optional<Match> last_;     // the last match found
  std::optional<Place> landing_;  // the place that shows it
  bool pending_ = false;          // the navigator is on its way to landing_
};

}  // namespace launcher
