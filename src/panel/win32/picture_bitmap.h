// GDI bitmaps of the portable pictures: the pixels are drawn by the picture
// code and only copied here, as an opaque 32-bit top-down DIB section (alpha
// forced to 0xFF: real Windows would draw alpha-0 pixels of a 32-bit bitmap
// as holes, wine would not, and the pictures have none meant as holes).
#pragma once

#include "panel/win32/gdi_object.h"
#include "panel/pictures/pixel_buffer.h"

#include <windows.h>

namespace korvan::panel::win32 {

GdiObject<HBITMAP> opaqueBitmap(const pictures::PixelBuffer& image);

} // namespace korvan::panel::win32
