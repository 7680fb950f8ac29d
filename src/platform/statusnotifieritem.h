#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;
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
    // Puts the item on the bus and tells the watcher; again whenever a watcher (re)starts.
    void show();
    void hide();

    bool isShown() const { return mShown; }
    QString serviceName() const { return mService; }
    QIcon icon() const { return mIcon; }
    QString toolTip() const { return mTip; }

signals:
    // Any click the host reports (primary, secondary or the menu button).
    void activated();

private:
    void registerWithWatcher();

    QDBusConnection mBus;
    StatusNotifierItemAdaptor *mAdaptor = nullptr;
    QDBusServiceWatcher *mWatcher = nullptr;
    QString mService;
    QIcon mIcon;
    QString mTip;
    bool mShown = false;
};
