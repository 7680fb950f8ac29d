#include "platform/qttrayicon.h"

#include "platform/statusnotifieritem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

QtTrayIcon::QtTrayIcon(QObject *parent) : TrayIcon(parent) {}

QtTrayIcon::~QtTrayIcon()
{
    // The menu is a widget without a parent: it goes with the icons that show it, after them.
    delete mIcon;
    delete mItem;
    delete mMenu;
}

bool QtTrayIcon::isAvailable() const
{
    return mItem || QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::setIcon(const QIcon &icon)
{
    mPicture = icon;
    if (mIcon)
        mIcon->setIcon(icon);
    if (mItem)
        mItem->setIcon(icon);
}

void QtTrayIcon::setToolTip(const QString &tip)
{
    mTip = tip;
    if (mIcon)
        mIcon->setToolTip(tip);
    if (mItem)
        mItem->setToolTip(tip);
}

void QtTrayIcon::setMenu(const QList<MenuEntry> &entries)
{
    if (!mMenu) {
        mMenu = new QMenu;
        connect(mMenu, &QMenu::aboutToShow, this, &TrayIcon::menuAboutToShow);
    }
    // The same lines change in place: a host that has the menu open keeps it.
    QList<QAction *> lines = mMenu->actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MenuEntry &entry = entries[i];
        QAction *line = i < lines.size() ? lines[i] : nullptr;
        if (!line) {
            line = mMenu->addAction(QString());
            // Queued, as a click is.
            connect(
                line, &QAction::triggered, this,
                [this, line] {
                    const QString key = line->data().toString();
                    if (!key.isEmpty())
                        emit menuChosen(key);
                },
                Qt::QueuedConnection);
        }
        line->setSeparator(entry.text.isEmpty());
        line->setText(entry.text);
        line->setData(entry.key);
        line->setEnabled(entry.enabled);
        QFont font = line->font();
        font.setBold(entry.isDefault);
        line->setFont(font);
    }
    for (qsizetype i = entries.size(); i < lines.size(); ++i)
        mMenu->removeAction(lines[i]);
    for (qsizetype i = entries.size(); i < lines.size(); ++i)
        delete lines[i];
    if (mIcon && !mIcon->contextMenu())
        mIcon->setContextMenu(mMenu);
}

void QtTrayIcon::show()
{
    mWanted = true;
    QMetaObject::invokeMethod(this, &QtTrayIcon::showNow, Qt::QueuedConnection);
}

void QtTrayIcon::showNow()
{
    if (!mWanted)
        return;
    if (!mIcon) {
        mIcon = new QSystemTrayIcon(mPicture, this);
        mIcon->setToolTip(mTip);
        if (mMenu)
            mIcon->setContextMenu(mMenu);
        // Queued: on X11 Qt reports the click from inside the icon window's own mouse handler, and
        // hiding the icon deletes that window.
        connect(
            mIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Context:
                    // The menu opens instead, where there is one.
                    if (!mMenu)
                        emit clicked();
                    break;
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::DoubleClick: emit clicked(); break;
                default:
                    // The middle button stands for a second action on StatusNotifierItem hosts; there is none.
                    break;
                }
            },
            Qt::QueuedConnection);
    }
    if (mItem) {
        mItem->show();
        return;
    }
    // Shown even without a tray: on X11 Qt then embeds it in an XEmbed tray that starts later.
    mIcon->show();
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        watchForStatusNotifierHost();
}

void QtTrayIcon::watchForStatusNotifierHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (mHostWatcher || !bus.isConnected())
        return;
    mHostWatcher = new QDBusServiceWatcher(WatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(mHostWatcher, &QDBusServiceWatcher::serviceRegistered, this, &QtTrayIcon::askWhetherHostIsRegistered);
    // A watcher without a host shows nothing; the host announces itself to the watcher later.
    bus.connect(WatcherService, WatcherPath, WatcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                SLOT(useStatusNotifierItem()));
    // The watcher may have come between Qt's look and ours.
    askWhetherHostIsRegistered();
}

void QtTrayIcon::askWhetherHostIsRegistered()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError() && reply.value().variant().toBool())
            useStatusNotifierItem();
    });
}

void QtTrayIcon::useStatusNotifierItem()
{
    // Qt's own tray wins whenever there is one (an XEmbed tray that came meanwhile): never two icons.
    if (mItem || !mWanted || QSystemTrayIcon::isSystemTrayAvailable())
        return;
    mItem = new StatusNotifierItem(QDBusConnection::sessionBus(), this);
    mItem->setIcon(mPicture);
    mItem->setToolTip(mTip);
    mItem->setMenu(mMenu);
    connect(mItem, &StatusNotifierItem::activated, this, &TrayIcon::clicked);
    mItem->show();
    if (!mItem->isShown()) {
        delete mItem;
        mItem = nullptr;
        return;
    }
    if (mIcon)
        mIcon->hide();
    emit availabilityChanged();
}

void QtTrayIcon::hide()
{
    mWanted = false;
    if (mIcon)
        mIcon->hide();
    if (mItem)
        mItem->hide();
}
