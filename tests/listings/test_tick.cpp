// The timer article's C program, as printed: its handler keeps DOS's clock right, and the program
// hooks and gives back in the order the text gives, on the virtual PC's timer chip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pit.h"
#include "quadrel.h"

namespace tick {
#define main timer_main
#include "timer.c"
#undef main
}  // namespace tick

namespace {

// Ports 40h-43h to the timer chip, 20h to a count of ends of interrupt; vector 8 starts at a BIOS
// handler that counts its ticks and sends its own EOI, as the BIOS's does.
struct TimerBus : m16::Bus {
  pc::Pit pit;
  long eois = 0;
  std::vector<std::string> events;  // hooks and divisors, in order
  static inline TimerBus* self = nullptr;
  static inline long bios_ticks = 0;

  static void bios_int08() {
    ++bios_ticks;
    self->out(0x20, 0x20);
  }
  static void dos_int23() {}

  TimerBus() {
    pit.reset(0);
    self = this;
    bios_ticks = 0;
    m16::bus = this;
    m16::vectors[8] = bios_int08;
    m16::vectors[0x23] = dos_int23;
    m16::on_vec_set = [](int n) {
      const bool bios = m16::vectors[n] == bios_int08 || m16::vectors[n] == dos_int23;
      self->events.push_back("INT " + std::to_string(n) + (bios ? " the system's" : " ours"));
    };
  }
  ~TimerBus() override {
    m16::bus = nullptr;
    m16::on_vec_set = nullptr;
  }
  void out(unsigned port, unsigned value) override {
    if (port == 0x20) {
      EXPECT_EQ(value, 0x20u);
      ++eois;
      return;
    }
    ASSERT_TRUE(port >= 0x40 && port <= 0x43) << "port " << port;
    const auto before = pit.divisor();
    pit.port_write(static_cast<pc::u16>(port), static_cast<pc::u8>(value), 0);
    if (pit.divisor() != before) events.push_back("divisor " + std::to_string(pit.divisor()));
  }
  unsigned in(unsigned port) override { return pit.port_read(static_cast<pc::u16>(port), 0); }
  unsigned read(unsigned, unsigned) override {
    ADD_FAILURE() << "the timer program reads memory through a far pointer";
    return 0;
  }
  void write(unsigned, unsigned, unsigned) override {
    ADD_FAILURE() << "the timer program writes through a far pointer";
  }
};

// Section 4's order: the vector in before the timer is sped up, the timer slowed before the vector
// goes back; and at the end everything as it was, interrupts on.
TEST(TimerListing, TheProgramHooksAndGivesBackInTheRightOrder) {
  TimerBus bus;
  EXPECT_EQ(static_cast<long long>(tick::timer_main()), 0);
  const std::vector<std::string> want = {"INT 35 ours", "INT 8 ours", "divisor 5461", "divisor 65536",
                                         "INT 8 the system's"};
  EXPECT_EQ(bus.events, want);
  EXPECT_EQ(m16::vectors[8], TimerBus::bios_int08);
  EXPECT_TRUE(m16::interrupts_enabled);
}

// One round of the 16-bit accumulator: 65536 of our ticks are 65536 x 5461 timer clocks, which is
// exactly 5461 of the BIOS's; and every tick gets exactly one end of interrupt, ours or the BIOS's.
TEST(TimerListing, TheHandlerPassesOnOneTickInEvery65536Clocks) {
  TimerBus bus;
  tick::oldtimer = TimerBus::bios_int08;
  tick::acc = 0;
  tick::ticks = 0;
  for (int i = 0; i < 65536; ++i) tick::newtimer();
  EXPECT_EQ(TimerBus::bios_ticks, 5461);
  EXPECT_EQ(bus.eois, 65536);
  EXPECT_EQ(static_cast<long long>(tick::getticks()), 65536);
}

}  // namespace
