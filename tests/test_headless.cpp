// The launcher's scripted headless run, as a user or an outside check calls it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "frontends/headless/headless.h"
#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

// Runs the zurg binary in `dir` with the given arguments (already shell-quoted), after the
// shell commands `prelude` run in the same shell (whose process id, $$, zurg keeps), with no
// display and no terminal. A run that takes more than 20 seconds is stopped (status 124).
Result zurg(const test::TempDir& dir, const std::string& args, const std::string& prelude = "") {
  test::TempDir io;
  const std::string out = io.file("stdout"), err = io.file("stderr"), script = io.file("run.sh");
  {
    std::ofstream sh(script);
    sh << "cd '" << dir.path().string() << "' || exit 99\n"
       << prelude << "\nexec env -u DISPLAY -u WAYLAND_DISPLAY '" ZURG_BINARY "' " << args << "\n";
  }
  const std::string cmd = "timeout -s KILL 20 sh '" + script + "' >'" + out + "' 2>'" + err + "' </dev/null";
  const int rc = std::system(cmd.c_str());
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, test::read_file(out), test::read_file(err)};
}

void write(const std::string& path, const std::string& text) {
  std::ofstream o(path, std::ios::binary);
  o << text;
}

// A message fit for a terminal: one line of printable ASCII, not too long to read.
void expect_one_clean_line(const std::string& err, const std::string& what) {
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << what << ": " << err;
  EXPECT_EQ(err.back(), '\n') << what;
  EXPECT_LT(err.size(), 400u) << what;
  for (size_t i = 0; i + 1 < err.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(err[i]);
    ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << what << ": byte " << static_cast<int>(c) << " at " << i;
  }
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
  EXPECT_NE(on.find("\"pit0\": {\"mode\": 3, \"divisor\": " + std::to_string(program::kFastDivisor) + "}"),
            std::string::npos);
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
  for (const char* want :
       {"\"exited\": true", "\"exit_code\": 0", "\"video_mode\": 3", "\"cursor\": [23, 0]", "\"display_start\": 0",
        "\"pit0\": {\"mode\": 3, \"divisor\": 65536}", "\"timer_vector_original\": true", "\"bells\": 0"})
    EXPECT_NE(j.find(want), std::string::npos) << want << "\n" << j;
  // the exit screen's first cells, with their attributes
  const pc::u8* exit = image::kBytes + image::kExitScreen;
  const std::string attrs = "\"attrs\": [[" + std::to_string(exit[1]) + ", " + std::to_string(exit[3]) + ", ";
  EXPECT_NE(j.find(attrs), std::string::npos) << attrs << "\n" << j;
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
    std::string named;                                     // in the message, as it is quoted there
    std::function<void(const test::TempDir&)> setup = {};  // files the case needs
    std::string prelude = {};
  };
  const std::string nul_token = std::string("Down Up\0x Enter\n", 15);
  const Case kCases[] = {
      {"--headless --keys 'Down Upp'", "'Upp'"},
      {"--headless --keys 'wait:1.5'", "'wait:1.5'"},
      {"--headless --keys 'wait:'", "'wait:'"},
      {"--headless --keys 'wait:3600001'", "'wait:3600001': too large, the longest wait is 3600000 ms"},
      {"--headless --keys 'wait:31536000001'", "'wait:31536000001': too large"},
      {"--headless --keys 'wait:999999999999999999999999'", "'wait:999999999999999999999999': too large"},
      {"--headless --keys 'wait:3600000 Down wait:1'", "waits come to more than 3600000 ms"},
      {"--headless --keys 'shot:'", "'shot:'"},
      {"--headless --keys 'click:30,0'", "'click:30,0'"},
      {"--headless --keys 'click:3'", "'click:3'"},
      {"--headless --keys 'click:3,80'", "'click:3,80'"},
      {"--headless --keys 'click:-1,2'", "'click:-1,2'"},
      {"--headless --keys 'wheel:0'", "'wheel:0'"},
      {"--headless --keys 'wheel:1x'", "'wheel:1x'"},
      {"--headless --keys 'wheel:101'", "'wheel:101'"},
      {"--headless --bogus", "'--bogus'"},
      {"--headless --keys", "--keys"},
      {"--headless --cpu 186", "'186'"},
      {"--headless --display 8", "'8'"},
      {"--headless --keys-file nowhere.txt", "'nowhere.txt'"},
      {"--headless --keys 'shot:nodir/x.png'", "'nodir/x.png'"},
      {"--headless --state nodir/s.json", "'nodir/s.json'"},
      {"--headless --keys 'wait:10 shot:ok.png Sideways'", "'Sideways'"},
      // Keys files that are not a small regular file.
      {"--headless --keys-file sub", "'sub': it is a folder", [](auto& d) { fs::create_directory(d.file("sub")); }},
      {"--headless --keys-file /dev/zero", "'/dev/zero': it is a character device"},
      {"--headless --keys-file fifo", "'fifo': it is a FIFO", [](auto& d) { ::mkfifo(d.file("fifo").c_str(), 0600); }},
      {"--headless --keys-file sparse", "1073741824 bytes",
       [](auto& d) { fs::resize_file((write(d.file("sparse"), ""), d.file("sparse")), 1u << 30); }},
      {"--headless --keys-file big", "4194305 bytes",
       [](auto& d) { write(d.file("big"), std::string((4u << 20) + 1, ' ')); }},
      // Culprits that would cut the message, steer the terminal or flood it.
      {"--headless --keys-file nul", "'Up\\x00x'", [&](auto& d) { write(d.file("nul"), nul_token); }},
      {"--headless --keys \"$(printf 'Down \\033]0;owned\\007')\"", "'\\x1b]0;owned\\x07'"},
      {"--headless --cpu \"$(printf '\\033[2J')\"", "'\\x1b[2J'"},
      {"--headless --keys \"Down $(head -c 100000 /dev/zero | tr '\\0' x)\"", "... (100000 bytes)"},
      {"--headless --keys-file long", "... (3000000 bytes)",
       [](auto& d) { write(d.file("long"), "Down " + std::string(3000000, 'q') + "\n"); }},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    if (c.setup) c.setup(dir);
    const auto before = files_in(dir);
    const Result r = zurg(dir, c.args, c.prelude);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err.substr(0, 300);
    expect_one_clean_line(r.err, c.args);
    EXPECT_EQ(files_in(dir), before) << c.args;
  }
}

