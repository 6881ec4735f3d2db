// The article menu, the line formatter, the viewer and saving.
#include "program/prog.h"

namespace zurg {

namespace rs = reader_state;

u8 colour_class(u8 ch) {
  if (ch >= 'A' && ch <= 'Z') return 10;
  if (ch >= '0' && ch <= '9') return 11;
  if (ch >= 'a' && ch <= 'z') return 2;
  return 3;
}

namespace {

// Sends a dollar-terminated string from ds:off to the teletype service; returns the offset past
// its "$".
u32 teletype_string(Prog& p, u32 off, u8 colour) {
  Regs r;
  r.set_ah(0x0E);
  r.set_bl(colour);
  for (;;) {
    const u8 ch = p.get8(off++);
    if (ch == '$') return off;
    r.set_al(ch);
    p.cpu.intr(0x10, r);
  }
}

constexpr int kLastArticle = layout::kArticles - 1;

void draw_menu_list(Prog& p) {
  p.set8(rs::menu_row, 0);
  u32 title = image::kTitles;
  u32 byline = image::kBylines;
  p.cpu.wait_retrace();
  while (p.get8(rs::menu_row) != layout::kArticles) {
    const u8 row = p.get8(rs::menu_row);
    const u8 colour = (static_cast<i8>(row) == static_cast<i8>(p.get8(rs::selected))) ? 3 : 2;
    p.set_cursor(static_cast<u8>(layout::kListRow + row), layout::kListTitleColumn);
    title = teletype_string(p, title, colour);
    p.set_cursor(static_cast<u8>(layout::kListRow + row), layout::kListBylineColumn);
    byline = teletype_string(p, byline, colour);
    p.set8(rs::menu_row, static_cast<u8>(row + 1));
  }
}

}  // namespace

void run_menu(Prog& p) {
  p.write_string(image::kBlankField, image::kBlankFieldLength, layout::kHeaderRow, layout::kTitleFieldColumn, 13);
  p.write_string(image::kBlankField, image::kBlankFieldLength, layout::kHeaderRow, layout::kBylineFieldColumn, 13);
  p.write_string(image::kMenuHelp1, image::kMenuHelp1Length, layout::kHelpRow, layout::kHelpColumn, 5);
  p.write_string(image::kMenuHelp2, image::kMenuHelp2Length, layout::kHelpRow + 1, layout::kHelpColumn, 5);
  for (;;) {
    draw_menu_list(p);
    int next;
    for (;;) {
      const u8 key = p.read_key();
      const int selected = static_cast<i8>(p.get8(rs::selected));
      if (key == scan::kEscape) {
        shutdown_screen(p);
        exit_program(p);
      }
      if (key == scan::kEnter) return;
      if (key == scan::kUp) next = selected - 1;
      else if (key == scan::kDown) next = selected + 1;
      else if (key == scan::kHome) next = 0;
      else if (key == scan::kEnd) next = kLastArticle;
      else continue;
      break;
    }
    if (static_cast<i8>(next) < 0) next = 0;
    else if (static_cast<i8>(next) >= kLastArticle) next = kLastArticle;
    p.set8(rs::selected, static_cast<u8>(next));
  }
}

void format_article(Prog& p, u16 para) {
  auto& cpu = p.cpu;
  const u16 buffer = p.line_buffer();
  cpu.rep_stosd(buffer, 0, 0x20202020, layout::kBufferBytes / 4);
  // A line at a time: the bytes up to the line's LF (or the terminator, or the last column) go
  // into the line in one copy; a CR takes its column but stores nothing, so the CRs copied are
  // mended back to the space that the fill left in their cells.
  // A 16-bit count of bytes read cannot go past FFFFh; no article comes near it.
  const u16 length = cpu.repne_scasb(para, 0, 0xFF, 0xFFFF);  // bytes before the terminator
  u16 line = 0, column = 0, line_ends = 0;
  u16 src = 0;
  u16 count = 0;  // bytes read
  for (;;) {
    if (count == length) {
      if (length != 0xFFFF) ++count;  // the terminator is read too
      break;
    }
    const u16 room = static_cast<u16>(layout::kColumns - column);
    const u16 left = static_cast<u16>(length - count);
    const u16 n = room < left ? room : left;
    const u16 k = cpu.repne_scasb(para, src, 0x0A, n);
    // Past the buffer's last line nothing is stored: the buffer is all the memory we checked.
    if (k > 0 && line < layout::kBufferLines) {
      const u16 at = static_cast<u16>(line * layout::kColumns + column);
      cpu.rep_movsb(para, src, buffer, at, k);
      for (u16 i = cpu.repne_scasb(buffer, at, 0x0D, k); i < k;) {
        cpu.write8(buffer, static_cast<u16>(at + i), ' ');
        if (++i < k)
          i = static_cast<u16>(i + cpu.repne_scasb(buffer, static_cast<u16>(at + i), 0x0D, static_cast<u16>(k - i)));
      }
    }
    src = static_cast<u16>(src + k);
    count = static_cast<u16>(count + k);
    column = static_cast<u16>(column + k);
    if (k < n) {  // LF
      ++src;
      ++count;
      ++line;
      column = 0;
      ++line_ends;
    } else if (column == layout::kColumns) {
      ++line;
      column = 0;
      ++line_ends;
    }
  }
  p.set16(rs::save_length, count);
  const u32 lines = u32{line_ends} + 1;
  p.set16(rs::line_count, static_cast<u16>(lines <= layout::kWindowLines ? layout::kWindowLines : lines));
}

void draw_page(Prog& p) {
  auto& cpu = p.cpu;
  const u16 buffer = p.line_buffer();
  const u16 top = p.get16(rs::top_line);
  cpu.wait_retrace();
  Regs r;
  r.set_ah(0x0E);
  r.set_bh(0);
  for (u16 row = 0; row < layout::kWindowLines; ++row) {
    p.set_cursor(static_cast<u8>(layout::kWindowRow + row), 0);
    u16 src = static_cast<u16>((top + row) * layout::kColumns);
    for (int col = 0; col < layout::kColumns; ++col) {
      const u8 ch = cpu.read8(buffer, src++);
      r.set_al(ch);
      r.set_bl(colour_class(ch));
      cpu.intr(0x10, r);
    }
  }
}

void beep(Prog& p) {
  Regs r;
  r.set_ah(0x02);
  r.set_dl(0x07);
  p.cpu.intr(0x21, r);
}

namespace {
// INT 21h AH=56h: the temporary takes the article's name; false when DOS refuses.
bool rename_temp(Prog& p, Regs& r) {
  r = {};
  r.set_ah(0x56);
  r.ds = p.ds;
  r.set_dx(static_cast<u16>(image::kSaveTempTemplate));
  r.es = p.ds;
  r.set_di(static_cast<u16>(image::kSaveNameTemplate));
  p.cpu.intr(0x21, r);
  return !r.carry();
}
// INT 21h AH=41h: deletes the file named at ds:off; false when DOS refuses.
bool delete_file(Prog& p, u32 off) {
  Regs r;
  r.set_ah(0x41);
  r.ds = p.ds;
  r.set_dx(static_cast<u16>(off));
  p.cpu.intr(0x21, r);
  return !r.carry();
}
constexpr u16 kAccessDenied = 0x05;  // what DOS answers a rename onto an existing file
}  // namespace

void save_article(Prog& p) {
  auto& cpu = p.cpu;
  const u8 digit = static_cast<u8>('0' + p.get8(rs::selected));
  p.set8(image::kSaveNameDigit, digit);
  p.set8(image::kSaveTempDigit, digit);
  // The article goes to a temporary first and takes its name only when all of it is on disk, so
  // that a failed save never destroys an earlier copy.
  bool saved = false;
  bool only_copy = false;  // the older file is gone: the temporary holds the one copy there is
  Regs r;
  r.set_ah(0x3C);
  r.set_cx(0);
  r.ds = p.ds;
  r.set_dx(static_cast<u16>(image::kSaveTempTemplate));
  cpu.intr(0x21, r);
  if (!r.carry()) {
    const u16 handle = r.ax();
    const u16 length = p.get16(rs::save_length);
    r = {};
    r.set_ah(0x40);
    r.set_bx(handle);
    r.set_cx(length);
    r.ds = p.get16(rs::article_para);
    r.set_dx(0);
    cpu.intr(0x21, r);
    const bool written = !r.carry() && r.ax() == length;
    r = {};
    r.set_ah(0x3E);
    r.set_bx(handle);
    cpu.intr(0x21, r);
    const bool closed = !r.carry();
    if (written && closed) {
      saved = rename_temp(p, r);
      // DOS renames onto no existing file: with the complete article in the temporary, the
      // older file goes first and the name is taken again.
      if (!saved && r.ax() == kAccessDenied && delete_file(p, image::kSaveNameTemplate)) {
        saved = rename_temp(p, r);
        only_copy = !saved;
      }
    }
    if (!saved && !only_copy) delete_file(p, image::kSaveTempTemplate);
  }
  beep(p);
  if (!saved) {
    p.write_string(image::kSaveFailed, image::kSaveFailedLength, layout::kHintRow, 0, 5);
    p.set8(image::kSaveNotice, 1);
  }
}

void run_viewer(Prog& p) {
  for (;;) {  // opening the article `selected`
    p.write_string(image::kHintExit, image::kHintExitLength, layout::kHintRow, layout::kHintColumn, 5);
    p.write_string(image::kHintSave, image::kHintSaveLength, layout::kHintRow + 1, layout::kHintColumn, 5);
    p.write_string(image::kHintMove, image::kHintMoveLength, layout::kHintRow + 1, 0, 5);
    const u8 selected = p.get8(rs::selected);
    p.write_string(image::kTitleFields + u32{layout::kFieldWidth} * selected, layout::kFieldWidth, layout::kHeaderRow,
                   layout::kTitleFieldColumn, 13);
    p.write_string(image::kBylineFields + u32{layout::kFieldWidth} * selected, layout::kFieldWidth, layout::kHeaderRow,
                   layout::kBylineFieldColumn, 13);
    const u16 para = p.get16(image::kArticleTable + 2u * selected);
    format_article(p, para);
    p.set16(rs::top_line, 0);
    p.set16(rs::article_para, para);

    bool reopen = false;
    while (!reopen) {
      draw_page(p);
      int next_top;
      for (;;) {
        const u8 key = p.read_key();
        if (p.get8(image::kSaveNotice)) {
          p.write_string(image::kSaveFailedBlank, image::kSaveFailedBlankLength, layout::kHintRow, 0, 5);
          p.set8(image::kSaveNotice, 0);
        }
        const int top = static_cast<i16>(p.get16(rs::top_line));
        const int limit = static_cast<i16>(p.get16(rs::line_count) - layout::kWindowLines);
        if (key == scan::kEscape) {
          // Rows 8-29 to colour 0: scan lines 128-479, written straight into the planes.
          p.cpu.rep_stosd(0xA000, layout::kWindowPlaneOffset, 0, layout::kWindowPlaneBytes / 4);
          return;
        }
        if (key == scan::kF1) {
          save_article(p);
          continue;
        }
        if (key == scan::kUp) next_top = top - 1;
        else if (key == scan::kDown) next_top = top + 1;
        else if (key == scan::kHome) next_top = 0;
        else if (key == scan::kEnd) next_top = limit;
        else if (key == scan::kPageUp) next_top = top - layout::kWindowLines;
        else if (key == scan::kPageDown) next_top = top + layout::kWindowLines;
        else if (key == scan::kLeft) {
          const i8 s = static_cast<i8>(static_cast<i8>(p.get8(rs::selected)) - 1);
          if (s >= 0) {
            p.set8(rs::selected, static_cast<u8>(s));
            reopen = true;
            break;
          }
          p.set8(rs::selected, 0);
          continue;
        } else if (key == scan::kRight) {
          const i8 s = static_cast<i8>(static_cast<i8>(p.get8(rs::selected)) + 1);
          if (s <= kLastArticle) {
            p.set8(rs::selected, static_cast<u8>(s));
            reopen = true;
            break;
          }
          p.set8(rs::selected, kLastArticle);
          continue;
        } else {
          continue;
        }
        // Signed 16-bit comparisons, as the limits are kept.
        const i16 t = static_cast<i16>(next_top);
        if (t < 0) next_top = 0;
        else if (t >= limit) next_top = limit;
        p.set16(rs::top_line, static_cast<u16>(next_top));
        break;
      }
    }
  }
}

}  // namespace zurg
