// What the terminal can do, from its terminfo entry: the alternate screen, cursor visibility,
// automatic margins, plain attributes, its colour palette and whether it reports the mouse.
#pragma once

#include <array>
#include <string>

namespace term {

struct Caps {
  std::string enter_screen, leave_screen;  // the alternate screen (empty where there is none)
  std::string hide_cursor, show_cursor;
  std::string wrap_off, wrap_on;
  std::string plain;    // all attributes off
  std::string reverse;  // reverse video
  std::string bold;
  std::string clear;  // clear the screen, cursor home
  // The window title (OSC 2 for a terminal emulator that says it takes xterm's title, XT), empty
  // where the entry has no way; with title_stack, the title is pushed on entering and popped
  // on leaving, as xterm's title stack does (CSI 22;2t and 23;2t).
  std::string title_start, title_end;
  bool title_stack = false;
  int colours = 0;     // how many the palette has; 0: none
  bool mouse = false;  // the entry names a mouse report (kmous): the terminal offers the mouse
  // The palette's colours 0-255 (as many as it has) as foreground and background.
  std::array<std::string, 256> fg, bg;
};

// Reads the entry of `term_name`. False, with `error` set, when there is none.
bool load_caps(const char* term_name, Caps& caps, std::string& error);

// The entry's text without its padding delays ($<2>): a terminal emulator needs none.
std::string without_padding(const std::string& cap);

}  // namespace term
