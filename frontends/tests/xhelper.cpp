// Test helper for the window under a virtual X server, in place of a window manager:
//   xhelper shot WINDOW FILE.ppm   writes what the window shows as a binary PPM
//   xhelper close WINDOW           asks the window to close, as a window manager's close button does
//   xhelper focus WINDOW           gives the window the keyboard focus
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: xhelper shot|close|focus WINDOW [FILE]\n", stderr);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fputs("xhelper: cannot open the display\n", stderr);
    return 1;
  }
  const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  const std::string what = argv[1];
  if (what == "close") {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
  } else if (what == "focus") {
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
  } else if (what == "shot" && argc == 4) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a)) return 1;
    XImage* img =
        XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return 1;
    const std::string tmp = std::string(argv[3]) + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>((p & img->red_mask) >> 16),
                                      static_cast<unsigned char>((p & img->green_mask) >> 8),
                                      static_cast<unsigned char>(p & img->blue_mask)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
    XDestroyImage(img);
    if (std::rename(tmp.c_str(), argv[3]) != 0) return 1;
  } else {
    std::fputs("xhelper: unknown command\n", stderr);
    return 2;
  }
  XCloseDisplay(d);
  return 0;
}
