// Keys from a terminal's byte stream: the escape sequences of cursor keys, Home, End, Page Up
// and Down, Insert, Delete and the function keys in their common forms (CSI and SS3, with xterm's
// modifier parameter, the Linux console's F1-F5, the kitty keyboard protocol's CSI u), control
// characters, printable characters, and Escape alone, told from the start of a sequence by a
// short timeout. It also picks out the terminal's answers to the start-up queries, the xterm
// mouse reports in the SGR form (mode 1006: CSI < button ; column ; row M, or m for a release),
// and the text that printable input types (for the host's search prompt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keys.h"

namespace term {

struct InputEvent {
  enum class Kind {
    key,              // `key`: a key of the PC's keyboard with its modifier
    interrupt,        // Ctrl+C as the kitty protocol reports it (the terminal sends no signal then)
    suspend,          // Ctrl+Z likewise
    kitty_supported,  // the terminal answered the kitty keyboard protocol's query
    sync_supported,   // the terminal reported synchronized updates (mode 2026)
    queries_done,     // the answer to the device-attributes query, which every terminal sends last
    text,             // `text` typed that no key of the PC's keyboard stands for ("/", "é")
    mouse,            // a mouse report: `button`, `col` and `row` (1-based cells), `release`, `motion`
  } kind;
  pc::KeyToken key{nullptr, pc::Mod::none};
  std::string text = {};  // key and text: the UTF-8 the input typed (empty for keys that type none)
  // mouse: the button as xterm numbers it (0 left, 1 middle, 2 right, 3 none held; 64 and 65 the
  // wheel up and down), with the modifier bits (4 Shift, 8 Alt, 16 Ctrl) taken out.
  int button = 0, col = 0, row = 0;
  bool release = false, motion = false;
  bool operator==(const InputEvent&) const = default;
};

class InputParser {
 public:
  // Times are nanoseconds on any steady clock.
  static constexpr std::int64_t kEscapeTimeout = 30'000'000;  // 30 ms

  // Bytes read at `now`.
  void feed(std::string_view bytes, std::int64_t now);
  // When an Escape is pending: the time at which it counts as the Escape key.
  std::optional<std::int64_t> deadline() const;
  // Time passed: a pending Escape whose timeout ran out becomes the Escape key.
  void tick(std::int64_t now);
  std::vector<InputEvent> take();

 private:
  void parse(bool flush);
  // Length of the complete sequence at the start of buf_ (after ESC), 0 if incomplete, and the
  // events it stands for.
  size_t escape_sequence(size_t at);
  void csi(std::string_view params, std::string_view intermediates, char final_byte);
  void ss3(char final_byte);
  // A byte's key, with the text it types when it is printable.
  void byte_key(unsigned char b, bool alt);
  void byte_key_only(unsigned char b, bool alt);
  void key(std::string_view name, pc::Mod mod);

  std::string buf_;
  std::int64_t pending_since_ = 0;
  std::vector<InputEvent> out_;
};

// xterm's modifier parameter (1 + 1 Shift + 2 Alt + 4 Ctrl) as the one modifier the BIOS honours:
// Alt before Ctrl before Shift.
pc::Mod modifier_from_param(int param);

}  // namespace term
