#include "frontends/app/guide.h"

#include "frontends/app/reader_view.h"
#include "frontends/app/resume.h"

namespace launcher {

Guide::Guide(Options o) : prompt_(search_), open_(o.open), folder_(std::move(o.state_folder)) {}

std::vector<pc::KeyToken> Guide::frame(const pc::Frame& f) {
  // With nothing on the way, a frame that changed no pixels (the pulse alone) shows the same place.
  if (!nav_.busy() && !open_ && !f.pixels_changed && !f.mode_changed && nav_.seen().kind != Place::Kind::none) return {};
  auto s = nav_.step(frontend::read_view(f));
  prompt_.after_step(s, overlay_);
  if (s.place.kind == Place::Kind::article) {
    last_article_ = s.place;
  } else if (s.place.kind == Place::Kind::menu) {
    if (last_article_.kind == Place::Kind::article) keep(last_article_);
    last_article_ = {};
    if (open_) {
      nav_.go(*open_);
      open_.reset();
      s = nav_.step(frontend::read_view(f));
    }
  }
  return s.keys;
}

std::optional<pc::KeyToken> Guide::pointer(const PointerEvent& e, const pc::Frame& f) {
  if (e.kind == PointerEvent::Kind::press || e.kind == PointerEvent::Kind::wheel) SearchPrompt::key_typed(overlay_);
  return pointer_.feed(e, f, nav_);
}

bool Guide::text(const std::string& utf8) {
  if (!prompt_.open()) return false;
  prompt_.type(utf8, overlay_);
  return true;
}

bool Guide::key(pc::KeyToken k, const std::string& text, bool ctrl) {
  const std::string_view name = k.key ? k.key->name : std::string_view();
  if (prompt_.open()) {
    if (name == "Esc") prompt_.close(overlay_, nav_);
    else if (name == "Enter" || name == "KpEnter") prompt_.enter(nav_, overlay_);
    else if (name == "Backspace") prompt_.backspace(overlay_);
    else if (!text.empty() && !ctrl) prompt_.type(text, overlay_);
    return false;
  }
  if (text == "/" || (ctrl && name == "f")) {
    nav_.cancel();
    prompt_.start(overlay_);
    return false;
  }
  // The person types on their own: the navigator stops, the marks go.
  nav_.cancel();
  SearchPrompt::key_typed(overlay_);
  return true;
}

void Guide::end() {
  if (last_article_.kind == Place::Kind::article) keep(last_article_);
}

void Guide::keep(const Place& p) {
  if (!folder_ || p == kept_) return;
  if (keep_place(*folder_, {p.article, p.top + 1})) kept_ = p;
}

}  // namespace launcher
