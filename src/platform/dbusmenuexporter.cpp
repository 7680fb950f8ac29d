/*
 * Publishes one flat QMenu on D-Bus under the dbusmenu protocol. The exporter numbers each action,
 * and the adaptor answers the protocol's calls by asking the exporter for ids, properties and
 * events. An event filter on the menu gathers additions, removals and changes into mLayoutChanged
 * and mChangedIds. One queued publish() then sends them: a new revision through LayoutUpdated when
 * lines came or went, otherwise ItemsPropertiesUpdated for the changed lines. Id 0 is the menu
 * itself, and actions holding submenus are left out of the listing.
 */
#include "platform/dbusmenuexporter.h"

#include <QAction>
#include <QActionEvent>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>

namespace {

// The protocol's structures: a line with its children, a line's properties, the names of
// properties a line lost, and one event of a group.
struct DBusMenuLayoutItem
{
    // The line's number; 0 stands for the menu itself.
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

struct DBusMenuItem
{
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemList = QList<DBusMenuItem>;

struct DBusMenuItemKeys
{
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    // Carried for the protocol; the adaptor ignores it.
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

} // namespace

Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

namespace {

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    // Children go as variants: the structure holds itself.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // Each variant holds a nested argument, and qdbus_cast reads it back into a layout item
        // through the operator above.
        item.children.append(qdbus_cast<DBusMenuLayoutItem>(child.variant()));
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item)
{
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item)
{
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys)
{
    arg.beginStructure();
    arg << keys.id << keys.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys)
{
    arg.beginStructure();
    arg >> keys.id >> keys.names;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event)
{
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event)
{
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

// Qt marks the access key with "&", the protocol with "_".
QString protocolLabel(const QString &text)
{
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            // Traced: "Print && &Save_As" becomes "Print & _Save__As". A doubled "&" is a literal
            // one, a single "&" marks the key, and a literal "_" is doubled; a lone "&" at the end
            // still becomes "_".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                label += text[++i];
            else
                label += QLatin1Char('_');
        } else if (c == QLatin1Char('_')) {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

} // namespace

// The menu's face on the bus; the names are the protocol's. QtDBus finds the types by the names
// written here, as registered: lists are spelled out.
class DBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuAdaptor(DBusMenuExporter *exporter) : QDBusAbstractAdaptor(exporter), mExporter(exporter)
    {
        // The adaptor's signals are emitted by publish() directly, not relayed from the exporter.
        setAutoRelaySignals(false);
    }

    uint version() const { return 3; }
    QString textDirection() const
    {
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames, DBusMenuLayoutItem &layout)
    {
        // Only parent 0 with any depth other than 0, negative depths included, gets children;
        // every other parent comes back childless because the menu is flat.
        layout = {parentId, mExporter->properties(parentId, propertyNames), {}};
        // Only the top holds lines.
        if (parentId == 0 && recursionDepth != 0) {
            for (int id : mExporter->ids())
                layout.children.append({id, mExporter->properties(id, propertyNames), {}});
        }
        // The revision lets the caller match this layout against the latest LayoutUpdated.
        return mExporter->revision();
    }

    QList<DBusMenuItem> GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames)
    {
        QList<DBusMenuItem> items;
        for (int id : ids)
            items.append({id, mExporter->properties(id, propertyNames)});
        return items;
    }

    QDBusVariant GetProperty(int id, const QString &name)
    {
        // An unknown id or a property the line lacks gives an empty variant.
        return QDBusVariant(mExporter->properties(id, {name}).value(name));
    }

    void Event(int id, const QString &eventId, const QDBusVariant &, uint) { mExporter->event(id, eventId); }

    QList<int> EventGroup(const QList<DBusMenuEvent> &events)
    {
        QList<int> unknown;
        for (const DBusMenuEvent &event : events) {
            // event() refuses only a nonzero id with no action, so those are the ids reported
            // back.
            if (!mExporter->event(event.id, event.eventId))
                unknown.append(event.id);
        }
        return unknown;
    }

