#include "tools/pack/image.h"

#include "program/data.h"
#include "program/layout.h"

namespace pack {

namespace {

// A record of the program's (program/data.h), its offset named and each field's offset and size
// in the header under the record's namespace.
void lay_out(Image& im, const program::Record& r) {
  im.mark(r.item);
  std::vector<Field> fields;
  for (unsigned i = 0; i < r.count; ++i) {
    const program::Field& f = r.fields[i];  // 1 or 2 bytes, its value fitting (program/data.h checks)
    std::vector<std::uint8_t> initial;
    if (f.initial != 0)
      for (unsigned b = 0; b < f.size; ++b) initial.push_back(static_cast<std::uint8_t>(f.initial >> (8 * b)));
    fields.push_back({f.name, f.size, initial});
  }
  im.record(r.space, fields);
}

void lay_out(Image& im, const program::Text& t) {
  const std::string stored(t.stored, t.stored_length);
  if (t.shown == program::kPrinted) {
    im.mark(t.item);
    im.put(stored);
  } else {
    im.text(t.item, stored, t.shown);
  }
  if (t.slot) im.names.push_back({"", t.slot, im.here() - t.stored_length + t.slot_at, t.slot_note ? t.slot_note : ""});
}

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
  for (const program::Record* r : program::kRecords) {
    im.align(16);
    lay_out(im, *r);
  }
  im.mark(program::kSaveNotice);
  im.u8(0);
  im.align(16);
  for (const auto& t : program::kSaveTemplates) {
    im.mark(t.item);
    im.put(std::string(program::kSaveStem));
    im.names.push_back({"", t.digit, im.here(), "the article's digit"});
    im.u8(0);
    im.put(std::string(t.extension));
    im.u8(0);
  }
  im.align(16);
  im.mark("kArticleTable");
  const std::uint32_t table = im.here();
  for (int i = 0; i < layout::kArticles; ++i) {
    im.relocations.push_back(static_cast<std::uint16_t>(im.here()));
    im.u16(0);
  }
  for (const auto& t : program::kTexts) lay_out(im, t);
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
  im.zeros(program::kStackBytes);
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
