#include "frontends/window/bell.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace window {

namespace {

constexpr int kBellHz = 896;
constexpr int kBellMs = 200;

// Is there anything to play a sound on: a sound server's socket, or sound cards?
bool audio_plausible() {
  if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
  struct stat st {};
  if (const char* run = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* sock : {"/pulse/native", "/pipewire-0"})
      if (::stat((std::string(run) + sock).c_str(), &st) == 0) return true;
  }
  return ::stat("/dev/snd", &st) == 0;
}

}  // namespace

Bell::~Bell() {
  if (audio_) sdl().SDL_CloseAudioDevice(audio_);
}

void Bell::ring(pc::Ticks now) {
  if (failed_) return;
  if (!audio_) {
    if (!audio_plausible()) {
      failed_ = true;  // no sound card and no sound server: silence, without asking SDL
      return;
    }
    if (!sdl().SDL_WasInit(SDL_INIT_AUDIO) && sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      failed_ = true;  // no sound here: the program runs on silently
      return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = sdl().SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio_) {
      failed_ = true;
      return;
    }
  }
  const int rate = 22050;
  const int n = rate * kBellMs / 1000;
  if (sdl().SDL_GetQueuedAudioSize(audio_) > static_cast<Uint32>(n)) return;  // a tone is still playing
  std::vector<Sint16> tone(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) tone[static_cast<size_t>(i)] = ((i * 2 * kBellHz / rate) & 1) ? -6000 : 6000;
  sdl().SDL_QueueAudio(audio_, tone.data(), static_cast<Uint32>(tone.size() * sizeof(Sint16)));
  sdl().SDL_PauseAudioDevice(audio_, 0);
  close_at_ = now + pc::ms_to_ticks(kBellMs + 300);
}

void Bell::idle(pc::Ticks now) {
  if (audio_ && now >= close_at_ && sdl().SDL_GetQueuedAudioSize(audio_) == 0) {
    sdl().SDL_CloseAudioDevice(audio_);
    audio_ = 0;
  }
}

}  // namespace window
