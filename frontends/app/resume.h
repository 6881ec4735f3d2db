// Where the reader was, kept between runs of the window and the terminal: the article and the
// line at the top of its window when the reader left it or ended, in the file "place" of
// $XDG_STATE_HOME/zurg/ (~/.local/state/zurg/ when that is not set), written through the host
// writer (hostio/files.h), so that a crash leaves the old place or the new one whole. zurg
// --resume opens there.
//
// The file is three lines of text:
//   zurg place
//   article 3
//   line 41
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "frontends/app/navigator.h"

namespace launcher {

// The folder from the environment's values: $XDG_STATE_HOME/zurg when that is an absolute path,
// else $HOME/.local/state/zurg when HOME is one; empty when neither is.
std::optional<std::string> state_folder(const char* xdg_state_home, const char* home);
std::optional<std::string> state_folder();  // from the process's environment

std::string place_text(const Target& t);
// The target a file's text names; empty when it is not a place of ours or names none.
std::optional<Target> read_place_text(const std::string& text);

// Keeps the place in `folder` (made, and its parents, when missing). False, with nothing kept
// and nothing said, when the folder cannot be written.
bool keep_place(const std::string& folder, const Target& t);

// The place kept in `folder`; empty when there is none, or, with one line on `err`, when the file
// there is not one of ours or cannot be read.
std::optional<Target> kept_place(const std::string& folder, std::FILE* err);

}  // namespace launcher