// Every file the launcher and the program write, in a folder someone else prepared: nothing
// outside the folder is written, nothing but a regular file is replaced, a size limit is a
// failed write that is reported, and nothing is left half-written.
TEST(Headless, HostileFoldersNeverRedirectAWrite) {
  struct Case {
    const char* what;
    std::string args;
    std::string prelude;  // shell commands run in the folder first; $$ is zurg's process id
    int status;
    std::string named;  // in the one-line message when the status is 2
    std::function<void(const test::TempDir&, const std::string& victim)> check;
  };
  const std::string article0(reinterpret_cast<const char*>(test::stored_article(0).data()),
                             test::stored_article(0).size());
  auto untouched = [](const std::string& victim) { EXPECT_EQ(test::read_file(victim), "precious\n"); };
  auto kind = [](const std::string& p) { return fs::symlink_status(p).type(); };
  const Case kCases[] = {
      {"a link planted at the temporary's old name (state)", "--headless --state s.json",
       "ln -s \"$VICTIM\" s.json.tmp$$", 0, "",
       [&](auto& d, auto& v) {
         untouched(v);
         EXPECT_EQ(kind(d.file("s.json")), fs::file_type::regular);
         EXPECT_EQ(test::read_file(d.file("s.json")).rfind("{\"exited\": ", 0), 0u);
         EXPECT_EQ(files_in(d).size(), 2u);  // the planted link and the state
       }},
      {"a link planted at the temporary's old name (shot)", "--headless --keys 'shot:a.png'",
       "ln -s \"$VICTIM\" a.png.tmp$$", 0, "",
       [&](auto& d, auto& v) {
         untouched(v);
         EXPECT_EQ(kind(d.file("a.png")), fs::file_type::regular);
         EXPECT_EQ(test::read_file(d.file("a.png")).substr(1, 3), "PNG");
         EXPECT_EQ(files_in(d).size(), 2u);
       }},
      {"a FIFO as the state file", "--headless --state s.json", "mkfifo s.json", 2, "'s.json': it is a FIFO",
       [&](auto& d, auto&) { EXPECT_EQ(kind(d.file("s.json")), fs::file_type::fifo); }},
      {"a device as the state file", "--headless --state /dev/full", "", 2, "'/dev/full': it is a character device",
       [&](auto&, auto&) { EXPECT_EQ(kind("/dev/full"), fs::file_type::character); }},
      // Scripts discard what they do not keep into the null device, which stays what it is.
      {"the null device as the state file and a shot", "--headless --keys 'shot:/dev/null' --state /dev/null", "", 0,
       "",
       [&](auto& d, auto&) {
         EXPECT_EQ(kind("/dev/null"), fs::file_type::character);
         EXPECT_TRUE(files_in(d).empty());
       }},
      {"a FIFO named in the script", "--headless --keys 'wait:10 state:s.json'", "mkfifo s.json", 2,
       "'s.json': it is a FIFO", [&](auto& d, auto&) { EXPECT_EQ(kind(d.file("s.json")), fs::file_type::fifo); }},
      {"a link as the screenshot", "--headless --keys 'shot:a.png'", "ln -s \"$VICTIM\" a.png", 2,
       "'a.png': it is a symbolic link",
       [&](auto& d, auto& v) {
         untouched(v);
         EXPECT_EQ(kind(d.file("a.png")), fs::file_type::symlink);
       }},
      {"a file-size limit on a screenshot", "--headless --keys 'shot:a.png'", "ulimit -f 4", 2,
       "'a.png': File too large", [&](auto& d, auto&) { EXPECT_TRUE(files_in(d).empty()); }},
      {"F1 with a FIFO as the temporary", "--headless --keys 'Enter F1 Esc Esc'", "mkfifo zurg02_0.\\$\\$\\$", 0, "",
       [&](auto& d, auto&) {
         EXPECT_EQ(kind(d.file("zurg02_0.$$$")), fs::file_type::fifo);
         EXPECT_FALSE(fs::exists(d.file("zurg02_0.txt")));
       }},
      {"F1 with the temporary a hard link of a file elsewhere", "--headless --keys 'Enter F1 Esc Esc'",
       "ln \"$VICTIM\" zurg02_0.\\$\\$\\$", 0, "",
       [&](auto& d, auto& v) {
         // The program's temporary is its own file, never the one planted under that name.
         untouched(v);
         EXPECT_EQ(fs::hard_link_count(d.file("zurg02_0.$$$")), 2u);
         EXPECT_EQ(test::read_file(d.file("zurg02_0.txt")), article0);
       }},
      {"F1 with a FIFO as the saved file", "--headless --keys 'Enter F1 Esc Esc'", "mkfifo zurg02_0.txt", 0, "",
       [&](auto& d, auto&) {
         EXPECT_EQ(kind(d.file("zurg02_0.txt")), fs::file_type::fifo);
         EXPECT_FALSE(fs::exists(d.file("zurg02_0.$$$")));
       }},
      // The limit (ulimit counts 512-byte blocks) lets the state through but not article 1.
      {"F1 under a file-size limit", "--headless --keys 'Down Enter F1' --state s.json",
       "printf 'old\\n' > zurg02_1.txt; ulimit -f 32", 0, "",
       [&](auto& d, auto&) {
         EXPECT_EQ(test::read_file(d.file("zurg02_1.txt")), "old\n");
         EXPECT_EQ(files_in(d), (std::vector<std::string>{"s.json", "zurg02_1.txt"}));
         // The run went on after the failed save: the bell rang and the machine is still on.
         const std::string j = test::read_file(d.file("s.json"));
         EXPECT_NE(j.find("\"exited\": false"), std::string::npos) << j;
         EXPECT_NE(j.find("\"bells\": 1"), std::string::npos) << j;
       }},
  };
  ASSERT_GE(test::stored_article(1).size(), 16384u + 1024u);  // more than the 16 KiB limit above lets through
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir, elsewhere;
    const std::string victim = elsewhere.file("victim");
    write(victim, "precious\n");
    const Result r = zurg(dir, c.args, "VICTIM='" + victim + "'\n" + c.prelude);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
      expect_one_clean_line(r.err, c.what);
    } else {
      EXPECT_EQ(r.err, "");
    }
    for (const auto& n : files_in(dir)) EXPECT_NE(n.rfind(".zurg-", 0), 0u) << "left behind: " << n;
    c.check(dir, victim);
  }
}

