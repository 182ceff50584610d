// The preview raster as a PNG image (4-bit palette, the preview colours).
#pragma once

#include <string>
#include <string_view>

#include "platform/raster.h"

namespace tavik {

// The PNG file bytes of the raster. False and a one-line reason when libpng
// fails.
bool encodePng(const Raster& raster, std::string& pngBytes, std::string& error);

// Writes the PNG to `path` (replaced atomically; an existing file is rewritten
// under its spelling on disk).
bool writePng(const Raster& raster, std::string_view path, std::string& error);

}  // namespace tavik
