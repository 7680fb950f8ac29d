#pragma once

#include "platform/trayicon.h"

#include <QIcon>
#include <QString>

// Keeps what the program set; click() plays the user's click.
class FakeTrayIcon final : public TrayIcon
{
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QIcon &newIcon) override { icon = newIcon; }
    void setToolTip(const QString &tip) override { toolTip = tip; }
    void show() override { visible = true; }
    void hide() override { visible = false; }

    void click() { emit clicked(); }

    bool available = true;
    bool visible = false;
    QIcon icon;
    QString toolTip;
};
