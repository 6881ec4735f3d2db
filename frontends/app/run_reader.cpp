#include "frontends/app/run_reader.h"

#include <memory>

#include "program/layout.h"
#include "program/program.h"

namespace launcher {

Rect reader_logo() { return {layout::kLogoX, layout::kLogoY, layout::kLogoWidth, layout::kLogoHeight}; }

ReaderScreen reader_screen() {
  return {layout::kScrollerRow, layout::kScrollerColumn, layout::kFrameWidth, layout::kListRow, layout::kArticles,
          layout::kWindowRow,   layout::kWindowLines,    layout::kHintRow};
}

Outcome run_reader(pc::Host& host, const SystemConfig& config,
                   const std::function<void(pc::Console&, const Outcome&)>& after) {
  Outcome o;
  auto sys = std::make_unique<platform::System>(host, config);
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
