#include "pc/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pc {

namespace {
std::string hex_far(FarPtr p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", p.seg, p.off);
  return buf;
}
}  // namespace

Machine::Machine(Host& host, MachineConfig config)
    : host_(&host),
      config_(config),
      ram_(kMemorySize, 0),
      conventional_top_(std::min<u32>(config.conventional_kb, 640) * 1024),
      realtime_(host.realtime()) {
  // ROM and unpopulated areas read as FFh.
  std::fill(ram_.begin() + conventional_top_, ram_.end(), 0xFF);
  pit.reset(0);
  if (realtime_) host_offset_ = host_->clock_now();
  update_next_due();
}

u8 Machine::read8_slow(u32 addr) {
  if (addr >= 0xA0000 && addr < 0xB0000) {
    if (vga.layout == VgaLayout::planar640) return vga.read_planar(static_cast<u16>(addr - 0xA0000));
    return 0xFF;
  }
  if (addr >= 0xB8000 && addr < 0xC0000) {
    if (vga.layout == VgaLayout::text80x25) return vga.text[addr - 0xB8000];
    return 0xFF;
  }
  return ram_[addr];  // ROM, or FFh where nothing is fitted
}

void Machine::write8_slow(u32 addr, u8 v) {
  if (addr >= 0xA0000 && addr < 0xB0000) {
    if (vga.layout == VgaLayout::planar640) vga.write_planar(static_cast<u16>(addr - 0xA0000), v);
    return;
  }
  if (addr >= 0xB8000 && addr < 0xC0000) {
    if (vga.layout == VgaLayout::text80x25) vga.text[addr - 0xB8000] = v;
    return;
  }
  // Above conventional memory there is only ROM and empty space: writes are lost.
}

void Machine::load_rom(u32 addr, const u8* data, size_t n) {
  if (addr + n > kMemorySize) throw MachineFault("ROM image past the end of memory");
  std::memcpy(ram_.data() + addr, data, n);
}

u8 Machine::in8(u16 port) {
  switch (port) {
    case 0x20:
    case 0x21: return pic.port_read(port);
    case 0x40:
    case 0x41:
    case 0x42: return pit.port_read(port, now_);
    case 0x60: {
      bool next_loaded = false;
      const u8 v = keyboard.read_data(next_loaded);
      if (next_loaded) pic.raise(kKeyboardIrq);
      return v;
    }
    case 0x64: return keyboard.status();
    case 0x61: return port61;
    default: break;
  }
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5 || port == 0x3DA)
    return vga.port_read(port, now_);
  return 0xFF;
}

