#include "platform/notificationarea.h"

#include "platform/messagewindow.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define VANTREL_HAVE_XCB 1
#endif

using namespace TrayApi;

QString NotifyIconData::tipText() const
{
    const auto end = std::find(szTip.begin(), szTip.end(), '\0');
    return QString::fromLatin1(szTip.data(), int(end - szTip.begin()));
}

NotifyIconData makeNotifyIconData(std::uint32_t hWnd, std::uint32_t uID, std::uint32_t uFlags,
                                  std::uint32_t uCallbackMessage, std::uint32_t hIcon,
                                  const QString &tip)
{
    NotifyIconData data;
    data.cbSize = sizeof(NotifyIconData);
    data.hWnd = hWnd;
    data.uID = uID;
    data.uFlags = uFlags;
    if (uFlags & NIF_MESSAGE)
        data.uCallbackMessage = uCallbackMessage;
    if (uFlags & NIF_ICON)
        data.hIcon = hIcon;
    if (uFlags & NIF_TIP) {
        // Characters outside Latin-1 become '?', as an 8-bit code page shows them.
        const QByteArray bytes = tip.left(TipLength).toLatin1();
        data.szTip.fill(' ');
        std::memcpy(data.szTip.data(), bytes.constData(), size_t(bytes.size()));
        data.szTip[size_t(bytes.size())] = '\0';
    }
    return data;
}

std::uint32_t IconHandles::handleFor(const QIcon &icon)
{
    if (icon.isNull())
        return 0;
    const auto known = mByCacheKey.constFind(icon.cacheKey());
    if (known != mByCacheKey.constEnd())
        return known.value();
    const std::uint32_t handle = mNext++;
    mIcons.emplace(handle, icon);
    mByCacheKey.insert(icon.cacheKey(), handle);
    return handle;
}

QIcon IconHandles::icon(std::uint32_t handle) const
{
    const auto it = mIcons.find(handle);
    return it == mIcons.end() ? QIcon() : it->second;
}

struct QtNotificationArea::Entry
{
    std::unique_ptr<QSystemTrayIcon> icon;
    unsigned callbackMessage = 0;
};

#ifdef VANTREL_HAVE_XCB
namespace {
// XInput 2 button press, as xcb hands it over: the generic event's first 32 bytes, then the
// sequence number xcb inserts, then the rest of the event as sent.
struct XiButtonPress
{
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint32_t root;
    std::uint32_t event;
    std::uint32_t child;
    std::uint32_t fullSequence;
    std::int32_t rootX; // 16.16 fixed point
    std::int32_t rootY;
};
static_assert(sizeof(XiButtonPress) == 44);
constexpr std::uint16_t XiButtonPressType = 4;
}
#endif

// Reads button presses from the X event stream before Qt decides whether a window may have them.
// Qt takes pointer input through XInput 2 when the server has it, else through core events.
class QtNotificationArea::PressWatcher final : public QAbstractNativeEventFilter
{
public:
    explicit PressWatcher(QtNotificationArea &area) : mArea(area) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
#ifdef VANTREL_HAVE_XCB
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto *press = static_cast<const xcb_button_press_event_t *>(message);
            pressed(press->time, press->event, press->detail, QPoint(press->root_x, press->root_y));
            break;
        }
        case XCB_GE_GENERIC: {
            const auto *press = static_cast<const XiButtonPress *>(message);
            if (press->eventType == XiButtonPressType)
                pressed(press->time, press->event, press->detail, QPoint(press->rootX >> 16, press->rootY >> 16));
            break;
        }
        default:
            break;
        }
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        // Qt goes on with the event as ever.
        return false;
    }

private:
    void pressed(std::uint32_t time, std::uint32_t window, std::uint32_t button, const QPoint &where)
    {
        // One press comes once from the pointer and once from the device behind it.
        const std::array<std::uint32_t, 3> press{time, window, button};
        if (press == mLast)
            return;
        mLast = press;
        mArea.pressOnBlockedWindow(window, int(button), where);
    }

    QtNotificationArea &mArea;
    std::array<std::uint32_t, 3> mLast{};
};

QtNotificationArea::QtNotificationArea(MessageWindows &windows)
    : mWindows(windows), mPressWatcher(std::make_unique<PressWatcher>(*this))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(mPressWatcher.get());
}

