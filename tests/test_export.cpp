// zurg --export: the articles out of the load image as modern text files, and the files it
// will not replace.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "frontends/common/cp437.h"
#include "tests/harness.h"
#include "tools/pack/content_source.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string err;
};

// The zurg binary with `args` (shell-quoted already), run in `cwd` after the shell commands
// `prelude`.
Outcome zurg_in(const fs::path& cwd, const std::string& args, const std::string& prelude = "true") {
  test::TempDir io;
  const std::string err = io.file("stderr");
  const std::string cmd = "cd '" + cwd.string() + "' && " + prelude + " && '" ZURG_BINARY "' " + args +
                          " >/dev/null 2>'" + err + "' </dev/null";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::read_file(err)};
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    out[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? test::read_file(e.path().string()) : "(folder)";
  return out;
}

bool valid_utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

// The lines of stored article i, split at its CR LF pairs, in UTF-8.
std::vector<std::string> stored_lines(int i) {
  std::vector<pc::u8> bytes = test::stored_article(i);
  EXPECT_EQ(bytes.back(), 0xFF);
  bytes.pop_back();
  std::vector<std::string> lines(1);
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') {
      lines.emplace_back();
      ++k;
    } else {
      lines.back() += frontend::cp437_to_utf8(std::string(1, static_cast<char>(bytes[k])));
    }
  }
  return lines;
}

std::vector<std::string> split_lf(const std::string& s) {
  std::vector<std::string> lines(1);
  for (const char c : s) {
    if (c == '\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Export, TheImagesArticlesAsUtf8WithLfAndAnIndex) {
  test::TempDir dir;
  const Outcome r = zurg_in(dir.path(), "--export out");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> want_names{"index.txt"};
  for (int i = 0; i < layout::kArticles; ++i) want_names.push_back(program::save_name(i).text);
  std::sort(want_names.begin(), want_names.end());
  EXPECT_EQ(names_in(dir.path() / "out"), want_names);

  for (int i = 0; i < layout::kArticles; ++i) {
    SCOPED_TRACE("article " + std::to_string(i));
    const std::string text = test::read_file((dir.path() / "out" / program::save_name(i).text).string());
    EXPECT_TRUE(valid_utf8(text));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\xFF'), std::string::npos);
    EXPECT_EQ(split_lf(text), stored_lines(i));
  }
  const auto& articles = pack::read_content(ZURG_CONTENT_DIR).articles;
  std::string index;
  for (size_t i = 0; i < articles.size(); ++i)
    index += std::string(program::save_name(static_cast<int>(i)).text) + "\t" + articles[i].title + "\t" +
             articles[i].byline + "\n";
  EXPECT_EQ(test::read_file((dir.path() / "out" / "index.txt").string()), index);
}

TEST(Export, ReplacesNothingUnlessForced) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "out");
  const fs::path mine = dir.path() / "out" / "zurg02_4.txt";
  std::ofstream(mine) << "mine";
  Outcome r = zurg_in(dir.path(), "--export out");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zurg02_4.txt"), std::string::npos) << r.err;
  EXPECT_EQ(test::read_file(mine.string()), "mine");
  EXPECT_EQ(names_in(dir.path() / "out"), std::vector<std::string>{"zurg02_4.txt"}) << "nothing else written";

  // Not even --force writes through a link that has one of the names, nor writes anything else.
  std::ofstream(dir.file("elsewhere")) << "elsewhere";
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "out" / "index.txt");
  r = zurg_in(dir.path(), "--export out --force");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'out/index.txt' is a symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(test::read_file(dir.file("elsewhere")), "elsewhere");
  EXPECT_EQ(test::read_file(mine.string()), "mine");

  // --force replaces the files.
  fs::remove(dir.path() / "out" / "index.txt");
  r = zurg_in(dir.path(), "--export out --force");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(split_lf(test::read_file(mine.string())), stored_lines(4));
  EXPECT_EQ(names_in(dir.path() / "out").size(), 11u) << "no temporary left behind";
}

// An export that fails part way (a file-size limit that article 1 is past, a full disk) leaves
// the folder as it was: not made when it was not there, its files untouched when it was.
TEST(Export, AFailedExportLeavesTheFolderAsItWas) {
  ASSERT_GT(test::stored_article(1).size(), 16384u + 1024u);  // past `ulimit -f 32`
  test::TempDir dir;
  Outcome r = zurg_in(dir.path(), "--export out", "ulimit -f 32");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'out/zurg02_1.txt'"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
  // The same again with no limit needs no --force, and gives the older copies for the next case.
  ASSERT_EQ(zurg_in(dir.path(), "--export out").status, 0);
  std::ofstream(dir.path() / "out" / "zurg02_4.txt") << "mine";
  const auto before = contents(dir.path());
  r = zurg_in(dir.path(), "--export out --force", "ulimit -f 32");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(contents(dir.path()), before);

  // A small file system, filled part way by the export.
  const fs::path small = dir.path() / "small";
  fs::create_directory(small);
  if (::mount("zurg-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "no small tmpfs to fill here (mount: " << std::strerror(errno) << ")";
  r = zurg_in(small, "--export out");
  const auto left = contents(small);
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_TRUE(left.empty()) << left.size() << " entries left";
}

TEST(Export, UsageErrorsAndFailures) {
  test::TempDir dir;
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"--export", 2},
      {"--force", 2},
      {"--export a --export b", 2},
      {"--export a --headless", 2},
      {"--terminal --export a", 2},
      {"--export missing/out", 1},  // the folder's parent is not there
  };
  for (const auto& c : cases) {
    const Outcome r = zurg_in(dir.path(), c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": one line names the culprit";
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << "nothing written";
}

}  // namespace
