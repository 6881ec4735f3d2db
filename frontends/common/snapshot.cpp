#include "frontends/common/snapshot.h"

#include <png.h>

#include <cstdio>

#include "hostio/quote.h"

#include "frontends/common/screen_text.h"

namespace frontend {

Rgb displayed_frame(const pc::Frame& f) {
  Rgb out;
  out.width = f.width;
  out.height = f.height;
  out.pixels.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
  for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = f.palette[f.indices[i] & 15];
  return out;
}

namespace {

void png_to_string(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void png_no_flush(png_structp) {}

}  // namespace

bool write_png(const std::string& path, const Rgb& frame, std::string& error, hostio::Existing existing) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
  volatile bool ok = png && info;
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_set_write_fn(png, &bytes, png_to_string, png_no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
      for (int x = 0; x < frame.width; ++x) {
        const pc::u32 c =
            frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)];
        row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(c >> 16);
        row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(c >> 8);
        row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(c);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    error = "cannot write " + hostio::quoted(path) + ": the PNG could not be made";
    return false;
  }
  return hostio::write_file(path, bytes, error, existing);
}

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
  return hostio::write_file(path, text, error);
}

namespace {
void json_char(std::string& out, pc::u8 c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c <= 0x7E) {
    out += static_cast<char>(c);
  } else {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    out += buf;
  }
}
}  // namespace

std::string state_json(const ReaderState& rs, const pc::Frame& screen) {
  const pc::MachineState& m = rs.machine;
  std::string j = "{";
  j += "\"exited\": ";
  j += rs.exited ? "true" : "false";
  j += ", \"exit_code\": ";
  j += rs.exit_code ? std::to_string(*rs.exit_code) : "null";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", pc::ticks_to_ms(m.now));
  j += ", \"ms\": ";
  j += buf;
  j += ", \"video_mode\": " + std::to_string(rs.video_mode);
  j += ", \"cursor\": [" + std::to_string(rs.cursor_row) + ", " + std::to_string(rs.cursor_col) + "]";
  j += ", \"display_start\": " + std::to_string(m.display_start);
  const auto& d = m.dac63;
  j += ", \"dac63\": [" + std::to_string(d[0]) + ", " + std::to_string(d[1]) + ", " + std::to_string(d[2]) + "]";
  j += ", \"pit0\": {\"mode\": " + std::to_string(m.pit0_mode) + ", \"divisor\": " + std::to_string(m.pit0_divisor) +
       "}";
  j += ", \"timer_vector_original\": ";
  j += rs.timer_vector_original ? "true" : "false";
  j += ", \"bios_ticks\": " + std::to_string(rs.bios_ticks);
  j += ", \"bells\": " + std::to_string(m.bells);
  if (!m.text_chars.empty()) {
    std::string text = "[", attrs = "[";
    for (int r = 0; r < 25; ++r) {
      text += r ? ", \"" : "\"";
      attrs += r ? ", [" : "[";
      for (int c = 0; c < 80; ++c) {
        const size_t i = static_cast<size_t>(r * 80 + c);
        json_char(text, static_cast<pc::u8>(m.text_chars[i]));
        attrs += (c ? ", " : "") + std::to_string(static_cast<pc::u8>(m.text_attrs[i]));
      }
      text += "\"";
      attrs += "]";
    }
    j += ", \"text\": " + text + "]";
    j += ", \"attrs\": " + attrs + "]";
  } else {
    j += ", \"text\": null, \"attrs\": null";
  }
  std::string text = "[", colours = "[";
  for (int r = 0; r < screen.rows(); ++r) {
    text += (r ? ", " : "") + json_quote(screen_row(screen, r));
    colours += r ? ", [" : "[";
    for (int c = 0; c < pc::Frame::kCols; ++c) {
      const pc::CellText& t = screen.cell(r, c);
      colours += (c ? ", " : "") + (t.ch >= 0 ? std::to_string(t.fg) : std::string("null"));
    }
    colours += "]";
  }
  j += ", \"screen_text\": " + text + "]";
  j += ", \"screen_colours\": " + colours + "]";
  j += "}\n";
  return j;
}

}  // namespace frontend
