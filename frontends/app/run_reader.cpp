#include "frontends/app/run_reader.h"

#include <memory>

#include "platform/system.h"
#include "shell/layout.h"
#include "shell/program.h"

namespace launcher {

Rect reader_logo() { return {layout::kLogoX, layout::kLogoY, layout::kLogoWidth, layout::kLogoHeight}; }

ReaderScreen reader_screen() {
  return {layout::kScrollerRow, layout::kScrollerColumn, layout::kFrameWidth, layout::kListRow, layout::kArticles,
          layout::kWindowRow,   layout::kWindowLines,    layout::kHintRow};
}

Outcome run_reader(pc::Host& host, const kit::ReaderConfig& config,
                   const std::function<void(pc::Console&, const Outcome&)>& after) {
  platform::SystemConfig system;
  system.machine.cpu = config.cpu;
  system.bios.display_code = config.display_code;
  system.dos.directory = config.directory;
  Outcome o;
  auto sys = std::make_unique<platform::System>(host, system);
  try {
    if (sys->run(zurg::reader_executable())) {
      o.ended = true;
      o.exit_code = *sys->exit_code();
    }
  } catch (const pc::MachineFault& e) {
    o.fault = e.what();
  }
  if (after) after(sys->machine.console(), o);
  return o;
}

}  // namespace launcher
