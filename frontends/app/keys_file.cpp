#include "frontends/app/keys_file.h"

#include "frontends/headless/headless.h"
#include "hostio/files.h"

namespace launcher {

std::string read_keys_file(const std::string& path) {
  std::string error;
  const auto text = hostio::read_regular_file(path, kMaxKeysFileBytes, error);
  if (!text) throw headless::UsageError("keys file: " + error);
  return *text;
}

}  // namespace launcher
