// Files on the host: what the one writer refuses and replaces, the bounded reader, and how a
// culprit is quoted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "hostio/files.h"
#include "hostio/quote.h"
#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

void put(const std::string& p, const std::string& text) {
  std::ofstream o(p, std::ios::binary);
  o << text;
}

void make_socket(const std::string& p) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  ASSERT_LT(p.size(), sizeof a.sun_path);
  std::copy(p.begin(), p.end(), a.sun_path);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
}

TEST(HostFiles, OnlyARegularFileIsEverReplaced) {
  struct Case {
    const char* what;
    std::function<void(const std::string& target, const std::string& victim)> make;
    fs::file_type stays;  // what is at the name afterwards
    const char* says;     // in the message; nullptr: written
  };
  const Case kCases[] = {
      {"nothing there", [](auto&, auto&) {}, fs::file_type::regular, nullptr},
      {"a regular file", [](auto& t, auto&) { put(t, "old"); }, fs::file_type::regular, nullptr},
      {"a hard link of a file elsewhere", [](auto& t, auto& v) { fs::create_hard_link(v, t); }, fs::file_type::regular,
       nullptr},
      {"a folder", [](auto& t, auto&) { fs::create_directory(t); }, fs::file_type::directory, "it is a folder"},
      {"a FIFO", [](auto& t, auto&) { ::mkfifo(t.c_str(), 0600); }, fs::file_type::fifo, "it is a FIFO"},
      {"a socket", [](auto& t, auto&) { make_socket(t); }, fs::file_type::socket, "it is a socket"},
      {"a link to a file elsewhere", [](auto& t, auto& v) { fs::create_symlink(v, t); }, fs::file_type::symlink,
       "it is a symbolic link"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir, elsewhere;
    const std::string target = dir.file("out.bin"), victim = elsewhere.file("victim");
    put(victim, "precious");
    c.make(target, victim);
    std::string error;
    const bool ok = hostio::write_file(target, "new bytes", error);
    EXPECT_EQ(ok, c.says == nullptr) << error;
    EXPECT_EQ(fs::symlink_status(target).type(), c.stays);
    EXPECT_EQ(test::read_file(victim), "precious");
    if (ok) {
      EXPECT_EQ(test::read_file(target), "new bytes");
    } else {
      EXPECT_EQ(error.rfind("cannot write '" + target + "': ", 0), 0u) << error;
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Only the target (or what was planted there) is in the folder: no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
  }
}

TEST(HostFiles, KeepingAnExistingFileRefusesToReplaceIt) {
  test::TempDir dir;
  put(dir.file("a.png"), "old");
  std::string error;
  EXPECT_FALSE(hostio::write_file(dir.file("a.png"), "new", error, hostio::Existing::keep));
  EXPECT_NE(error.find("exists already"), std::string::npos) << error;
  EXPECT_EQ(test::read_file(dir.file("a.png")), "old");
  EXPECT_TRUE(hostio::write_file(dir.file("b.png"), "new", error, hostio::Existing::keep)) << error;
  EXPECT_EQ(test::read_file(dir.file("b.png")), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 2);
}

size_t entries(const test::TempDir& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}));
}

// A file being written is nowhere in its folder until it is named; dropped, it leaves nothing.
TEST(HostFiles, ANewFileHasNoNameUntilItIsGivenOne) {
  test::TempDir dir;
  put(dir.file("a.txt"), "old");
  const int dir_fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  {
    hostio::NewFile f;
    ASSERT_TRUE(f.make(dir_fd));
    ASSERT_EQ(::write(f.fd(), "new", 3), 3);
    EXPECT_EQ(entries(dir), 1u);
    EXPECT_FALSE(f.name_as("a.txt", hostio::Existing::keep));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(test::read_file(dir.file("a.txt")), "old");
    EXPECT_TRUE(f.name_as("a.txt", hostio::Existing::replace));
    EXPECT_EQ(test::read_file(dir.file("a.txt")), "new");
  }
  {
    hostio::NewFile f;
    ASSERT_TRUE(f.make(dir_fd));
    ASSERT_EQ(::write(f.fd(), "lost", 4), 4);
  }
  EXPECT_EQ(entries(dir), 1u);
  EXPECT_EQ(test::read_file(dir.file("a.txt")), "new");
  ::close(dir_fd);
}

