#pragma once

#include "tray/picture.h"
#include "tray/propertybag.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>

class NotificationArea;
class mSysTray;

// The program's notification-area icon as a control: InTray shows or removes it, TrayIcon
// and TrayTip set its picture and tip, and mouse actions on it come back as events.
class cSysTray : public QObject
{
    Q_OBJECT
public:
    // "Telnet Server" and one NUL, as a newly placed control has it.
    static const QString DefaultTip;
    static constexpr int SizeTwips = 510;

    // userMode: false in a designer host, where InTray is only recorded.
    cSysTray(NotificationArea &area, mSysTray &module, QObject *parent = nullptr,
             bool userMode = true);
    ~cSysTray() override;

    bool InTray() const { return mInTray; }
    void setInTray(bool value);
    Picture TrayIcon() const { return mIcon; }
    void setTrayIcon(const Picture &picture);
    QString TrayTip() const { return mTip; }
    void setTrayTip(const QString &tip);

    // Life cycle, as the host drives it.
    void UserControl_InitProperties();
    void UserControl_ReadProperties(const PropertyBag &bag);
    void UserControl_WriteProperties(PropertyBag &bag) const;
    void UserControl_Resize();
    void UserControl_Terminate();

    // The control's own picture (none unless set) and its size in twips.
    Picture ownPicture() const { return mPicture; }
    QSize size() const { return mSize; }
    void resize(const QSize &twips);

    // A mouse message reported for the icon: raises the matching event.
    void HandleTrayMessage(std::intptr_t mouseMessage, std::intptr_t iconId);

    std::intptr_t hWnd() const { return mHwnd; }
    bool iconAdded() const { return mIconAdded; }
    mSysTray &module() { return mModule; }

signals:
    void MouseMove(qint32 IconId);
    void MouseDown(qint16 MouseButton, qint32 IconId);
    void MouseUp(qint16 MouseButton, qint32 IconId);
    void MouseDblClick(qint16 MouseButton, qint32 IconId);
    // The host's note that a persisted property changed.
    void PropertyChanged(const QString &PropertyName);

private:
    void UserControl_Initialize();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ModifyTrayIcon(std::uint32_t flag);
    void InstallWindowProc();
    void RestoreWindowProc();
    std::uint32_t iconHandle() const;

    NotificationArea &mArea;
    mSysTray &mModule;
    bool mUserMode;

    bool mInTray = false;
    bool mIconAdded = false;
    std::uint32_t mIconId = 0;
    QString mTip;
    std::intptr_t mHwnd = 0;
    Picture mIcon;
    Picture mPicture;
    QSize mSize{SizeTwips, SizeTwips};
};
