// Taking the reader to a place as a person at the keyboard would: the navigator reads where the
// reader is off the screen (reader_view.h), works out the fewest keys that land exactly on the
// place wanted, and hands them to the host to type, no more at a time than the BIOS keyboard
// buffer holds (15). Pointer taps, links (--open, the web page's #N:L), search hits and resume
// all go through it. It touches no host API, so every host (the web page too) uses this one.
//
// What it knows of the reader besides the screen is what the program's image says: each article
// as the viewer lays it out (export.h's shown_articles), to tell which article a header names and
// which top line a window shows, and the viewer's own rules for each key: Up and Down move the
// top by a line, PgUp and PgDn by 20, Home to line 0 and End to the last page, all clamped;
// Left and Right open the neighbour at line 0 (nothing in article 0 or 9); Esc goes back to the
// menu with that article highlighted; in the menu Up, Down, Home and End move the highlight
// (clamped to 0-9) and Enter opens it at line 0.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/reader_view.h"
#include "pc/keys.h"

namespace launcher {

// Where the reader is: the menu with entry `article` highlighted, or article `article` with line
// `top` (0-based) at the top of the window.
struct Place {
  enum class Kind { none, menu, article };
  Kind kind = Kind::none;
  int article = 0;
  int top = 0;
  bool operator==(const Place&) const = default;
};

// A place asked for from outside: an article by the digit of its save name and a line, 1-based.
struct Target {
  int article = 0;
  int line = 1;
  bool operator==(const Target&) const = default;
};

// "N" or "N:L" (N a single digit, L a whole number from 1): empty when it is neither.
std::optional<Target> parse_target(std::string_view text);

class Navigator {
 public:
  // The keyboard buffer of the BIOS holds 15 keys.
  static constexpr int kBufferKeys = 15;

  // `font`: the character set the screen is read with (256 glyphs of 16 rows).
  explicit Navigator(const std::vector<ShownArticle>& articles = shown_articles(),
                     std::span<const pc::u8> font = reader_font());

  // Where the screen shows the reader (Kind::none while it shows neither the menu nor a whole
  // window of an article). Of two window positions that show the same 20 lines, the one nearer
  // `near` is taken.
  Place where(const frontend::ReaderView& v, const Place& near = {}) const;
  // The article place a target means: a line past the last page gives the last page.
  Place resolve(const Target& t) const;
  // Where one key takes the reader from `from`, by the viewer's and the menu's rules (Esc in the
  // menu, which ends the program, stays: no route uses it).
  Place after(const Place& from, pc::KeyToken key) const;
  // The fewest keys from `from` to `to`, in order; empty when they are the same place or either
  // is Kind::none.
  std::vector<pc::KeyToken> route(const Place& from, const Place& to) const;
  int last_top(int article) const;

  // ---- Driving: the host calls step() with each frame's view and types the keys it returns.
  // Sets the place to go to; it replaces any earlier one.
  void go(const Place& to);
  void go(const Target& t) { go(resolve(t)); }
  // Moves the place to go to by `lines` (the menu's highlight by entries), from the place gone
  // to already or, with none, from where the screen last showed the reader.
  void scroll(int lines);
  // Opens the previous (-1) or next (+1) article at line 0, as Left and Right do.
  void step_article(int by);
  // Forgets the place: the person typed on their own.
  void cancel();
  bool busy() const { return goal_.has_value(); }
  const std::optional<Place>& goal() const { return goal_; }

  struct Step {
    std::vector<pc::KeyToken> keys;  // to type now, at most kBufferKeys
    bool arrived = false;            // the screen shows the place gone to (said once)
    Place place;                     // where the screen shows the reader
  };
  Step step(const frontend::ReaderView& v);
  // Where the screen showed the reader at the last step.
  const Place& seen() const { return seen_; }

 private:
  // Frames the screen may stay unchanged without showing what the keys typed should bring
  // before the navigator takes it as it is and plans again (keys lost to a full buffer).
  static constexpr int kStallFrames = 30;

  // Text compared as the screen can tell it apart: each character as the first of those whose
  // glyph is its own or its own in reverse (a full block reads as a blank of another colour), the
  // blanks at the end left off.
  std::string seen_as(const std::string& cp437) const;
  std::string seen_as_utf8(const std::string& utf8) const;
  std::array<pc::u8, 256> same_look_{};

  struct Article {
    std::string title, byline;
    std::vector<std::string> lines;  // as seen_as() gives them
  };
  std::vector<Article> articles_;
  std::optional<Place> goal_;
  bool in_flight_ = false;
  Place expected_;  // where the keys typed last should bring the reader
  Place seen_;
  frontend::ReaderView last_view_;
  int stall_ = 0;
};

}  // namespace launcher
