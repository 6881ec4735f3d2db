// The page's host: the same program on the same virtual PC, in a browser tab. The machine runs on
// the page's one thread; every wait of the machine comes here, and a wait that has to let time
// pass hands the thread back to the browser (ASYNCIFY) until the display's next refresh or a key,
// whichever is first (until the machine's own deadline before the first screen that waits for a
// key, the first one shown, and while the guide's keys go in). So the machine follows the
// browser's clock, frames reach the canvas at the display's rate, and a hidden tab, which gets no
// refreshes, runs nothing at all.
//
// The page script (main.js) passes in `Module.page`, whose methods these calls use: present a
// frame, show the screen's text, ring the bell, take what the person did, offer a download, say
// where the reader is and what the search prompt says, report the end of the program, and the
// two waits.
//
// The text layer, for screen readers and for copying: whenever the program waits for a key, and
// so has finished drawing, the reader's view is read off the screen's characters (the frame's
// glyph matches, frontends/app/reader_view.h) and, when it differs from the last one, handed
// to the page with what a screen reader should hear. The scroller and the pulse, which change
// the screen while the program waits, are never read.
//
// The pointer, links, search and the place kept go through the launcher's guide
// (frontends/app/guide.h), as in the window and the terminal: the page hands in key presses (with
// the text they type), pointer events in machine pixels and places asked for ("3:41"); the guide
// answers with keys typed into the machine's keyboard, and with the search prompt and its marks,
// which are painted over a copy of the frame (overlay::Composer), never into the machine.
#include <dirent.h>
#include <emscripten.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontends/app/export.h"
#include "frontends/app/guide.h"
#include "frontends/app/reader_view.h"
#include "frontends/app/run_reader.h"
#include "frontends/common/screen_text.h"
#include "frontends/web/keymap.h"
#include "pc/host.h"

namespace {

// The DOS current directory: a folder of the page's memory file system. A file the program
// saves there is handed to the browser as a download and removed.
constexpr const char* kDosDirectory = "/zurg";

// The frame is `width` x `height` RGBA pixels that stay where they are in the module's memory
// (which never grows); only the rectangle x, y, w, h of it changed since the last call.
EM_JS(void, js_present, (const pc::u8* rgba, int width, int height, int x, int y, int w, int h), {
  Module["page"].present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height, x, y, w, h);
});
// The reader's view as JSON (see PageHost::show_text).
EM_JS(void, js_text, (const char* json), { Module["page"].text(JSON.parse(UTF8ToString(json))); });
EM_JS(void, js_bell, (), { Module["page"].bell(); });
EM_JS(void, js_stdout_byte, (int byte), { Module["page"].stdoutByte(byte); });
// The next thing the person did, oldest first: 0 none; 1 a key press, nums[0] the key as
// zurg_translate_key gives it (0: none of the machine's) and `text` what it types; 2 a pointer
// event, nums = kind, x, y (machine pixels), ms, wheel notches; 3 a place asked for, `text` as
// in a link's fragment ("3:41"; anything else: the menu).
EM_JS(int, js_take_event, (double* nums, char* text, int text_size), {
  const e = Module["page"].takeEvent();
  if (!e) return 0;
  for (let i = 0; i < (e.nums || []).length; ++i) HEAPF64[(nums >> 3) + i] = e.nums[i];
  stringToUTF8(e.text || "", text, text_size);
  return e.kind;
});
// The fragment the page was opened at, without its "#".
EM_JS(void, js_fragment, (char* text, int text_size), { stringToUTF8(Module["page"].fragment(), text, text_size); });
// Where the screen shows the reader: kind 0 neither, 1 the menu (article: the one highlighted),
// 2 an article with `top` (0-based) at the top of its window.
EM_JS(void, js_place, (int kind, int article, int top, const char* title),
      { Module["page"].place(kind, article, top, UTF8ToString(title)); });
EM_JS(void, js_prompt, (int open, const char* line, const char* status),
      { Module["page"].prompt(open, UTF8ToString(line), UTF8ToString(status)); });
