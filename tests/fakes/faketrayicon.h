#pragma once

#include "platform/trayicon.h"

#include <QIcon>
#include <QString>

// Keeps what the program set; click() and choose() play the user's click and menu choice.
class FakeTrayIcon final : public TrayIcon
{
public:
    bool isAvailable() const override { return available; }
    void setIcon(const QIcon &newIcon) override { icon = newIcon; }
    void setToolTip(const QString &tip) override { toolTip = tip; }
    void setMenu(const QList<MenuEntry> &entries) override { menu = entries; }
    void show() override { visible = true; }
    void hide() override { visible = false; }

    void click() { emit clicked(); }
    // Opens the menu, as a host does, and picks the line with this text; false when it has none
    // that can be chosen.
    bool choose(const QString &text)
    {
        emit menuAboutToShow();
        for (const MenuEntry &entry : menu) {
            if (entry.text == text && entry.enabled && !entry.key.isEmpty()) {
                emit menuChosen(entry.key);
                return true;
            }
        }
        return false;
    }
    // The texts of the menu's lines, disabled ones in brackets, as a host would show them.
    QStringList menuTexts()
    {
        emit menuAboutToShow();
        QStringList texts;
        for (const MenuEntry &entry : menu)
            texts << (entry.enabled ? entry.text : QLatin1Char('[') + entry.text + QLatin1Char(']'));
        return texts;
    }

    bool available = true;
    bool visible = false;
    QIcon icon;
    QString toolTip;
    QList<MenuEntry> menu;
};
