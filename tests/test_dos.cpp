// The DOS services, one row of their table at a time, and the file services' refusal of
// anything but a plain 8.3 name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/system.h"
#include "tests/harness.h"

namespace {

using pc::Regs;
using pc::u16;
using pc::u8;

struct OutHost : pc::Host {
  std::string out;
  int bells = 0;
  void stdout_byte(u8 b) override { out.push_back(static_cast<char>(b)); }
  void bell() override { ++bells; }
};

struct Bench {
  test::TempDir dir;
  OutHost host;
  std::unique_ptr<platform::System> sys;
  // `folder`: the DOS current directory when it is not `dir`.
  explicit Bench(std::optional<std::uint64_t> disk_free = {}, bool rename_refuses_existing = false,
                 const std::string& folder = {}) {
    platform::SystemConfig cfg;
    cfg.dos.directory = folder.empty() ? dir.path().string() : folder;
    cfg.dos.disk_free = disk_free;
    cfg.dos.rename_refuses_existing = rename_refuses_existing;
    sys = std::make_unique<platform::System>(host, cfg);
  }
  pc::Machine& m() { return sys->machine; }
  void put(u16 seg, u16 off, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) m().write8(pc::linear(seg, static_cast<u16>(off + i)), static_cast<u8>(s[i]));
  }
  Regs dos(Regs r) {
    m().software_interrupt(0x21, r);
    return r;
  }
  Regs create(const std::string& name) {
    put(0x3000, 0, name + std::string(1, '\0'));
    Regs r;
    r.set_ah(0x3C);
    r.ds = 0x3000;
    return dos(r);
  }
  // INT 21h AH=3Eh: closes the handle.
  Regs close(u16 handle) {
    Regs r;
    r.set_ah(0x3E);
    r.set_bx(handle);
    return dos(r);
  }
  // INT 21h AH=40h: writes `bytes` (at most 64 KiB) through the handle.
  Regs write(u16 handle, const std::string& bytes) {
    put(0x4000, 0, bytes);
    Regs r;
    r.set_ah(0x40);
    r.set_bx(handle);
    r.set_cx(static_cast<u16>(bytes.size()));
    r.ds = 0x4000;
    return dos(r);
  }
  // INT 21h AH=56h: renames `from` to `to`.
  Regs rename(const std::string& from, const std::string& to) {
    put(0x3000, 0, from + std::string(1, '\0') + to + std::string(1, '\0'));
    Regs r;
    r.set_ah(0x56);
    r.ds = r.es = 0x3000;
    r.set_di(static_cast<u16>(from.size() + 1));
    return dos(r);
  }
  // The program's end, as the terminate service ends it.
  void end() { sys->dos.release_files(true); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

void put_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(Dos, DisplayStringAndCharacterOutputReachStandardOutputButTheBellRings) {
  Bench b;
  b.put(0x3000, 0, "\r\nhello$ignored");
  Regs r;
  r.set_ah(0x09);
  r.ds = 0x3000;
  b.dos(r);
  r = {};
  r.set_ah(0x02);
  r.set_dl('!');
  b.dos(r);
  r.set_dl(0x07);
  b.dos(r);
  EXPECT_EQ(b.host.out, "\r\nhello!");
  EXPECT_EQ(b.host.bells, 1);
  EXPECT_EQ(b.m().bells, 1u);
}

TEST(Dos, GetAndSetInterruptVector) {
  Bench b;
  Regs r;
  r.set_ax(0x3508);
  r = b.dos(r);
  EXPECT_EQ((pc::FarPtr{r.es, r.bx()}), platform::Bios::timer_handler());
  r = {};
  r.set_ax(0x2508);
  r.ds = 0x1234;
  r.set_dx(0x5678);
  b.dos(r);
  EXPECT_EQ(b.m().vector(8), (pc::FarPtr{0x1234, 0x5678}));
  EXPECT_EQ(b.m().read16(0x20), 0x5678);  // the vector table is memory
  EXPECT_EQ(b.m().read16(0x22), 0x1234);
}

TEST(Dos, CreateWriteCloseMakeTheFileInTheCurrentDirectory) {
  Bench b;
  Regs r = b.create("zurg02_3.txt");
  ASSERT_FALSE(r.carry());
  const u16 handle = r.ax();
  r = b.write(handle, std::string("abc\r\n\xFF", 6));
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax(), 6);
  EXPECT_FALSE(b.close(handle).carry());
  b.end();
  EXPECT_EQ(test::read_file(b.dir.file("zurg02_3.txt")), std::string("abc\r\n\xFF", 6));
  // Creating it again empties it.
  r = b.create("ZURG02_3.TXT");
  ASSERT_FALSE(r.carry());
  b.close(r.ax());
  b.end();
  EXPECT_EQ(std::filesystem::file_size(b.dir.file("zurg02_3.txt")), 0u);
  EXPECT_EQ(b.names(), std::vector<std::string>{"zurg02_3.txt"});
}

// Until the program renames a file it made (or ends), the folder shows nothing of it: not under
// its name, not under any other; what was there keeps its bytes.
TEST(Dos, AFileTheProgramMakesTakesItsNameOnlyAtTheRenameOrTheEnd) {
  Bench b;
  put_file(b.dir.file("a.txt"), "old");
  const u16 tmp = b.create("a.$$$").ax();
  b.write(tmp, "new");
  EXPECT_EQ(b.names(), std::vector<std::string>{"a.txt"});
  b.close(tmp);
  EXPECT_EQ(b.names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(test::read_file(b.dir.file("a.txt")), "old");
  EXPECT_FALSE(b.rename("a.$$$", "a.txt").carry());
  EXPECT_EQ(b.names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(test::read_file(b.dir.file("a.txt")), "new");
  EXPECT_TRUE(b.rename("a.$$$", "b.txt").carry());  // it went under its new name

  // A file closed and never renamed takes its name at the end; one still open when the machine
  // is switched off is dropped, unfinished.
  b.close(b.create("closed.txt").ax());
  b.write(b.create("open.txt").ax(), "half");
  b.sys->dos.release_files(false);
  EXPECT_EQ(b.names(), (std::vector<std::string>{"a.txt", "closed.txt"}));
}

// Two readers saving one article into one folder at once, their steps interleaved: each writes
// its own temporary, each rename puts a complete file in place, the later one wins.
TEST(Dos, TwoProgramsSavingTheSameFileAtOnceEachPutTheirWholeFileInPlace) {
  Bench a, b({}, false, a.dir.path().string());
  const std::string first(300, 'A'), second(300, 'B');
  const u16 ha = a.create("zurg02_1.$$$").ax();
  a.write(ha, first.substr(0, 100));
  // The second one saves from start to end while the first is half way.
  const u16 hb = b.create("zurg02_1.$$$").ax();
  b.write(hb, second);
  b.close(hb);
  EXPECT_FALSE(b.rename("zurg02_1.$$$", "zurg02_1.txt").carry());
  EXPECT_EQ(test::read_file(a.dir.file("zurg02_1.txt")), second);
  a.write(ha, first.substr(100));
  a.close(ha);
  EXPECT_FALSE(a.rename("zurg02_1.$$$", "zurg02_1.txt").carry());
  EXPECT_EQ(test::read_file(a.dir.file("zurg02_1.txt")), first);
  EXPECT_EQ(a.names(), std::vector<std::string>{"zurg02_1.txt"});
}

TEST(Dos, FileServicesTakeOnlyAPlainEightDotThreeName) {
  const char* kBad[] = {"",       "a:zurg.txt", "dir\\x.txt",      "dir/x.txt", "..",       "../x.txt",
                        ".txt",   "x.",         "toolongname.txt", "a.text",    "a b.txt",  "a*.txt",
                        "a?.txt", "con",        "CON.TXT",         "nul",       "lpt1.txt", "x.y.z",
                        "a\"b",   "a+b.txt"};
  for (const char* name : kBad) {
    Bench b;
    const Regs r = b.create(name);
    EXPECT_TRUE(r.carry()) << name;
    EXPECT_NE(r.ax(), 0) << name;
    EXPECT_TRUE(std::filesystem::is_empty(b.dir.path())) << name;
  }
  for (const char* good : {"zurg02_0.txt", "A", "12345678.123", "x_y-z~.$$$", "READ!ME"}) {
    EXPECT_TRUE(platform::is_plain_83_name(good)) << good;
  }
}

TEST(Dos, CreateDoesNotFollowALinkOutOfTheDirectory) {
  Bench b;
  test::TempDir elsewhere;
  std::filesystem::create_symlink(elsewhere.file("target.txt"), b.dir.file("link.txt"));
  EXPECT_TRUE(b.create("link.txt").carry());
  EXPECT_FALSE(std::filesystem::exists(elsewhere.file("target.txt")));
}

TEST(Dos, AFullDiskStoresFewerBytesAndSaysHowMany) {
  Bench b(4);
  Regs r = b.create("full.txt");
  ASSERT_FALSE(r.carry());
  Regs w = b.write(r.ax(), std::string(10, 'x'));
  EXPECT_FALSE(w.carry());
  EXPECT_EQ(w.ax(), 4);
  b.close(r.ax());
  b.end();
  EXPECT_EQ(std::filesystem::file_size(b.dir.file("full.txt")), 4u);
}

TEST(Dos, RenameReplacesAndDeleteRemoves) {
  Bench b;
  put_file(b.dir.file("a.$$$"), "new");
  put_file(b.dir.file("a.txt"), "old");
  EXPECT_FALSE(b.rename("a.$$$", "a.txt").carry());
  EXPECT_EQ(b.names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(test::read_file(b.dir.file("a.txt")), "new");
  b.put(0x3000, 0, std::string("a.txt\0", 6));
  Regs r;
  r.set_ah(0x41);
  r.ds = 0x3000;
  EXPECT_FALSE(b.dos(r).carry());
  EXPECT_TRUE(b.dos(r).carry());  // gone
  EXPECT_TRUE(std::filesystem::is_empty(b.dir.path()));
  // Deleting a file the program made and never named drops it, and leaves the host's file of
  // that name, which is not the program's.
  put_file(b.dir.file("b.txt"), "someone's");
  b.close(b.create("b.txt").ax());
  b.put(0x3000, 0, std::string("b.txt\0", 6));
  EXPECT_FALSE(b.dos(r).carry());
  b.end();
  EXPECT_EQ(test::read_file(b.dir.file("b.txt")), "someone's");
}

TEST(Dos, RenameOntoAnExistingFileCanBeRefusedAsDosDoes) {
  for (const bool refuse : {false, true}) {
    for (const bool made : {false, true}) {  // the file renamed: one the program made, or one on disk
      SCOPED_TRACE(std::string(refuse ? "refuses" : "replaces") + (made ? ", a file made" : ", a file on disk"));
      Bench b({}, refuse);
      put_file(b.dir.file("a.txt"), "old");
      if (made) b.close(b.create("a.$$$").ax());
      else put_file(b.dir.file("a.$$$"), "");
      const Regs out = b.rename("a.$$$", "a.txt");
      EXPECT_EQ(out.carry(), refuse);
      if (refuse) {
        EXPECT_EQ(out.ax(), platform::dos_error::kAccessDenied);
      }
      EXPECT_EQ(test::read_file(b.dir.file("a.txt")), refuse ? "old" : "");
      EXPECT_EQ(b.rename("a.$$$", "b.txt").carry(), !refuse);  // a free name is taken either way
      EXPECT_EQ(std::filesystem::exists(b.dir.file("b.txt")), refuse);
      b.end();
      EXPECT_FALSE(std::filesystem::exists(b.dir.file("a.$$$")));
    }
  }
}

TEST(Dos, UnknownFunctionSetsCarry) {
  Bench b;
  Regs r;
  r.set_ah(0x99);
  r = b.dos(r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax(), platform::dos_error::kInvalidFunction);
}

}  // namespace

namespace {

TEST(DosLoader, RelocatesTheImageAndSizesTheBlockAsTheHeaderAsks) {
  struct Case {
    pc::u16 max_extra;
    bool all_memory;
  };
  for (const Case c : {Case{0x0100, false}, Case{0xFFFF, true}}) {
    OutHost host;
    platform::System sys(host);
    std::vector<u8> image(48, 0);
    image[0x10] = 0x02;  // a word holding paragraph 2 of the image
    const std::vector<u16> relocs = {0x10};
    platform::Executable exe;
    exe.image = image;
    exe.relocations = relocs;
    exe.entry = 0;
    exe.max_extra = c.max_extra;
    u16 seen_word = 0, seen_top = 0, seen_cs = 0, seen_ds = 0;
    exe.code = {{0, [&](platform::RealMode& cpu, Regs& r) {
                   seen_cs = r.cs;
                   seen_ds = r.ds;
                   seen_word = cpu.read16(r.cs, 0x10);
                   seen_top = cpu.read16(r.ds, 2);
                   Regs t;
                   t.set_ax(0x4C07);
                   cpu.intr(0x21, t);
                 }}};
    ASSERT_TRUE(sys.run(exe));
    EXPECT_EQ(sys.exit_code(), 7);
    EXPECT_EQ(seen_cs, sys.dos.load_segment());
    EXPECT_EQ(seen_ds, sys.dos.psp_segment());
    EXPECT_EQ(seen_word, seen_cs + 2);
    EXPECT_EQ(seen_top, c.all_memory ? 0xA000 : seen_cs + 3 + 0x100);
  }
}

}  // namespace
