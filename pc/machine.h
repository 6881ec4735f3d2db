// The virtual PC: processor state (FLAGS and the interrupt flag), 1 MiB of real-mode address
// space, the interrupt vector table and the code that its entries lead to, the VGA, the timer
// chip, the keyboard controller, the interrupt controller and the speaker, all on one machine
// clock. The host that runs it sees only its Console.
//
// Code on this machine is native: a far address that code lives at is a handle to a C++ handler
// registered with map_code(). The vector table itself is ordinary memory at 0000:0000, four bytes
// a vector (offset, then segment), so saving a vector, installing a new one, chaining to the saved
// one and putting it back work as on the real machine.
//
// Time: machine time counts timer-chip input clocks. With a virtual host it passes only in waits;
// with a realtime host it follows the host's clock. Hardware interrupts are delivered at
// boundary(): between the operations that running code makes on the machine, and in waits.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/regs.h"
#include "pc/types.h"
#include "pc/vga.h"

namespace pc {

enum class CpuModel : u8 { i8086, i286, i386, i486 };

// A fault that stops the machine: a jump to an address where no code lives, and the like.
struct MachineFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct MachineConfig {
  CpuModel cpu = CpuModel::i386;
  u32 conventional_kb = 640;
};

class Machine {
 public:
  using Handler = std::function<void(Regs&)>;
  static constexpr Ticks kForever = ~Ticks{0} / 2;
  static constexpr u32 kMemorySize = 0x100000;

  explicit Machine(Host& host, MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return *host_; }
  Console& console() { return console_; }

  // ---- Memory -------------------------------------------------------------------------------
  u8 read8(u32 addr) {
    addr &= kMemorySize - 1;
    if (addr < conventional_top_) return ram_[addr];
    return read8_slow(addr);
  }
  void write8(u32 addr, u8 v) {
    addr &= kMemorySize - 1;
    if (addr < conventional_top_) {
      ram_[addr] = v;
      return;
    }
    write8_slow(addr, v);
  }
  u16 read16(u32 addr) { return static_cast<u16>(read8(addr) | (read8(addr + 1) << 8)); }
  u32 read32(u32 addr) { return read16(addr) | (static_cast<u32>(read16(addr + 2)) << 16); }
  void write16(u32 addr, u16 v) {
    write8(addr, static_cast<u8>(v));
    write8(addr + 1, static_cast<u8>(v >> 8));
  }
  void write32(u32 addr, u32 v) {
    write16(addr, static_cast<u16>(v));
    write16(addr + 2, static_cast<u16>(v >> 16));
  }
  // Loading ROM contents: writes that the CPU could not make (the ROM area is read-only to it).
  void load_rom(u32 addr, const u8* data, size_t n);
  u32 conventional_top() const { return conventional_top_; }
  // Memory that reads as plain bytes (RAM or ROM, not a video window): a pointer to `n` bytes at
  // `addr`, or null.
  const u8* plain_bytes(u32 addr, u32 n) const {
    if (addr + n <= conventional_top_ || (addr >= 0xC0000 && addr + n <= kMemorySize)) return ram_.data() + addr;
    return nullptr;
  }
  u8* ram() { return ram_.data(); }

  // ---- Ports --------------------------------------------------------------------------------
  u8 in8(u16 port);
  void out8(u16 port, u8 v);
  // A word output to an even port: low byte to the port, high byte to the next, as the bus does.
  void out16(u16 port, u16 v) {
    out8(port, static_cast<u8>(v));
    out8(static_cast<u16>(port + 1), static_cast<u8>(v >> 8));
  }

  // ---- Processor ----------------------------------------------------------------------------
  u16 flags() const { return flags_; }
  // POPF: which of bits 12-15 can change depends on the processor.
  void load_flags(u16 v);
  bool interrupts_enabled() const { return flags_ & flag::IF; }
  void cli() { flags_ = static_cast<u16>(flags_ & ~flag::IF); }
  void sti() { flags_ = static_cast<u16>(flags_ | flag::IF); }

  // ---- Vectors and code ---------------------------------------------------------------------
  void map_code(FarPtr at, Handler h);
  FarPtr vector(u8 n) { return {read16(n * 4u + 2), read16(n * 4u)}; }
  void set_vector(u8 n, FarPtr p) {
    write16(n * 4u, p.off);
    write16(n * 4u + 2, p.seg);
  }
  // INT n: push FLAGS, clear IF and TF, run the code the vector leads to; IRET pops the stacked
  // FLAGS, which the handler sees (and may change, as DOS does with the carry) in r.flags.
  void software_interrupt(u8 n, Regs& r);
  // A far jump from inside an interrupt handler: the target runs with the same interrupt frame
  // and returns from the interrupt itself.
  void jump_far(FarPtr target, Regs& r);

  // ---- Time ---------------------------------------------------------------------------------
  Ticks now() const { return now_; }
  // Between two operations of running code: bring the clock up to date and deliver what is due.
  void boundary() {
    if (irq_depth_ > 0) return;
    if (realtime_) sync_clock();
    if (now_ >= next_due_ || pic.irr) service_due();
  }
  // Memory writes check for due events without reading the host clock.
  void boundary_fast() {
    if ((now_ >= next_due_ || pic.irr) && irq_depth_ == 0) service_due();
  }
  // Let machine time pass until `deadline`, delivering interrupts on the way. Returns early when
  // a host hands in input (note_input) if `stop_on_input`.
  void wait_until(Ticks deadline, bool stop_on_input = false);
  void run_for(Ticks duration) { wait_until(now_ + duration); }
  // Realtime hosts: wait until input arrives (or forever).
  void wait_for_input() { wait_until(kForever, true); }
  void note_input() { input_arrived_ = true; }
  // Waiting for a key: asks the host until `ready` holds, delivering the keyboard's interrupts.
  void wait_key(const std::function<bool()>& ready);
  // A byte from the keyboard into the controller; IRQ 1 when it is in the output buffer.
  void key_byte(u8 byte) {
    if (keyboard.receive(byte)) pic.raise(kKeyboardIrq);
    note_input();
  }

  // ---- Devices ------------------------------------------------------------------------------
  Vga vga;
  // A mode set reprograms the VGA's timing: frames start again from now.
  void set_video_layout(VgaLayout l);
  Pit pit;
  Pic pic;
  KeyboardController keyboard;
  static constexpr int kTimerIrq = 0, kKeyboardIrq = 1;
  u64 bells = 0;
  u8 port61 = 0;  // speaker and timer-gate control, kept for programs that read it back
  void ring_bell() {
    ++bells;
    host_->bell();
  }

 private:
  u8 read8_slow(u32 addr);
  void write8_slow(u32 addr, u8 v);
  void sync_clock();
  void service_due();
  void deliver_interrupts();
  void interrupt(u8 n, Regs& r);
  void update_next_due();
  Handler& code_at(FarPtr at, const char* why);

  Host* host_;
  Console console_{*this};
  MachineConfig config_;
  std::vector<u8> ram_;
  u32 conventional_top_;
  u16 flags_ = 0x0002 | flag::IF;

  std::unordered_map<u32, Handler> code_;
  struct CacheEntry {
    u32 packed = 0xFFFFFFFFu;
    Handler* handler = nullptr;
  };
  std::array<CacheEntry, 256> vector_cache_{};

  bool realtime_ = false;
  Ticks now_ = 0;
  Ticks host_offset_ = 0;  // realtime: host clock minus machine time
  Ticks next_due_ = 0;
  Ticks next_retrace_ = kForever;
  int irq_depth_ = 0;
  bool input_arrived_ = false;
};

}  // namespace pc
