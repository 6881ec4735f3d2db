// The launcher's entry, the one thing a frontend needs beyond the host interface (pc/host.h):
// the reader on a freshly switched-on PC, run until it ends or the host switches the machine off.
// A frontend says what machine it wants in its own terms (kit::ReaderConfig); the services' own
// configuration is made from it here, so no frontend compiles a header of the services.
#pragma once

#include <functional>
#include <string>

#include "frontends/common/frontend.h"
#include "frontends/common/snapshot.h"
#include "pc/host.h"

namespace platform {
class System;
}

namespace launcher {

struct Outcome {
  bool ended = false;  // the program terminated: exit_code is its code
  int exit_code = 0;
  std::string fault;  // not empty: the machine stopped on this fault
};

// Where the reader draws its logo on the 640x480 screen, in pixels: the window's icon is made
// from it.
struct Rect {
  int x, y, w, h;
};
Rect reader_logo();

// The parts of the reader's screen (80x30 cells) that frontends treat on their own: the
// scroller's field, which the terminal's --still keeps blank; the menu's list and the viewer's
// window, whose text the window's copy key copies; the viewer's hints (two rows), which tell the
// viewer from the menu.
struct ReaderScreen {
  int logo_x, logo_y, logo_width, logo_height;  // in pixels
  int scroller_row, scroller_column, scroller_length;
  int list_row, list_rows;
  int window_row, window_rows;
  int hint_row;
};
ReaderScreen reader_screen();

// Reads the reader's machine's state while run_reader runs it (and in its `after`), for a host
// that records it (the headless run's state: tokens and --state).
class StateProbe {
 public:
  // The state now; a default one while no reader runs.
  frontend::ReaderState read() const;

 private:
  friend class Run;
  platform::System* system_ = nullptr;
};

// Runs the reader on `host`. `after`, when given, sees the machine once the run is over (ended,
// switched off or stopped by a fault), before the machine goes away. `probe`, when given, reads
// the machine's state meanwhile.
Outcome run_reader(pc::Host& host, const kit::ReaderConfig& config,
                   const std::function<void(pc::Console&, const Outcome&)>& after = {}, StateProbe* probe = nullptr);

}  // namespace launcher