    bool AboutToShow(int id) { return mExporter->aboutToShow(id); }

    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
    {
        QList<int> updates;
        // No id is ever reported as an error; ids other than 0 are simply missing from the
        // updates.
        idErrors.clear();
        for (int id : ids) {
            if (mExporter->aboutToShow(id))
                updates.append(id);
        }
        return updates;
    }

signals:
    void ItemsPropertiesUpdated(const QList<DBusMenuItem> &updatedProps, const QList<DBusMenuItemKeys> &removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    DBusMenuExporter *mExporter;
};

DBusMenuExporter::DBusMenuExporter(const QDBusConnection &bus, const QString &path, QMenu *menu, QObject *parent)
    : QObject(parent),
      mBus(bus),
      mPath(path),
      mMenu(menu)
{
    // These must be in place before registerObject() below exports the adaptor, whose signatures
    // use them.
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItem>();
    qDBusRegisterMetaType<DBusMenuItemList>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEventList>();
    // By name as well: the adaptor's signals and slots are matched by the names of their types.
    qRegisterMetaType<DBusMenuLayoutItem>("DBusMenuLayoutItem");
    qRegisterMetaType<DBusMenuItemList>("QList<DBusMenuItem>");
    qRegisterMetaType<DBusMenuItemKeysList>("QList<DBusMenuItemKeys>");
    qRegisterMetaType<DBusMenuEventList>("QList<DBusMenuEvent>");
    // Parented to the exporter, the adaptor is exported with it and deleted with it.
    mAdaptor = new DBusMenuAdaptor(this);
    if (mMenu) {
        // Actions already present get ids in menu order: the first 1, the second 2, and so on.
        for (QAction *action : mMenu->actions())
            idOf(action);
        mMenu->installEventFilter(this);
    }
    // False when the bus is not connected or the path is taken; the destructor unregisters only
    // what was registered here.
    mExported = mBus.isConnected() && mBus.registerObject(mPath, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter()
{
    if (mExported)
        mBus.unregisterObject(mPath);
}

QList<int> DBusMenuExporter::ids() const
{
    QList<int> ids;
    if (!mMenu)
        return ids;
    for (QAction *action : mMenu->actions()) {
        // Actions holding a submenu are skipped, and so is any action without an id yet.
        if (mIds.contains(action) && !action->menu())
            ids.append(mIds.value(action));
    }
    return ids;
}

QAction *DBusMenuExporter::action(int id) const
{
    // Ids start at 1, so 0 never names an action; an unknown id also gives null.
    return id == 0 ? nullptr : mIds.key(id, nullptr);
}

int DBusMenuExporter::idOf(QAction *action)
{
    auto found = mIds.constFind(action);
    if (found != mIds.cend())
        return *found;
    // Ids only grow: an action removed and added again gets a new number, so a stale id never
    // names a different line.
    mIds.insert(action, ++mLastId);
    return mLastId;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList &names) const
{
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QAction *line = action(id)) {
        // Both states always: an update then says a line became enabled again.
        if (line->isSeparator())
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        else
            properties.insert(QStringLiteral("label"), protocolLabel(line->text()));
        properties.insert(QStringLiteral("enabled"), line->isEnabled());
        properties.insert(QStringLiteral("visible"), line->isVisible());
    }
    // No names asked means every property; otherwise only the asked ones the line has, and unknown
    // names are dropped.
    if (names.isEmpty())
        return properties;
    QVariantMap asked;
    for (const QString &name : names) {
        if (properties.contains(name))
            asked.insert(name, properties.value(name));
    }
    return asked;
}

bool DBusMenuExporter::event(int id, const QString &eventId)
{
    QAction *line = action(id);
    if (id != 0 && !line)
        return false;
    // Other events, and clicks on the root, a separator or a disabled line, are accepted but do
    // nothing.
    if (eventId == QLatin1String("clicked") && line && line->isEnabled() && !line->isSeparator())
        // Queued: what it does may take the menu, or the whole item, off the bus.
        QMetaObject::invokeMethod(line, &QAction::trigger, Qt::QueuedConnection);
    return true;
}

bool DBusMenuExporter::aboutToShow(int id)
{
    if (id != 0 || !mMenu)
        return false;
    // Slots on the menu's aboutToShow can update actions first; the changes they cause are
    // published now, in this reply's turn. The already queued publish() then finds nothing left
    // and emits nothing.
    emit mMenu->aboutToShow();
    const bool changes = mLayoutChanged || !mChangedIds.isEmpty();
    publish();
    return changes;
}

bool DBusMenuExporter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mMenu) {
        // Only the action events may be cast: the menu receives every other kind as well.
        const auto action = [event] { return static_cast<QActionEvent *>(event)->action(); };
        switch (event->type()) {
        case QEvent::ActionAdded: changed(action(), true); break;
        case QEvent::ActionRemoved:
            // The action may be deleted right after: it has no id from now on.
            mIds.remove(action());
            changed(nullptr, true);
            break;
        case QEvent::ActionChanged: changed(action(), false); break;
        default: break;
        }
    }
    // The base filter lets the event through, so the menu still handles it.
    return QObject::eventFilter(watched, event);
}

void DBusMenuExporter::changed(QAction *line, bool layout)
{
    if (layout)
        mLayoutChanged = true;
    if (line)
        mChangedIds.insert(idOf(line));
    // Any number of changes within one pass of the event loop end in a single publish().
    if (!mPublishQueued) {
        mPublishQueued = true;
        QMetaObject::invokeMethod(this, &DBusMenuExporter::publish, Qt::QueuedConnection);
    }
}

void DBusMenuExporter::publish()
{
    mPublishQueued = false;
    if (mLayoutChanged) {
        // A new layout holds every property too.
        ++mRevision;
        emit mAdaptor->LayoutUpdated(mRevision, 0);
    } else if (!mChangedIds.isEmpty()) {
        DBusMenuItemList updated;
        for (int id : std::as_const(mChangedIds)) {
            // Lines removed since their change was noted are skipped.
            if (action(id))
                updated.append({id, properties(id)});
        }
        emit mAdaptor->ItemsPropertiesUpdated(updated, {});
    }
    // Both are reset after either signal, so property changes folded into a new layout are not
    // sent twice.
    mLayoutChanged = false;
    mChangedIds.clear();
}

#include "dbusmenuexporter.moc"