void Machine::out8(u16 port, u8 v) {
  switch (port) {
    case 0x20:
    case 0x21: pic.port_write(port, v); return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
      pit.port_write(port, v, now_);
      update_next_due();
      return;
    case 0x61: port61 = v; return;
    default: break;
  }
  if ((port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5) vga.port_write(port, v);
}

void Machine::load_flags(u16 v) {
  // Bit 1 is always set; bits 3, 5 and 15 (on later processors) always clear.
  u16 f = static_cast<u16>((v & 0x0FD5) | 0x0002);
  switch (config_.cpu) {
    case CpuModel::i8086: f |= 0xF000; break;  // bits 12-15 cannot be cleared
    case CpuModel::i286: break;                // real mode: IOPL and NT cannot be set
    case CpuModel::i386:
    case CpuModel::i486: f |= static_cast<u16>(v & 0x7000); break;
  }
  flags_ = f;
}

void Machine::map_code(FarPtr at, Handler h) {
  code_[at.packed()] = std::move(h);
  for (auto& e : vector_cache_) e = {};
}

Machine::Handler& Machine::code_at(FarPtr at, const char* why) {
  auto it = code_.find(at.packed());
  if (it == code_.end()) throw MachineFault(std::string(why) + ": no code at " + hex_far(at));
  return it->second;
}

void Machine::interrupt(u8 n, Regs& r) {
  const FarPtr target = vector(n);
  CacheEntry& e = vector_cache_[n];
  if (e.packed != target.packed()) {
    char why[16];
    std::snprintf(why, sizeof why, "INT %02Xh", n);
    e.handler = &code_at(target, why);
    e.packed = target.packed();
  }
  const u16 caller_cs = r.cs;
  r.flags = flags_;  // the FLAGS image pushed on the stack
  flags_ = static_cast<u16>(flags_ & ~(flag::IF | flag::TF));
  r.cs = target.seg;
  (*e.handler)(r);
  flags_ = r.flags;  // IRET
  r.cs = caller_cs;
}

void Machine::software_interrupt(u8 n, Regs& r) { interrupt(n, r); }

void Machine::jump_far(FarPtr target, Regs& r) {
  Handler& h = code_at(target, "JMP FAR");
  r.cs = target.seg;
  h(r);
}

void Machine::set_video_layout(VgaLayout l) {
  vga.program_layout(l, now_);
  update_next_due();
}

void Machine::update_next_due() {
  next_retrace_ = host_->wants_frames() ? vga.next_retrace_start(now_) : kForever;
  next_due_ = std::min(pit.next_fire(), next_retrace_);
}

void Machine::sync_clock() {
  const Ticks host_now = host_->clock_now();
  if (host_now <= host_offset_ + now_) return;
  Ticks target = host_now - host_offset_;
  // After the host was suspended or starved, do not replay seconds of ticks in a burst: let the
  // machine fall behind the host clock instead, by at most a tenth of a second.
  const Ticks max_lag = kPitHz / 10;
  if (target - now_ > max_lag) {
    host_offset_ += target - now_ - max_lag;
    target = host_now - host_offset_;
    // Timers scheduled in the skipped stretch fire as soon as possible, once.
    if (pit.ch0.next_fire < now_) pit.ch0.next_fire = now_;
  }
  now_ = target;
}

void Machine::deliver_interrupts() {
  while (interrupts_enabled()) {
    const int line = pic.pending();
    if (line < 0) return;
    pic.acknowledge(line);
    Regs r;
    ++irq_depth_;
    try {
      interrupt(static_cast<u8>(8 + line), r);
    } catch (...) {
      --irq_depth_;
      throw;
    }
    --irq_depth_;
  }
}

void Machine::service_due() {
  if (irq_depth_ > 0) return;
  for (;;) {
    deliver_interrupts();
    if (next_due_ > now_) return;
    if (pit.next_fire() <= now_ && pit.next_fire() <= next_retrace_) {
      pic.raise(kTimerIrq);
      pit.fired();
      // A retrace that fell due in the same stretch of a realtime host's clock stays due.
      next_due_ = std::min(pit.next_fire(), next_retrace_);
    } else {
      host_->frame(console_.frame());
      // The next one after now: a realtime host far behind after a stall gets no burst of them.
      update_next_due();
    }
  }
}

void Machine::wait_until(Ticks deadline, bool stop_on_input) {
  if (stop_on_input) input_arrived_ = false;
  for (;;) {
    if (realtime_) sync_clock();
    service_due();
    if (stop_on_input && input_arrived_) return;
    if (now_ >= deadline) return;
    Ticks next = std::min(deadline, next_due_);
    if (realtime_ && host_->wants_frames() && next_retrace_ < deadline) {
      // Nothing of a timer tick can be seen before the next frame is shown: sleep until that
      // retrace (or input) and deliver the ticks that fell due meanwhile then, in order. The
      // frame shows the same machine as with a wake-up for every tick, at a quarter of the
      // wake-ups.
      next = next_retrace_;
    }
    if (realtime_) {
      host_->sleep_until(console_, next + host_offset_);
    } else {
      now_ = next;
    }
  }
}

void Machine::wait_key(const std::function<bool()>& ready) {
  while (!ready()) {
    host_->key_wait(console_);
    service_due();  // what the host typed reaches the BIOS through IRQ 1
  }
}

// ---- What a host sees -------------------------------------------------------------------------

void Host::key_wait(Console& c) {
  if (!realtime()) throw PowerOff{};
  c.wait_for_input();
}

void Console::key_byte(u8 byte) { m_.key_byte(byte); }

void Console::type(KeyToken key) {
  // A press goes in whole or not at all: half of one (a Shift that never comes up) would stay.
  const std::vector<u8> bytes = key_strokes(key);
  if (m_.keyboard.room() < bytes.size()) return;
  for (const u8 b : bytes) m_.key_byte(b);
}

void Console::run_for(Ticks duration) { m_.run_for(duration); }
void Console::wait_for_input() { m_.wait_for_input(); }
Ticks Console::now() const { return m_.now(); }

const Frame& Console::frame() { return tracker_.update(m_.vga, m_.now()); }

MachineState Console::state() {
  MachineState s;
  const Vga& vga = m_.vga;
  s.now = m_.now();
  s.display_start = vga.crtc.start_address();
  s.dac63 = vga.dac.rgb[63];
  s.pit0_mode = m_.pit.ch0.mode;
  s.pit0_divisor = m_.pit.divisor();
  s.bells = m_.bells;
  if (vga.layout == VgaLayout::text80x25) {
    for (u32 i = 0; i < 80 * 25; ++i) {
      const u32 addr = ((s.display_start + i) * 2) & (Vga::kTextSize - 1);
      s.text_chars.push_back(static_cast<char>(vga.text[addr]));
      s.text_attrs.push_back(static_cast<char>(vga.text[addr + 1]));
    }
  }
  return s;
}

}  // namespace pc
