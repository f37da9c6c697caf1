// The tone and the graphics library on Windows as the settings ask for them.
// main builds both once.
#pragma once
#include <memory>

#include "platform/atomic_file.h"
#include "platform/console.h"
#include "platform/graphics_library.h"
#include "platform/settings.h"
#include "platform/tone.h"

namespace dz {

// waveOut when `settings.sound` is on and a wave output opens; else a tone
// that stays silent, without a word (the download works the same).
std::unique_ptr<Tone> MakeTone(const Settings& settings);

// The library for `settings.graphics`: Window shows screens in a GDI window
// (when none can be made, a line on `console` says so at that screen and the
// picture is saved as a PNG file instead); Png saves them as PNG files in the working
// directory; None gives a library without a driver.  Never null.
std::unique_ptr<GraphicsLibrary> MakeGraphicsLibrary(const Settings& settings, Console& console,
                                                     AtomicFileWriter& files);

}  // namespace dz
