// frame_images.h - the pictures of the program icon and of the tool bar's buttons.
#ifndef PELLIMOR_FRAME_IMAGES_H
#define PELLIMOR_FRAME_IMAGES_H

#include <QIcon>
#include <QPixmap>

namespace pellimor {

// Icon 128: the program's icon, drawn at 16, 22, 24, 32, 48 and 64 pixels.
QIcon programIcon();

// Bitmap 128: the 11 button images, 29 x 26 pixels each, side by side in tool-bar order.
QPixmap toolBarStrip();

// Image `index` (0..10) of the strip.
QIcon toolBarImage(int index);

} // namespace pellimor

#endif
