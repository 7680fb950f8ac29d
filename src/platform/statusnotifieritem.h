#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;
class StatusNotifierItemAdaptor;

// The program's icon as a StatusNotifierItem of its own on the session bus, for the trays that
// speak only that protocol and start after the program: Qt decides once per process whether
// they are there, and never looks again.
class StatusNotifierItem final : public QObject
{
    Q_OBJECT
public:
    explicit StatusNotifierItem(const QDBusConnection &bus, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QIcon &icon);
    void setToolTip(const QString &tip);
    // The menu hosts open from the item, shown on the bus beside it; set before show().
    void setMenu(QMenu *menu);
    // Puts the item on the bus and tells the watcher; again whenever a watcher (re)starts.
    void show();
    void hide();

    bool isShown() const { return mShown; }
    QString serviceName() const { return mService; }
    QIcon icon() const { return mIcon; }
    QString toolTip() const { return mTip; }
    // Where the menu is on the bus ("/NO_DBUSMENU" without one).
    QString menuPath() const;

signals:
    // A click the host reports (primary, secondary, or the menu button of a host that shows no
    // menus of its own).
    void activated();

private:
    void registerWithWatcher();

    QDBusConnection mBus;
    StatusNotifierItemAdaptor *mAdaptor = nullptr;
    QDBusServiceWatcher *mWatcher = nullptr;
    QPointer<QMenu> mMenu;
    DBusMenuExporter *mMenuExporter = nullptr;
    QString mService;
    QIcon mIcon;
    QString mTip;
    bool mShown = false;
};
