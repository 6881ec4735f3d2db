// Host time of the video services, the frame conversion and the reader's routines.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontends/app/navigator.h"
#include "frontends/app/search.h"
#include "frontends/common/scaler.h"
#include "hostio/files.h"
#include "platform/system.h"
#include "program/prog.h"
#include "program/program.h"

namespace {

using pc::Regs;

// Runs `body` inside the reader's first wait for a key, with the program set up beneath it.
struct AtMenu : pc::Host {
  std::function<void(platform::System&)> body;
  platform::System* sys = nullptr;
  void key_wait(pc::Console&) override {
    body(*sys);
    throw pc::PowerOff{};
  }
};

void in_reader(const std::function<void(platform::System&)>& body) {
  AtMenu host;
  host.body = body;
  platform::SystemConfig cfg;
  cfg.dos.directory = std::filesystem::temp_directory_path().string();
  platform::System sys(host, cfg);
  host.sys = &sys;
  sys.run(zurg::reader_executable());
}

void set_mode(platform::System& sys, pc::u8 mode) {
  Regs r;
  r.set_ax(mode);
  sys.machine.software_interrupt(0x10, r);
}

void BM_Teletype(benchmark::State& state) {
  pc::Host host;
  platform::System sys(host);
  set_mode(sys, 0x12);
  int n = 0;
  for (auto _ : state) {
    Regs t;
    t.set_ax(0x0E41);
    t.set_bl(10);
    sys.cpu.intr(0x10, t);
    if (++n == 1600) {  // stay on the screen: back to the top every page
      n = 0;
      Regs c;
      c.set_ah(0x02);
      sys.cpu.intr(0x10, c);
    }
  }
}
BENCHMARK(BM_Teletype);

void BM_WriteString16(benchmark::State& state) {
  pc::Host host;
  platform::System sys(host);
  set_mode(sys, 0x12);
  for (auto _ : state) {
    Regs t;
    t.set_ax(0x1300);
    t.set_bx(15);
    t.set_cx(16);
    t.set_dx(0x0233);
    t.es = 0x3000;
    sys.cpu.intr(0x10, t);
  }
}
BENCHMARK(BM_WriteString16);

void BM_SetMode12h(benchmark::State& state) {
  pc::Host host;
  platform::System sys(host);
  for (auto _ : state) {
    Regs r;
    r.set_ax(0x0012);
    sys.cpu.intr(0x10, r);
  }
}
BENCHMARK(BM_SetMode12h);

void BM_FrameToRgb(benchmark::State& state) {
  pc::Host host;
  platform::System sys(host);
  set_mode(sys, 0x12);
  for (pc::u32 i = 0; i < pc::Vga::kPlaneSize; ++i)
    for (int plane = 0; plane < 4; ++plane)
      sys.machine.vga.set_plane(plane, i, static_cast<pc::u8>((i * 0x9E3779B1u) >> (8 * plane)));
  std::vector<pc::u32> out(640 * 480);
  for (auto _ : state) {
    sys.machine.vga.render_rgb(out.data(), 0);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FrameToRgb)->Unit(benchmark::kMicrosecond);

void BM_FormatLongestArticle(benchmark::State& state) {
  in_reader([&](platform::System& sys) {
    zurg::Prog p{sys.cpu, sys.dos.load_segment()};
    // The longest article is the one with the largest save length.
    pc::u16 best = 0, best_len = 0;
    for (int i = 0; i < layout::kArticles; ++i) {
      const pc::u16 para = p.get16(image::kArticleTable + 2u * static_cast<unsigned>(i));
      zurg::format_article(p, para);
      if (p.get16(zurg::reader_state::save_length) > best_len)
        best_len = p.get16(zurg::reader_state::save_length), best = para;
    }
    for (auto _ : state) zurg::format_article(p, best);
    state.counters["bytes"] = best_len;
  });
}
BENCHMARK(BM_FormatLongestArticle)->Unit(benchmark::kMicrosecond);

void BM_DrawPage(benchmark::State& state) {
  in_reader([&](platform::System& sys) {
    zurg::Prog p{sys.cpu, sys.dos.load_segment()};
    zurg::format_article(p, p.get16(image::kArticleTable + 2));
    p.set16(zurg::reader_state::top_line, 0);
    for (auto _ : state) zurg::draw_page(p);  // the retrace wait passes in machine time only
  });
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

void BM_MenuListDrawing(benchmark::State& state) {
  // The menu redraws its list on every moving key: Down, then Up, round and round.
  struct Keys : pc::Host {
    benchmark::State* st = nullptr;
    bool down = true;
    void key_wait(pc::Console& c) override {
      if (!st->KeepRunning()) throw pc::PowerOff{};
      c.type(*pc::parse_key_token(down ? "Down" : "Up"));
      down = !down;
    }
  } host;
  host.st = &state;
  platform::System sys(host);
  sys.run(zurg::reader_executable());
}
BENCHMARK(BM_MenuListDrawing)->Unit(benchmark::kMicrosecond);

void BM_TimerTick(benchmark::State& state, bool frame) {
  in_reader([&](platform::System& sys) {
    zurg::Prog p{sys.cpu, sys.dos.load_segment()};
    // Each round puts the state back first (three byte stores), so that every tick is the same.
    for (auto _ : state) {
      p.set8(zurg::timer_state::level, frame ? 1 : 30);
      p.set8(zurg::timer_state::delta, 0xFF);
      p.set8(zurg::timer_state::chain_count, 6);
      Regs r;
      r.cs = p.ds;
      sys.machine.cli();
      zurg::timer_tick(sys.cpu, r);
    }
  });
}
BENCHMARK_CAPTURE(BM_TimerTick, without_frame, false);
BENCHMARK_CAPTURE(BM_TimerTick, with_frame, true);

void BM_PowerOnToFirstKeyWait(benchmark::State& state) {
  for (auto _ : state) in_reader([](platform::System&) {});
}
BENCHMARK(BM_PowerOnToFirstKeyWait)->Unit(benchmark::kMillisecond);

void BM_SessionAllTenArticles(benchmark::State& state) {
  // Open each article, page through to its end, save it, go on to the next; then leave.
  const auto key = [](const char* name) { return *pc::parse_key_token(name); };
  std::vector<pc::KeyToken> keys = {key("Enter")};
  for (int a = 0; a < layout::kArticles; ++a) {
    for (int i = 0; i < 30; ++i) keys.push_back(key("PgDn"));
    keys.push_back(key("F1"));
    keys.push_back(key("Right"));
  }
  keys.push_back(key("Esc"));
  keys.push_back(key("Esc"));
  struct Scripted : pc::Host {
    std::vector<pc::KeyToken>* keys;
    size_t next = 0;
    void key_wait(pc::Console& c) override {
      if (next == keys->size()) throw pc::PowerOff{};
      c.type((*keys)[next++]);
    }
  };
  const auto dir = std::filesystem::temp_directory_path() / "zurg-bench-session";
  std::filesystem::create_directories(dir);
  for (auto _ : state) {
    Scripted host;
    host.keys = &keys;
    platform::SystemConfig cfg;
    cfg.dos.directory = dir.string();
    platform::System sys(host, cfg);
    sys.run(zurg::reader_executable());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SessionAllTenArticles)->Unit(benchmark::kMillisecond);

// What a host pays once before its first link, tap or search: the articles laid out by the
// reader's formatter on a scratch machine, and the navigator's and the search's tables of them.
void BM_ShownArticlesAndTables(benchmark::State& state) {
  const auto image = zurg::reader_executable().image;
  for (auto _ : state) {
    const auto articles = launcher::shown_articles(image);
    const launcher::Navigator nav(articles);
    const launcher::Search search(articles);
    benchmark::DoNotOptimize(&nav);
    benchmark::DoNotOptimize(&search);
  }
}
BENCHMARK(BM_ShownArticlesAndTables)->Unit(benchmark::kMillisecond);

// The planning of a far route (the menu's first entry to the middle of the longest article)
// and a search for a word that is nowhere (every line of the issue looked at).
void BM_RouteAcrossTheIssue(benchmark::State& state) {
  const launcher::Navigator nav;
  const launcher::Place from{launcher::Place::Kind::menu, 0, 0}, to = nav.resolve({1, 300});
  for (auto _ : state) benchmark::DoNotOptimize(nav.route(from, to));
}
BENCHMARK(BM_RouteAcrossTheIssue)->Unit(benchmark::kMicrosecond);

void BM_SearchNotFound(benchmark::State& state) {
  const launcher::Search search;
  for (auto _ : state) benchmark::DoNotOptimize(search.next("zqxjv", {0, 0, -1, 0}));
}
BENCHMARK(BM_SearchNotFound)->Unit(benchmark::kMicrosecond);
// One host write of an article's size (a save, a state dump) into a folder that holds `range`
// other files: the new file with no name, flushed, named over the older copy, the folder flushed,
// and the look for stale temporaries that every write makes in the folder first.
void BM_HostWriteIntoFolderOf(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "zurg-bench-write";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (int64_t i = 0; i < state.range(0); ++i) std::ofstream(dir / ("other" + std::to_string(i) + ".txt")) << "x";
  const std::string bytes(22000, 'a');
  const std::string target = (dir / "zurg02_1.txt").string();
  std::string error;
  for (auto _ : state)
    if (!hostio::write_file(target, bytes, error)) state.SkipWithError(error.c_str());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_HostWriteIntoFolderOf)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The window's sharp scale: a whole picture (a mode change, full screen on) and the article's 20
// lines (a page turned) onto full screen's 1440x1080 of a 1920x1080 display, and on 1024x768 of a
// 1366x768 one; arg 1: with the CRT filter.
void BM_SharpScale(benchmark::State& state) {
  const int dest_w = static_cast<int>(state.range(0)), dest_h = dest_w / 4 * 3;
  const bool crt = state.range(1) != 0;
  const bool page = state.range(2) != 0;
  std::vector<std::uint8_t> px(640 * 480);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 7 + i / 640 * 3) % 16);
  std::uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = 0x111111u * static_cast<std::uint32_t>(i);
  std::vector<std::uint32_t> out(static_cast<size_t>(dest_w) * static_cast<size_t>(dest_h));
  picture::SharpScaler scaler;
  scaler.set(640, 480, dest_w, dest_h, crt);
  const int y0 = page ? 8 * 16 : 0, y1 = page ? 28 * 16 : 480;
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaler.draw(px.data(), rgb, 0, 640, y0, y1, out.data(), static_cast<size_t>(dest_w)));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScale)
    ->Args({1440, 0, 0})
    ->Args({1440, 1, 0})
    ->Args({1440, 0, 1})
    ->Args({1024, 0, 0})
    ->Args({1280, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
