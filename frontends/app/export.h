// zurg --export DIR: the ten articles as modern text files, for reading and copying
// outside the reader. Taken from the load image the program itself runs (the articles' bytes up
// to their FFh terminator, the menu's titles and bylines), so they say exactly what the reader
// shows; unlike F1, which keeps the program's own bytes (CR LF line ends, a last FFh byte),
// every file is UTF-8 with LF line ends.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/types.h"

namespace launcher {

struct ExportedFile {
  std::string name;   // zurg02_0.txt ... zurg02_9.txt, index.txt
  std::string bytes;  // UTF-8, LF line ends
};

// The files from a load image laid out as the reader's (its article table and menu lists at the
// places the build put them): the ten articles, each as its text in the PC character set turned
// into Unicode with CR LF as LF, and index.txt, one line an article: file name, title and byline
// separated by tabs.
std::vector<ExportedFile> exported_files(std::span<const pc::u8> image);

// An article as the viewer shows it: the header's two fields and the lines the reader's own
// formatter (format_article, run on a scratch machine) lays it out in, `line_count` of them
// (at least 20), each 80 bytes of the PC character set. For the hosts' navigator and search,
// which must agree with the screen to the cell.
struct ShownArticle {
  std::string title, byline;  // the header fields, UTF-8, without the spaces that pad them
  std::vector<std::string> lines;
};

// The ten articles of the reader's own image.
const std::vector<ShownArticle>& shown_articles();
// The same from a load image laid out as the reader's.
std::vector<ShownArticle> shown_articles(std::span<const pc::u8> image);

// The 8x16 font as the reader loads it (256 glyphs of 16 rows, the PC character set), for
// the text a host draws over the picture in the reader's own letters.
std::span<const pc::u8> reader_font();

// Writes the reader's files into `dir` (made if missing; its parent must be there) through the
// host writer (hostio/files.h). No file that exists is replaced unless `force`: without it, when
// any of the eleven names is taken, nothing is written; a name taken by anything but a regular
// file (a link, a folder, a FIFO) is refused even with it. Returns the launcher's exit status: 0,
// or 1 with one line on `err`.
int export_articles(const std::string& dir, bool force, std::FILE* out, std::FILE* err);

// Whether `name` is one the reader saves an article under (zurg02_0.txt ... zurg02_9.txt, by the
// program's own rule), as a host watching the folder sees it.
bool is_article_file(std::string_view name);

}  // namespace launcher
