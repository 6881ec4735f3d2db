// The scripted headless run: the whole program on the virtual PC with no display, in virtual
// machine time, driven by a script of keys, waits, screenshots and state dumps.
#pragma once

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/app/run_reader.h"
#include "frontends/common/frontend.h"
#include "pc/keys.h"

namespace headless {

// A problem with the launcher's input: an unknown token, an unreadable file, an unwritable
// output. The message names the culprit; the launcher exits with status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Token {
  enum class Kind { key, wait, shot, state, click, wheel } kind;
  pc::KeyToken key{nullptr, pc::Mod::none};  // key
  pc::Ticks ticks = 0;   // wait
  std::string path;      // shot, state
  int row = 0, col = 0;  // click: the cell clicked
  int notches = 0;       // wheel: positive towards the end of the text
};

std::vector<Token> parse_script(const std::string& text);

struct Options {
  std::vector<Token> script;
  std::optional<std::string> state_file;
  kit::ReaderConfig config;
};

// Runs the program to its end or to the end of the script; returns the launcher's exit status.
// DOS standard output goes to `out`.
int run(const Options& options, std::FILE* out);

// The launcher's entry (frontends/app/frontends.cpp): the script read from the settings (a keys
// file read here), then run with DOS standard output on the process's; a UsageError is said on
// standard error with status 2.
int run_launched(const kit::Settings& s);

}  // namespace headless
