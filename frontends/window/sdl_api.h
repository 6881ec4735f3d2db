// SDL2, loaded when the window opens and not before: the headless run and the terminal never
// map it and the dozens of libraries it brings (display servers' clients, sound servers' and
// codecs), which would cost them memory and start-up time; and a zurg without libSDL2 installed
// still runs them.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace window {

#define ZURG_SDL_FUNCTIONS(X) \
  X(SDL_CloseAudioDevice) \
  X(SDL_CreateRGBSurfaceWithFormatFrom) \
  X(SDL_CreateRenderer) \
  X(SDL_CreateTexture) \
  X(SDL_CreateWindow) \
  X(SDL_DestroyRenderer) \
  X(SDL_DestroyTexture) \
  X(SDL_DestroyWindow) \
  X(SDL_FillRect) \
  X(SDL_FreeSurface) \
  X(SDL_GL_GetProcAddress) \
  X(SDL_GetDisplayBounds) \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError) \
  X(SDL_GetCurrentVideoDriver) \
  X(SDL_GetQueuedAudioSize) \
  X(SDL_GetRendererInfo) \
  X(SDL_GetRendererOutputSize) \
  X(SDL_GetWindowFlags) \
  X(SDL_GetWindowSurface) \
  X(SDL_GetWindowWMInfo) \
  X(SDL_Init) \
  X(SDL_InitSubSystem) \
  X(SDL_LockSurface) \
  X(SDL_MapRGB) \
  X(SDL_OpenAudioDevice) \
  X(SDL_PauseAudioDevice) \
  X(SDL_PollEvent) \
  X(SDL_QueueAudio) \
  X(SDL_Quit) \
  X(SDL_RenderClear) \
  X(SDL_RenderCopy) \
  X(SDL_RenderPresent) \
  X(SDL_SetHint) \
  X(SDL_SetRenderDrawColor) \
  X(SDL_SetWindowFullscreen) \
  X(SDL_SetWindowIcon) \
  X(SDL_SetWindowMinimumSize) \
  X(SDL_StartTextInput) \
  X(SDL_StopTextInput) \
  X(SDL_UnlockSurface) \
  X(SDL_UpdateTexture) \
  X(SDL_UpdateWindowSurface) \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_WaitEventTimeout) \
  X(SDL_SetTextureScaleMode) \
  X(SDL_SetWindowTitle) \
  X(SDL_SetClipboardText) \
  X(SDL_GetWindowSize) \
  X(SDL_SetWindowSize) \
  X(SDL_GetWindowPosition) \
  X(SDL_SetWindowPosition) \
  X(SDL_SetWindowBordered) \
  X(SDL_GetWindowDisplayIndex) \
  X(SDL_RaiseWindow) \
  X(SDL_WasInit) \
  X(SDL_SetRenderTarget) \
  X(SDL_RenderTargetSupported) \
  X(SDL_SetTextureBlendMode)

struct SdlApi {
#define ZURG_SDL_POINTER(f) decltype(&::f) f = nullptr;
  ZURG_SDL_FUNCTIONS(ZURG_SDL_POINTER)
#undef ZURG_SDL_POINTER
};

// Loads libSDL2 and finds every function above; null (and `error` set) when it cannot.
const SdlApi* load_sdl(std::string& error);
// The functions, once load_sdl() has found them.
const SdlApi& sdl();

}  // namespace window
