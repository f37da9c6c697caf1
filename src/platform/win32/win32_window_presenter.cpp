/*
 * Shows one graphics screen at a time in a desktop window and blocks until a key comes from that
 * window or from the terminal. ShowAndWaitKey makes the window on first use, points screen_ at the
 * caller's picture and pumps the messages itself. WindowProc finds the object through the window's
 * user data, Handle turns key and close messages into entries of keys_, and Paint draws screen_.
 * The window outlives the wait and is reused until Hide destroys it. Windows ties a window to the
 * thread that made it, so the calls must come from one thread.
 */
#include "platform/win32/win32_window_presenter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/platform_texts.h"
#include "platform/win32/win32_keyboard.h"
#include "platform/win32/win32_text.h"
#include "surface/picture_scaling.h"

namespace dz {
namespace {

constexpr wchar_t kClassName[] = L"dozimetar.graphics";
// How long one wait for a window message lasts before the console is looked
// at again: short enough to feel immediate, long enough to cost no CPU.
constexpr DWORD kPollMs = 40;

// Registering the same class name twice fails, so a class that is already there counts as success;
// a window can then be made again after Hide.
bool RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  return RegisterClassExW(&wc) != 0;
}

}  // namespace

Win32WindowPresenter::Win32WindowPresenter(Console& console, AtomicFileWriter& files)
    : console_(console), fallback_(console, files) {}

Win32WindowPresenter::~Win32WindowPresenter() {
  Hide();
}

LRESULT CALLBACK Win32WindowPresenter::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<Win32WindowPresenter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  return self->Handle(message, w, l);
}

LRESULT Win32WindowPresenter::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SIZE:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    // Returning 0 here keeps the window open: DefWindowProcW would destroy it while window_ still
    // held its handle.
    case WM_CLOSE: {
      PcKeyCodes enter;  // the close button counts as Enter
      enter.count = 1;
      enter.codes[0] = 13;
      keys_.push_back(enter);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // Keys without text; Enter, Esc, Backspace, Tab and letters come as
      // WM_CHAR after TranslateMessage.
      const WindowKey key = WindowKeyForVirtualKey(static_cast<WORD>(w));
      // Queueing these here as well would turn one press into two.
      if (key == WindowKey::Other || key == WindowKey::Enter || key == WindowKey::Escape ||
          key == WindowKey::Backspace || key == WindowKey::Tab) {
        break;
      }
      WindowModifiers mods;
      mods.shift = GetKeyState(VK_SHIFT) < 0;
      mods.ctrl = GetKeyState(VK_CONTROL) < 0;
      mods.alt = GetKeyState(VK_MENU) < 0;
      keys_.push_back(PcKeyForWindowKey(key, mods));
      return 0;
    }
    case WM_CHAR: {
      const auto c = static_cast<wchar_t>(w);
      // A character beyond U+FFFF comes as two messages: for U+1F600, 0xD83D is held in
      // highSurrogate_ and 0xDE00 completes the pair. A low half with nothing held is dropped, and
      // an ordinary character discards a held high half.
      if (c >= 0xD800 && c <= 0xDBFF) {
        highSurrogate_ = c;
        return 0;
      }
      std::wstring text;
      if (c >= 0xDC00 && c <= 0xDFFF) {
        if (!highSurrogate_) return 0;
        text = {highSurrogate_, c};
      } else {
        text = {c};
      }
      highSurrogate_ = 0;
      const PcKeyCodes k = PcKeyForText(Narrow(text));
      if (k.count > 0) keys_.push_back(k);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, w, l);
}

