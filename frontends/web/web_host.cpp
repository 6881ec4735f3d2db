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
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/frame.h"
#include "frontends/web/keymap.h"
#include "platform/system.h"
#include "shell/program.h"

namespace {

// The DOS current directory: a folder of the page's memory file system. A file the program
// saves there is handed to the browser as a download and removed.
constexpr const char* kDosDirectory = "/zurg";

// The frame is `width` x `height` RGBA pixels that stay where they are in the module's memory
// (which never grows); only the rectangle x, y, w, h of it changed since the last call.
EM_JS(void, js_present, (const pc::u8* rgba, int width, int height, int x, int y, int w, int h), {
  Module["page"].present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height, x, y, w, h);
});
EM_JS(void, js_bell, (), { Module["page"].bell(); });
EM_JS(void, js_stdout_byte, (int byte), { Module["page"].stdoutByte(byte); });
EM_JS(int, js_take_key, (), { return Module["page"].takeKey(); });
EM_JS(void, js_download, (const char* name, const pc::u8* data, int size), {
  Module["page"].download(UTF8ToString(name), HEAPU8.slice(data, data + size));
});
// Whether the DOS directory holds anything but "." and "..": its node in the memory file system,
// found once, lists its entries, which costs a small part of opening the directory (or looking
// its path up) at every frame.
EM_JS(int, js_folder_has_entries, (const char* path), {
  try {
    const node = Module["dosFolder"] || (Module["dosFolder"] = FS.lookupPath(UTF8ToString(path)).node);
    return node.node_ops.readdir(node).length > 2;
  } catch (e) {
    return 0;
  }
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
  // back to the browser, and only the part of it that differs from the frame already there.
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
    if (!js_folder_has_entries(kDosDirectory)) return;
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

  // The frame tracker finds the cells whose pixels or colours changed (while the menu waits, the
  // scroller's 16 cells in the pulsing colour); only they are converted to RGBA, into the frame
  // the canvas was last given, and only their bounding rectangle goes to the canvas.
  void capture(pc::Machine& m) {
    if (!tracker_.update(m)) return;
    const int width = tracker_.width(), height = tracker_.height();
    if (tracker_.mode_changed()) {
      pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
      dirty_ = {};  // every cell is marked, and the old mode's rectangle may not fit the new
    }
    // RGBA bytes in memory order, as ImageData holds them.
    std::array<pc::u32, 16> rgba;
    for (size_t i = 0; i < 16; ++i) {
      const pc::u32 c = tracker_.palette()[i];
      rgba[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    constexpr int kW = live::FrameTracker::kCellW, kH = live::FrameTracker::kCellH;
    for (int r = 0; r < tracker_.rows(); ++r) {
      for (int c = 0; c < live::FrameTracker::kCols; ++c) {
        if (!tracker_.dirty(r, c)) continue;
        for (int y = r * kH; y < (r + 1) * kH; ++y) {
          const size_t at = static_cast<size_t>(y * width + c * kW);
          const pc::u8* in = tracker_.indices() + at;
          pc::u32* out = pixels_.data() + at;
          for (int x = 0; x < kW; ++x) out[x] = rgba[in[x] & 15];
        }
        dirty_.add(c * kW, r * kH, (c + 1) * kW, (r + 1) * kH);
      }
    }
  }

  void show_frame() {
    if (dirty_.empty()) return;
    js_present(reinterpret_cast<const pc::u8*>(pixels_.data()), tracker_.width(), tracker_.height(), dirty_.x0,
               dirty_.y0, dirty_.x1 - dirty_.x0, dirty_.y1 - dirty_.y0);
    dirty_ = {};
  }

  // The part of the frame changed since the canvas was last given it.
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0; }
    void add(int ax0, int ay0, int ax1, int ay1) {
      if (empty()) {
        *this = {ax0, ay0, ax1, ay1};
        return;
      }
      x0 = std::min(x0, ax0), y0 = std::min(y0, ay0), x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
    }
  };

  platform::System* sys_ = nullptr;
  live::FrameTracker tracker_;
  std::vector<pc::u32> pixels_;  // the frame as RGBA, what the canvas shows once dirty_ is sent
  Rect dirty_;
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
