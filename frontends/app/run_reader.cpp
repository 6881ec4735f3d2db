#include "frontends/app/run_reader.h"

#include <memory>
#include <tuple>

#include "frontends/app/system_state.h"
#include "program/layout.h"
#include "program/program.h"

namespace launcher {

Rect reader_logo() { return {layout::kLogoX, layout::kLogoY, layout::kLogoWidth, layout::kLogoHeight}; }

ReaderScreen reader_screen() {
  return {layout::kLogoX,       layout::kLogoY,          layout::kLogoWidth,   layout::kLogoHeight,
          layout::kScrollerRow, layout::kScrollerColumn, layout::kFrameWidth,  layout::kListRow,
          layout::kArticles,    layout::kWindowRow,      layout::kWindowLines, layout::kHintRow};
}

frontend::ReaderState system_state(platform::System& sys) {
  frontend::ReaderState s;
  s.machine = sys.machine.console().state();
  s.exited = sys.program_ended();
  s.exit_code = sys.exit_code();
  s.video_mode = sys.bios.video_mode();
  std::tie(s.cursor_row, s.cursor_col) = sys.bios.cursor();
  s.timer_vector_original = sys.machine.vector(0x08) == platform::Bios::timer_handler();
  s.bios_ticks = sys.bios.ticks();
  return s;
}

frontend::ReaderState StateProbe::read() const { return system_ ? system_state(*system_) : frontend::ReaderState{}; }

// Binds a probe to the machine for as long as a run lasts.
class Run {
 public:
  Run(StateProbe* probe, platform::System& sys) : probe_(probe) {
    if (probe_) probe_->system_ = &sys;
  }
  ~Run() {
    if (probe_) probe_->system_ = nullptr;
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

 private:
  StateProbe* probe_;
};

Outcome run_reader(pc::Host& host, const kit::ReaderConfig& config,
                   const std::function<void(pc::Console&, const Outcome&)>& after, StateProbe* probe) {
  platform::SystemConfig system;
  switch (config.cpu) {
    case kit::Cpu::i8086: system.machine.cpu = pc::CpuModel::i8086; break;
    case kit::Cpu::i286: system.machine.cpu = pc::CpuModel::i286; break;
    case kit::Cpu::i386: system.machine.cpu = pc::CpuModel::i386; break;
    case kit::Cpu::i486: system.machine.cpu = pc::CpuModel::i486; break;
  }
  system.bios.display_code = config.display_code;
  system.dos.directory = config.directory;
  Outcome o;
  auto sys = std::make_unique<platform::System>(host, system);
  const Run run(probe, *sys);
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
