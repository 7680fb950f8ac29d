#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class MessageWindows;
class QPoint;
class QSystemTrayIcon;

// Values of the notification-area calls and of the mouse messages they report back.
namespace TrayApi {
constexpr int NIM_ADD = 0;
constexpr int NIM_MODIFY = 1;
constexpr int NIM_DELETE = 2;

constexpr std::uint32_t NIF_MESSAGE = 1;
constexpr std::uint32_t NIF_ICON = 2;
constexpr std::uint32_t NIF_TIP = 4;

constexpr unsigned WM_USER = 0x400;
// The callback message the icon's clicks come back as (WM_USER + 101).
constexpr unsigned WM_TRAYICON = WM_USER + 101;

constexpr int WM_MOUSEMOVE = 512;
constexpr int WM_LBUTTONDOWN = 513;
constexpr int WM_LBUTTONUP = 514;
constexpr int WM_LBUTTONDBLCLK = 515;
constexpr int WM_RBUTTONDOWN = 516;
constexpr int WM_RBUTTONUP = 517;
constexpr int WM_RBUTTONDBLCLK = 518;

constexpr int TipBytes = 64;
// Characters of a tip that fit beside its closing NUL.
constexpr int TipLength = TipBytes - 1;
}

// The notify-icon record in its first, 88-byte layout: six 32-bit fields and the tip.
struct NotifyIconData
{
    std::uint32_t cbSize = 0;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::uint32_t hIcon = 0;
    std::array<char, TrayApi::TipBytes> szTip{};

    // The tip as shown: the bytes up to the first NUL, read as Latin-1.
    QString tipText() const;
};
static_assert(sizeof(NotifyIconData) == 88, "the record keeps its 88-byte layout");

// Builds a record from zero: only the fields the flags name are filled. With NIF_TIP the
// tip goes in as Latin-1, cut to 63 characters, then a NUL and blanks to the end.
NotifyIconData makeNotifyIconData(std::uint32_t hWnd, std::uint32_t uID, std::uint32_t uFlags,
                                  std::uint32_t uCallbackMessage = 0, std::uint32_t hIcon = 0,
                                  const QString &tip = QString());

// Icons cross the notification-area calls as numbers, the way icon handles do: each
// distinct icon gets one handle for as long as the table lives. 0 is "no icon".
class IconHandles
{
public:
    std::uint32_t handleFor(const QIcon &icon);
    // A null icon for 0 or a handle the table never gave out.
    QIcon icon(std::uint32_t handle) const;
    int count() const { return int(mIcons.size()); }

private:
    std::map<std::uint32_t, QIcon> mIcons;
    QMap<qint64, std::uint32_t> mByCacheKey;
    std::uint32_t mNext = 1;
};

// The notification area of the desktop's panel.
class NotificationArea
{
public:
    virtual ~NotificationArea() = default;
    // NIM_ADD, NIM_MODIFY or NIM_DELETE with the record; false when the call failed.
    virtual bool Shell_NotifyIcon(int message, const NotifyIconData &data) = 0;
    // Is there a panel that shows icons at all.
    virtual bool isAvailable() const = 0;

    IconHandles &icons() { return mIcons; }
    const IconHandles &icons() const { return mIcons; }

private:
    IconHandles mIcons;
};

// The real one: one QSystemTrayIcon per added icon. Qt serves both kinds of Linux tray,
// StatusNotifierItem hosts over D-Bus and the older XEmbed trays. Clicks come back to the
// record's window as its callback message, wParam the icon's id, lParam the mouse message.
class QtNotificationArea final : public NotificationArea
{
public:
    explicit QtNotificationArea(MessageWindows &windows);
    ~QtNotificationArea() override;

    bool Shell_NotifyIcon(int message, const NotifyIconData &data) override;
    bool isAvailable() const override;

    // The mouse messages one activation of a tray icon stands for, in order. The int is a
    // QSystemTrayIcon::ActivationReason.
    static QList<int> mouseMessagesFor(int activationReason);

    // The icon added for that window and id, or null; for tests.
    QSystemTrayIcon *trayIcon(std::uint32_t hWnd, std::uint32_t uID) const;

    // A mouse button (1 left, 2 middle, 3 right) pressed at a point of the screen on a top-level
    // window of the program. Qt drops presses on windows an application-modal window blocks; a
    // press on an icon, which no dialog stands in front of, is passed on as its activation.
    // True when it was an icon's.
    bool pressOnBlockedWindow(std::uintptr_t window, int button, const QPoint &screenPos);

private:
    struct Entry;
    class PressWatcher;
    using Key = std::pair<std::uint32_t, std::uint32_t>;

    void apply(Entry &entry, const NotifyIconData &data);
    void activated(const Key &key, int reason);

    MessageWindows &mWindows;
    std::map<Key, std::unique_ptr<Entry>> mEntries;
    std::unique_ptr<PressWatcher> mPressWatcher;
};
