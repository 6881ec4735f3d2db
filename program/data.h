// The program's own data, declared where its routines can be read beside it: the timer handler's
// and the reader's records field by field with their values at load, the texts the reader shows,
// the names it saves under and its stack. tools/pack lays these out in the load image in this
// order and names every item, field and shown length in image_layout.h; the routines reach them
// only by those names.
//
// Plain constants and arrays only: the same header is compiled into the packer, into the program
// on the virtual PC and into the freestanding real-mode build.
#pragma once

#include "program/layout.h"

namespace program {

// ---- The timer handler ----------------------------------------------------------------------
// Channel 0 runs twelve times faster than the power-on 18.2 Hz: 1,193,182 / 5,461 = 218.5 Hz.
inline constexpr unsigned kFastDivisor = 5461;
// Every twelfth tick goes on to the handler that was there before, so the system clock keeps time.
inline constexpr unsigned kChainCount = 12;
// The pulse of colour 15 (DAC register 63): its brightness starts at kPulseStart and moves by one
// a tick, down to 0 (where the next scroller frame is drawn) and up to kPulseTop, and back.
inline constexpr unsigned kPulseStart = 5;
inline constexpr unsigned kPulseTop = 63;
inline constexpr unsigned kPulseFirstStep = 0xFF;  // -1: the pulse fades first

// ---- Records --------------------------------------------------------------------------------
// A field of a record: its name in the layout header, its size (1 or 2 bytes) and its value at
// load (little-endian for two bytes).
struct Field {
  const char* name;
  unsigned size;
  unsigned initial;
  const char* note;  // said in the layout header beside the field's offset
};

// A record of fields one after another, its offset named `item` and its fields in the namespace
// `space` of image_layout.h.
struct Record {
  const char* item;
  const char* space;
  const Field* fields;
  unsigned count;
};

// The timer handler's variables, beside its code: the handler reaches them through CS alone.
inline constexpr Field kTimerStateFields[] = {
    {"chain_count", 1, kChainCount, "ticks until the system clock's next one"},
    {"level", 1, kPulseStart, "the pulse's brightness"},
    {"delta", 1, kPulseFirstStep, "its step, signed"},
    {"old_vector", 2, 0, "the previous INT 08h handler: offset,"},
    {"old_vector_segment", 2, 0, "then segment"},
    {"frame_offset", 2, 0, "the next scroller frame"},
};

// What passes between the menu, the viewer and saving.
inline constexpr Field kReaderStateFields[] = {
    {"selected", 1, 0, "the menu's highlighted article and the viewer's, signed"},
    {"menu_row", 1, 0, "the menu's row being drawn"},
    {"save_length", 2, 0, "the bytes F1 writes: the article and its terminator"},
    {"top_line", 2, 0, "the article's line at the window's top, signed"},
    {"line_count", 2, 0, "the lines the article takes in the buffer, at least a window's"},
    {"article_para", 2, 0, "the paragraph the article starts at"},
};

inline constexpr Record kTimerState{"kTimerState", "timer_state", kTimerStateFields,
                                    sizeof kTimerStateFields / sizeof kTimerStateFields[0]};
inline constexpr Record kReaderState{"kReaderState", "reader_state", kReaderStateFields,
                                     sizeof kReaderStateFields / sizeof kReaderStateFields[0]};
// In image order: the timer's on its own paragraph after the code, the reader's on the next.
inline constexpr const Record* kRecords[] = {&kTimerState, &kReaderState};

// A byte of its own behind the reader's record: 1 while the viewer shows that the last save failed.
inline constexpr const char* kSaveNotice = "kSaveNotice";

// ---- Texts ----------------------------------------------------------------------------------
// An item of bytes: `stored` in the image, of which the routines show the first `shown`
// characters (named `item` + "Length" in the layout header), or which they print up to its "$"
// (kPrinted: no length named). A `slot` names one byte inside it, `slot_at` bytes in.
inline constexpr unsigned kPrinted = ~0u;
struct Text {
  const char* item;
  const char* stored;
  unsigned stored_length;
  unsigned shown;
  const char* slot = nullptr;
  unsigned slot_at = 0;
  const char* slot_note = nullptr;

