#pragma once

#include <QObject>

class QIcon;
class QString;

// The program's icon in the desktop's notification area.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the desktop shows no such icons: a window hidden there could not come back.
    virtual bool isAvailable() const = 0;
    virtual void setIcon(const QIcon &icon) = 0;
    virtual void setToolTip(const QString &tip) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;

signals:
    // A click or double click with the left or right button. It arrives once the click itself
    // has been handled, so a receiver may hide the icon or delete this object.
    void clicked();
};
