// The launcher's scripted headless run, as a user or an outside check calls it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

// Runs the zurg binary in `dir` with the given arguments (already shell-quoted).
Result zurg(const test::TempDir& dir, const std::string& args) {
  const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
  const std::string cmd = "cd '" + dir.path().string() + "' && '" ZURG_BINARY "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
  const int rc = std::system(cmd.c_str());
  Result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::read_file(out), test::read_file(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::vector<std::string> files_in(const test::TempDir& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir.path())) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(Headless, PowerOnStateAndTheMenuRun) {
  test::TempDir dir;
  const Result r = zurg(dir, "--headless --keys 'state:on.json wait:2000 shot:menu.png state:menu.json'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string on = test::read_file(dir.file("on.json"));
  // The first key wait comes after the set-up: graphics mode, timer fast.
  EXPECT_NE(on.find("\"exited\": false"), std::string::npos) << on;
  EXPECT_NE(on.find("\"exit_code\": null"), std::string::npos);
  EXPECT_NE(on.find("\"video_mode\": 18"), std::string::npos);
  EXPECT_NE(on.find("\"pit0\": {\"mode\": 3, \"divisor\": 5461}"), std::string::npos);
  EXPECT_NE(on.find("\"timer_vector_original\": false"), std::string::npos);
  EXPECT_NE(on.find("\"text\": null, \"attrs\": null"), std::string::npos);
  const std::string menu = test::read_file(dir.file("menu.json"));
  EXPECT_NE(menu.find("\"ms\": 20"), std::string::npos) << menu;  // 2,000 ms and a little set-up
  const std::string png = test::read_file(dir.file("menu.png"));
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // IHDR: 640 x 480, 8-bit RGB.
  EXPECT_EQ(static_cast<unsigned char>(png[18]), 0x02);
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(png[22]), 0x01);
  EXPECT_EQ(static_cast<unsigned char>(png[23]), 0xE0);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 2);
}

TEST(Headless, SameScriptGivesTheSameBytes) {
  const std::string script =
      "--headless --keys 'wait:700 shot:a.png Down Down Enter wait:333 shot:b.png PgDn F1 state:c.json Esc Esc "
      "shot:d.png' --state e.json";
  test::TempDir one, two;
  ASSERT_EQ(zurg(one, script).status, 0);
  ASSERT_EQ(zurg(two, script).status, 0);
  const auto names = files_in(one);
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "c.json", "d.png", "e.json", "zurg02_2.txt"}));
  EXPECT_EQ(names, files_in(two));
  for (const auto& n : names) EXPECT_EQ(test::read_file(one.file(n)), test::read_file(two.file(n))) << n;
}

TEST(Headless, ExitScreenStateAfterEscapeTwice) {
  test::TempDir dir;
  const Result r = zurg(dir, "--headless --keys 'Enter Esc Esc wait:100 shot:exit.png' --state end.json");
  EXPECT_EQ(r.status, 0);
  const std::string j = test::read_file(dir.file("end.json"));
  for (const char* want : {"\"exited\": true", "\"exit_code\": 0", "\"video_mode\": 3", "\"cursor\": [23, 0]",
                           "\"display_start\": 0", "\"pit0\": {\"mode\": 3, \"divisor\": 65536}",
                           "\"timer_vector_original\": true", "\"bells\": 0", "\"attrs\": [[15, 15"})
    EXPECT_NE(j.find(want), std::string::npos) << want << "\n" << j;
  const std::string png = test::read_file(dir.file("exit.png"));
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST(Headless, MachineCheckMessageReachesStandardOutput) {
  struct Case {
    const char* args;
  };
  for (const char* args : {"--cpu 286", "--cpu 8086", "--display 07", "--display none", "--display FF"}) {
    test::TempDir dir;
    const Result r = zurg(dir, std::string("--headless ") + args + " --state s.json");
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, "\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n") << args;
    const std::string j = test::read_file(dir.file("s.json"));
    EXPECT_NE(j.find("\"exited\": true"), std::string::npos);
    EXPECT_NE(j.find("\"pit0\": {\"mode\": 3, \"divisor\": 65536}"), std::string::npos);
  }
}

TEST(Headless, BadInputExitsTwoNamingTheCulpritAndLeavesNoFile) {
  struct Case {
    std::string args;
    std::string named;
  };
  const Case kCases[] = {
      {"--headless --keys 'Down Upp'", "Upp"},
      {"--headless --keys 'wait:1.5'", "wait:1.5"},
      {"--headless --keys 'wait:'", "wait:"},
      {"--headless --keys 'shot:'", "shot:"},
      {"--headless --bogus", "--bogus"},
      {"--headless --keys", "--keys"},
      {"--headless --cpu 186", "186"},
      {"--headless --display 8", "8"},
      {"--headless --keys-file nowhere.txt", "nowhere.txt"},
      {"--headless --keys 'shot:nodir/x.png'", "nodir/x.png"},
      {"--headless --state nodir/s.json", "nodir/s.json"},
      {"--headless --keys 'wait:10 shot:ok.png Sideways'", "Sideways"},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    const Result r = zurg(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(files_in(dir).empty()) << c.args;
  }
}

TEST(Headless, KeysFileAndHelp) {
  test::TempDir dir;
  {
    std::FILE* f = std::fopen(dir.file("keys.txt").c_str(), "w");
    std::fputs("# open article 1 and save it\nDown Enter\nF1\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(zurg(dir, "--headless --keys-file keys.txt").status, 0);
  EXPECT_TRUE(fs::exists(dir.file("zurg02_1.txt")));
  const Result h = zurg(dir, "--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("--headless"), std::string::npos);
  const Result v = zurg(dir, "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("zurg ", 0), 0u);
}

}  // namespace
