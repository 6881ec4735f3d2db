// A random-key soak of the whole program on the virtual PC: random keys with random waits, the
// reader must never stop the machine, and its state must stay in range after every key.
//
//   zurg_soak N [SEED]     types exactly N keys (1,000,000 for the long form) and prints how
//                          many it typed
//
// A key counts when the program took it from the keyboard: Escape in the menu ends a run, and
// the keys still queued for that run are never typed (a fresh machine takes the next ones).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tests/harness.h"

int main(int argc, char** argv) {
  const long keys = argc > 1 ? std::atol(argv[1]) : 20000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 12345u;
  static const char* kKeys[] = {"Up",    "Down",  "PgUp",    "PgDn",     "Home", "End",       "Left",   "Right",
                                "Enter", "Esc",   "F1",      "Kp8",      "Kp2",  "Kp3",       "Kp9",    "Ctrl+Down",
                                "a",     "Space", "KpEnter", "Shift+F1", "Tab",  "Ctrl+Left", "Alt+F1", "7"};
  std::mt19937 rng(seed);
  test::TempDir dir;
  long typed = 0, runs = 0, failures = 0;
  while (typed < keys) {
    const long queued = std::min<long>(5000, keys - typed);
    platform::SystemConfig cfg;
    cfg.dos.directory = dir.path().string();
    test::Pc p(cfg);
    ++runs;
    // Escape in the menu ends a run; start a fresh machine then.
    for (long i = 0; i < queued; ++i) {
      std::string k = kKeys[rng() % (sizeof kKeys / sizeof *kKeys)];
      p.then([&, k](test::Pc& pc) mutable {
        const int sel = pc.selected(), top = pc.top_line(), count = pc.line_count();
        if (sel < 0 || sel > 9 || top < 0 || (count >= 20 && top > count - 20)) {
          std::fprintf(stderr, "soak: out of range after %ld keys: selected %d top %d count %d\n", typed, sel, top,
                       count);
          ++failures;
        }
        if (rng() % 4 == 0) pc.sys.machine.run_for(pc::ms_to_ticks(rng() % 700));
        // Leaving the menu for good is rare, so that runs go deep.
        if (k == "Esc" && rng() % 8 != 0) k = "Home";
        pc.sys.machine.console().type(*pc::parse_key_token(k));
        ++typed;
      });
    }
    try {
      p.run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "soak: the machine stopped: %s\n", e.what());
      return 1;
    }
  }
  std::printf("soak: %ld keys typed in %ld runs, %ld out of range\n", typed, runs, failures);
  return failures == 0 ? 0 : 1;
}
