#include "frontends/app/guide.h"

#include "frontends/app/reader_view.h"

namespace launcher {

Guide::Guide(Options o) : prompt_(search_), open_(o.open), keep_(std::move(o.keep)) {}

std::vector<pc::KeyToken> Guide::frame(const pc::Frame& f) {
  // With nothing on the way, a frame that changed no pixels (the pulse alone) shows the same place.
  if (!nav_.busy() && !open_ && !f.pixels_changed && !f.mode_changed && nav_.seen().kind != Place::Kind::none)
    return {};
  auto s = nav_.step(frontend::read_view(f));
  prompt_.after_step(s, overlay_);
  if (s.arrived && asked_what_) {
    arrival_ = Arrival{asked_what_,
                       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked_at_).count()};
    asked_what_ = nullptr;
  }
  if (s.place.kind == Place::Kind::article) {
    last_article_ = s.place;
  } else if (s.place.kind == Place::Kind::menu) {
    if (last_article_.kind == Place::Kind::article) keep(last_article_);
    last_article_ = {};
    if (open_) {
      asked("link");
      nav_.go(*open_);
      open_.reset();
      s = nav_.step(frontend::read_view(f));
    }
  }
  return s.keys;
}

std::optional<pc::KeyToken> Guide::pointer(const PointerEvent& e, const pc::Frame& f) {
  if (e.kind == PointerEvent::Kind::press || e.kind == PointerEvent::Kind::wheel) SearchPrompt::key_typed(overlay_);
  const bool was_busy = nav_.busy();
  auto k = pointer_.feed(e, f, nav_);
  if (nav_.busy() && (!was_busy || e.kind == PointerEvent::Kind::release)) asked("pointer");
  return k;
}

void Guide::asked(const char* what) {
  asked_what_ = what;
  asked_at_ = std::chrono::steady_clock::now();
}

void Guide::open_prompt() {
  nav_.cancel();
  prompt_.start(overlay_);
}

bool Guide::text(const std::string& utf8) {
  if (prompt_.open()) {
    prompt_.type(utf8, overlay_);
    return true;
  }
  if (utf8 != "/") return false;
  open_prompt();
  return true;
}

bool Guide::key(pc::KeyToken k, const std::string& text) {
  const std::string_view name = k.key ? k.key->name : std::string_view();
  if (prompt_.open()) {
    if (name == "Esc" && k.mod == pc::Mod::none) prompt_.close(overlay_, nav_);
    else if ((name == "Enter" || name == "KpEnter") && k.mod == pc::Mod::none) {
      prompt_.enter(nav_, overlay_);
      if (nav_.busy()) asked("search");
    } else if (name == "Backspace") prompt_.backspace(overlay_);
    else if (!text.empty() && k.mod != pc::Mod::ctrl && k.mod != pc::Mod::alt) prompt_.type(text, overlay_);
    return false;
  }
  if (name == "f" && k.mod == pc::Mod::ctrl) {
    open_prompt();
    return false;
  }
  // The person types on their own: the navigator stops, the marks go.
  nav_.cancel();
  SearchPrompt::key_typed(overlay_);
  return true;
}

void Guide::go(const std::optional<Target>& t) {
  asked("link");
  if (t) nav_.go(*t);
  else nav_.go(Place{Place::Kind::menu, nav_.seen().article, 0});
}

void Guide::end() {
  if (last_article_.kind == Place::Kind::article) keep(last_article_);
}

void Guide::keep(const Place& p) {
  if (!keep_ || p == kept_) return;
  if (keep_({p.article, p.top + 1})) kept_ = p;
}

}  // namespace launcher