EM_JS(void, js_save_failed, (const char* name), { Module["page"].saveFailed(UTF8ToString(name)); });
EM_JS(void, js_download, (const char* name, const pc::u8* data, int size),
      { Module["page"].download(UTF8ToString(name), HEAPU8.slice(data, data + size)); });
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
EM_JS(void, js_ended, (int exit_code, const char* fault),
      { Module["page"].ended(exit_code, fault ? UTF8ToString(fault) : ""); });
// The waits: until the next display refresh or a key; for `ms` or a key (before the first
// screen, and while the guide's keys go in); and until the reader asks to start the program again.
EM_ASYNC_JS(void, js_next_frame, (), { await Module["page"].nextFrame(); });
EM_ASYNC_JS(void, js_sleep_ms, (double ms), { await Module["page"].sleep(ms); });
EM_ASYNC_JS(void, js_restart_wanted, (), { await Module["page"].restartWanted(); });

class PageHost : public pc::Host {
 public:
  explicit PageHost(std::optional<launcher::Target> open) : open_(open), composer_(launcher::reader_font()) {}

  bool realtime() const override { return true; }

  pc::Ticks clock_now() override {
    return static_cast<pc::Ticks>(emscripten_get_now() * (static_cast<double>(pc::kPitHz) / 1000.0));
  }

  void sleep_until(pc::Console& c, pc::Ticks deadline) override {
    if (hand_in(c) || clock_now() >= deadline) return;
    if (!key_waited_) {
      // Until the first screen waits for a key nothing is shown (what was drawn goes to the
      // canvas with that screen), so the machine sleeps to its own deadline, a millisecond or
      // two away, not to the display's next refresh.
      sleep_to(deadline);
      return;
    }
    show_frame();
    offer_saved_files();
    // While the guide's keys are on their way the program takes one a retrace, and a wait for
    // the display's next refresh, which keeps no step with the machine's retraces, would hold
    // each of them back by up to a refresh: the machine sleeps to its own deadline then, and the
    // canvas gets what it drew at each wake.
    if (guide_ && guide_->navigator().busy()) sleep_to(deadline);
    else js_next_frame();
    // The guide lays out all ten articles when it is made, which takes a while: not before the
    // first screen that waits for a key has been shown.
    if (!guide_ && key_waited_) guide_.emplace(launcher::GuideOptions{open_, nullptr});
    hand_in(c);
  }

  bool wants_frames() const override { return true; }

  // What the monitor shows during this retrace; it reaches the canvas before the thread goes
  // back to the browser, and only the part of it that differs from the frame already there.
  // The guide reads it first: the keys it asks for are typed at the next wait.
  void frame(const pc::Frame& f) override {
    last_frame_ = &f;
    if (!guide_) return capture(f);
    for (const auto& k : guide_->frame(f)) guide_keys_.push_back(k);
    tell_place();
    capture(composer_.compose(f, guide_->overlay()));
  }

  // The program has drawn what the last key asked for and waits for the next.
  void key_wait(pc::Console& c) override {
    const pc::Frame& f = c.frame();
    last_frame_ = &f;
    capture(guide_ ? composer_.compose(f, guide_->overlay()) : f);
    // The picture first, then its text, which takes longer to read off the screen.
    show_frame();
    show_text(f);
    key_waited_ = true;
    pc::Host::key_wait(c);
  }

  void bell() override { js_bell(); }
  void stdout_byte(pc::u8 b) override { js_stdout_byte(b); }

  // After the program: the screen as it was left, which no retrace has shown yet.
  void show_last_screen(pc::Console& c) {
    const pc::Frame& f = c.frame();
    capture(f);
    show_frame();
    show_text(f);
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
      if (!read_whole(path, bytes)) {
        js_save_failed(name.c_str());
        ::unlink(path.c_str());
        continue;
      }
      js_download(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
      ::unlink(path.c_str());
    }
  }

 private:
  // Sleeps until the host's clock reads `deadline` (or a key comes); no time at all once it is past.
  void sleep_to(pc::Ticks deadline) {
    const pc::Ticks now = clock_now();
    js_sleep_ms(deadline > now ? static_cast<double>(deadline - now) * (1000.0 / static_cast<double>(pc::kPitHz))
                               : 0.0);
  }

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

