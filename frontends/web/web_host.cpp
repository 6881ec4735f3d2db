// The page's host: the same program on the same virtual PC, in a browser tab. The machine runs on
// the page's one thread; every wait of the machine comes here, and a wait that has to let time
// pass hands the thread back to the browser (ASYNCIFY) until the display's next refresh or a key,
// whichever is first. So the machine follows the browser's clock, frames reach the canvas at the
// display's rate, and a hidden tab, which gets no refreshes, runs nothing at all.
//
// The page script (main.js) passes in `Module.page`, whose methods these calls use: present a
// frame, ring the bell, take a key, offer a download, report the end of the program, and the two
// waits.
#include <dirent.h>
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontends/web/keymap.h"
#include "platform/system.h"
#include "shell/program.h"

namespace {

// The DOS current directory: a folder of the page's memory file system. A file the program
// saves there is handed to the browser as a download and removed.
constexpr const char* kDosDirectory = "/zurg";

EM_JS(void, js_present, (const pc::u8* rgba, int width, int height), {
  Module["page"].present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, js_bell, (), { Module["page"].bell(); });
EM_JS(void, js_stdout_byte, (int byte), { Module["page"].stdoutByte(byte); });
EM_JS(int, js_take_key, (), { return Module["page"].takeKey(); });
EM_JS(void, js_download, (const char* name, const pc::u8* data, int size), {
  Module["page"].download(UTF8ToString(name), HEAPU8.slice(data, data + size));
});
EM_JS(void, js_started, (), { Module["page"].started(); });
EM_JS(void, js_ended, (int exit_code, const char* fault), {
  Module["page"].ended(exit_code, fault ? UTF8ToString(fault) : "");
});
// The two waits: until the next display refresh or a key, and until the reader asks to start the
// program again.
EM_ASYNC_JS(void, js_next_frame, (), { await Module["page"].nextFrame(); });
EM_ASYNC_JS(void, js_restart_wanted, (), { await Module["page"].restartWanted(); });

class PageHost : public pc::Host {
 public:
  void attach(platform::System* sys) { sys_ = sys; }

  bool realtime() const override { return true; }

  pc::Ticks clock_now() override {
    return static_cast<pc::Ticks>(emscripten_get_now() * (static_cast<double>(pc::kPitHz) / 1000.0));
  }

  void sleep_until(pc::Machine&, pc::Ticks deadline) override {
    if (hand_in_keys() || clock_now() >= deadline) return;
    show_frame();
    offer_saved_files();
    js_next_frame();
    hand_in_keys();
  }

  void key_wait(pc::Machine& m) override { m.wait_for_input(); }

  bool wants_retrace() const override { return true; }

  // What the monitor shows during this retrace; it reaches the canvas before the thread goes
  // back to the browser, and only when it differs from the frame already there.
  void retrace(pc::Machine& m) override { capture(m); }

  void bell() override { js_bell(); }
  void stdout_byte(pc::u8 b) override { js_stdout_byte(b); }

  // After the program: the screen as it was left, which no retrace has shown yet.
  void show_last_screen() {
    capture(sys_->machine);
    show_frame();
  }

  // Hands every file in the DOS directory to the browser as a download, then removes it.
  void offer_saved_files() {
    DIR* dir = ::opendir(kDosDirectory);
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const std::string path = std::string(kDosDirectory) + "/" + name;
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      std::vector<pc::u8> bytes;
      if (!read_whole(path, bytes)) continue;
      js_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
      ::unlink(path.c_str());
    }
  }

 private:
  struct Frame {
    int width = 0, height = 0;
    std::vector<pc::u8> indices;
    std::array<pc::u32, 16> palette{};
  };

  static bool read_whole(const std::string& path, std::vector<pc::u8>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    pc::u8 buf[4096];
    bool ok = true;
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0) ok = false;
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return ok;
  }

  // Keys the page has queued, into the keyboard buffer. True when any went in.
  bool hand_in_keys() {
    bool any = false;
    while (const int code = js_take_key()) {
      // A full buffer drops the key, as the keyboard interrupt would.
      sys_->bios.type_key(static_cast<pc::u16>(code));
      any = true;
    }
    return any;
  }

  void capture(pc::Machine& m) {
    captured_.width = m.vga.display_width();
    captured_.height = m.vga.display_height();
    captured_.indices.resize(static_cast<size_t>(captured_.width) * static_cast<size_t>(captured_.height));
    m.vga.render_indices(captured_.indices.data(), m.now());
    captured_.palette = m.vga.palette_rgb();
    have_capture_ = true;
  }

  void show_frame() {
    if (!have_capture_) return;
    have_capture_ = false;
    if (same_frame(captured_, shown_)) return;
    std::swap(captured_, shown_);
    // RGBA bytes in memory order, as ImageData holds them.
    std::array<pc::u32, 16> rgba;
    for (size_t i = 0; i < 16; ++i) {
      const pc::u32 c = shown_.palette[i];
      rgba[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    const size_t n = shown_.indices.size();
    pixels_.resize(n);
    const pc::u8* in = shown_.indices.data();
    pc::u32* out = pixels_.data();
    for (size_t i = 0; i < n; ++i) out[i] = rgba[in[i] & 15];
    js_present(reinterpret_cast<const pc::u8*>(out), shown_.width, shown_.height);
  }

  static bool same_frame(const Frame& a, const Frame& b) {
    return a.width == b.width && a.height == b.height && a.palette == b.palette &&
           std::memcmp(a.indices.data(), b.indices.data(), a.indices.size()) == 0;
  }

  platform::System* sys_ = nullptr;
  Frame captured_, shown_;
  bool have_capture_ = false;
  std::vector<pc::u32> pixels_;
};

}  // namespace

extern "C" {

// For the page script, which calls these straight (a wrapped call would take the paused program
// for its own): the machine's code for a key press, 0 when the machine gets nothing. The page
// writes KeyboardEvent.code into the buffer; `held` has the modifier bits of keymap.h.
EMSCRIPTEN_KEEPALIVE char* zurg_key_name_buffer() {
  static char buffer[64];
  return buffer;
}
EMSCRIPTEN_KEEPALIVE int zurg_translate_key(int held) {
  char* name = zurg_key_name_buffer();
  name[63] = 0;
  return web::translate_key(name, static_cast<unsigned>(held));
}

}  // extern "C"

int main() {
  ::mkdir(kDosDirectory, 0755);
  platform::SystemConfig config;
  config.dos.directory = kDosDirectory;
  for (;;) {
    PageHost host;
    std::string fault;
    int exit_code = -1;
    {
      auto sys = std::make_unique<platform::System>(host, config);
      host.attach(sys.get());
      js_started();
      try {
        if (sys->run(zurg::reader_executable())) exit_code = *sys->exit_code();
      } catch (const pc::MachineFault& e) {
        fault = e.what();
      }
      host.show_last_screen();
      host.offer_saved_files();
    }
    js_ended(exit_code, fault.empty() ? nullptr : fault.c_str());
    js_restart_wanted();
  }
}
