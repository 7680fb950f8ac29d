/*
 * Builds pictures whose kind follows the content: a null icon or bitmap gives a picture of kind
 * None.
 */
#include "tray/picture.h"

Picture Picture::fromIcon(const QIcon &icon)
{
    Picture picture;
    if (!icon.isNull()) {
        picture.mKind = Icon;
        picture.mIcon = icon;
    }
    return picture;
}

Picture Picture::fromBitmap(const QImage &bitmap)
{
    Picture picture;
    if (!bitmap.isNull()) {
        picture.mKind = Bitmap;
        picture.mBitmap = bitmap;
    }
    return picture;
}