  // {"kind": "menu" | "article" | "none", "entries": [[title, byline], ...], "selected": n,
  //  "title": ..., "byline": ..., "lines": [20 strings], "status": ..., "say": ...}
  void show_text(const pc::Frame& f) {
    frontend::ReaderView view = frontend::read_view(f);
    if (shown_ && view == view_) return;
    const std::string say = frontend::announcement(view_, view);
    using frontend::json_quote;
    using Kind = frontend::ReaderView::Kind;
    std::string j = "{\"kind\": ";
    j += view.kind == Kind::menu ? "\"menu\"" : view.kind == Kind::article ? "\"article\"" : "\"none\"";
    j += ", \"entries\": [";
    for (size_t i = 0; i < view.entries.size(); ++i)
      j += (i ? ", [" : "[") + json_quote(view.entries[i].title) + ", " + json_quote(view.entries[i].byline) + "]";
    j += "], \"selected\": " + std::to_string(view.selected);
    j += ", \"title\": " + json_quote(view.title) + ", \"byline\": " + json_quote(view.byline) + ", \"lines\": [";
    for (size_t i = 0; i < view.lines.size(); ++i) j += (i ? ", " : "") + json_quote(view.lines[i]);
    j += "], \"status\": " + json_quote(view.status) + ", \"say\": " + json_quote(say) + "}";
    js_text(j.c_str());
    view_ = std::move(view);
    shown_ = true;
  }

  // The keys the guide asked for, then what the person did since the last look, in order: keys
  // onto the machine's keyboard unless the guide takes them (the search prompt's), pointer events
  // and places asked for to the guide. True when anything came.
  bool hand_in(pc::Console& c) {
    if (!guide_) return false;  // what the person did waits for it
    bool any = !guide_keys_.empty();
    for (const auto& k : guide_keys_) c.type(k);
    guide_keys_.clear();
    double nums[5] = {};
    char text[64];
    while (const int kind = js_take_event(nums, text, sizeof text)) {
      any = true;
      if (kind == 1) {
        const auto token = web::decode_key(static_cast<int>(nums[0]));
        if (token) {
          if (guide_->key(*token, text)) c.type(*token);
        } else if (text[0]) {
          guide_->text(text);
        }
      } else if (kind == 2 && last_frame_) {
        launcher::PointerEvent e;
        e.kind = static_cast<launcher::PointerEvent::Kind>(std::clamp(static_cast<int>(nums[0]), 0, 4));
        e.x = nums[1];
        e.y = nums[2];
        e.ms = nums[3];
        e.notches = static_cast<int>(nums[4]);
        if (const auto k = guide_->pointer(e, *last_frame_)) c.type(*k);
      } else if (kind == 3) {
        guide_->go(launcher::parse_target(text));
        retell_ = true;  // the page hears the place once there, even where the reader was already
      }
    }
    tell_prompt();
    return any;
  }

  // The page hears where the reader is whenever that changes, for its address and the place it
  // keeps.
  void tell_place() {
    const launcher::Place& p = guide_->navigator().seen();
    if (retell_ && !guide_->navigator().busy()) told_ = retell_ = false;
    if (told_ && p == place_) return;
    place_ = p;
    told_ = true;
    using Kind = launcher::Place::Kind;
    const int kind = p.kind == Kind::menu ? 1 : p.kind == Kind::article ? 2 : 0;
    const auto& articles = launcher::shown_articles();
    const std::string title = p.article >= 0 && p.article < static_cast<int>(articles.size())
                                  ? articles[static_cast<size_t>(p.article)].title
                                  : "";
    js_place(kind, p.article, p.top, title.c_str());
  }

  // And what the search prompt says, when that changed.
  void tell_prompt() {
    const auto& prompt = guide_->prompt();
    const std::string line = prompt.open() ? prompt.line() : "";
    if (line == prompt_line_ && prompt.open() == prompt_open_) return;
    prompt_line_ = line;
    prompt_open_ = prompt.open();
    js_prompt(prompt_open_, line.c_str(), prompt.open() ? prompt.status().c_str() : "");
  }

