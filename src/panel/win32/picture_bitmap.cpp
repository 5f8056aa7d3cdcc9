/*
 * Copies a picture's pixels into a new 32-bit DIB section that the returned GdiObject owns; if the
 * section can't be made, the result is empty.
 */
#include "panel/win32/picture_bitmap.h"

namespace korvan::panel::win32 {

GdiObject<HBITMAP> opaqueBitmap(const pictures::PixelBuffer& image)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width();
    info.bmiHeader.biHeight = -image.height(); // rows top to bottom, as the buffer holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return {};
    auto* out = static_cast<BYTE*>(bits);
    const std::uint8_t* in = image.data();
    for (std::size_t i = 0; i < image.sizeInBytes(); i += pictures::PixelBuffer::BytesPerPixel) {
        // A 32-bit BI_RGB pixel is stored blue first, so the buffer's first and third bytes trade
        // places: 10, 20, 30 becomes 30, 20, 10, 255.
        out[i] = in[i + 2];
        out[i + 1] = in[i + 1];
        out[i + 2] = in[i];
        out[i + 3] = 0xFF;
    }
    return GdiObject<HBITMAP>(bitmap);
}

} // namespace korvan::panel::win32
