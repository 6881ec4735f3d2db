// Readers running at once in one folder and readers killed at any moment: a file that a reader
// saves or writes is at every moment either the older one or the whole newer one, never empty,
// cut or missing, and nothing of a killed reader's is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// zurg with `args`, started in the folder `cwd` with no display, its output to `log`.
pid_t start(const fs::path& cwd, const std::vector<std::string>& args, const std::string& log = "/dev/null") {
  std::vector<std::string> argv = {ZURG_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, a[0], &fa, nullptr, a.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The child's wait status, after killing it when `kill` is set.
int finish(pid_t pid, bool kill = false) {
  if (kill) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Whether this runs as on a host where new files go through named temporaries (fs_without.cpp).
bool named_temporaries() { return std::getenv("ZURG_FS_WITHOUT") != nullptr; }

// A key script that opens article 1 (the longest, over 16 KiB) and saves it `saves` times.
std::string saving_script(int saves) {
  std::string s = "Down Enter";
  for (int i = 0; i < saves; ++i) s += " F1";
  return s;
}

std::string article(int i) {
  const auto a = test::stored_article(i);
  return std::string(a.begin(), a.end());
}

// Two readers save article 1 into one folder over and over while this process reads the file:
// every read finds it whole, and no save fails (each state dump after a save shows the screen).
TEST(Races, TwoReadersSavingOneArticleWhileAThirdReads) {
  const std::string want = article(1);
  ASSERT_GT(want.size(), 16384u);
  test::TempDir dir, states;
  std::ofstream(dir.file("zurg02_1.txt"), std::ios::binary) << want;
  constexpr int kSaves = 150;
  std::vector<pid_t> savers;
  for (const char* who : {"a", "b"}) {
    fs::create_directory(states.path() / who);
    std::string script = "Down Enter";
    for (int i = 0; i < kSaves; ++i)
      script += " F1 state:" + (states.path() / who / (std::to_string(i) + ".json")).string();
    savers.push_back(start(dir.path(), {"--headless", "--keys", script}));
    ASSERT_GT(savers.back(), 0);
  }
  long reads = 0, bad = 0;
  const auto until = Clock::now() + std::chrono::seconds(10);
  while ((running(savers[0]) || running(savers[1])) && Clock::now() < until) {
    std::ifstream in(dir.file("zurg02_1.txt"), std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++reads;
    if (got != want) {
      if (++bad <= 3) ADD_FAILURE() << "read " << reads << " found " << got.size() << " bytes, not " << want.size();
    }
  }
  for (pid_t p : savers) {
    const int status = finish(p, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  EXPECT_EQ(bad, 0) << "of " << reads << " reads";
  EXPECT_GT(reads, 100);
  int failed = 0, seen = 0;
  for (const char* who : {"a", "b"}) {
    for (int i = 0; i < kSaves; ++i) {
      const std::string json = test::read_file((states.path() / who / (std::to_string(i) + ".json")).string());
      seen += !json.empty();
      failed += json.find("save failed") != std::string::npos;
    }
  }
  EXPECT_EQ(seen, 2 * kSaves);
  EXPECT_EQ(failed, 0) << "saves that failed";
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"zurg02_1.txt"});
  EXPECT_EQ(test::read_file(dir.file("zurg02_1.txt")), want);
}

// Every file below `dir` (one folder deep) by its path from there, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    out[rel] = e.is_regular_file() ? test::read_file(e.path().string()) : "(folder)";
  }
  return out;
}

// Whether `bytes` are a whole file of the kind `name` says: the state's JSON ends its object and
// the line, a PNG ends with its IEND chunk; anything else must be `older` exactly.
bool whole(const std::string& name, const std::string& bytes, const std::string& older) {
  if (name.ends_with(".json")) return bytes.starts_with("{\"exited\": ") && bytes.ends_with("]]}\n");
  if (name.ends_with(".png")) return bytes.size() > 12 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
  return bytes == older;
}

// Each reader is killed at a random moment, over and over: what it writes is never empty, cut or
// missing. A kill in the moment a file has a hidden name to be renamed from leaves that (whole)
// file; the next write into the folder removes it, so that after a last run to its end nothing
// else is there. A run to its end first writes the older copies.
TEST(Races, KilledAtAnyMomentLeavesTheOlderOrTheWholeNewerFile) {
  std::string dumps;
  for (int i = 0; i < 400; ++i) dumps += " wait:55 state:s.json shot:a.png";
  struct Case {
    const char* what;
    std::vector<std::string> first, killed;
    int processes;  // started together, killed together
  };
  const Case kCases[] = {
      {"two readers saving one article",
       {"--headless", "--keys", saving_script(1)},
       {"--headless", "--keys", saving_script(4000)},
       2},
      {"the state and a screenshot",
       {"--headless", "--keys", "Down Enter wait:55 state:s.json shot:a.png"},
       {"--headless", "--keys", "Down Enter" + dumps},
       1},
      {"the export", {"--export", "out", "--force"}, {"--export", "out", "--force"}, 1},
  };
  std::mt19937 rng(20);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    ASSERT_EQ(finish(start(dir.path(), c.first)), 0);
    const auto older = files_below(dir.path());
    ASSERT_FALSE(older.empty());
    auto hidden = [](const std::string& name) {
      const std::string leaf = fs::path(name).filename().string();
      return leaf.starts_with(".zurg-") && leaf.ends_with(".tmp");
    };
    int rounds = 0, bad = 0, left = 0;
    for (const auto began = Clock::now(); rounds < 60 && Clock::now() - began < std::chrono::seconds(4); ++rounds) {
      std::vector<pid_t> pids;
      for (int p = 0; p < c.processes; ++p) pids.push_back(start(dir.path(), c.killed));
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(500, 30000)(rng)));
      for (pid_t p : pids) finish(p, true);
      const auto now = files_below(dir.path());
      bool ok = true;
      for (const auto& [name, bytes] : older) {
        const auto is = now.find(name);
        ok = ok && is != now.end() && (is->second == bytes || whole(name, is->second, bytes));
      }
      for (const auto& [name, bytes] : now) {
        if (older.count(name)) continue;
        ok = ok && hidden(name);
        left += hidden(name);
      }
      if (!ok && ++bad <= 3) {
        std::string seen;
        for (const auto& [name, bytes] : now) seen += " " + name + " (" + std::to_string(bytes.size()) + " bytes)";
        ADD_FAILURE() << "round " << rounds << " left" << seen;
      }
    }
    EXPECT_EQ(bad, 0) << "of " << rounds << " rounds";
    EXPECT_GE(rounds, 20);
    ASSERT_EQ(finish(start(dir.path(), c.first)), 0);
    std::vector<std::string> after, want;
    for (const auto& [name, bytes] : files_below(dir.path())) {
      // Where new files are named temporaries from the start (fallback.* in CMakeLists.txt), a
      // kill between making one and marking it as being written leaves it empty, and an empty one
      // is removed only once a minute old: it may be another writer's, not yet marked.
      if (named_temporaries() && hidden(name) && bytes.empty()) continue;
      after.push_back(name);
    }
    for (const auto& f : older) want.push_back(f.first);
    EXPECT_EQ(after, want) << "after " << rounds << " rounds, " << left << " hidden temporaries seen after kills";
    std::printf("%s: %d rounds, %d hidden temporaries seen after kills\n", c.what, rounds, left);
  }
}

}  // namespace