// A writer killed in the moment its file has a hidden name leaves it there; the next write into
// the folder removes it, and nothing that a live writer holds, nor anything not ours.
TEST(HostFiles, TemporariesOfKilledWritersGoWithTheNextWrite) {
  test::TempDir dir;
  auto age = [&](const std::string& name, int seconds) {
    const timespec t[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), t, AT_SYMLINK_NOFOLLOW), 0) << name;
  };
  const std::vector<std::string> gone = {".zurg-0123456789ab.tmp", ".zurg-emptyandold0.tmp"};
  const std::vector<std::string> kept = {
      ".zurg-heldbyalive0.tmp", ".zurg-emptyandnew0.tmp", ".zurg-folder000000.tmp", ".zurg-short.tmp", "other.tmp",
      ".zurg-notours00000.tmp", ".zurg-fifo00000000.tmp"};
  put(dir.file(gone[0]), "a whole file");
  put(dir.file(gone[1]), "");
  age(gone[1], 120);
  put(dir.file(kept[0]), "being named now");
  const int held = ::open(dir.file(kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  put(dir.file(kept[1]), "");
  fs::create_directory(dir.file(kept[2]));
  put(dir.file(kept[3]), "x");
  put(dir.file(kept[4]), "x");
  put(dir.file(kept[5]), "x");
  ASSERT_EQ(::mkfifo(dir.file(kept[6]).c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;  // only root can give a file to someone else
  if (root) {
    ASSERT_EQ(::chown(dir.file(kept[5]).c_str(), 65534, 65534), 0);
  }
  std::string error;
  ASSERT_TRUE(hostio::write_file(dir.file("out.json"), "{}", error)) << error;
  ::close(held);
  for (const auto& n : gone) EXPECT_FALSE(fs::exists(dir.file(n))) << n;
  for (const auto& n : kept)
    if (root || n != kept[5]) {
      EXPECT_TRUE(fs::exists(dir.file(n))) << n;
    }
}

TEST(HostFiles, TheReaderTakesARegularFileUpToItsLimit) {
  test::TempDir dir;
  put(dir.file("ok"), "0123456789");
  std::string error;
  EXPECT_EQ(hostio::read_regular_file(dir.file("ok"), 10, error).value_or("?"), "0123456789");
  EXPECT_FALSE(hostio::read_regular_file(dir.file("ok"), 9, error));
  EXPECT_NE(error.find("it has 10 bytes, more than the 9 allowed"), std::string::npos) << error;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(hostio::read_regular_file(dir.file("fifo"), 10, error));  // at once, with no writer
  EXPECT_NE(error.find("it is a FIFO"), std::string::npos) << error;
  EXPECT_FALSE(hostio::read_regular_file("/dev/zero", 10, error));
  EXPECT_NE(error.find("it is a character device"), std::string::npos) << error;
}

TEST(HostFiles, CulpritsAreQuotedOnOneLineOfPrintableCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case kCases[] = {
      {"Upp", "'Upp'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\x1b]0;title\a", "'\\x1b]0;title\\x07'"},
      {"line\nbreak\r", "'line\\x0abreak\\x0d'"},
      {"it's a\\b", "'it\\'s a\\\\b'"},
      {"caf\xc3\xa9", "'caf\\xc3\\xa9'"},
      // (built with append: g++ 12's -Wrestrict misreads operator+ here in Release)
      {std::string(64, 'x'), std::string("'").append(64, 'x').append("'")},
      {std::string(65, 'x'), std::string("'").append(64, 'x').append("'... (65 bytes)")},
      {std::string(5000000, '\x1b'),
       [] {
         std::string s = "'";
         for (int i = 0; i < 16; ++i) s += "\\x1b";
         return s + "'... (5000000 bytes)";
       }()},
  };
  for (const auto& c : kCases) EXPECT_EQ(hostio::quoted(c.in), c.out);
}

}  // namespace