// What the key script's messages say: each refused token named, with the nearest tokens it may
// have meant, and in a keys file its line and column.
TEST(Headless, ScriptMessagesSayWhatWasMeant) {
  struct Case {
    const char* script;
    const char* file;  // the keys file the script came from, or ""
    const char* says;  // the whole message
  };
  const Case kCases[] = {
      {"esc", "", "unknown token 'esc' in the key script; did you mean Esc?"},
      {"ESC", "", "unknown token 'ESC' in the key script; did you mean Esc?"},
      {"Return", "", "unknown token 'Return' in the key script; did you mean Enter?"},
      {"PageDown", "", "unknown token 'PageDown' in the key script; did you mean PgDn?"},
      {"A", "", "unknown token 'A' in the key script; did you mean a or Shift+a?"},
      {"control+pgup", "", "unknown token 'control+pgup' in the key script; did you mean Ctrl+PgUp?"},
      {"Dwon", "", "unknown token 'Dwon' in the key script; did you mean Down?"},
      {"wiat:100", "", "unknown token 'wiat:100' in the key script; did you mean wait:100?"},
      {"wait", "", "unknown token 'wait' in the key script; did you mean wait:MS?"},
      {"Sideways", "", "unknown token 'Sideways' in the key script"},
      {"Shift+F12", "",
       "'Shift+F12' in the key script: F11, F12 and KpDot are the frontends' own keys, never the program's"},
      {"shot:x.jpg", "", "'shot:x.jpg': a screenshot is a PNG, its name ends in .png"},
      {"Down\n  Enter  # open it\n\tF1 esc\n", "k.txt",
       "keys file 'k.txt', line 3, column 5: unknown token 'esc' in the key script; did you mean Esc?"},
      {"wait:1.5", "k.txt",
       "keys file 'k.txt', line 1, column 1: bad wait token 'wait:1.5': expected wait:MS with MS a whole number of "
       "milliseconds"},
  };
  for (const auto& c : kCases) {
    try {
      headless::parse_script(c.script, c.file);
      ADD_FAILURE() << c.script << ": parsed";
    } catch (const headless::ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.says) << c.script;
    }
  }
  // A '#' after white space, or at a line's start, starts a comment to the end of the line; in a
  // token it is part of it.
  const auto tokens = headless::parse_script("# menu\nDown Enter   # open #2\n  #\nshot:a.png#x.png F1");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[2].path, "a.png#x.png");
  EXPECT_EQ(tokens[3].key.key->name, "F1");
  EXPECT_THROW(headless::parse_script("Down#x"), headless::ScriptError);
}

