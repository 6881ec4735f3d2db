// Build tool: runs the program on the virtual PC up to its menu, in virtual time, and writes the
// logo it draws there as square PNG icons.
//   zurg_make_icon OUTPUT_DIR SIZE...   writes OUTPUT_DIR/zurg-SIZE.png for each size
#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "frontends/app/run_reader.h"
#include "frontends/window/icon.h"
#include "hostio/files.h"

namespace {

void png_to_string(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void png_no_flush(png_structp) {}

bool write_rgba_png(const std::string& path, const std::vector<pc::u32>& px, int size, std::string& error) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;
  std::vector<png_byte> row(static_cast<size_t>(size) * 4);
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  if (ok) {
    png_set_write_fn(png, &bytes, png_to_string, png_no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const pc::u32 c = px[static_cast<size_t>(y * size + x)];
        png_byte* p = row.data() + x * 4;
        p[0] = static_cast<png_byte>(c >> 16);
        p[1] = static_cast<png_byte>(c >> 8);
        p[2] = static_cast<png_byte>(c);
        p[3] = static_cast<png_byte>(c >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  if (!ok) {
    error = "cannot make the PNG for " + path;
    return false;
  }
  return hostio::write_file(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: zurg_make_icon OUTPUT_DIR SIZE...\n", stderr);
    return 2;
  }
  // A host that stops the machine at the first key wait, with the menu drawn.
  struct AtMenu : pc::Host {
    std::vector<pc::u8> indices;
    std::array<pc::u32, 16> palette{};
    void key_wait(pc::Console& c) override {
      const pc::Frame& f = c.frame();
      if (f.layout == pc::VgaLayout::planar640) {
        indices.assign(f.indices, f.indices + f.width * f.height);
        palette = f.palette;
      }
      throw pc::PowerOff{};
    }
  } host;
  launcher::run_reader(host, {});
  if (host.indices.empty()) {
    std::fputs("zurg_make_icon: the program did not reach its menu\n", stderr);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    const std::string path = std::string(argv[1]) + "/zurg-" + std::to_string(size) + ".png";
    std::string error;
    if (!write_rgba_png(path, window::logo_icon(host.indices.data(), host.palette, size), size, error)) {
      std::fprintf(stderr, "zurg_make_icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
