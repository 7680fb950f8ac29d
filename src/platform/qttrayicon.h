#pragma once

#include "platform/trayicon.h"

#include <QIcon>
#include <QString>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;

// The icon on QSystemTrayIcon, which serves both kinds of Linux tray: StatusNotifierItem hosts
// over D-Bus and the older XEmbed trays. Qt looks for a StatusNotifierItem host only once, so
// when it finds no tray at all, a host that starts later gets our own StatusNotifierItem
// instead; only one of the two ever shows. The icon and its bus connection are made when the
// event loop next runs, after the window's first paint: start-up does not wait for them.
class QtTrayIcon final : public TrayIcon
{
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);
    ~QtTrayIcon() override;

    bool isAvailable() const override;
    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &tip) override;
    void setMenu(const QList<MenuEntry> &entries) override;
    void show() override;
    void hide() override;

private slots:
    void useStatusNotifierItem();

private:
    void showNow();
    void watchForStatusNotifierHost();
    void askWhetherHostIsRegistered();

    QSystemTrayIcon *mIcon = nullptr;
    QDBusServiceWatcher *mHostWatcher = nullptr;
    // Set once a host came after Qt had decided there was no tray; from then on the icon lives here.
    StatusNotifierItem *mItem = nullptr;
    // Qt's icon shows it itself (exported on D-Bus where it is a StatusNotifierItem), ours through
    // its own exporter.
    QMenu *mMenu = nullptr;
    QIcon mPicture;
    QString mTip;
    bool mWanted = false;
};
