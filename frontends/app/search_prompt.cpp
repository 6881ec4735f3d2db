#include "frontends/app/search_prompt.h"

#include "program/layout.h"

namespace launcher {

void SearchPrompt::start(overlay::Overlay& o) {
  open_ = true;
  status_.clear();
  o.clear_marks();
  show(o);
}

void SearchPrompt::close(overlay::Overlay& o, Navigator& nav) {
  open_ = false;
  if (pending_) nav.cancel();
  pending_ = false;
  o.hide(kBox);
  o.clear_marks();
}

void SearchPrompt::type(std::string_view utf8, overlay::Overlay& o) {
  query_ += utf8;
  status_.clear();
  o.clear_marks();
  show(o);
}

void SearchPrompt::backspace(overlay::Overlay& o) {
  // Back over one UTF-8 character.
  while (!query_.empty()) {
    const auto b = static_cast<unsigned char>(query_.back());
    query_.pop_back();
    if ((b & 0xC0) != 0x80) break;
  }
  status_.clear();
  o.clear_marks();
  show(o);
}

void SearchPrompt::enter(Navigator& nav, overlay::Overlay& o) {
  o.clear_marks();
  if (query_.empty()) return;
  const Place here = nav.goal().value_or(nav.seen());
  const Match after = last_ && landing_ && *landing_ == here ? *last_ : Search::from(here);
  const auto m = search_.next(query_, after);
  if (!m) {
    status_ = "not found";
    last_.reset();
    landing_.reset();
    pending_ = false;
  } else {
    last_ = m;
    landing_ = search_.place_of(*m, nav);
    status_ = search_.title(m->article) + ", line " + std::to_string(m->line + 1);
    nav.go(*landing_);
    pending_ = true;
  }
  show(o);
}

void SearchPrompt::after_step(const Navigator::Step& s, overlay::Overlay& o) {
  if (!pending_ || !landing_ || s.place != *landing_) return;
  pending_ = false;
  o.mark({{layout::kWindowRow + last_->line - landing_->top, last_->column, last_->length}});
}

std::string SearchPrompt::line() const {
  std::string l = "find: " + query_;
  if (!status_.empty()) l += "   (" + status_ + ")";
  return l;
}

void SearchPrompt::show(overlay::Overlay& o) {
  overlay::Box b;
  b.id = kBox;
  b.place = overlay::Box::Place::bottom;
  b.lines = {line()};
  // The cursor after the query, in characters.
  int chars = 0;
  for (const char ch : query_)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  b.cursor = 6 + chars;
  o.show(std::move(b));
}

}  // namespace launcher
