#include "frontends/common/overlay.h"

#include <algorithm>
#include <cstring>

#include "frontends/common/cp437.h"

namespace overlay {

namespace {

// UTF-8 as characters; a byte that starts no sequence stands for itself.
std::u32string characters(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    size_t k = 1;
    for (; k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; ++k)
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += k == len ? c : U'?';
    i += k;
  }
  return out;
}

}  // namespace

void Overlay::show(Box b) {
  for (auto& o : boxes_)
    if (o.id == b.id) {
      if (o == b) return;
      o = std::move(b);
      ++version_;
      return;
    }
  boxes_.push_back(std::move(b));
  ++version_;
}

void Overlay::hide(std::string_view id) {
  const auto n = boxes_.size();
  std::erase_if(boxes_, [&](const Box& b) { return b.id == id; });
  if (boxes_.size() != n) ++version_;
}

const Box* Overlay::find(std::string_view id) const {
  for (const auto& b : boxes_)
    if (b.id == id) return &b;
  return nullptr;
}

void Overlay::mark(std::vector<Span> spans) {
  if (spans == marks_) return;
  marks_ = std::move(spans);
  ++version_;
}

Area area(const Box& b, int rows, int cols) {
  Area a;
  a.rows = std::min(static_cast<int>(b.lines.size()), rows);
  if (b.place == Box::Place::centre || b.place == Box::Place::corner) {
    int widest = 0;
    for (const auto& l : b.lines) widest = std::max(widest, static_cast<int>(characters(l).size()));
    a.cols = std::min(widest + 2, cols);
    const bool centre = b.place == Box::Place::centre;
    a.col = centre ? (cols - a.cols) / 2 : cols - a.cols;
    a.row = centre ? (rows - a.rows) / 2 : rows - a.rows;
  } else {
    a.cols = cols;
    a.row = b.place == Box::Place::top ? 0 : rows - a.rows;
  }
  return a;
}

std::vector<std::u32string> cells_of(const Box& b, int cols) {
  std::vector<std::u32string> out;
  const int margin = b.place == Box::Place::centre || b.place == Box::Place::corner ? 1 : 0;
  for (const auto& l : b.lines) {
    std::u32string row(static_cast<size_t>(cols), U' ');
    const std::u32string text = characters(l);
    for (size_t i = 0; i < text.size() && static_cast<int>(i) + margin < cols; ++i)
      row[i + static_cast<size_t>(margin)] = text[i];
    out.push_back(std::move(row));
  }
  return out;
}

void Composer::paint_cell(int row, int col, pc::u8 ch, pc::u8 ink, pc::u8 paper) {
  const pc::u8* glyph = font_.size() >= 4096 ? font_.data() + ch * 16 : nullptr;
  for (int y = 0; y < pc::Frame::kCellH; ++y) {
    pc::u8* px = indices_.data() + (row * pc::Frame::kCellH + y) * out_.width + col * pc::Frame::kCellW;
    const pc::u8 bits = glyph ? glyph[y] : 0;
    for (int x = 0; x < pc::Frame::kCellW; ++x) px[x] = (bits & (0x80 >> x)) ? ink : paper;
  }
}

const pc::Frame& Composer::compose(const pc::Frame& f, const Overlay& o) {
  const int rows = f.rows(), cols = pc::Frame::kCols;
  const size_t cells = static_cast<size_t>(rows * cols);
  const bool had = std::find(was_covered_.begin(), was_covered_.end(), 1) != was_covered_.end();
  if (o.empty() && !had) return f;
  out_ = f;
  indices_.assign(f.indices, f.indices + static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  out_.indices = indices_.data();
  changed_.assign(f.changed, f.changed + cells);
  covered_.assign(cells, 0);
  if (was_covered_.size() != cells) was_covered_.assign(cells, 0);

  for (const auto& b : o.boxes()) {
    const Area a = area(b, rows, cols);
    const auto text = cells_of(b, a.cols);
    for (int r = 0; r < a.rows; ++r)
      for (int c = 0; c < a.cols; ++c) {
        const char32_t ch = text[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const bool boxed = b.place == Box::Place::centre || b.place == Box::Place::corner;
        const bool cursor = b.cursor >= 0 && r == 0 && c == b.cursor + (boxed ? 1 : 0);
        paint_cell(a.row + r, a.col + c, frontend::cp437_byte(ch).value_or('?'), cursor ? kBoxPaper : kBoxInk,
                   cursor ? kBoxInk : kBoxPaper);
        covered_[static_cast<size_t>((a.row + r) * cols + a.col + c)] = 1;
      }
  }
  for (const auto& s : o.marks()) {
    if (s.row < 0 || s.row >= rows) continue;
    for (int c = std::max(s.col, 0); c < std::min(s.col + s.length, cols); ++c) {
      for (int y = 0; y < pc::Frame::kCellH; ++y) {
        pc::u8* px = indices_.data() + (s.row * pc::Frame::kCellH + y) * out_.width + c * pc::Frame::kCellW;
        for (int x = 0; x < pc::Frame::kCellW; ++x) px[x] = px[x] == 0 ? kMarkPaper : kMarkInk;
      }
      covered_[static_cast<size_t>(s.row * cols + c)] = 1;
    }
  }
  bool any = false;
  for (size_t i = 0; i < cells; ++i) {
    // What the overlay covers is sent again when the overlay changed or the picture under it did;
    // what it no longer covers, once, from the machine's picture.
    if ((covered_[i] || was_covered_[i]) && (covered_[i] != was_covered_[i] || o.version() != version_))
      changed_[i] = 1;
    any |= changed_[i] != 0;
  }
  out_.changed = changed_.data();
  out_.any_changed = any;
  out_.pixels_changed = f.pixels_changed || any;
  was_covered_.swap(covered_);
  version_ = o.version();
  return out_;
}

}  // namespace overlay
