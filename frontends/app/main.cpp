// zurg: reads issue 2 of ZuRG on a virtual PC. The launcher picks a frontend and hands it the
// machine's settings; the program and the machine know nothing of which one runs them.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/app/keys_file.h"
#include "frontends/app/launcher.h"
#include "frontends/headless/headless.h"
#include "hostio/files.h"
#include "hostio/quote.h"

namespace {

constexpr const char* kVersion = "zurg 0.1.0";

constexpr const char* kUsage =
    "usage: zurg [--window | --terminal | --headless] [options]\n"
    "\n"
    "Reads issue 2 of the ZuRG magazine on a virtual PC. With no frontend named, zurg opens a\n"
    "window when a display is there, else draws in the terminal.\n"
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
    "                       state:FILE.json\n"
    "  --keys-file FILE     the same tokens from a regular file of at most 4 MiB; lines\n"
    "                       whose first non-blank character is # are comments\n"
    "  --state FILE         write the machine state as JSON at the very end\n"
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
    "exit status: the program's exit code (0), 0 when a script runs out first, 1 when a\n"
    "frontend cannot start, 2 for a usage error.\n";

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

int main(int argc, char** argv) {
  hostio::ignore_file_size_signal();
  std::vector<std::string> args(argv + 1, argv + argc);
  launcher::Settings s;
  enum class Frontend { automatic, window, terminal, headless } fe = Frontend::automatic;
  std::string keys_text;
  bool have_keys = false;
  std::optional<std::string> state_file;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto value = [&](const char* what) -> std::string {
        if (i + 1 >= args.size()) throw Usage(a + " needs " + what);
        return args[++i];
      };
      if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      } else if (a == "--version") {
        std::puts(kVersion);
        return 0;
      } else if (a == "--headless") {
        fe = Frontend::headless;
      } else if (a == "--window") {
        fe = Frontend::window;
      } else if (a == "--terminal") {
        fe = Frontend::terminal;
      } else if (a == "--keys") {
        if (have_keys) throw Usage("--keys and --keys-file given more than once");
        keys_text = value("a key script");
        have_keys = true;
      } else if (a == "--keys-file") {
        if (have_keys) throw Usage("--keys and --keys-file given more than once");
        keys_text = launcher::read_keys_file(value("a file name"));
        have_keys = true;
      } else if (a == "--state") {
        state_file = value("a file name");
      } else if (a == "--cpu") {
        const std::string v = value("8086, 286, 386 or 486");
        if (v == "8086") s.config.machine.cpu = pc::CpuModel::i8086;
        else if (v == "286") s.config.machine.cpu = pc::CpuModel::i286;
        else if (v == "386") s.config.machine.cpu = pc::CpuModel::i386;
        else if (v == "486") s.config.machine.cpu = pc::CpuModel::i486;
        else throw Usage("unknown --cpu " + hostio::quoted(v) + ": expected 8086, 286, 386 or 486");
      } else if (a == "--display") {
        const std::string v = value("a display code (two hex digits) or none");
        if (v == "none") {
          s.config.bios.display_code.reset();
        } else {
          unsigned code = 0;
          if (v.size() != 2 || std::sscanf(v.c_str(), "%2x", &code) != 1 ||
              v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw Usage("bad --display " + hostio::quoted(v) + ": expected two hex digits such as 08, or none");
          s.config.bios.display_code = static_cast<pc::u8>(code);
        }
      } else if (a == "--mute") {
        s.mute = true;
      } else if (a == "--still") {
        s.still = true;
      } else if (a == "--fullscreen") {
        s.fullscreen = true;
      } else if (a == "--scale") {
        const std::string v = value("a whole number");
        int n = 0;
        if (std::sscanf(v.c_str(), "%d", &n) != 1 || n < 1 || n > 16 || std::to_string(n) != v)
          throw Usage("bad --scale " + hostio::quoted(v) + ": expected a whole number from 1 to 16");
        s.scale = n;
      } else {
        throw Usage("unknown option " + hostio::quoted(a));
      }
    }
    if (fe != Frontend::headless && (have_keys || state_file))
      throw Usage("--keys, --keys-file and --state go with --headless");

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
  } catch (const pc::MachineFault& e) {
    std::fprintf(stderr, "zurg: the machine stopped: %s\n", e.what());
    return 1;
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
