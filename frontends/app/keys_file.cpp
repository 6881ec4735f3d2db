#include "frontends/app/keys_file.h"

#include "frontends/headless/headless.h"
#include "hostio/files.h"

namespace launcher {

std::string read_keys_file(const std::string& path) {
  std::string error;
  const auto text = hostio::read_regular_file(path, kMaxKeysFileBytes, error);
  if (!text) throw headless::UsageError("keys file: " + error);
  // A byte-order mark that an editor put at the start of UTF-8 text is not a token.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  return keys_file_script(std::string_view(*text).substr(text->starts_with(kBom) ? kBom.size() : 0));
}

std::string keys_file_script(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] != '#') {
      out.append(line);
      out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

}  // namespace launcher
