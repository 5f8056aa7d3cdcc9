// Qt pixmaps of the portable pictures: the pixels are drawn once by the
// picture code and only wrapped here, at the density of the screen.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace korvan::panel {

// Picture ImageN at 78x81 device-independent pixels, drawn for the screen's
// devicePixelRatio: its pixels are the screen's own, none scaled by the toolkit.
QPixmap linePicturePixmap(int imageNumber, qreal devicePixelRatio);

QIcon applicationIcon();

} // namespace korvan::panel