TEST(Headless, KeysFileAndHelp) {
  test::TempDir dir;
  {
    std::FILE* f = std::fopen(dir.file("keys.txt").c_str(), "w");
    std::fputs("# open article 1 and save it\nDown Enter   # the second\nF1\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(zurg(dir, "--headless --keys-file keys.txt").status, 0);
  EXPECT_TRUE(fs::exists(dir.file("zurg02_1.txt")));
  write(dir.file("bad.txt"), "Down\n\tEnter Pgdown\n");
  const Result bad = zurg(dir, "--headless --keys-file bad.txt");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "zurg: keys file 'bad.txt', line 2, column 8: unknown token 'Pgdown' in the key script; "
            "did you mean PgDn? (see zurg --help)\n");
  // An editor's byte-order mark at the start of the file is not a token.
  write(dir.file("bom.txt"),
        "\xEF\xBB\xBF"
        "Down Down Enter F1\n");
  const Result bom = zurg(dir, "--headless --keys-file bom.txt");
  EXPECT_EQ(bom.status, 0) << bom.err;
  EXPECT_TRUE(fs::exists(dir.file("zurg02_2.txt")));
  write(dir.file("bom2.txt"),
        "Down\n\xEF\xBB\xBF"
        "Enter\n");  // only at the start
  EXPECT_EQ(zurg(dir, "--headless --keys-file bom2.txt").status, 2);
  const Result h = zurg(dir, "--help");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.out.find("--headless"), std::string::npos);
  EXPECT_NE(h.out.find("an hour of machine time"), std::string::npos);
  const Result v = zurg(dir, "--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("zurg ", 0), 0u);
}

// The launcher's options as getopt_long reads them: both spellings of a value, -- ending the
// options, the short forms; and what is refused, each in one line that names it, with status 2:
// two frontends, an option with a frontend it does not go with, values missing or not wanted.
// The runs that are not refused reach their frontend, which here, with no display and no
// terminal, cannot start (status 1), or end the headless run (status 0).
TEST(Launcher, OptionTable) {
  struct Case {
    const char* args;
    int status;
    std::vector<const char*> says;  // on standard error (standard output for -h and -V)
  };
  const Case kCases[] = {
      {"--headless --keys=Esc --state=s.json", 0, {}},
      {"--headless --keys Esc --state s.json", 0, {}},
      {"--headless --cpu=286 --state s.json", 0, {}},
      {"--headless --keys Esc --state s.json --", 0, {}},
      {"--hea --keys Esc --sta s.json", 0, {}},  // any start that is not ambiguous
      {"-V", 0, {"zurg "}},
      {"-h", 0, {"usage: zurg", "--headless"}},
      {"", 1, {"no display and no terminal"}},
      {"--window --mute --scale=2 --fullscreen --cpu 486 --display=08", 1, {"window"}},
      {"--terminal --mute --cpu=486", 1, {"terminal"}},
      {"--mute --scale 3", 1, {"no display and no terminal"}},
      {"--window --terminal", 2, {"--window and --terminal"}},
      {"--terminal --headless --keys Esc", 2, {"--terminal and --headless"}},
      {"--headless --scale 2", 2, {"--scale does not go with --headless"}},
      {"--headless --fullscreen", 2, {"--fullscreen does not go with --headless"}},
      {"--headless --mute", 2, {"--mute does not go with --headless"}},
      {"--terminal --scale=2", 2, {"--scale does not go with --terminal"}},
      {"--window --keys Esc", 2, {"--keys does not go with --window"}},
      {"--window --keys-file nowhere.txt", 2, {"--keys-file does not go with --window"}},
      {"--terminal --state s.json", 2, {"--state does not go with --terminal"}},
      {"--headless --still", 2, {"--still does not go with --headless"}},
      {"--window --still", 2, {"--still does not go with --window"}},
      {"--keys Esc", 2, {"--keys goes with --headless"}},
      {"--headless --mute=yes", 2, {"--mute takes no value"}},
      {"--headless --cpu", 2, {"--cpu needs"}},
      {"--headless --cpu=", 2, {"--cpu ''"}},
      {"--window --scale 0", 2, {"--scale '0'"}},
      {"--headless -x", 2, {"unknown option '-x'"}},
      {"--headless --s 2", 2, {"ambiguous option '--s': --state or --scale or --still"}},
      {"--headless --ke=Esc", 2, {"ambiguous option '--ke': --keys or --keys-file"}},
      {"--headless --bogus=1", 2, {"unknown option '--bogus'"}},
      {"--headless stray", 2, {"unexpected argument 'stray'"}},
      {"--headless -- --keys Esc", 2, {"unexpected argument '--keys'"}},
      {"--headless --keys Esc --keys-file k.txt", 2, {"two key scripts given: one --keys or one --keys-file"}},
      {"--headless --keys Esc --keys Enter", 2, {"two key scripts given"}},
      {"--headless --keys esc", 2, {"unknown token 'esc' in the key script; did you mean Esc? (see zurg --help)"}},
      {"--headless --keys shot:menu.jpg", 2, {"'shot:menu.jpg': a screenshot is a PNG"}},
  };
  for (const auto& c : kCases) {
    test::TempDir dir;
    const Result r = zurg(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    const std::string& said = c.status == 0 && !c.says.empty() ? r.out : r.err;
    for (const char* s : c.says) EXPECT_NE(said.find(s), std::string::npos) << c.args << ": " << said;
    if (c.status != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
    if (c.status == 2) {
      EXPECT_NE(r.err.find("(see zurg --help)"), std::string::npos) << c.args << ": " << r.err;
      EXPECT_TRUE(files_in(dir).empty()) << c.args;
    }
    if (c.status == 1) {
      EXPECT_EQ(r.err.find("--help"), std::string::npos) << c.args << ": " << r.err;
    }
    if (c.status == 0 && c.says.empty()) {
      EXPECT_EQ(r.err, "") << c.args;
      EXPECT_TRUE(fs::exists(dir.file("s.json"))) << c.args;
    }
  }
}

}  // namespace