QtNotificationArea::~QtNotificationArea()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(mPressWatcher.get());
}

bool QtNotificationArea::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtNotificationArea::Shell_NotifyIcon(int message, const NotifyIconData &data)
{
    if (data.cbSize != sizeof(NotifyIconData))
        return false;
    const Key key{data.hWnd, data.uID};
    const auto it = mEntries.find(key);

    switch (message) {
    case NIM_ADD: {
        if (it != mEntries.end())
            return false;
        auto entry = std::make_unique<Entry>();
        entry->icon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(entry->icon.get(), &QSystemTrayIcon::activated, entry->icon.get(),
                         [this, key](QSystemTrayIcon::ActivationReason reason) {
                             activated(key, int(reason));
                         });
        apply(*entry, data);
        entry->icon->show();
        mEntries.emplace(key, std::move(entry));
        return true;
    }
    case NIM_MODIFY:
        if (it == mEntries.end())
            return false;
        apply(*it->second, data);
        return true;
    case NIM_DELETE:
        if (it == mEntries.end())
            return false;
    {
        // The delete may come from a handler of this icon's own click: let Qt finish
        // delivering it before the object goes.
        QSystemTrayIcon *icon = it->second->icon.release();
        QObject::disconnect(icon, nullptr, nullptr, nullptr);
        icon->hide();
        icon->deleteLater();
        mEntries.erase(it);
        return true;
    }
    default:
        return false;
    }
}

void QtNotificationArea::apply(Entry &entry, const NotifyIconData &data)
{
    if (data.uFlags & NIF_MESSAGE)
        entry.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        entry.icon->setIcon(icons().icon(data.hIcon));
    if (data.uFlags & NIF_TIP)
        entry.icon->setToolTip(data.tipText());
}

QList<int> QtNotificationArea::mouseMessagesFor(int activationReason)
{
    switch (activationReason) {
    case QSystemTrayIcon::Trigger:
        return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
        return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::DoubleClick:
        return {WM_LBUTTONDBLCLK};
    default:
        // The middle button and anything unknown are not passed on.
        return {};
    }
}

void QtNotificationArea::activated(const Key &key, int reason)
{
    const auto it = mEntries.find(key);
    if (it == mEntries.end())
        return;
    const unsigned callback = it->second->callbackMessage;
    if (callback == 0)
        return;
    for (int mouseMessage : mouseMessagesFor(reason)) {
        // A handler may delete the icon; stop once it is gone.
        if (mEntries.find(key) == mEntries.end())
            break;
        mWindows.SendMessage(std::intptr_t(key.first), callback, std::intptr_t(key.second),
                             mouseMessage);
    }
}

namespace {
// Would Qt hold input back from this window: an application-modal window other than it is open.
bool blockedByModal(const QWidget &window)
{
    if (QApplication::activePopupWidget())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&window](const QWidget *other) {
        return other != &window && other->isVisible() && other->windowModality() == Qt::ApplicationModal;
    });
}
}

bool QtNotificationArea::pressOnBlockedWindow(std::uintptr_t window, int button, const QPoint &screenPos)
{
    const QWidget *widget = QWidget::find(WId(window));
    if (!widget || !widget->isWindow() || !blockedByModal(*widget))
        return false;
    // The icon's window is the one of its size under the press; the tray host reports where it is.
    for (const auto &[key, entry] : mEntries) {
        const QRect place = entry->icon->geometry();
        if (!entry->icon->isVisible() || !place.contains(screenPos) || place.size() != widget->size())
            continue;
        const int reason = button == 1   ? QSystemTrayIcon::Trigger
                           : button == 3 ? QSystemTrayIcon::Context
                           : button == 2 ? QSystemTrayIcon::MiddleClick
                                         : QSystemTrayIcon::Unknown;
        // After the event: the handlers show and raise windows. Dropped with the icon.
        QMetaObject::invokeMethod(
            entry->icon.get(), [this, key = key, reason] { activated(key, reason); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

QSystemTrayIcon *QtNotificationArea::trayIcon(std::uint32_t hWnd, std::uint32_t uID) const
{
    const auto it = mEntries.find({hWnd, uID});
    return it == mEntries.end() ? nullptr : it->second->icon.get();
}
