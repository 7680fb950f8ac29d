/*
 * Wraps one notification-area icon as a control driven by properties. setInTray adds or removes
 * the icon and subclasses the control's hidden message window so that the tray's callback reaches
 * mSysTray::TrayWindowProc, which hands mouse messages back to HandleTrayMessage to be raised as
 * signals. The icon and tip setters modify a shown icon in place and report each change through
 * PropertyChanged. The previous window procedure lives in the shared mSysTray, one slot for the
 * program.
 */
#include "tray/csystray.h"

#include "tray/msystray.h"
#include "platform/messagewindow.h"
#include "platform/notificationarea.h"

using namespace TrayApi;

const QString cSysTray::DefaultTip = QStringLiteral("Telnet Server") + QChar(u'\0');

namespace {
const QString InTrayName = QStringLiteral("InTray");
const QString TrayIconName = QStringLiteral("TrayIcon");
const QString TrayTipName = QStringLiteral("TrayTip");
}

cSysTray::cSysTray(NotificationArea &area, mSysTray &module, QObject *parent, bool userMode)
    : QObject(parent), mArea(area), mModule(module), mUserMode(userMode)
{
    UserControl_Initialize();
}

cSysTray::~cSysTray()
{
    // Terminate removes the icon and restores the procedure while the window still exists; only
    // then is the window destroyed.
    UserControl_Terminate();
    mModule.windows().DestroyWindow(mHwnd);
}

void cSysTray::UserControl_Initialize()
{
    mInTray = false;
    mIconAdded = false;
    mIconId = 0;
    mHwnd = mModule.windows().CreateWindow();
}

void cSysTray::UserControl_InitProperties()
{
    // With no own picture set, mPicture is of kind none, so setTrayIcon leaves the icon as it was.
    setInTray(false);
    setTrayTip(DefaultTip);
    setTrayIcon(mPicture);
}

void cSysTray::UserControl_ReadProperties(const PropertyBag &bag)
{
    // InTray first: a control stored in the tray adds its icon, then modifies it twice.
    setInTray(bag.ReadProperty(InTrayName, false).toBool());
    setTrayIcon(bag.ReadProperty(TrayIconName, QVariant::fromValue(mPicture)).value<Picture>());
    setTrayTip(bag.ReadProperty(TrayTipName, DefaultTip).toString());
}

void cSysTray::UserControl_WriteProperties(PropertyBag &bag) const
{
    bag.WriteProperty(InTrayName, mInTray);
    bag.WriteProperty(TrayIconName, QVariant::fromValue(mIcon));
    bag.WriteProperty(TrayTipName, mTip);
}

void cSysTray::resize(const QSize &twips)
{
    mSize = twips;
    UserControl_Resize();
}

void cSysTray::UserControl_Resize()
{
    // Never seen in the running program; it keeps the size of its toolbox picture.
    mSize = QSize(SizeTwips, SizeTwips);
}

void cSysTray::UserControl_Terminate()
{
    if (mInTray)
        setInTray(false);
}

void cSysTray::setInTray(bool value)
{
    // An unchanged value does nothing and raises no PropertyChanged, so a second true never adds
    // the icon twice.
    if (value == mInTray)
        return;
    // In a designer host only mInTray changes; mIconAdded stays false, so a later false removes
    // nothing.
    if (value && mUserMode) {
        // The procedure is swapped before the icon is added, so the tray's first callback already
        // reaches TrayWindowProc.
        InstallWindowProc();
        AddTrayIcon();
        // Counts as shown whatever the call said: a missing tray is not retried.
        mIconAdded = true;
    } else if (!value && mIconAdded) {
        RemoveTrayIcon();
        RestoreWindowProc();
        mIconAdded = false;
    }
    mInTray = value;
    emit PropertyChanged(InTrayName);
}

void cSysTray::setTrayIcon(const Picture &picture)
{
    // A bitmap or empty picture is ignored, since only the icon kind can go into the tray.
    if (picture.Type() != Picture::Icon)
        return;
    // mIcon is set first because ModifyTrayIcon reads its handle through iconHandle().
    mIcon = picture;
    if (mIconAdded)
        ModifyTrayIcon(NIF_ICON);
    mPicture = picture;
    emit PropertyChanged(TrayIconName);
}

void cSysTray::setTrayTip(const QString &tip)
{
    mTip = tip;
    if (mIconAdded)
        ModifyTrayIcon(NIF_TIP);
    emit PropertyChanged(TrayTipName);
}

std::uint32_t cSysTray::iconHandle() const
{
    return mIcon.Type() == Picture::Icon ? mArea.icons().handleFor(mIcon.icon()) : 0;
}

void cSysTray::AddTrayIcon()
{
    // Example: no icon and the default tip give NIF_TIP | NIF_MESSAGE; the tip counts as present
    // because its NUL makes it non-empty.
    std::uint32_t flags = 0;
    const std::uint32_t icon = iconHandle();
    if (icon)
        flags |= NIF_ICON;
    if (!mTip.isEmpty())
        flags |= NIF_TIP;
    flags |= NIF_MESSAGE;
    mArea.Shell_NotifyIcon(NIM_ADD, makeNotifyIconData(std::uint32_t(mHwnd), mIconId, flags,
                                                       WM_TRAYICON, icon, mTip));
}

void cSysTray::RemoveTrayIcon()
{
    mArea.Shell_NotifyIcon(NIM_DELETE, makeNotifyIconData(std::uint32_t(mHwnd), mIconId, 0));
}

void cSysTray::ModifyTrayIcon(std::uint32_t flag)
{
    // Only the given flag is set, so only the icon or the tip is sent as changed.
    mArea.Shell_NotifyIcon(NIM_MODIFY, makeNotifyIconData(std::uint32_t(mHwnd), mIconId, flag, 0,
                                                          iconHandle(), mTip));
}

void cSysTray::InstallWindowProc()
{
    MessageWindows &windows = mModule.windows();
    // The previous procedure goes into the module so that TrayWindowProc can pass every message
    // on, and this control goes into the window's user data so that TrayWindowProc can find it.
    mModule.OldWindowProc = windows.SetWindowLong(
        mHwnd, MessageWindows::GWL_WNDPROC, MessageWindows::procValue(&mSysTray::TrayWindowProc));
    windows.SetWindowLong(mHwnd, MessageWindows::GWL_USERDATA, reinterpret_cast<std::intptr_t>(this));
}

void cSysTray::RestoreWindowProc()
{
    mModule.windows().SetWindowLong(mHwnd, MessageWindows::GWL_WNDPROC, mModule.OldWindowProc);
}

void cSysTray::HandleTrayMessage(std::intptr_t mouseMessage, std::intptr_t iconId)
{
    // Copies: what a handler does to its arguments goes nowhere.
    const auto id = qint32(iconId);
    switch (mouseMessage) {
    case WM_MOUSEMOVE:
        emit MouseMove(id);
        break;
    case WM_LBUTTONDOWN:
        // Button 1 is the left button and 2 the right; any other message, the middle button
        // included, raises nothing.
        emit MouseDown(1, id);
        break;
    case WM_LBUTTONUP:
        emit MouseUp(1, id);
        break;
    case WM_LBUTTONDBLCLK:
        emit MouseDblClick(1, id);
        break;
    case WM_RBUTTONDOWN:
        emit MouseDown(2, id);
        break;
    case WM_RBUTTONUP:
        emit MouseUp(2, id);
        break;
    case WM_RBUTTONDBLCLK:
        emit MouseDblClick(2, id);
        break;
    default:
        break;
    }
}
