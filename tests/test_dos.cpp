// The DOS services, one row of their table at a time, and the file services' refusal of
// anything but a plain 8.3 name.
#include <gtest/gtest.h>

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
  explicit Bench(std::optional<std::uint64_t> disk_free = {}, bool rename_refuses_existing = false) {
    platform::SystemConfig cfg;
    cfg.dos.directory = dir.path().string();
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
};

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
  b.put(0x4000, 0, std::string("abc\r\n\xFF", 6));
  r = {};
  r.set_ah(0x40);
  r.set_bx(handle);
  r.set_cx(6);
  r.ds = 0x4000;
  r = b.dos(r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax(), 6);
  EXPECT_FALSE(b.close(handle).carry());
  EXPECT_EQ(test::read_file(b.dir.file("zurg02_3.txt")), std::string("abc\r\n\xFF", 6));
  // Creating it again empties it.
  r = b.create("ZURG02_3.TXT");
  ASSERT_FALSE(r.carry());
  b.close(r.ax());
  EXPECT_EQ(std::filesystem::file_size(b.dir.file("zurg02_3.txt")), 0u);
}

TEST(Dos, FileServicesTakeOnlyAPlainEightDotThreeName) {
  const char* kBad[] = {"",          "a:zurg.txt", "dir\\x.txt",   "dir/x.txt",   "..",        "../x.txt",
                        ".txt",      "x.",         "toolongname.txt", "a.text",  "a b.txt",   "a*.txt",
                        "a?.txt",    "con",        "CON.TXT",     "nul",         "lpt1.txt",  "x.y.z",
                        "a\"b",      "a+b.txt"};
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
  Regs w;
  w.set_ah(0x40);
  w.set_bx(r.ax());
  w.set_cx(10);
  w.ds = 0x4000;
  w = b.dos(w);
  EXPECT_FALSE(w.carry());
  EXPECT_EQ(w.ax(), 4);
  EXPECT_EQ(std::filesystem::file_size(b.dir.file("full.txt")), 4u);
}

TEST(Dos, RenameReplacesAndDeleteRemoves) {
  Bench b;
  for (const char* n : {"a.$$$", "a.txt"}) b.close(b.create(n).ax());
  b.put(0x3000, 0, std::string("a.$$$\0a.txt\0", 12));
  Regs r;
  r.set_ah(0x56);
  r.ds = r.es = 0x3000;
  r.set_dx(0);
  r.set_di(6);
  EXPECT_FALSE(b.dos(r).carry());
  EXPECT_FALSE(std::filesystem::exists(b.dir.file("a.$$$")));
  r = {};
  r.set_ah(0x41);
  r.ds = 0x3000;
  r.set_dx(6);
  EXPECT_FALSE(b.dos(r).carry());
  EXPECT_TRUE(b.dos(r).carry());  // gone
  EXPECT_TRUE(std::filesystem::is_empty(b.dir.path()));
}

TEST(Dos, RenameOntoAnExistingFileCanBeRefusedAsDosDoes) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refuses" : "replaces");
    Bench b({}, refuse);
    for (const char* n : {"a.$$$", "a.txt"}) b.close(b.create(n).ax());
    b.put(0x3000, 0, std::string("a.$$$\0a.txt\0b.txt\0", 18));
    Regs r;
    r.set_ah(0x56);
    r.ds = r.es = 0x3000;
    r.set_dx(0);
    r.set_di(6);
    const Regs out = b.dos(r);
    EXPECT_EQ(out.carry(), refuse);
    if (refuse) {
      EXPECT_EQ(out.ax(), platform::dos_error::kAccessDenied);
    }
    EXPECT_EQ(std::filesystem::exists(b.dir.file("a.$$$")), refuse);
    r.set_di(12);  // a free name is taken either way
    EXPECT_EQ(b.dos(r).carry(), !refuse);
    EXPECT_EQ(std::filesystem::exists(b.dir.file("b.txt")), refuse);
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
