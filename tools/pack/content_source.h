// Reading the content from its text files, with errors that name the file and line.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/layout.h"

namespace pack {

struct ContentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The limits of an article's header and text (content/README.md): a title fills the menu from
// column 6 and a byline from column 46 without running into each other or off the screen; a
// line of text of 79 or 80 characters would leave an empty line behind it in the 80-column
// viewer.
inline constexpr std::size_t kTitleMin = 17, kTitleMax = 37;
inline constexpr std::size_t kBylineMin = 9, kBylineMax = 22;
inline constexpr std::size_t kLineMax = 78;

struct Article {
  std::string file;
  std::string title, byline, title_field, byline_field;
  std::vector<std::uint8_t> bytes;  // text with CR LF line ends, without the terminator
  int lines = 0;                    // buffer lines the viewer lays it out in (before the 20 minimum)
};

struct Content {
  std::vector<Article> articles;
  std::array<std::uint8_t, 4096> font{};
  std::array<std::uint8_t, layout::kLogoWidth * layout::kLogoHeight> logo{};
  std::vector<std::string> frames;
  std::array<std::uint8_t, layout::kExitBytes> exit_screen{};
};

// Lines of 80 cells that the viewer lays `bytes` (up to a terminator) out in: a CR takes a column,
// LF ends a line, the 80th column ends a line.
int layout_lines(const std::vector<std::uint8_t>& bytes);

// `shown` names the file in error messages (its path when empty).
std::array<std::uint8_t, 4096> read_font(const std::filesystem::path& file, const std::string& shown = {});
Content read_content(const std::filesystem::path& dir);

}  // namespace pack
