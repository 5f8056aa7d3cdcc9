#include "panel/qt/picture_pixmaps.h"

#include "panel/pictures/app_icon.h"
#include "panel/pictures/line_pictures.h"

#include <QImage>

#include <algorithm>

namespace korvan::panel {
namespace {

QPixmap pixmapOf(const pictures::PixelBuffer& buffer)
{
    const QImage view(buffer.data(), buffer.width(), buffer.height(), buffer.bytesPerLine(), QImage::Format_RGBA8888);
    return QPixmap::fromImage(view.copy());
}

} // namespace

QPixmap linePicturePixmap(int imageNumber, qreal devicePixelRatio)
{
    // The ratio as pixels per inch, the picture code's measure; below 1 the
    // 96-DPI picture, which the toolkit then shrinks.
    const int dpi = std::max(pictures::DesignDpi, qRound(devicePixelRatio * pictures::DesignDpi));
    QPixmap pixmap = pixmapOf(pictures::renderLinePicture(imageNumber, dpi));
    pixmap.setDevicePixelRatio(static_cast<qreal>(dpi) / pictures::DesignDpi);
    return pixmap;
}

QIcon applicationIcon()
{
    QIcon icon;
    // Title bars and task bars use these; larger ones come from the installed icon theme.
    for (int size : { 16, 24, 32, 48, 64 })
        icon.addPixmap(pixmapOf(pictures::renderAppIcon(size)));
    return icon;
}

} // namespace korvan::panel
