// zurg: reads issue 2 of ZuRG on a virtual PC. The launcher picks a frontend and hands it the
// machine's settings; the program and the machine know nothing of which one runs them.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/navigator.h"
#include "frontends/common/frontend.h"
#include "hostio/files.h"
#include "hostio/quote.h"

namespace {

constexpr const char* kVersion = "zurg " ZURG_VERSION;

constexpr const char* kOptionsUsage =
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
    "                       state:FILE.json, click:ROW,COL (a click on that cell, 0-29 and\n"
    "                       0-79) and wheel:N (N notches of the wheel, positive towards the end);\n"
    "                       a # after white space starts a comment to the end of the line; the\n"
    "                       waits come to an hour of machine time at most\n"
    "  --keys-file FILE     the same tokens from a regular file of at most 4 MiB\n"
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
    "  --scale N            window: whole multiples of the picture only, at most N (by\n"
    "                       default the picture is as large as the window allows, 4:3 kept)\n"
    "  --fullscreen         window: start full screen (it always fills the display's height\n"
    "                       or width)\n"
    "  --filter crt|none    window: crt adds a monitor's scanlines (default none)\n"
    "  --still              terminal: no scroller and no pulse, so that only what the keys\n"
    "                       change is written (for screen readers and slow connections)\n"
    "  --open N[:L]         open article N (0-9, the digit of its save name) with line L\n"
    "                       (from 1; the last page when past it) at the top of the window\n"
    "  --resume             open where the reader was last left (kept in\n"
    "                       $XDG_STATE_HOME/zurg/, by default ~/.local/state/zurg/)\n"
    "  --no-mouse           terminal: leave the mouse to the terminal, for its own selection\n"
    "                       (with the mouse taken, Shift and a drag still selects in most)\n"
    "\n"
    "keys of the reader: Up/Down choose an article, Enter opens it; in an article Up, Down,\n"
    "PgUp, PgDn, Home and End scroll, Left and Right step to the previous and next article,\n"
    "F1 saves it as zurg02_N.txt in the current directory, Esc goes back to the menu; Esc in\n"
    "the menu ends the program. In the terminal, F2 also saves (for terminals that keep F1).\n"
    "\n"
    "keys of the window: Alt+Enter or F11 full screen, F12 a screenshot, Ctrl+Shift+M mutes\n"
    "and unmutes the bell, Ctrl+Shift+C copies the visible text (or the menu's list).\n"
    "\n"
    "search, in the window and the terminal: / (or Ctrl+F in the window) opens a prompt; Enter\n"
    "finds the next match through the ten articles and brings its line to the top; Esc closes.\n"
    "The pointer: a click on a menu entry opens it, the wheel scrolls, a drag moves the text, a\n"
    "swipe steps to the next or previous article, a click on a hint does what it names.\n"
    "\n"
    "Options that do not go with the frontend named (--scale with --headless, --keys with\n"
    "--window) and two frontends named are usage errors.\n"
    "\n"
    "exit status: the program's exit code (0), 0 when a script runs out first, 1 when a\n"
    "frontend cannot start or memory runs out, 2 for a usage error, 130 and 143 when SIGINT and\n"
    "SIGTERM end it.\n";

// The usage text: its head and the frontends' lines come from the table of frontends.
std::string usage() {
  const auto table = kit::frontends();
  return "usage: zurg [" + kit::frontend_choices(table) +
         "] [options]\n"
         "       zurg --export DIR [--force]\n"
         "\n" +
         kit::fill("Reads issue 2 of the ZuRG magazine on a virtual PC. With no frontend named, zurg " +
                       kit::automatic_choice(table) +
                       ". An option's value follows it as --opt VALUE or --opt=VALUE; -- ends the options.",
                   90) +
         "\n"
         "\n"
         "  -h, --help           this summary\n"
         "  -V, --version        the version\n"
         "\n"
         "frontends:\n" +
         kit::frontend_lines(table) + kOptionsUsage;
}

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The long options. Those that name a frontend come from the table of frontends, with ids from
// kFirstFrontend on; of the others, the table says which frontends each goes with, except for
// those that go with every frontend and those of --export, which runs none.
enum : int {
  kCpu = 256,
  kDisplay,
  kKeys,
  kKeysFile,
  kState,
  kMute,
  kScale,
  kFullscreen,
  kFilter,
  kStill,
  kOpen,
  kResume,
  kNoMouse,
  kExport,
  kForce,
  kFirstFrontend
};
enum class Scope { frontends, all, export_only };

struct OptionInfo {
  std::string name;
  int id;
  const char* value;  // what its value is, for "needs ..."; nullptr: it takes none
  Scope scope;
};

const std::vector<OptionInfo> kOptionInfo = [] {
  std::vector<OptionInfo> t;
  int id = kFirstFrontend;
  for (const kit::Frontend& f : kit::frontends()) t.push_back({f.name, id++, nullptr, Scope::frontends});
  const OptionInfo rest[] = {
      {"cpu", kCpu, "8086, 286, 386 or 486", Scope::all},
      {"display", kDisplay, "a display code (two hex digits) or none", Scope::all},
      {"keys", kKeys, "a key script", Scope::frontends},
      {"keys-file", kKeysFile, "a file name", Scope::frontends},
      {"state", kState, "a file name", Scope::frontends},
      {"mute", kMute, nullptr, Scope::frontends},
      {"scale", kScale, "a whole number", Scope::frontends},
      {"fullscreen", kFullscreen, nullptr, Scope::frontends},
      {"filter", kFilter, "crt or none", Scope::frontends},
      {"still", kStill, nullptr, Scope::frontends},
      {"open", kOpen, "an article and line, N or N:L", Scope::frontends},
      {"resume", kResume, nullptr, Scope::frontends},
      {"no-mouse", kNoMouse, nullptr, Scope::frontends},
      {"export", kExport, "a folder", Scope::export_only},
      {"force", kForce, nullptr, Scope::export_only},
      {"help", 'h', nullptr, Scope::all},
      {"version", 'V', nullptr, Scope::all},
  };
  t.insert(t.end(), std::begin(rest), std::end(rest));
  return t;
}();

// getopt_long's form of the table, ending with an empty entry.
const std::vector<option> kOptions = [] {
  std::vector<option> t;
  for (const auto& o : kOptionInfo)
    t.push_back({o.name.c_str(), o.value ? required_argument : no_argument, nullptr, o.id});
  t.push_back({});
  return t;
}();

const OptionInfo* find_option(int id) {
  for (const auto& o : kOptionInfo)
    if (o.id == id) return &o;
  return nullptr;
}

std::string option_name(int id) { return "--" + find_option(id)->name; }

const kit::Frontend* named_frontend(int id) {
  const auto table = kit::frontends();
  const auto i = static_cast<size_t>(id - kFirstFrontend);
  return id >= kFirstFrontend && i < table.size() ? &table[i] : nullptr;
}

bool goes_with(const OptionInfo& o, const kit::Frontend& f) {
  return o.scope == Scope::all || (o.scope == Scope::frontends && (named_frontend(o.id) == &f || f.takes(o.name)));
}

int launch(int argc, char** argv) {
  hostio::ignore_file_size_signal();
  kit::Settings s;
  const kit::Frontend* fe = nullptr;  // the frontend named, if any
  int fe_option = 0;                  // the option that named it
  std::vector<int> given;             // each option given, once, in the order first given
  bool have_keys = false;
  std::optional<std::string> export_dir;
  bool force = false;
  try {
    ::opterr = 0;  // the launcher words its own messages, in one line each
    int o;
    while ((o = ::getopt_long(argc, argv, ":hV", kOptions.data(), nullptr)) != -1) {
      if (o == 'h') {
        std::fputs(usage().c_str(), stdout);
        return 0;
      }
      if (o == 'V') {
        std::puts(kVersion);
        return 0;
      }
      if (o == '?') {
        if (find_option(::optopt)) throw Usage(option_name(::optopt) + " takes no value");
        if (::optopt != 0)
          throw Usage("unknown option " + hostio::quoted("-" + std::string(1, static_cast<char>(::optopt))));
        const std::string a = argv[::optind - 1];
        const std::string name = a.substr(0, a.find('='));
        std::string could;  // the options it is the start of, when it is that of more than one
        for (const auto& info : kOptionInfo)
          if (name.size() > 2 && ("--" + info.name).rfind(name, 0) == 0)
            could += (could.empty() ? "" : " or ") + option_name(info.id);
        if (could.find(" or ") != std::string::npos)
          throw Usage("ambiguous option " + hostio::quoted(name) + ": " + could);
        throw Usage("unknown option " + hostio::quoted(name));
      }
      if (o == ':') throw Usage(option_name(::optopt) + " needs " + find_option(::optopt)->value);
      if (std::find(given.begin(), given.end(), o) == given.end()) given.push_back(o);
      const std::string v = ::optarg ? ::optarg : "";
      if (const kit::Frontend* named = named_frontend(o)) {
        if (fe && fe != named)
          throw Usage(option_name(fe_option) + " and " + option_name(o) + ": one frontend at a time");
        fe = named;
        fe_option = o;
        continue;
      }
      switch (o) {
        case kKeys:
        case kKeysFile:
          if (have_keys) throw Usage("two key scripts given: one --keys or one --keys-file");
          if (o == kKeys) s.keys_text = v;
          else s.keys_file = v;
          have_keys = true;
          break;
        case kState: s.state_file = v; break;
        case kCpu:
          if (v == "8086") s.config.cpu = kit::Cpu::i8086;
          else if (v == "286") s.config.cpu = kit::Cpu::i286;
          else if (v == "386") s.config.cpu = kit::Cpu::i386;
          else if (v == "486") s.config.cpu = kit::Cpu::i486;
          else throw Usage("unknown --cpu " + hostio::quoted(v) + ": expected 8086, 286, 386 or 486");
          break;
        case kDisplay:
          if (v == "none") {
            s.config.display_code.reset();
          } else {
            unsigned code = 0;
            if (v.size() != 2 || std::sscanf(v.c_str(), "%2x", &code) != 1 ||
                v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
              throw Usage("bad --display " + hostio::quoted(v) + ": expected two hex digits such as 08, or none");
            s.config.display_code = static_cast<std::uint8_t>(code);
          }
          break;
        case kMute: s.mute = true; break;
        case kFullscreen: s.fullscreen = true; break;
        case kExport:
          if (export_dir) throw Usage("--export given more than once");
          export_dir = v;
          break;
        case kForce: force = true; break;
        case kStill: s.still = true; break;
        case kFilter:
          if (v != "crt" && v != "none")
            throw Usage("unknown --filter " + hostio::quoted(v) + ": expected crt or none");
          s.crt = v == "crt";
          break;
        case kOpen:
          if (!launcher::parse_target(v))
            throw Usage("bad --open " + hostio::quoted(v) +
                        ": expected N or N:L, N an article 0-9 and L a line from 1");
          s.open = v;
          break;
        case kResume: s.resume = true; break;
        case kNoMouse: s.mouse = false; break;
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
    if (s.open && s.resume) throw Usage("--open and --resume: one place to open at a time");
    if (export_dir) {
      for (const int g : given)
        if (find_option(g)->scope == Scope::frontends) throw Usage(option_name(g) + " does not go with --export");
      return launcher::export_articles(*export_dir, force, stdout, stderr);
    }
    // Each option goes with the frontends it means something to. With none named, any of those
    // that may be chosen by themselves may open: only the options of the others are out of place.
    for (const int g : given) {
      const OptionInfo& info = *find_option(g);
      if (fe) {
        if (!goes_with(info, *fe)) throw Usage(option_name(g) + " does not go with " + option_name(fe_option));
        continue;
      }
      std::string takers;  // the frontends it goes with
      bool chosen_may = false;
      for (const kit::Frontend& f : kit::frontends()) {
        if (!goes_with(info, f)) continue;
        chosen_may = chosen_may || f.available;
        takers += (takers.empty() ? "--" : " or --") + std::string(f.name);
      }
      if (!chosen_may) throw Usage(option_name(g) + " goes with " + takers);
    }
  } catch (const Usage& e) {
    std::fprintf(stderr, "zurg: %s (see zurg --help)\n", e.what());
    return 2;
  }

  if (!fe) {
    std::string passed_over;
    fe = kit::choose(kit::frontends(), &passed_over);
    if (fe && !passed_over.empty()) std::fprintf(stderr, "zurg: %s\n", kit::second_choice(passed_over, *fe).c_str());
  }
  if (!fe) {
    std::fprintf(stderr, "zurg: %s\n", kit::none_can_start(kit::frontends()).c_str());
    return 1;
  }
  return fe->run(s);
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
