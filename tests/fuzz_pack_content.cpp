// libFuzzer target: the content packer's readers on one file of an otherwise good issue. The
// first byte picks the file (a: article 3, f: font, l: logo, s: scroller, e: exit screen), the
// rest is its text. Properties: every error names that file and a line within it (or the one
// just after its end, for what is missing); an issue that is accepted packs, and loads: DOS
// gives the program room for the image and the line buffer, and each article table entry leads
// to that article's bytes and its FFh terminator.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/system.h"
#include "tools/pack/content_source.h"
#include "tools/pack/image.h"

namespace fs = std::filesystem;

namespace {

struct Issue {
  fs::path dir;
  std::map<char, std::string> rel;       // selector: path below the content folder
  std::map<char, std::string> original;  // its good text
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(const fs::path& p, const std::string& text) {
  std::ofstream o(p, std::ios::binary | std::ios::trunc);
  o << text;
}

// The copy's folder, kept where no destructor reaches it: the clean-up at exit runs after the
// statics are gone.
char g_copy[4096];

void remove_copy() {
  std::error_code ec;
  if (g_copy[0]) fs::remove_all(g_copy, ec);
}

// Copies that runs which did not reach their exit (a crash, a kill) left: their process is gone.
void remove_abandoned_copies(const fs::path& base) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("zurg-fuzz-content-", 0) != 0) continue;
    const long pid = std::strtol(n.c_str() + 18, nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
}

Issue& issue() {
  static Issue is = [] {
    Issue i;
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    remove_abandoned_copies(base);
    i.dir = base / ("zurg-fuzz-content-" + std::to_string(::getpid()));
    fs::remove_all(i.dir);
    std::snprintf(g_copy, sizeof g_copy, "%s", i.dir.c_str());
    std::atexit(remove_copy);
    fs::copy(ZURG_CONTENT_DIR, i.dir, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(i.dir / "articles"))
      if (e.path().filename().string().rfind("3-", 0) == 0) i.rel['a'] = "articles/" + e.path().filename().string();
    i.rel['f'] = "font.txt";
    i.rel['l'] = "logo.txt";
    i.rel['s'] = "scroller.txt";
    i.rel['e'] = "exit_screen.txt";
    for (const auto& [k, r] : i.rel) i.original[k] = slurp(i.dir / r);
    return i;
  }();
  return is;
}

void check_error(const std::string& msg, const std::string& rel, const std::string& text) {
  const std::string want = "content/" + rel + ":";
  if (msg.rfind(want, 0) != 0) std::abort();
  size_t i = want.size();
  unsigned long line = 0;
  while (i < msg.size() && msg[i] >= '0' && msg[i] <= '9')
    line = line * 10 + static_cast<unsigned long>(msg[i++] - '0');
  if (i == want.size() || i >= msg.size() || msg[i] != ':') std::abort();
  // A line of the file, or the one just after its end where something missing belongs.
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (line < 1 || line > lines + 1) std::abort();
}

void check_loads(const pack::Content& c, const pack::Image& im) {
  static pc::Host host;
  static platform::System sys(host);  // one machine, loaded afresh each time
  platform::Executable exe;
  exe.image = im.bytes;
  exe.relocations = im.relocations;
  std::uint32_t table = 0;
  for (const auto& [name, off] : im.symbols)
    if (name == "kArticleTable") table = off;
  bool good = false;
  exe.code = {{0, [&](platform::RealMode& cpu, pc::Regs& r) {
                 const std::uint32_t block_end = cpu.read16(r.ds, 2);
                 good = r.cs + (im.bytes.size() + 15) / 16 + pack::kLineBufferBytes / 16 <= block_end;
                 for (size_t a = 0; a < c.articles.size() && good; ++a) {
                   const pc::u16 seg = cpu.read16(r.cs, static_cast<pc::u16>(table + 2 * a));
                   const auto& bytes = c.articles[a].bytes;
                   for (size_t k = 0; k <= bytes.size() && good; ++k) {
                     const pc::u8 want = k < bytes.size() ? bytes[k] : 0xFF;
                     good = sys.machine.read8(pc::linear(seg, 0) + static_cast<pc::u32>(k)) == want;
                   }
                 }
                 pc::Regs t;
                 t.set_ax(0x4C00);
                 cpu.intr(0x21, t);
               }}};
  if (!sys.run(exe) || !good) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  Issue& is = issue();
  static const char kPick[] = "aflse";
  const char pick = is.rel.count(static_cast<char>(data[0])) ? static_cast<char>(data[0]) : kPick[data[0] % 5];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const fs::path file = is.dir / is.rel[pick];
  put(file, text);
  try {
    const pack::Content c = pack::read_content(is.dir);
    check_loads(c, pack::build(c));
  } catch (const pack::ContentError& e) {
    check_error(e.what(), is.rel[pick], text);
  }
  put(file, is.original[pick]);
  return 0;
}
