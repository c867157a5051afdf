#pragma once

#include <QString>

namespace corvask {

// Whether the diff views preview the file as an image: its extension, in any case, is one of
// png, jpg, jpeg, gif, heic, tif, tiff, webp, bmp.
bool isImagePath(const QString& path);

} // namespace corvask
