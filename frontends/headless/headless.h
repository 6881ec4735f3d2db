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
  pc::Ticks ticks = 0;                       // wait
  std::string path;                          // shot, state
  int row = 0, col = 0;                      // click: the cell clicked
  int notches = 0;                           // wheel: positive towards the end of the text
};

// The longest a run's waits may take in all, in machine time: plenty for any script, and a bound
// on the host's time that a script can ask for. One wait past it is "too large".
inline constexpr unsigned long long kMaxWaitMs = 3'600'000;

// A key script that does not parse: the message names the token, says what it may have meant,
// and for a keys file where it is.
struct ScriptError : UsageError {
  using UsageError::UsageError;
};

// The tokens of a script: separated by white space, a '#' that starts one starting a comment to
// the end of its line. `file` names the keys file the text came from, for the line and column in
// messages; empty for a script given on the command line.
std::vector<Token> parse_script(const std::string& text, const std::string& file = {});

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