bool Win32WindowPresenter::MakeWindow(const Framebuffer& screen, std::string* reason) {
  if (!RegisterWindowClass()) {
    if (reason) *reason = SystemMessage(GetLastError());
    return false;
  }
  // The largest whole-number enlargement that fits the work area (the
  // screen without the task bar), or the reduction that makes a large mode fit.
  RECT work{0, 0, screen.width, screen.height};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, 100, 100};
  AdjustWindowRect(&frame, style, FALSE);
  const int frameW = (frame.right - frame.left) - 100;
  const int frameH = (frame.bottom - frame.top) - 100;
  // For a 640 by 480 screen, a 1920 by 1040 work area and a frame of 16 by 39, the ratios are
  // 2.975 and about 2.09; the smaller, rounded down, gives scale 2 and a window of 1296 by 999. A
  // ratio below 1 stays a fraction, but not under 0.25.
  double scale = std::min(static_cast<double>(work.right - work.left - frameW) / screen.width,
                          static_cast<double>(work.bottom - work.top - frameH) / screen.height);
  scale = scale >= 1.0 ? std::floor(scale) : std::max(scale, 0.25);
  const int w = static_cast<int>(std::lround(screen.width * scale)) + frameW;
  const int h = static_cast<int>(std::lround(screen.height * scale)) + frameH;
  window_ = CreateWindowExW(0, kClassName, L"dozimetar", style, CW_USEDEFAULT, CW_USEDEFAULT, w, h,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    if (reason) *reason = SystemMessage(GetLastError());
    return false;
  }
  // The pointer must be stored before the procedure is switched, and window_ set before both:
  // messages sent during creation go to DefWindowProcW, so Handle never runs without a window
  // handle.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  return true;
}

void Win32WindowPresenter::Paint() {
  PAINTSTRUCT ps;
  // BeginPaint runs even with nothing to draw, because it marks the area as painted; otherwise
  // Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(window_, &ps);
  RECT client{};
  GetClientRect(window_, &client);
  const int w = client.right - client.left;
  const int h = client.bottom - client.top;
  if (screen_ && w > 0 && h > 0) {
    canvas_.assign(static_cast<size_t>(w) * h, 0);
    std::array<uint32_t, 16> colours;
    const auto& palette = DefaultPalette();
    for (size_t i = 0; i < 16; ++i) {
      // A 32-bit DIB holds blue, green, red from the low byte up.
      colours[i] = (uint32_t{palette[i].r} << 16) | (uint32_t{palette[i].g} << 8) | palette[i].b;
    }
    ScalePicture(*screen_, colours, canvas_.data(), w, h, w);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                      static_cast<UINT>(h), canvas_.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(window_, &ps);
}

uint8_t Win32WindowPresenter::ShowAndWaitKey(const Framebuffer& screen,
                                             const std::string& pictureName, Keyboard& terminal) {
  if (!window_) {
    std::string reason;
    if (!MakeWindow(screen, &reason)) {
      console_.WriteLine(platform_texts::kNoWindow + reason + platform_texts::kPictureToFile);
      return fallback_.ShowAndWaitKey(screen, pictureName, terminal);
    }
  }
  // Borrowed, not copied: both returns below clear it, so a later WM_PAINT cannot read a picture
  // the caller has released.
  screen_ = &screen;
  InvalidateRect(window_, nullptr, FALSE);
  // Keys typed before the picture showed belong to nobody.
  MSG msg;
  while (PeekMessageW(&msg, window_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  // Presses that Handle has already queued go too, but keys waiting at the terminal are kept and
  // can end the wait at once.
  keys_.clear();
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    while (!keys_.empty()) {
      const PcKeyCodes k = keys_.front();
      keys_.pop_front();
      if (k.count > 0) {
        screen_ = nullptr;
        return DeliverPcKey(k, terminal);
      }
    }
    if (terminal.KeyWaiting()) {
      screen_ = nullptr;
      return terminal.WaitKey();
    }
    // No terminal handle is waited on here, so the timeout is what brings the loop back to
    // KeyWaiting when the window is idle.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
  }
}

void Win32WindowPresenter::Hide() {
  screen_ = nullptr;
  if (window_) {
    // DestroyWindow sends messages through Handle, which passes window_ on, so the handle is
    // cleared only afterwards.
    DestroyWindow(window_);
    window_ = nullptr;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

}  // namespace dz
