// The pointer in every host: what a mouse, pen or finger on the reader's screen means, turned
// into what a person would type. One mapping, used by the window, the terminal, the web page and
// the scripted run's click:ROW,COL and wheel:N.
//
// In the menu a click or tap on an entry opens that article; the wheel moves the highlight an
// entry a notch. In an article the wheel moves the text three lines a notch; a vertical drag
// moves it with the finger, a line for each cell height dragged, and a quick flick at the end
// pages on or back; a horizontal swipe of a tenth of the screen or more steps to the next
// (finger to the left) or previous article. A click on the help or hint rows types the key the
// word under it names ("ESCape" Esc, "ENTER" Enter, "f1" F1, "up" Up, "down" Down, "cursor
// keys" Page Down); a word that names none takes the key named nearest before it in its phrase.
//
// Positions are in the machine's screen pixels (frontends/common/pointer_event.h), so that
// gestures mean the same at every size the host shows the screen at.
#pragma once

#include <optional>

#include "frontends/app/navigator.h"
#include "frontends/common/pointer_event.h"
#include "pc/frame.h"

namespace launcher {

using PointerEvent = kit::PointerEvent;

class PointerMapping {
 public:
  // How far a press may move and still be a click: 8 pixels (a column, half a row) by default;
  // a touch screen's host gives more for a finger.
  explicit PointerMapping(double tap_slop_px = 8) : slop_(tap_slop_px) {}

  // Acts on `nav` for the event, reading the screen `f` shows now. Returns a key the host types
  // itself (a hint's key: the navigator has been told to stop).
  std::optional<pc::KeyToken> feed(const PointerEvent& e, const pc::Frame& f, Navigator& nav);

  // The key a click at (row, col) of the help or hint rows names, from the words the screen
  // shows there.
  static std::optional<pc::KeyToken> hint_key(const pc::Frame& f, int row, int col);

 private:
  enum class Axis { undecided, vertical, horizontal };
  static constexpr double kCellH = pc::Frame::kCellH;
  static constexpr double kSwipePx = 64;        // a tenth of the screen's width
  static constexpr double kFlingPxPerMs = 0.8;  // at release, over the last kFlingWindowMs
  static constexpr double kFlingWindowMs = 100;

  std::optional<pc::KeyToken> tap(double x, double y, const pc::Frame& f, Navigator& nav);
  // Records a position of the press; decides, once it has moved far enough, which way it goes.
  void track(const PointerEvent& e);
  void drag(const PointerEvent& e, const pc::Frame& f, Navigator& nav);

  double slop_;
  bool down_ = false;
  Axis axis_ = Axis::undecided;
  double x0_ = 0, y0_ = 0;
  int lines_ = 0;  // lines moved by this drag so far
  // Recent positions, for the flick's speed.
  struct Sample {
    double y, ms;
  };
  static constexpr int kSamples = 8;
  Sample recent_[kSamples]{};
  int samples_ = 0;
};

}  // namespace launcher
