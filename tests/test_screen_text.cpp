// The screen read back as text: the state JSON's screen_text and screen_colours, and the reader's
// view and announcements that the page's text layer is fed from, against the articles' own lines.
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "frontends/app/reader_view.h"
#include "frontends/app/system_state.h"
#include "frontends/common/cp437.h"
#include "frontends/common/screen_text.h"
#include "frontends/common/snapshot.h"
#include "tests/harness.h"
#include "tools/pack/content_source.h"

namespace {

const pack::Content& content() {
  static const pack::Content c = pack::read_content(ZURG_CONTENT_DIR);
  return c;
}

// ---- A small JSON reader: enough to check that the state is JSON and to pick out its arrays --
struct Json;
using JsonArray = std::vector<Json>;
struct JsonObject {
  std::vector<std::pair<std::string, Json>> members;
  const Json& at(const std::string& key) const;
};
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> v;
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(v); }
  const std::string& str() const { return std::get<std::string>(v); }
  const JsonArray& arr() const { return std::get<JsonArray>(v); }
  double num() const { return std::get<double>(v); }
};
const Json& JsonObject::at(const std::string& key) const {
  for (const auto& [k, v] : members)
    if (k == key) return v;
  throw std::runtime_error("no key " + key);
}

class JsonParser {
 public:
  explicit JsonParser(const std::string& s) : s_(s) {}
  Json document() {
    Json j = value();
    space();
    if (i_ != s_.size()) fail("text after the value");
    return j;
  }

 private:
  [[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why + " at " + std::to_string(i_)); }
  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    space();
    if (i_ < s_.size() && s_[i_] == c) return ++i_, true;
    return false;
  }
  void expect(char c) {
    if (!take(c)) fail(std::string("expected ") + c);
  }
  bool word(const char* w) {
    const std::string ws(w);
    if (s_.compare(i_, ws.size(), ws) != 0) return false;
    i_ += ws.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      const auto c = static_cast<unsigned char>(s_[i_++]);
      if (c < 0x20) fail("a control character in a string");
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      const char e = s_.at(i_++);
      if (e == 'u') {
        const unsigned cp = static_cast<unsigned>(std::stoul(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
        if (cp >= 0x100) fail("only escapes of one byte expected");  // the text mode's bytes
        out += static_cast<char>(cp);
      } else if (e == '"' || e == '\\' || e == '/') {
        out += e;
      } else {
        fail("unknown escape");
      }
    }
    expect('"');
    return out;
  }
  Json value() {
    space();
    if (i_ >= s_.size()) fail("end of text");
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      JsonObject o;
      if (!take('}')) {
        do {
          std::string k = string();
          expect(':');
          o.members.emplace_back(std::move(k), value());
        } while (take(','));
        expect('}');
      }
      return {o};
    }
    if (c == '[') {
      ++i_;
      JsonArray a;
      if (!take(']')) {
        do a.push_back(value());
        while (take(','));
        expect(']');
      }
      return {a};
    }
    if (c == '"') return {string()};
    if (word("null")) return {nullptr};
    if (word("true")) return {true};
    if (word("false")) return {false};
    size_t used = 0;
    const double d = std::stod(s_.substr(i_), &used);
    i_ += used;
    return {d};
  }
  const std::string& s_;
  size_t i_ = 0;
};

// Characters in a UTF-8 string (which must be valid).
size_t code_points(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (!len || i + len > s.size()) throw std::runtime_error("not UTF-8");
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) throw std::runtime_error("not UTF-8");
    i += len;
    ++n;
  }
  return n;
}

struct Screen {
  std::vector<std::string> text;
  std::vector<std::vector<std::optional<int>>> colours;
};

Screen screen_of(const std::string& json) {
  const Json j = JsonParser(json).document();
  const auto& o = std::get<JsonObject>(j.v);
  Screen s;
  for (const auto& row : o.at("screen_text").arr()) s.text.push_back(row.str());
  for (const auto& row : o.at("screen_colours").arr()) {
    s.colours.emplace_back();
    for (const auto& c : row.arr())
      s.colours.back().push_back(c.is_null() ? std::nullopt : std::optional<int>(static_cast<int>(c.num())));
  }
  return s;
}