  // The frame tracker finds the cells whose pixels or colours changed (while the menu waits, the
  // scroller's 16 cells in the pulsing colour); only they are converted to RGBA, into the frame
  // the canvas was last given, and only their bounding rectangle goes to the canvas.
  void capture(const pc::Frame& f) {
    if (!f.any_changed) return;
    width_ = f.width;
    height_ = f.height;
    const int width = f.width, height = f.height;
    if (f.mode_changed) {
      pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
      dirty_ = {};  // every cell is marked, and the old mode's rectangle may not fit the new
    }
    // RGBA bytes in memory order, as ImageData holds them.
    std::array<pc::u32, 16> rgba;
    for (size_t i = 0; i < 16; ++i) {
      const pc::u32 c = f.palette[i];
      rgba[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    constexpr int kW = pc::Frame::kCellW, kH = pc::Frame::kCellH;
    for (int r = 0; r < f.rows(); ++r) {
      for (int c = 0; c < pc::Frame::kCols; ++c) {
        if (!f.dirty(r, c)) continue;
        for (int y = r * kH; y < (r + 1) * kH; ++y) {
          const size_t at = static_cast<size_t>(y * width + c * kW);
          const pc::u8* in = f.indices + at;
          pc::u32* out = pixels_.data() + at;
          for (int x = 0; x < kW; ++x) out[x] = rgba[in[x] & 15];
        }
        dirty_.add(c * kW, r * kH, (c + 1) * kW, (r + 1) * kH);
      }
    }
  }

  void show_frame() {
    if (dirty_.empty()) return;
    js_present(reinterpret_cast<const pc::u8*>(pixels_.data()), width_, height_, dirty_.x0, dirty_.y0,
               dirty_.x1 - dirty_.x0, dirty_.y1 - dirty_.y0);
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

  std::optional<launcher::Target> open_;  // where the page's address asks to go
  std::optional<launcher::Guide> guide_;
  bool key_waited_ = false;
  overlay::Composer composer_;
  const pc::Frame* last_frame_ = nullptr;
  std::vector<pc::KeyToken> guide_keys_;  // asked for at the last frame
  launcher::Place place_;                 // as the page last heard it
  bool told_ = false;
  bool retell_ = false;  // a place was asked for: tell it once the reader is there
  std::string prompt_line_;
  bool prompt_open_ = false;

  frontend::ReaderView view_;  // what the text layer shows
  bool shown_ = false;
  int width_ = 640, height_ = 400;
  std::vector<pc::u32> pixels_;  // the frame as RGBA, what the canvas shows once dirty_ is sent
  Rect dirty_;
};

}  // namespace

extern "C" {

// For the page script, which calls these straight (a wrapped call would take the paused program
// for its own): the machine's key for a key press as a number, 0 when the machine gets nothing. The page
// writes KeyboardEvent.code into the buffer; `held` has the modifier bits of keymap.h.
EMSCRIPTEN_KEEPALIVE char* zurg_key_name_buffer() {
  static char buffer[64];
  return buffer;
}
EMSCRIPTEN_KEEPALIVE int zurg_translate_key(int held) {
  char* name = zurg_key_name_buffer();
  name[63] = 0;
  return web::encode_key(web::translate_key(name, static_cast<unsigned>(held)));
}
// For the page's test: the name of a key zurg_translate_key gave, into the name buffer.
EMSCRIPTEN_KEEPALIVE void zurg_key_name(int key) {
  const std::string name = web::key_name(key);
  char* buffer = zurg_key_name_buffer();
  name.copy(buffer, 63);
  buffer[std::min<size_t>(name.size(), 63)] = 0;
}

}  // extern "C"

int main() {
  ::mkdir(kDosDirectory, 0755);
  kit::ReaderConfig config;
  config.directory = kDosDirectory;
  for (;;) {
    char fragment[64];
    js_fragment(fragment, sizeof fragment);
    PageHost host(launcher::parse_target(fragment));
    js_started();
    const launcher::Outcome o = launcher::run_reader(host, config, [&](pc::Console& c, const launcher::Outcome&) {
      host.show_last_screen(c);
      host.offer_saved_files();
    });
    js_ended(o.ended ? o.exit_code : -1, o.fault.empty() ? nullptr : o.fault.c_str());
    js_restart_wanted();
  }
}
