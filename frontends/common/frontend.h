// The table of frontends: what the launcher knows of each host. The launcher's option checks,
// its choice of a host when none is named, its dispatch and its usage text all follow from the
// rows of kit::frontends() (frontends/common/frontends.cpp), so that a new host is a folder of
// its own plus one row there.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// The processor the machine check sees.
enum class Cpu { i8086, i286, i386, i486 };

// The machine a frontend asks for, in the launcher's terms. The reader's runner
// (frontends/app/run_reader.h) turns it into the services' own configuration.
struct ReaderConfig {
  Cpu cpu = Cpu::i386;
  // The display code the video BIOS reports (its display-combination service), or none for a
  // BIOS without that service.
  std::optional<std::uint8_t> display_code = 0x08;
  // The host folder that is the machine's current directory: where the reader saves articles.
  std::string directory = ".";
};

// What the launcher hands a frontend: the options given, each meaningful to some frontends only
// (the table says which).
struct Settings {
  ReaderConfig config;
  bool mute = false;
  bool fullscreen = false;
  bool still = false;  // terminal: no scroller and no pulse
  int scale = 0;       // window: whole multiples up to this only; 0: as large as fits
  bool crt = false;    // window: --filter crt, the scanlines
  // Window and terminal: where the reader opens, as --open gave it ("N" or "N:L", checked by the
  // launcher), or --resume: where it was left. The terminal takes the mouse unless --no-mouse.
  std::optional<std::string> open;
  bool resume = false;
  bool mouse = true;
  // The headless run's key script: its text (--keys) or the file holding it (--keys-file), and
  // where the state goes at the end (--state).
  std::string keys_text;
  std::optional<std::string> keys_file, state_file;
};

// One row of the table.
struct Frontend {
  // --NAME names it.
  const char* name;
  // Its line under "frontends:" in the usage text.
  const char* summary;
  // The long options (without "--") that go with it, beyond those that go with every frontend.
  std::span<const std::string_view> options;
  // Whether it can start here, for the choice made when no frontend is named, and when not,
  // why not (`why`: "no window: the X display :5 does not answer"); nullptr: it is never chosen
  // by itself. Rows so marked are tried in table order.
  bool (*available)(std::string& why);
  // For the usage text, what the choice does with it ("opens a window when a display is there"),
  // and what is missing when it cannot start ("display", for "no display here").
  const char* chosen_when;
  const char* missing;
  // Runs it; returns the process's exit status: the program's exit code, 0 when the machine was
  // switched off, 1 when the frontend cannot start (the reason on standard error), 2 for a
  // usage error found only now (an unreadable key script), 128 + the signal when one ended it.
  int (*run)(const Settings&);

  bool takes(std::string_view option) const {
    for (const std::string_view o : options)
      if (o == option) return true;
    return false;
  }
};

// The table, in the order the usage text lists the frontends and the automatic choice tries them.
std::span<const Frontend> frontends();

// The usage text's parts that the table makes: "--window | --terminal | --headless"; the lines
// under "frontends:"; "opens a window when a display is there, else draws in the terminal"; and
// the message for no frontend able to start ("no display and no terminal here: use --window,
// --terminal or --headless").
std::string frontend_choices(std::span<const Frontend> table);
std::string frontend_lines(std::span<const Frontend> table);
std::string automatic_choice(std::span<const Frontend> table);
std::string none_can_start(std::span<const Frontend> table);

// The frontend that the launcher starts when none is named: the first available automatic row,
// or nullptr. `passed_over`, when given, gets why the automatic rows before it cannot start
// (empty when it is the first).
const Frontend* choose(std::span<const Frontend> table, std::string* passed_over = nullptr);
// The line the launcher says when it starts a second choice: "no window: the X display :5 does
// not answer, so zurg draws in the terminal".
std::string second_choice(const std::string& passed_over, const Frontend& chosen);

// `text` filled into lines of at most `width` characters, at its spaces; its own line breaks kept.
std::string fill(std::string_view text, std::size_t width);

}  // namespace kit
