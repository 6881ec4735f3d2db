// zurg: reads issue 2 of ZuRG on a virtual PC. The launcher picks a frontend and hands it the
// machine's settings; the program and the machine know nothing of which one runs them.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <new>
#include <string>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/keys_file.h"
#include "frontends/app/launcher.h"
#include "frontends/headless/headless.h"
#include "hostio/files.h"
#include "hostio/quote.h"

namespace {

constexpr const char* kVersion = "zurg " ZURG_VERSION;

constexpr const char* kUsage =
    "usage: zurg [--window | --terminal | --headless] [options]\n"
    "       zurg --export DIR [--force]\n"
    "\n"
    "Reads issue 2 of the ZuRG magazine on a virtual PC. With no frontend named, zurg opens a\n"
    "window when a display is there, else draws in the terminal. An option's value follows it\n"
    "as --opt VALUE or --opt=VALUE; -- ends the options.\n"
    "\n"
    "  -h, --help           this summary\n"
    "  -V, --version        the version\n"
    "\n"
    "frontends:\n"
    "  --window             a desktop window\n"
    "  --terminal           the terminal (80x30 cells or more)\n"
    "  --headless           no display: run a key script in virtual machine time\n"
    "\n"
    "machine:\n"
    "  --cpu 8086|286|386|486   the processor the machine check sees (default 386)\n"
    "  --display CODE|none      the display code the video BIOS reports, two hex digits\n"
    "                           (default 08), or none for a BIOS without that service\n"
    "\n"
    "headless:\n"
    "  --keys SCRIPT        tokens separated by white space: keys (Esc Enter KpEnter F1-F10 Up\n"
    "                       Down Left Right Home End PgUp PgDn Ins Del Tab Space Backspace a-z\n"
    "                       0-9 Kp0-Kp9, optionally Shift+, Ctrl+ or Alt+), wait:MS, shot:FILE.png,\n"
    "                       state:FILE.json; the waits come to an hour of machine time at most\n"
    "  --keys-file FILE     the same tokens from a regular file of at most 4 MiB; lines\n"
    "                       whose first non-blank character is # are comments\n"
    "  --state FILE         write the machine state as JSON at the very end\n"
    "\n"
    "the articles as text:\n"
    "  --export DIR         write the ten articles into DIR (made if missing) as UTF-8 text\n"
    "                       files with LF line ends, zurg02_0.txt to zurg02_9.txt, and\n"
    "                       index.txt (file, title and byline a line, tab-separated)\n"
    "  --force              with --export: replace files that are there already\n"
    "\n"
    "window and terminal:\n"
    "  --mute               no bell\n"
    "  --scale N            window: a fixed whole scale\n"
    "  --fullscreen         window: start full screen\n"
    "  --still              terminal: no scroller and no pulse, so that only what the keys\n"
    "                       change is written (for screen readers and slow connections)\n"
    "\n"
    "keys of the reader: Up/Down choose an article, Enter opens it; in an article Up, Down,\n"
    "PgUp, PgDn, Home and End scroll, Left and Right step to the previous and next article,\n"
    "F1 saves it as zurg02_N.txt in the current directory, Esc goes back to the menu; Esc in\n"
    "the menu ends the program. In the terminal, F2 also saves (for terminals that keep F1).\n"
    "\n"
    "keys of the window: Alt+Enter or F11 full screen, F12 a screenshot, Ctrl+Shift+M mutes\n"
    "and unmutes the bell, Ctrl+Shift+C copies the visible text (or the menu's list).\n"
    "\n"
    "Options that do not go with the frontend named (--scale with --headless, --keys with\n"
    "--window) and two frontends named are usage errors.\n"
    "\n"
    "exit status: the program's exit code (0), 0 when a script runs out first, 1 when a\n"
    "frontend cannot start or memory runs out, 2 for a usage error.\n";

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Frontend { automatic, window, terminal, headless };

// The long options. Each that is not a frontend's name says which frontends it goes with.
enum : int { kWindow = 256, kTerminal, kHeadless, kCpu, kDisplay, kKeys, kKeysFile, kState, kMute, kScale, kFullscreen, kStill,
             kExport, kForce };
// kForExport: the options of --export, which runs no frontend and goes with nothing else.
enum : unsigned { kForWindow = 1, kForTerminal = 2, kForHeadless = 4, kForAll = 7, kForExport = 8 };

struct OptionInfo {
  const char* name;
  int id;
  const char* value;  // what its value is, for "needs ..."; nullptr: it takes none
  unsigned frontends;
};

constexpr OptionInfo kOptionInfo[] = {
    {"window", kWindow, nullptr, kForWindow},
    {"terminal", kTerminal, nullptr, kForTerminal},
    {"headless", kHeadless, nullptr, kForHeadless},
    {"cpu", kCpu, "8086, 286, 386 or 486", kForAll},
    {"display", kDisplay, "a display code (two hex digits) or none", kForAll},
    {"keys", kKeys, "a key script", kForHeadless},
    {"keys-file", kKeysFile, "a file name", kForHeadless},
    {"state", kState, "a file name", kForHeadless},
    {"mute", kMute, nullptr, kForWindow | kForTerminal},
    {"scale", kScale, "a whole number", kForWindow},
    {"fullscreen", kFullscreen, nullptr, kForWindow},
    {"still", kStill, nullptr, kForTerminal},
    {"export", kExport, "a folder", kForExport},
    {"force", kForce, nullptr, kForExport},
    {"help", 'h', nullptr, kForAll},
    {"version", 'V', nullptr, kForAll},
};

constexpr size_t kOptionCount = sizeof kOptionInfo / sizeof kOptionInfo[0];

// getopt_long's form of the table, ending with an empty entry.
const std::array<option, kOptionCount + 1> kOptions = [] {
  std::array<option, kOptionCount + 1> t{};
  for (size_t i = 0; i < kOptionCount; ++i)
    t[i] = {kOptionInfo[i].name, kOptionInfo[i].value ? required_argument : no_argument, nullptr, kOptionInfo[i].id};
  return t;
}();

const OptionInfo* find_option(int id) {
  for (const auto& o : kOptionInfo)
    if (o.id == id) return &o;
  return nullptr;
}

std::string option_name(int id) { return std::string("--") + find_option(id)->name; }

unsigned frontend_bit(Frontend fe) {
  return fe == Frontend::window ? kForWindow : fe == Frontend::terminal ? kForTerminal : kForHeadless;
}

int launch(int argc, char** argv) {
  hostio::ignore_file_size_signal();
  launcher::Settings s;
  Frontend fe = Frontend::automatic;
  int fe_option = 0;  // the option that named the frontend
  std::vector<int> given;  // each option given, once, in the order first given
  std::string keys_text;
  bool have_keys = false;
  std::optional<std::string> keys_file, state_file, export_dir;
  bool force = false;
  try {
    ::opterr = 0;  // the launcher words its own messages, in one line each
    int o;
    while ((o = ::getopt_long(argc, argv, ":hV", kOptions.data(), nullptr)) != -1) {
      if (o == 'h') {
        std::fputs(kUsage, stdout);
        return 0;
      }
      if (o == 'V') {
        std::puts(kVersion);
        return 0;
      }
      if (o == '?') {
        if (find_option(::optopt)) throw Usage(option_name(::optopt) + " takes no value");
        if (::optopt != 0) throw Usage("unknown option " + hostio::quoted("-" + std::string(1, static_cast<char>(::optopt))));
        const std::string a = argv[::optind - 1];
        const std::string name = a.substr(0, a.find('='));
        std::string could;  // the options it is the start of, when it is that of more than one
        for (const auto& info : kOptionInfo)
          if (name.size() > 2 && std::string("--").append(info.name).rfind(name, 0) == 0)
            could += (could.empty() ? "" : " or ") + option_name(info.id);
        if (could.find(" or ") != std::string::npos) throw Usage("ambiguous option " + hostio::quoted(name) + ": " + could);
        throw Usage("unknown option " + hostio::quoted(name));
      }
      if (o == ':') throw Usage(option_name(::optopt) + " needs " + find_option(::optopt)->value);
      if (std::find(given.begin(), given.end(), o) == given.end()) given.push_back(o);
      const std::string v = ::optarg ? ::optarg : "";
      switch (o) {
        case kWindow:
        case kTerminal:
        case kHeadless: {
          const Frontend named = o == kWindow ? Frontend::window : o == kTerminal ? Frontend::terminal : Frontend::headless;
          if (fe != Frontend::automatic && fe != named)
            throw Usage(option_name(fe_option) + " and " + option_name(o) + ": one frontend at a time");
          fe = named;
          fe_option = o;
          break;
        }
        case kKeys:
          if (have_keys) throw Usage("--keys and --keys-file given more than once");
          keys_text = v;
          have_keys = true;
          break;
        case kKeysFile:
          if (have_keys) throw Usage("--keys and --keys-file given more than once");
          keys_file = v;
          have_keys = true;
          break;
        case kState:
          state_file = v;
          break;
        case kCpu:
          if (v == "8086") s.config.machine.cpu = pc::CpuModel::i8086;
          else if (v == "286") s.config.machine.cpu = pc::CpuModel::i286;
          else if (v == "386") s.config.machine.cpu = pc::CpuModel::i386;
          else if (v == "486") s.config.machine.cpu = pc::CpuModel::i486;
          else throw Usage("unknown --cpu " + hostio::quoted(v) + ": expected 8086, 286, 386 or 486");
          break;
        case kDisplay:
          if (v == "none") {
            s.config.bios.display_code.reset();
          } else {
            unsigned code = 0;
            if (v.size() != 2 || std::sscanf(v.c_str(), "%2x", &code) != 1 ||
                v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
              throw Usage("bad --display " + hostio::quoted(v) + ": expected two hex digits such as 08, or none");
            s.config.bios.display_code = static_cast<pc::u8>(code);
          }
          break;
        case kMute:
          s.mute = true;
          break;
        case kFullscreen:
          s.fullscreen = true;
          break;
        case kExport:
          if (export_dir) throw Usage("--export given more than once");
          export_dir = v;
          break;
        case kForce:
          force = true;
          break;
        case kStill:
          s.still = true;
          break;
        case kScale: {
          int n = 0;
          if (std::sscanf(v.c_str(), "%d", &n) != 1 || n < 1 || n > 16 || std::to_string(n) != v)
            throw Usage("bad --scale " + hostio::quoted(v) + ": expected a whole number from 1 to 16");
          s.scale = n;
          break;
        }
      }
    }
    if (::optind < argc) throw Usage("unexpected argument " + hostio::quoted(argv[::optind]));
    if (force && !export_dir) throw Usage("--force goes with --export");
    if (export_dir) {
      for (const int g : given)
        if (!(find_option(g)->frontends & kForExport)) throw Usage(option_name(g) + " does not go with --export");
      return launcher::export_articles(*export_dir, force, stdout, stderr);
    }
    // Each option goes with the frontends it means something to. With none named, the window or
    // the terminal may open: only the headless run's own options are out of place.
    for (const int g : given) {
      const unsigned applies = find_option(g)->frontends;
      if (fe == Frontend::automatic && !(applies & (kForWindow | kForTerminal)))
        throw Usage(option_name(g) + " goes with --headless");
      if (fe != Frontend::automatic && !(applies & frontend_bit(fe)))
        throw Usage(option_name(g) + " does not go with " + option_name(fe_option));
    }
    if (keys_file) keys_text = launcher::read_keys_file(*keys_file);

    if (fe == Frontend::headless) {
      headless::Options o;
      o.script = headless::parse_script(keys_text);
      o.state_file = state_file;
      o.config = s.config;
      return headless::run(o, stdout);
    }
  } catch (const Usage& e) {
    std::fprintf(stderr, "zurg: %s (see zurg --help)\n", e.what());
    return 2;
  } catch (const headless::UsageError& e) {
    std::fprintf(stderr, "zurg: %s\n", e.what());
    return 2;
  }

  if (fe == Frontend::automatic) {
    if (launcher::display_available()) fe = Frontend::window;
    else if (::isatty(0) && ::isatty(1)) fe = Frontend::terminal;
    else {
      std::fputs("zurg: no display and no terminal here: use --window, --terminal or --headless\n", stderr);
      return 1;
    }
  }
  return fe == Frontend::window ? launcher::run_window(s) : launcher::run_terminal(s);
}

}  // namespace

int main(int argc, char** argv) {
  // Out of memory anywhere (a huge script, a tight ulimit): one line and status 1, after the
  // frontend has put the terminal or the window back on the way out.
  try {
    return launch(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zurg: out of memory\n", stderr);
    return 1;
  }
}
