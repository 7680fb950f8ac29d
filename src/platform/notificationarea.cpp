#include "platform/notificationarea.h"

#include "platform/messagewindow.h"

#include <QSystemTrayIcon>

#include <algorithm>
#include <cstring>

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

QtNotificationArea::QtNotificationArea(MessageWindows &windows) : mWindows(windows) {}

QtNotificationArea::~QtNotificationArea() = default;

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

QSystemTrayIcon *QtNotificationArea::trayIcon(std::uint32_t hWnd, std::uint32_t uID) const
{
    const auto it = mEntries.find({hWnd, uID});
    return it == mEntries.end() ? nullptr : it->second->icon.get();
}
