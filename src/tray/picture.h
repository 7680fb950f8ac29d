#pragma once

#include <QIcon>
#include <QMetaType>
#include <QImage>

// A picture of a kind, as a control's picture properties hold it: none, a bitmap or an
// icon. Only the icon kind can go into the notification area.
class Picture
{
public:
    enum Kind { None = 0, Bitmap = 1, Metafile = 2, Icon = 3 };

    Picture() = default;
    static Picture fromIcon(const QIcon &icon);
    static Picture fromBitmap(const QImage &bitmap);

    // The picture type value: 0 none, 1 bitmap, 3 icon.
    int Type() const { return mKind; }
    QIcon icon() const { return mIcon; }
    QImage bitmap() const { return mBitmap; }

private:
    Kind mKind = None;
    QIcon mIcon;
    QImage mBitmap;
};

Q_DECLARE_METATYPE(Picture)
