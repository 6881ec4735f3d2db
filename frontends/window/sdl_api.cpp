#include "frontends/window/sdl_api.h"

#include <dlfcn.h>

namespace window {

namespace {
SdlApi api;
}  // namespace

const SdlApi& sdl() { return api; }

const SdlApi* load_sdl(std::string& error) {
  static bool loaded = false;
  static std::string failure;
  if (!loaded && failure.empty()) {
    void* lib = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      failure = ::dlerror();
    } else {
#define ZURG_SDL_FIND(f) \
  if (failure.empty()) { \
    api.f = reinterpret_cast<decltype(api.f)>(::dlsym(lib, #f)); \
    if (!api.f) failure = std::string("libSDL2 has no ") + #f + " (too old a version)"; \
  }
      ZURG_SDL_FUNCTIONS(ZURG_SDL_FIND)
#undef ZURG_SDL_FIND
      loaded = failure.empty();
    }
  }
  error = failure;
  return loaded ? &api : nullptr;
}

}  // namespace window
