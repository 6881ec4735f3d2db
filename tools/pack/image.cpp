#include "tools/pack/image.h"

#include "program/layout.h"

namespace pack {

namespace {

const std::string kFailure =
    "\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n$";
const std::string kNoMemory = "Sorry, not enough free memory to run this program\r\n$";

}  // namespace

Image build(const Content& c) {
  Image im;
  // Code area: the routines' entry points, each an IRET byte standing for native code. The timer
  // handler's state sits beside its code, reached through CS.
  im.mark("kStart");
  im.u8(0xCF);
  im.align(16);
  im.mark("kTimerTick");
  im.u8(0xCF);
  im.align(16);
  im.mark("kTimerState");
  im.record("timer_state", {
                               {"chain_count", 1, {12}},  // ticks until the system clock's next one
                               {"level", 1, {5}},         // the pulse's brightness
                               {"delta", 1, {0xFF}},      // its step, signed
                               {"old_vector", 2, {}},     // the previous INT 08h handler: offset,
                               {"old_vector_segment", 2, {}},  // then segment
                               {"frame_offset", 2, {}},   // the next scroller frame
                           });
  im.align(16);
  im.mark("kReaderState");
  im.record("reader_state", {
                                {"selected", 1, {}},      // signed
                                {"menu_row", 1, {}},
                                {"save_length", 2, {}},
                                {"top_line", 2, {}},      // signed
                                {"line_count", 2, {}},
                                {"article_para", 2, {}},
                            });
  im.mark("kSaveNotice");  // 1 while the viewer shows that the last save failed
  im.u8(0);
  im.align(16);
  // The save's file names: "zurg02_", a slot for the article's digit, the extension.
  for (const auto& [item, extension] : {std::pair<std::string, std::string>{"kSaveNameTemplate", ".txt"},
                                        {"kSaveTempTemplate", ".$$$"}}) {  // the temporary a save is written to first
    im.mark(item);
    im.put(std::string("zurg02_"));
    im.names.push_back({"", item.substr(0, item.size() - 8) + "Digit", im.here(), "the article's digit"});
    im.u8(0);
    im.put(extension);
    im.u8(0);
  }
  im.align(16);
  im.mark("kArticleTable");
  const std::uint32_t table = im.here();
  for (int i = 0; i < layout::kArticles; ++i) {
    im.relocations.push_back(static_cast<std::uint16_t>(im.here()));
    im.u16(0);
  }
  im.mark("kFailureMessage");
  im.put(kFailure);
  im.mark("kNoMemoryMessage");
  im.put(kNoMemory);
  im.text("kLabelArticle", "article:$", 8);
  im.text("kLabelAuthor", "author:$", 7);
  im.text("kIssueNumber", "#2", 2);
  im.names.push_back({"", "kIssueDigit", im.here() - 1, "the \"2\" alone"});
  // The help lines: the text and 3 of the spaces stored after it.
  im.text("kMenuHelp1", std::string("use the up and down arrows to choose an article to read") + std::string(10, ' '), 58);
  im.text("kMenuHelp2", std::string("ENTER to read the highlighted article or ESCape to exit") + std::string(6, ' '), 58);
  im.text("kHintExit", "ESCape to exit", 14);
  im.text("kHintSave", "f1 to save to disk", 18);
  im.text("kHintMove", "cursor keys to move around", 26);
  im.text("kBlankField", std::string(layout::kFieldWidth, ' '), layout::kFieldWidth);
  const std::string save_failed = "save failed: the file on disk is as it was";
  im.text("kSaveFailed", save_failed, save_failed.size());
  im.text("kSaveFailedBlank", std::string(save_failed.size(), ' '), save_failed.size());
  im.mark("kTitles");
  for (const auto& a : c.articles) im.put(a.title + "$");
  im.mark("kBylines");
  for (const auto& a : c.articles) im.put(a.byline + "$");
  im.mark("kTitleFields");
  for (const auto& a : c.articles) im.put(a.title_field);
  im.mark("kBylineFields");
  for (const auto& a : c.articles) im.put(a.byline_field);
  im.mark("kScrollerFrames");
  for (const auto& f : c.frames) im.put(f);
  im.put(std::string("$"));
  im.align(16);
  im.mark("kFontTable");
  im.put(c.font);
  im.align(16);
  im.mark("kLogoBitmap");
  im.put(c.logo);
  im.align(16);
  im.mark("kExitScreen");
  im.put(c.exit_screen);
  im.align(16);
  im.mark("kStackBottom");
  im.zeros(1024);
  im.mark("kStackTop");
  if (im.here() > 0xFFF0) throw ContentError("content: the tables do not fit in one 64 KiB data segment");
  for (int i = 0; i < layout::kArticles; ++i) {
    im.align(16);
    im.mark("kArticle" + std::to_string(i));
    im.set16(table + 2u * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(im.here() / 16));
    im.put(c.articles[static_cast<size_t>(i)].bytes);
    im.u8(0xFF);
    if (im.here() > kMaxImageBytes)
      throw ContentError(c.articles[static_cast<size_t>(i)].file + ":1: with this article the image takes " +
                         std::to_string(im.here()) + " bytes; with the " + std::to_string(kLineBufferBytes) +
                         "-byte line buffer behind it at most " + std::to_string(kMaxImageBytes) +
                         " fit in the memory DOS leaves the reader");
  }
  im.align(16);
  im.mark("kImageEnd");
  return im;
}

}  // namespace pack