  template <unsigned N>
  constexpr Text(const char* item_, const char (&s)[N], unsigned shown_, const char* slot_ = nullptr,
                 unsigned slot_at_ = 0, const char* slot_note_ = nullptr)
      : item(item_),
        stored(s),
        stored_length(N - 1),
        shown(shown_),
        slot(slot_),
        slot_at(slot_at_),
        slot_note(slot_note_) {}
};

// The name an article is saved under: the stem, the article's digit, the extension. The save writes
// a temporary of the same stem first and renames it over the file.
inline constexpr char kSaveStem[] = "zurg02_";
inline constexpr char kSaveExtension[] = ".txt";
inline constexpr char kSaveTempExtension[] = ".$$$";
inline constexpr unsigned kSaveStemLength = sizeof kSaveStem - 1;

// The save names as the program keeps them: the stem, a slot for the article's digit (named
// `digit` in the layout header) and the extension, each NUL-ended.
struct SaveTemplate {
  const char* item;
  const char* digit;
  const char* extension;
};
inline constexpr SaveTemplate kSaveTemplates[] = {
    {"kSaveNameTemplate", "kSaveNameDigit", kSaveExtension},
    {"kSaveTempTemplate", "kSaveTempDigit", kSaveTempExtension},
};

// An article's file name, made by the one rule above: what the program writes for article `n`
// (0-9), NUL-ended.
struct SaveName {
  char text[sizeof kSaveStem + 1 + sizeof kSaveExtension - 1];
};
constexpr SaveName save_name(int n) {
  SaveName s{};
  unsigned at = 0;
  for (unsigned i = 0; i < kSaveStemLength; ++i) s.text[at++] = kSaveStem[i];
  s.text[at++] = static_cast<char>('0' + n);
  for (unsigned i = 0; kSaveExtension[i]; ++i) s.text[at++] = kSaveExtension[i];
  s.text[at] = 0;
  return s;
}

inline constexpr char kSaveFailedText[] = "save failed: the file on disk is as it was";
inline constexpr unsigned kSaveFailedLength = sizeof kSaveFailedText - 1;
inline constexpr char kSaveFailedBlankText[] = "                                          ";
static_assert(sizeof kSaveFailedBlankText - 1 == kSaveFailedLength, "the blank covers the notice");
inline constexpr char kBlankFieldText[] = "                ";
static_assert(sizeof kBlankFieldText - 1 == layout::kFieldWidth, "a blank header field is a field wide");

// After the article table, in this order. The help lines keep trailing spaces of their own, of
// which the routines write the first three.
inline constexpr Text kTexts[] = {
    {"kFailureMessage", "\r\nSorry, this program requires a 386, a VGA card and a colour monitor\r\n$", kPrinted},
    {"kNoMemoryMessage", "Sorry, not enough free memory to run this program\r\n$", kPrinted},
    {"kLabelArticle", "article:$", 8},
    {"kLabelAuthor", "author:$", 7},
    {"kIssueNumber", "#2", 2, "kIssueDigit", 1, "the \"2\" alone"},
    {"kMenuHelp1", "use the up and down arrows to choose an article to read          ", 58},
    {"kMenuHelp2", "ENTER to read the highlighted article or ESCape to exit      ", 58},
    {"kHintExit", "ESCape to exit", 14},
    {"kHintSave", "f1 to save to disk", 18},
    {"kHintMove", "cursor keys to move around", 26},
    {"kBlankField", kBlankFieldText, layout::kFieldWidth},
    {"kSaveFailed", kSaveFailedText, kSaveFailedLength},
    {"kSaveFailedBlank", kSaveFailedBlankText, kSaveFailedLength},
};

// ---- What the declaration must keep to --------------------------------------------------
// Checked where it is compiled, so that a wrong field or text stops every build at once.
constexpr bool well_formed(const Record& r) {
  for (unsigned i = 0; i < r.count; ++i) {
    const Field& f = r.fields[i];
    if ((f.size != 1 && f.size != 2) || (f.initial >> (8 * f.size)) != 0) return false;
  }
  return true;
}
constexpr bool well_formed(const Text& t) {
  return (t.shown == kPrinted || t.shown <= t.stored_length) && (!t.slot || t.slot_at < t.stored_length);
}
constexpr bool all_well_formed() {
  for (const Record* r : kRecords)
    if (!well_formed(*r)) return false;
  for (const Text& t : kTexts)
    if (!well_formed(t)) return false;
  return true;
}
static_assert(all_well_formed(),
              "every field is 1 or 2 bytes and holds its value at load; every text shows at most "
              "what it stores, and its slot lies inside it");

// ---- The stack ------------------------------------------------------------------------------
// The foreground's stack, between the tables and the articles.
inline constexpr unsigned kStackBytes = 1024;

}  // namespace program
