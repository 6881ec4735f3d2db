// The launcher's table of frontends (the row type: frontends/common/frontend.h). A new host is a
// folder of its own with an entry `int run(const kit::Settings&)`, plus one row here.
#include "frontends/common/frontend.h"
#include "frontends/headless/headless.h"
#include "frontends/terminal/terminal.h"
#include "frontends/window/window.h"

namespace kit {

namespace {

constexpr std::string_view kWindowOptions[] = {"mute", "scale", "fullscreen", "filter", "open", "resume"};
constexpr std::string_view kTerminalOptions[] = {"mute", "still", "open", "resume", "no-mouse"};
constexpr std::string_view kHeadlessOptions[] = {"keys", "keys-file", "state"};

constexpr Frontend kTable[] = {
    {"window", "a desktop window", kWindowOptions, window::display_available, "opens a window when a display is there",
     "display", window::run},
    {"terminal", "the terminal (80x24 cells or more; 80x30 shows the logo too)", kTerminalOptions, term::available,
     "draws in the terminal", "terminal", term::run},
    {"headless", "no display: run a key script in virtual machine time", kHeadlessOptions, nullptr, nullptr, nullptr,
     headless::run_launched},
};

}  // namespace

std::span<const Frontend> frontends() { return kTable; }

}  // namespace kit
