#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>

class QAction;
class QMenu;
class DBusMenuAdaptor;

// A QMenu on the session bus as com.canonical.dbusmenu, the menu protocol of StatusNotifierItem
// hosts (GNOME's AppIndicator extension, KDE Plasma, waybar): the host draws the menu and tells
// us what was chosen. One level of lines is all the program needs, so submenus are not shown.
class DBusMenuExporter final : public QObject
{
    Q_OBJECT
public:
    DBusMenuExporter(const QDBusConnection &bus, const QString &path, QMenu *menu, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    bool isExported() const { return mExported; }
    QString path() const { return mPath; }

    // What the adaptor answers with; the names and values are the protocol's.
    uint revision() const { return mRevision; }
    QList<int> ids() const;
    QVariantMap properties(int id, const QStringList &names = {}) const;
    // "clicked" on a line triggers its action once the bus call has been answered.
    bool event(int id, const QString &eventId);
    // The host is opening the menu: the menu's own aboutToShow runs, and true says its lines
    // changed meanwhile.
    bool aboutToShow(int id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *action(int id) const;
    int idOf(QAction *action);
    // Tells the host what changed since the last time, once the current event is over.
    void changed(QAction *action, bool layout);
    void publish();

    QDBusConnection mBus;
    QString mPath;
    QPointer<QMenu> mMenu;
    DBusMenuAdaptor *mAdaptor = nullptr;
    QHash<QAction *, int> mIds;
    int mLastId = 0;
    uint mRevision = 1;
    bool mLayoutChanged = false;
    QSet<int> mChangedIds;
    bool mPublishQueued = false;
    bool mExported = false;
};
