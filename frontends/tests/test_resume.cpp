// The place kept between runs: where the folder is, the file's form, and the files and folders
// that keep nothing or are left alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <functional>

#include "frontends/app/guide.h"
#include "frontends/app/resume.h"
#include "tests/harness.h"

namespace {

using launcher::Target;

std::string said(std::FILE* f) {
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  return s;
}

TEST(Resume, TheFolderFromTheEnvironment) {
  using launcher::state_folder;
  EXPECT_EQ(state_folder("/s", "/h"), "/s/zurg");
  EXPECT_EQ(state_folder(nullptr, "/h"), "/h/.local/state/zurg");
  EXPECT_EQ(state_folder("", "/h"), "/h/.local/state/zurg");
  EXPECT_EQ(state_folder("relative", "/h"), "/h/.local/state/zurg") << "a relative XDG path is not one";
  EXPECT_EQ(state_folder(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(state_folder(nullptr, "h"), std::nullopt);
}

TEST(Resume, KeptAndReadBack) {
  test::TempDir dir;
  const std::string folder = dir.file("home/.local/state/zurg");  // none of it there yet
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(launcher::kept_place(folder, err), std::nullopt);
  ASSERT_TRUE(launcher::keep_place(folder, {7, 41}));
  EXPECT_EQ(test::read_file(folder + "/place"), "zurg place\narticle 7\nline 41\n");
  ASSERT_TRUE(launcher::keep_place(folder, {2, 1}));
  EXPECT_EQ(launcher::kept_place(folder, err), (Target{2, 1}));
  EXPECT_EQ(said(err), "") << "nothing said about a good file or none";
  std::fclose(err);
}

TEST(Resume, NothingKeptWhereTheFolderCannotBeMade) {
  test::TempDir dir;
  std::ofstream(dir.file("file")) << "x";
  EXPECT_FALSE(launcher::keep_place(dir.file("file/zurg"), {1, 1}));
  EXPECT_EQ(test::read_file(dir.file("file")), "x");
}

TEST(Resume, ABadOrForeignFileIsIgnoredWithOneLine) {
  const char* kTexts[] = {
      "",
      "zurg place\narticle 10\nline 1\n",
      "zurg place\narticle 3\nline 0\n",
      "zurg place\narticle 3\n",
      "zurg place\narticle 3\nline 4\nmore\n",
      "[window]\nsize=3\n",
      "zurg place\narticle x\nline 4\n",
  };
  for (const char* text : kTexts) {
    test::TempDir dir;
    std::ofstream(dir.file("place")) << text;
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(launcher::kept_place(dir.path().string(), err), std::nullopt) << text;
    const std::string s = said(err);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 1) << text << ": " << s;
    EXPECT_NE(s.find("not a place zurg kept"), std::string::npos) << s;
    std::fclose(err);
  }
  test::TempDir dir;
  std::ofstream(dir.file("place")) << std::string(1000, 'z');
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(launcher::kept_place(dir.path().string(), err), std::nullopt);
  EXPECT_NE(said(err).find("1000 bytes"), std::string::npos) << said(err);
  std::fclose(err);
}

}  // namespace

namespace {

// The guide a host runs beside the machine: a link opened once the menu is there, the place kept
// when the reader leaves the article, and the keys the search prompt takes from the machine.
TEST(Guide, OpensALinkKeepsThePlaceAndTakesThePromptsKeys) {
  test::TempDir dir;
  const std::string folder = dir.file("state/zurg");
  launcher::Guide guide({Target{7, 41}, [&](const Target& t) { return launcher::keep_place(folder, t); }});
  test::Pc pc;
  int selected = -1, top = -1;
  bool prompt_kept_esc = false;
  std::function<void(test::Pc&)> drive = [&](test::Pc& p) {
    auto& c = p.sys.machine.console();
    const auto keys = guide.frame(c.frame());
    for (const auto& k : keys) c.type(k);
    if (!keys.empty()) p.steps.push_front(drive);
  };
  auto press = [&](const char* name, const char* text) {
    return [&, name, text](test::Pc& p) {
      const pc::KeyToken k{pc::find_key(name), pc::Mod::none};
      if (guide.key(k, text)) p.sys.machine.console().type(k);
    };
  };
  pc.then(drive);
  pc.then([&](test::Pc& p) {
    selected = p.selected();
    top = p.top_line();
  });
  pc.then([&](test::Pc&) { guide.text("/"); });  // opens the prompt: the machine sees nothing
  pc.then(press("a", "a"));
  pc.then([&](test::Pc&) { prompt_kept_esc = guide.prompt_open() && guide.overlay().find("search"); });
  pc.then(press("Esc", ""));  // closes it
  pc.then([&](test::Pc& p) { prompt_kept_esc = prompt_kept_esc && !guide.prompt_open() && p.top_line() == 40; });
  pc.then(press("Esc", ""));  // back to the menu: the place is kept
  pc.then(drive);
  pc.run();
  EXPECT_EQ(selected, 7);
  EXPECT_EQ(top, 40);
  EXPECT_TRUE(prompt_kept_esc);
  EXPECT_EQ(test::read_file(folder + "/place"), "zurg place\narticle 7\nline 41\n");
}

}  // namespace