std::string state_now(test::Pc& p) {
  pc::Console& c = p.sys.machine.console();
  return frontend::state_json(launcher::system_state(p.sys), c.frame());
}

int expected_colour(char ch) {
  if (ch >= 'A' && ch <= 'Z') return 10;
  if (ch >= '0' && ch <= '9') return 11;
  if (ch >= 'a' && ch <= 'z') return 2;
  return 3;
}

// The window's 20 rows against lines [top, top + 20) of the article's own layout, character and
// colour.
void expect_window(const Screen& s, const test::Layout& layout, int top) {
  for (int r = 0; r < 20; ++r) {
    const std::string& want = layout.lines[static_cast<size_t>(top + r)];
    ASSERT_EQ(s.text[static_cast<size_t>(8 + r)], want) << "window row " << r << ", article line " << top + r;
    for (int c = 0; c < 80; ++c) {
      const char ch = want[static_cast<size_t>(c)];
      if (ch == ' ') continue;
      ASSERT_EQ(s.colours[static_cast<size_t>(8 + r)][static_cast<size_t>(c)], expected_colour(ch)) << r << "," << c;
    }
  }
}

TEST(ScreenText, MenuAndTheFirstAndLastPageOfEveryArticle) {
  test::Pc p;
  std::string menu;
  std::vector<std::string> first(static_cast<size_t>(layout::kArticles)), last(static_cast<size_t>(layout::kArticles));
  p.then([&](test::Pc& q) { menu = state_now(q); });
  for (int i = 0; i < layout::kArticles; ++i) {
    p.key("Enter").then([&, i](test::Pc& q) { first[static_cast<size_t>(i)] = state_now(q); });
    p.key("End").then([&, i](test::Pc& q) { last[static_cast<size_t>(i)] = state_now(q); });
    p.keys("Esc Down");
  }
  p.keys("Esc");
  ASSERT_TRUE(p.run());
  const std::string exit_state = state_now(p);

  const Screen m = screen_of(menu);
  ASSERT_EQ(m.text.size(), 30u);
  ASSERT_EQ(m.colours.size(), 30u);
  for (size_t r = 0; r < 30; ++r) {
    EXPECT_EQ(code_points(m.text[r]), 80u) << r;
    ASSERT_EQ(m.colours[r].size(), 80u);
  }
  const auto& articles = content().articles;
  for (size_t i = 0; i < static_cast<size_t>(layout::kArticles); ++i) {
    const std::string& row = m.text[8 + i];
    EXPECT_EQ(row.substr(6, articles[i].title.size()), articles[i].title);
    EXPECT_EQ(row.substr(46, articles[i].byline.size()), articles[i].byline);
    EXPECT_EQ(m.colours[8 + i][6], i == 0 ? 3 : 2) << "entry " << i << ": the first is highlighted";
  }
  // A cell that matches no glyph (the logo's, drawn pixel by pixel) is a space with no colour.
  int unmatched = 0;
  for (size_t r = 0; r < 30; ++r)
    for (size_t c = 0; c < 80; ++c)
      if (!m.colours[r][c]) {
        ++unmatched;
        EXPECT_EQ(m.text[r][c], ' ');
      }
  EXPECT_GT(unmatched, 0);

  for (int i = 0; i < layout::kArticles; ++i) {
    SCOPED_TRACE("article " + std::to_string(i));
    const test::Layout layout = test::reference_layout(test::stored_article(i));
    const Screen a = screen_of(first[static_cast<size_t>(i)]), b = screen_of(last[static_cast<size_t>(i)]);
    EXPECT_EQ(a.text[6].substr(15, 16), articles[static_cast<size_t>(i)].title_field);
    EXPECT_EQ(a.text[6].substr(54, 16), articles[static_cast<size_t>(i)].byline_field);
    expect_window(a, layout, 0);
    expect_window(b, layout, layout.line_count - 20);
  }

  // The text mode's exit screen: 25 rows, the characters of `text` (the bytes of text memory).
  const Screen e = screen_of(exit_state);
  ASSERT_EQ(e.text.size(), 25u);
  const Json j = JsonParser(exit_state).document();
  const auto& text = std::get<JsonObject>(j.v).at("text").arr();
  for (size_t r = 0; r < 25; ++r) EXPECT_EQ(e.text[r], frontend::cp437_to_utf8(text[r].str())) << r;
}

