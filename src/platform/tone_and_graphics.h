// The tone and the graphics library as the settings ask for them.  Each
// platform's layer defines these two (SDL2 on POSIX, waveOut and GDI on
// Windows); main builds both once.
#pragma once
#include <memory>

#include "output/atomic_file.h"
#include "platform/console.h"
#include "platform/tone.h"
#include "settings/settings.h"
#include "surface/graphics_library.h"

namespace dz {

// The sound card's tone when `settings.sound` is on and an audio device
// opens; else a tone that stays silent, without a word (the download works
// the same).
std::unique_ptr<Tone> MakeTone(const Settings& settings);

// The library for `settings.graphics`: Window shows screens in a window
// (when none can be had, a line on `console` says so and pictures are saved
// as PNG files instead); Png saves them as PNG files in the working
// directory, through `files`; None gives a library without a driver, so
// start-up reports "no driver" and the first graphics screen ends the
// program with code 1.  Never null.
std::unique_ptr<GraphicsLibrary> MakeGraphicsLibrary(const Settings& settings, Console& console,
                                                     AtomicFileWriter& files);

}  // namespace dz
