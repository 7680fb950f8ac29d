#pragma once

#include "platform/trayicon.h"

class QSystemTrayIcon;

// The icon on QSystemTrayIcon, which serves both kinds of Linux tray: StatusNotifierItem hosts
// over D-Bus and the older XEmbed trays.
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
    QSystemTrayIcon *mIcon;
};
