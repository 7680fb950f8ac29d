#pragma once

#include "platform/trayicon.h"

#include <QIcon>
#include <QString>

class QSystemTrayIcon;

// The icon on QSystemTrayIcon, which serves both kinds of Linux tray: StatusNotifierItem hosts
// over D-Bus and the older XEmbed trays. The icon and its bus connection are made when the
// event loop next runs, after the window's first paint: start-up does not wait for them.
class QtTrayIcon final : public TrayIcon
{
    Q_OBJECT
public:
    explicit QtTrayIcon(QObject *parent = nullptr);

    bool isAvailable() const override;
    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &tip) override;
    void show() override;
    void hide() override;

private:
    void showNow();

    QSystemTrayIcon *mIcon = nullptr;
    QIcon mPicture;
    QString mTip;
    bool mWanted = false;
};
