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
  return text->starts_with(kBom) ? text->substr(kBom.size()) : *text;
}

}  // namespace launcher
