#include "platform/linux/sdl_window_presenter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "input/window_keys.h"
#include "platform/platform_texts.h"
#include "surface/picture_scaling.h"

namespace dz {

namespace {

// How long one wait for a window event lasts before the terminal is looked
// at again: short enough to feel immediate, long enough to cost no CPU.
constexpr int kPollMs = 40;

WindowKey WindowKeyOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return WindowKey::Enter;
    case SDLK_ESCAPE:
      return WindowKey::Escape;
    case SDLK_BACKSPACE:
      return WindowKey::Backspace;
    case SDLK_TAB:
      return WindowKey::Tab;
    case SDLK_HOME:
      return WindowKey::Home;
    case SDLK_UP:
      return WindowKey::Up;
    case SDLK_PAGEUP:
      return WindowKey::PageUp;
    case SDLK_LEFT:
      return WindowKey::Left;
    case SDLK_RIGHT:
      return WindowKey::Right;
    case SDLK_END:
      return WindowKey::End;
    case SDLK_DOWN:
      return WindowKey::Down;
    case SDLK_PAGEDOWN:
      return WindowKey::PageDown;
    case SDLK_INSERT:
      return WindowKey::Insert;
    case SDLK_DELETE:
      return WindowKey::Delete;
    case SDLK_F11:
      return WindowKey::F11;
    case SDLK_F12:
      return WindowKey::F12;
    default:
      break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) {
    return static_cast<WindowKey>(static_cast<int>(WindowKey::F1) + (sym - SDLK_F1));
  }
  return WindowKey::Other;
}

// The PC key of a key press that does not come as text (text input brings
// the characters, with shift and keyboard layout applied).
PcKeyCodes KeyOfPress(const SDL_KeyboardEvent& e) {
  const Uint16 mod = e.keysym.mod;
  const bool ctrl = mod & KMOD_CTRL;
  const SDL_Keycode sym = e.keysym.sym;
  if (ctrl && sym >= SDLK_a && sym <= SDLK_z) return PcKeyForCtrlLetter(static_cast<char>(sym));
  WindowModifiers mods;
  mods.shift = mod & KMOD_SHIFT;
  mods.ctrl = ctrl;
  mods.alt = mod & KMOD_ALT;
  return PcKeyForWindowKey(WindowKeyOf(sym), mods);
}

}  // namespace

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Open(Console& console,
                                                             AtomicFileWriter& files,
                                                             std::string* reason) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program restores the terminal itself
  // Only a desktop shows a window to the operator: SDL would otherwise fall
  // back to drawing off the screen, and a wait for a key at a picture nobody
  // sees never ends.  Trying Wayland without a Wayland session also writes
  // complaints onto the terminal.  (SDL_VIDEODRIVER, when set, still wins.)
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "wayland,x11" : "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (reason) *reason = SDL_GetError();
    return nullptr;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    if (reason) *reason = "video driver " + driver + " shows no window on a desktop";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return std::unique_ptr<SdlWindowPresenter>(new SdlWindowPresenter(console, files));
}

SdlWindowPresenter::SdlWindowPresenter(Console& console, AtomicFileWriter& files)
    : console_(console), fallback_(console, files) {}

SdlWindowPresenter::~SdlWindowPresenter() {
  Hide();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowPresenter::MakeWindow(const Framebuffer& screen, std::string* reason) {
  // The largest whole-number enlargement that fits the usable part of the
  // display, or the reduction that makes a large mode fit.
  SDL_Rect usable{0, 0, screen.width, screen.height};
  SDL_GetDisplayUsableBounds(0, &usable);
  double scale = std::min(static_cast<double>(usable.w) / screen.width,
                          static_cast<double>(usable.h - 32) / screen.height);  // title bar
  scale = scale >= 1.0 ? std::floor(scale) : std::max(scale, 0.25);
  const int w = static_cast<int>(std::lround(screen.width * scale));
  const int h = static_cast<int>(std::lround(screen.height * scale));
  window_ = SDL_CreateWindow("dozimetar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) {
    if (reason) *reason = SDL_GetError();
    return false;
  }
  SDL_RaiseWindow(window_);
  return true;
}

void SdlWindowPresenter::Draw(const Framebuffer& screen) {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (!target) return;
  if (!canvas_ || canvas_->w != target->w || canvas_->h != target->h) {
    if (canvas_) SDL_FreeSurface(canvas_);
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas_) return;
  }
  std::array<uint32_t, 16> colours;
  const auto& palette = DefaultPalette();
  for (size_t i = 0; i < 16; ++i) {
    colours[i] = SDL_MapRGB(canvas_->format, palette[i].r, palette[i].g, palette[i].b);
  }
  SDL_LockSurface(canvas_);
  ScalePicture(screen, colours, static_cast<uint32_t*>(canvas_->pixels), canvas_->w, canvas_->h,
               canvas_->pitch / 4);
  SDL_UnlockSurface(canvas_);
  SDL_BlitSurface(canvas_, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(window_);
}

uint8_t SdlWindowPresenter::ShowAndWaitKey(const Framebuffer& screen,
                                           const std::string& pictureName, Keyboard& terminal) {
  if (!window_) {
    std::string reason;
    if (!MakeWindow(screen, &reason)) {
      console_.WriteLine(platform_texts::kNoWindow + reason + platform_texts::kPictureToFile);
      return fallback_.ShowAndWaitKey(screen, pictureName, terminal);
    }
  }
  // Keys typed before the picture showed belong to nobody.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_StartTextInput();
  Draw(screen);
  for (;;) {
    if (terminal.KeyWaiting()) return terminal.WaitKey();
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, kPollMs)) continue;
    switch (e.type) {
      case SDL_QUIT:
        return 13;  // the window's close button counts as Enter
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) return 13;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Draw(screen);
        }
        break;
      case SDL_KEYDOWN: {
        const PcKeyCodes k = KeyOfPress(e.key);
        if (k.count > 0) return DeliverPcKey(k, terminal);
        break;
      }
      case SDL_TEXTINPUT: {
        const PcKeyCodes k = PcKeyForText(e.text.text);
        if (k.count > 0) return DeliverPcKey(k, terminal);
        break;
      }
      default:
        break;
    }
  }
}

void SdlWindowPresenter::Hide() {
  if (canvas_) SDL_FreeSurface(canvas_);
  canvas_ = nullptr;
  if (window_) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_PumpEvents();  // lets the window go from the display at once
  }
}

}  // namespace dz
