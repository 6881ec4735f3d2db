#include "frontends/terminal/input.h"

#include <charconv>

#include "frontends/common/keys.h"

namespace term {

using pc::Mod;

Mod modifier_from_param(int param) {
  const int bits = param > 0 ? param - 1 : 0;
  return frontend::bios_modifier(bits & 1, bits & 4, bits & 2);
}

namespace {

// Parameters separated by ';', each possibly with ':' sub-parameters (only the first is used).
std::vector<int> numbers(std::string_view params) {
  std::vector<int> out;
  size_t i = 0;
  while (i <= params.size()) {
    size_t j = params.find(';', i);
    if (j == std::string_view::npos) j = params.size();
    std::string_view p = params.substr(i, j - i);
    const size_t colon = p.find(':');
    if (colon != std::string_view::npos) p = p.substr(0, colon);
    int v = 0;
    if (!p.empty()) std::from_chars(p.data(), p.data() + p.size(), v);
    out.push_back(v);
    i = j + 1;
  }
  return out;
}

// The ':'-separated sub-parameters of parameter n (kitty's event type is the second of the
// second parameter).
int sub_parameter(std::string_view params, size_t n, size_t sub) {
  size_t i = 0;
  for (size_t k = 0; k < n; ++k) {
    i = params.find(';', i);
    if (i == std::string_view::npos) return 0;
    ++i;
  }
  std::string_view p = params.substr(i, params.find(';', i) - i);
  for (size_t k = 0; k < sub; ++k) {
    const size_t c = p.find(':');
    if (c == std::string_view::npos) return 0;
    p = p.substr(c + 1);
  }
  p = p.substr(0, p.find(':'));
  int v = 0;
  std::from_chars(p.data(), p.data() + p.size(), v);
  return v;
}

}  // namespace

void InputParser::key(std::string_view name, Mod mod) {
  // Some terminals keep F1 for their own help: F2 saves too.
  if (name == "F2") name = "F1";
  const pc::KeyDef* k = pc::find_key(name);
  if (!k) return;
  out_.push_back({InputEvent::Kind::key, {k, mod}});
}

void InputParser::byte_key(unsigned char b, bool alt) {
  const size_t before = out_.size();
  byte_key_only(b, alt);
  if (alt || b < 0x20 || b > 0x7E) return;
  const std::string typed(1, static_cast<char>(b));
  if (out_.size() > before) out_.back().text = typed;
  else out_.push_back({InputEvent::Kind::text, {nullptr, Mod::none}, typed});
}

void InputParser::byte_key_only(unsigned char b, bool alt) {
  const Mod with_alt = alt ? Mod::alt : Mod::none;
  if (b == 0x0D || b == 0x0A) return key("Enter", alt ? Mod::alt : Mod::none);
  if (b == 0x09) return key("Tab", with_alt);
  if (b == 0x7F || b == 0x08) return key("Backspace", with_alt);
  if (b == 0x1B) return key("Esc", with_alt);
  if (b == 0x00) return key("2", alt ? Mod::alt : Mod::ctrl);
  if (b >= 0x01 && b <= 0x1A) return key(std::string(1, static_cast<char>('a' + b - 1)), alt ? Mod::alt : Mod::ctrl);
  if (b == ' ') return key("Space", with_alt);
  if (b >= 'a' && b <= 'z') return key(std::string(1, static_cast<char>(b)), with_alt);
  if (b >= 'A' && b <= 'Z') return key(std::string(1, static_cast<char>(b - 'A' + 'a')), alt ? Mod::alt : Mod::shift);
  if (b >= '0' && b <= '9') return key(std::string(1, static_cast<char>(b)), with_alt);
  // The shifted digits of a US keyboard.
  static constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
  const size_t d = kShiftedDigits.find(static_cast<char>(b));
  if (d != std::string_view::npos) return key(std::string(1, static_cast<char>('0' + d)), alt ? Mod::alt : Mod::shift);
  // Other punctuation and non-ASCII characters have no key in the BIOS table.
}

void InputParser::ss3(char f) {
  switch (f) {
    case 'A': return key("Up", Mod::none);
    case 'B': return key("Down", Mod::none);
    case 'C': return key("Right", Mod::none);
    case 'D': return key("Left", Mod::none);
    case 'H': return key("Home", Mod::none);
    case 'F': return key("End", Mod::none);
    case 'P': return key("F1", Mod::none);
    case 'Q': return key("F2", Mod::none);
    case 'R': return key("F3", Mod::none);
    case 'S': return key("F4", Mod::none);
    case 'M': return key("KpEnter", Mod::none);
    default: return;
  }
}

void InputParser::csi(std::string_view params, std::string_view inter, char f) {
  using K = InputEvent::Kind;
  // Answers to the start-up queries.
  if (!params.empty() && params[0] == '<') {
    if ((f != 'M' && f != 'm') || !inter.empty()) return;
    const auto n = numbers(params.substr(1));
    if (n.size() != 3 || n[1] < 1 || n[2] < 1) return;
    InputEvent e{K::mouse};
    e.button = n[0] & ~(4 | 8 | 16 | 32);
    e.motion = (n[0] & 32) != 0;
    e.col = n[1];
    e.row = n[2];
    e.release = f == 'm';
    return out_.push_back(e);
  }
  if (!params.empty() && params[0] == '?') {
    if (f == 'u' && inter.empty()) out_.push_back({K::kitty_supported});
    else if (f == 'c' && inter.empty()) out_.push_back({K::queries_done});
    else if (f == 'y' && inter == "$") {
      const auto n = numbers(params.substr(1));
      if (n.size() >= 2 && n[0] == 2026 && (n[1] == 1 || n[1] == 2)) out_.push_back({K::sync_supported});
    }
    return;
  }
  if (!inter.empty() || (!params.empty() && (params[0] < '0' || params[0] > ';'))) return;
  const auto n = numbers(params);
  const int first = n.empty() ? 0 : n[0];
  const Mod mod = modifier_from_param(n.size() >= 2 ? n[1] : 1);
  switch (f) {
    case 'A': return key("Up", mod);
    case 'B': return key("Down", mod);
    case 'C': return key("Right", mod);
    case 'D': return key("Left", mod);
    case 'H': return key("Home", mod);
    case 'F': return key("End", mod);
    case 'E': return key("Kp5", mod);
    case 'P': return key("F1", mod);
    case 'Q': return key("F2", mod);
    case 'R': return key("F3", mod);
    case 'S': return key("F4", mod);
    case 'Z': return key("Tab", Mod::shift);
    case '~': {
      static constexpr std::pair<int, std::string_view> kTilde[] = {
          {1, "Home"}, {2, "Ins"}, {3, "Del"}, {4, "End"},  {5, "PgUp"}, {6, "PgDn"}, {7, "Home"},
          {8, "End"},  {11, "F1"}, {12, "F2"}, {13, "F3"},  {14, "F4"},  {15, "F5"},  {17, "F6"},
          {18, "F7"},  {19, "F8"}, {20, "F9"}, {21, "F10"}, {23, "F11"}, {24, "F12"}};
      for (const auto& [num, name] : kTilde)
        if (num == first) return key(name, mod);
      return;
    }
    case 'u': {
      // kitty: CSI code ; modifiers:event u. Releases (event 3) are not keys.
      if (sub_parameter(params, 1, 1) == 3) return;
      const int bits = (n.size() >= 2 && n[1] > 0) ? n[1] - 1 : 0;
      if ((bits & 4) && !(bits & 2)) {
        if (first == 'c') return out_.push_back({K::interrupt});
        if (first == 'z') return out_.push_back({K::suspend});
      }
      switch (first) {
        case 27: return key("Esc", mod);
        case 13: return key("Enter", mod);
        case 9: return key("Tab", mod);
        case 127: return key("Backspace", mod);
        case 32: return key("Space", mod);
        case 57414: return key("KpEnter", mod);
        default: break;
      }
      if (first >= 57399 && first <= 57408)  // the keypad's digits
        return key(std::string("Kp") + static_cast<char>('0' + first - 57399), mod);
      if ((first >= 'a' && first <= 'z') || (first >= '0' && first <= '9'))
        return key(std::string(1, static_cast<char>(first)), mod);
      return;
    }
    default: return;  // focus reports, mouse reports and the like
  }
}

size_t InputParser::escape_sequence(size_t at) {
  // buf_[at] is ESC.
  if (at + 1 >= buf_.size()) return 0;
  const char c = buf_[at + 1];
  if (c == '[') {
    size_t i = at + 2;
    // The Linux console's F1-F5: ESC [ [ A-E.
    if (i < buf_.size() && buf_[i] == '[') {
      if (i + 1 >= buf_.size()) return 0;
      const char f = buf_[i + 1];
      if (f >= 'A' && f <= 'E') key(std::string("F") + static_cast<char>('1' + (f - 'A')), Mod::none);
      return i + 2 - at;
    }
    // A mouse report in the old X10 form, where the terminal offers no other: CSI M and three
    // bytes, each 32 more than the button, the column and the row.
    if (i < buf_.size() && buf_[i] == 'M') {
      if (i + 3 >= buf_.size()) return 0;
      const int b = static_cast<unsigned char>(buf_[i + 1]) - 32;
      InputEvent e{InputEvent::Kind::mouse};
      e.button = (b & 3) == 3 ? 3 : b & ~(4 | 8 | 16 | 32);
      e.release = (b & 3) == 3 && !(b & (32 | 64));
      e.motion = (b & 32) != 0;
      e.col = static_cast<unsigned char>(buf_[i + 2]) - 32;
      e.row = static_cast<unsigned char>(buf_[i + 3]) - 32;
      if (e.col >= 1 && e.row >= 1) out_.push_back(e);
      return i + 4 - at;
    }
    const size_t params_at = i;
    while (i < buf_.size() && buf_[i] >= 0x30 && buf_[i] <= 0x3F) ++i;
    const size_t inter_at = i;
    while (i < buf_.size() && buf_[i] >= 0x20 && buf_[i] <= 0x2F) ++i;
    if (i >= buf_.size()) return 0;
    const char f = buf_[i];
    if (f >= 0x40 && f <= 0x7E)
      csi(std::string_view(buf_).substr(params_at, inter_at - params_at),
          std::string_view(buf_).substr(inter_at, i - inter_at), f);
    return i + 1 - at;  // a malformed sequence is dropped up to the byte that broke it
  }
  if (c == 'O') {
    if (at + 2 >= buf_.size()) return 0;
    ss3(buf_[at + 2]);
    return 3;
  }
  // ESC and a key: that key with Alt.
  byte_key(static_cast<unsigned char>(c), true);
  return 2;
}

void InputParser::parse(bool flush) {
  size_t i = 0;
  while (i < buf_.size()) {
    const unsigned char b = static_cast<unsigned char>(buf_[i]);
    if (b == 0x1B) {
      const size_t n = escape_sequence(i);
      if (n == 0) {
        if (!flush) break;  // wait for the rest, or for the timeout
        // The timeout ran out: a lone ESC is the Escape key; a cut-off sequence is dropped.
        if (i + 1 == buf_.size()) key("Esc", Mod::none);
        i = buf_.size();
        break;
      }
      i += n;
      continue;
    }
    if (b >= 0x80) {  // UTF-8: characters beyond ASCII have no key here, only their text
      // A character is its lead byte and the continuation bytes it announces, no more; a stray
      // continuation byte is one of its own, and dropped.
      const size_t start = i;
      const size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      ++i;
      while (i < buf_.size() && i - start < want && (static_cast<unsigned char>(buf_[i]) & 0xC0) == 0x80) ++i;
      if (i - start < want && i == buf_.size() && !flush) {
        i = start;  // the rest of the character is still to come
        break;
      }
      if (i - start == want && want > 1)
        out_.push_back({InputEvent::Kind::text, {nullptr, Mod::none}, buf_.substr(start, i - start)});
      continue;
    }
    byte_key(b, false);
    ++i;
  }
  buf_.erase(0, i);
}

void InputParser::feed(std::string_view bytes, std::int64_t now) {
  const size_t before = buf_.size();
  buf_.append(bytes);
  const size_t total = buf_.size();
  parse(false);
  // What is left waits from now, unless nothing was consumed and it is the sequence that was
  // already waiting.
  const bool consumed = buf_.size() < total;
  if (!buf_.empty() && (before == 0 || consumed)) pending_since_ = now;
}

std::optional<std::int64_t> InputParser::deadline() const {
  if (buf_.empty()) return std::nullopt;
  return pending_since_ + kEscapeTimeout;
}

void InputParser::tick(std::int64_t now) {
  if (!buf_.empty() && now >= pending_since_ + kEscapeTimeout) parse(true);
}

std::vector<InputEvent> InputParser::take() {
  std::vector<InputEvent> v;
  v.swap(out_);
  return v;
}

}  // namespace term
