#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QIcon;

// The program's icon in the desktop's notification area.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One line of the icon's menu; a line without text is a separator.
    struct MenuEntry
    {
        // Told back by menuChosen; empty for a line that only informs.
        QString key;
        QString text;
        bool enabled = true;
        // Shown in bold where the host can: what a click on the icon does as well.
        bool isDefault = false;
    };

    // False when the desktop shows no such icons: a window hidden there could not come back.
    virtual bool isAvailable() const = 0;
    virtual void setIcon(const QIcon &icon) = 0;
    virtual void setToolTip(const QString &tip) = 0;
    // The menu the host opens from the icon (on a right click, or on any click where that is
    // the host's way); it replaces the last one.
    virtual void setMenu(const QList<MenuEntry> &entries) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;

signals:
    // A click or double click that is not the menu's. It arrives once the click itself has been
    // handled, so a receiver may hide the icon or delete this object.
    void clicked();
    // A line of the menu was chosen; as late as clicked().
    void menuChosen(const QString &key);
    // The menu is opening: the moment to bring its lines up to date.
    void menuAboutToShow();
    // A tray came after the icon was shown (a StatusNotifierItem host that started later).
    void availabilityChanged();
};
