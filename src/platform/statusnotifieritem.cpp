#include "platform/statusnotifieritem.h"

#include "platform/dbusmenuexporter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QtEndian>

#include <utility>

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
const QString MenuPath = QStringLiteral("/MenuBar");

// One picture of the icon as hosts read it: ARGB32, each pixel in network byte order.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip
{
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

QDBusArgument &operator<<(QDBusArgument &arg, const SniPixmap &pixmap)
{
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniPixmap &pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const SniToolTip &tip)
{
    arg.beginStructure();
    arg << tip.iconName << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniToolTip &tip)
{
    arg.beginStructure();
    arg >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

SniPixmaps pixmapsOf(const QIcon &icon)
{
    SniPixmaps pixmaps;
    QList<int> widths;
    if (icon.isNull())
        return pixmaps;
    // Panels draw the item between 16 and 64 pixels; each takes the nearest picture.
    for (int size : {16, 22, 32, 48, 64}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // An icon without the larger pictures gives its largest again.
        if (image.isNull() || widths.contains(image.width()))
            continue;
        widths << image.width();
        SniPixmap pixmap{image.width(), image.height(), QByteArray(image.width() * image.height() * 4, '\0')};
        uchar *out = reinterpret_cast<uchar *>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian<quint32>(line[x], out);
        }
        pixmaps.append(pixmap);
    }
    return pixmaps;
}

} // namespace

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

// The item's face on the bus; the names are the protocol's.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem *item) : QDBusAbstractAdaptor(item), mItem(item)
    {
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("vantrel"); }
    QString title() const { return QStringLiteral("Vantrel"); }
    QString status() const { return mItem->isShown() ? QStringLiteral("Active") : QStringLiteral("Passive"); }
    int windowId() const { return 0; }
    bool itemIsMenu() const { return false; }
    QString iconName() const { return mItem->icon().name(); }
    SniPixmaps iconPixmap() const { return pixmapsOf(mItem->icon()); }
    SniToolTip toolTip() const { return {QString(), {}, mItem->toolTip(), QString()}; }
    QDBusObjectPath menu() const { return QDBusObjectPath(mItem->menuPath()); }

public slots:
    void Activate(int, int) { click(); }
    void SecondaryActivate(int, int) { click(); }
    // Asked only by hosts that draw no menu of their own: the click brings the window instead.
    void ContextMenu(int, int) { click(); }
    void Scroll(int, const QString &) {}

signals:
    void NewIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

private:
    // Queued: a receiver may hide the item or delete it while the bus call is still being answered.
    void click() { QMetaObject::invokeMethod(mItem, &StatusNotifierItem::activated, Qt::QueuedConnection); }

    StatusNotifierItem *mItem;
};

StatusNotifierItem::StatusNotifierItem(const QDBusConnection &bus, QObject *parent) : QObject(parent), mBus(bus)
{
    mAdaptor = new StatusNotifierItemAdaptor(this);
    static int lastId = 0;
    mService = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++lastId);
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
}

StatusNotifierItem::~StatusNotifierItem()
{
    hide();
}

void StatusNotifierItem::setIcon(const QIcon &icon)
{
    mIcon = icon;
    emit mAdaptor->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &tip)
{
    mTip = tip;
    emit mAdaptor->NewToolTip();
}

void StatusNotifierItem::setMenu(QMenu *menu)
{
    mMenu = menu;
}

QString StatusNotifierItem::menuPath() const
{
    return mMenuExporter && mMenuExporter->isExported() ? MenuPath : QStringLiteral("/NO_DBUSMENU");
}

void StatusNotifierItem::show()
{
    if (mShown || !mBus.isConnected())
        return;
    if (!mBus.registerObject(ItemPath, this, QDBusConnection::ExportAdaptors))
        return;
    // Before the name: a host reads where the menu is as soon as it hears of the item.
    if (mMenu)
        mMenuExporter = new DBusMenuExporter(mBus, MenuPath, mMenu, this);
    if (!mBus.registerService(mService)) {
        mBus.unregisterObject(ItemPath);
        delete std::exchange(mMenuExporter, nullptr);
        return;
    }
    mShown = true;
    emit mAdaptor->NewStatus(mAdaptor->status());
    if (!mWatcher) {
        // A restarted watcher (a panel that crashed, a desktop shell reloaded) knows no items.
        mWatcher = new QDBusServiceWatcher(WatcherService, mBus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(mWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            if (mShown)
                registerWithWatcher();
        });
    }
    registerWithWatcher();
}

void StatusNotifierItem::hide()
{
    if (!mShown)
        return;
    mShown = false;
    emit mAdaptor->NewStatus(mAdaptor->status());
    // The watcher drops the item as soon as its name leaves the bus.
    mBus.unregisterObject(ItemPath);
    delete std::exchange(mMenuExporter, nullptr);
    mBus.unregisterService(mService);
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(WatcherService, WatcherPath, WatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << mService;
    // The answer changes nothing: without a watcher the item waits for the next one.
    mBus.asyncCall(call);
}

#include "statusnotifieritem.moc"
