// The tone and the graphics library on POSIX (platform/tone_and_graphics.h),
// built on SDL2 where a sound card or a display is wanted: SDL2 audio, and an
// SDL2 window that falls back to PNG files when no display can be reached.
#pragma once
#include "platform/tone_and_graphics.h"