// ---- The reader's view and what a screen reader hears --------------------------------------

TEST(ReaderView, AnnouncementsFollowTheKeys) {
  using Kind = frontend::ReaderView::Kind;
  test::Pc p;
  std::vector<frontend::ReaderView> views;
  auto look = [&](test::Pc& q) { views.push_back(frontend::read_view(q.sys.machine.console().frame())); };
  p.then(look);
  for (const char* k : {"Down", "Down", "Enter", "Down", "Down", "Up", "PgDn", "PgDn", "Right", "Esc", "End"})
    p.key(k).then(look);
  p.run();
  ASSERT_EQ(views.size(), 12u);
  auto say = [&](size_t i) { return frontend::announcement(i ? views[i - 1] : frontend::ReaderView{}, views[i]); };
  const auto& articles = content().articles;
  auto entry = [&](int i) {
    return articles[static_cast<size_t>(i)].title + ", " + articles[static_cast<size_t>(i)].byline + " (" +
           std::to_string(i + 1) + " of " + std::to_string(layout::kArticles) + ")";
  };
  auto trim = [](std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  auto field = [&](const std::string& f) { return trim(f); };
  auto page = [&](int article, int from, int to) {
    const test::Layout l = test::reference_layout(test::stored_article(article));
    std::string out;
    for (int n = from; n < to; ++n) {
      const std::string line = trim(l.lines[static_cast<size_t>(n)]);
      if (line.empty()) continue;
      out += (out.empty() ? "" : "\n") + line;
    }
    return out;
  };

  EXPECT_EQ(views[0].kind, Kind::menu);
  EXPECT_EQ(views[0].selected, 0);
  ASSERT_EQ(views[0].entries.size(), static_cast<size_t>(layout::kArticles));
  for (size_t i = 0; i < static_cast<size_t>(layout::kArticles); ++i)
    EXPECT_EQ(views[0].entries[i].title, articles[i].title);
  EXPECT_EQ(say(0), "Articles. " + entry(0));
  EXPECT_EQ(say(1), entry(1));
  EXPECT_EQ(say(2), entry(2));
  // Enter: the header fields and the first page.
  ASSERT_EQ(views[3].kind, Kind::article);
  const std::string head = field(articles[2].title_field) + ", " + field(articles[2].byline_field) + ".";
  std::string first_page = head;
  if (const std::string lines = page(2, 0, 20); !lines.empty()) first_page.append("\n").append(lines);
  EXPECT_EQ(say(3), first_page);
  // Down by one line: only the line that came in (or "blank" for an empty one); Up: the top line.
  const std::string line20 = page(2, 20, 21), line21 = page(2, 21, 22), line1 = page(2, 1, 2);
  EXPECT_EQ(say(4), line20.empty() ? "blank" : line20);
  EXPECT_EQ(say(5), line21.empty() ? "blank" : line21);
  EXPECT_EQ(say(6), line1.empty() ? "blank" : line1);
  // PgDn from line 1: the whole of lines 21-40, twice.
  EXPECT_EQ(say(7), page(2, 21, 41));
  EXPECT_EQ(say(8), page(2, 41, 61));
  // Right: the next article's header and first page.
  EXPECT_EQ(say(9).substr(0, field(articles[3].title_field).size()), field(articles[3].title_field));
  // Back in the menu, and End: the last entry.
  EXPECT_EQ(say(10), "Articles. " + entry(3));
  EXPECT_EQ(say(11), entry(layout::kArticles - 1));
  // Nothing moved, nothing said.
  EXPECT_EQ(frontend::announcement(views[11], views[11]), "");
}

}  // namespace
