// The QSystemTrayIcon-backed notification area: what it shows, and the clicks it reports.
#include "platform/messagewindow.h"
#include "platform/notificationarea.h"
#include "tray/csystray.h"
#include "tray/msystray.h"

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace TrayApi;

namespace {
// Global so that the plain function pointer installed as a window procedure can record messages
// without any captured state; init clears it before each test.
QList<int> gMouse;   // lParam of each tray message the window received
// Records only tray messages for icon id 3, the id the activation test registers, and ignores
// every other message the window gets.
std::intptr_t recordingProc(std::intptr_t, unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
{
    if (msg == WM_TRAYICON && wParam == 3)
        gMouse.append(int(lParam));
    return 0;
}

// Each colour gives a distinct QIcon, so comparing cacheKey values shows which icon the tray is
// actually showing.
QIcon solidIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}
}

class TestQtNotificationArea : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs init before every test function and every data row, so no row sees messages left
    // by an earlier one.
    void init() { gMouse.clear(); }

    void addShowsTipAndIcon()
    {
        MessageWindows windows;
        QtNotificationArea area(windows);
        const std::intptr_t hWnd = windows.CreateWindow();
        const QIcon red = solidIcon(Qt::red);
        // Asking for the handle of the same QIcon twice returns the same number, so the test can
        // pass either value to Shell_NotifyIcon.
        const std::uint32_t handle = area.icons().handleFor(red);
        QCOMPARE(area.icons().handleFor(red), handle);   // one handle per icon

        QVERIFY(area.Shell_NotifyIcon(NIM_ADD, makeNotifyIconData(hWnd, 3, NIF_MESSAGE | NIF_ICON | NIF_TIP,
                                                                  WM_TRAYICON, handle,
                                                                  QStringLiteral("Vantrel"))));
        // The area finds the tray icon by the pair of window and icon id given at NIM_ADD.
        QSystemTrayIcon *icon = area.trayIcon(hWnd, 3);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Vantrel"));
        QCOMPARE(icon->icon().cacheKey(), red.cacheKey());
        // A second add of the same icon fails, as it does on any tray.
        QVERIFY(!area.Shell_NotifyIcon(NIM_ADD, makeNotifyIconData(hWnd, 3, NIF_MESSAGE, WM_TRAYICON)));

        // Only the tip flag is set, so the zero message and icon arguments must be ignored; the
        // next check shows DefaultTip is the text "Telnet Server".
        QVERIFY(area.Shell_NotifyIcon(NIM_MODIFY, makeNotifyIconData(hWnd, 3, NIF_TIP, 0, 0,
                                                                     cSysTray::DefaultTip)));
        QCOMPARE(icon->toolTip(), QStringLiteral("Telnet Server"));
        const QIcon blue = solidIcon(Qt::blue);
        QVERIFY(area.Shell_NotifyIcon(NIM_MODIFY, makeNotifyIconData(hWnd, 3, NIF_ICON, 0,
                                                                     area.icons().handleFor(blue))));
        QCOMPARE(icon->icon().cacheKey(), blue.cacheKey());
        QCOMPARE(icon->toolTip(), QStringLiteral("Telnet Server"));   // untouched without NIF_TIP
        // An empty tip with NIF_TIP clears the tooltip rather than being skipped.
        QVERIFY(area.Shell_NotifyIcon(NIM_MODIFY, makeNotifyIconData(hWnd, 3, NIF_TIP, 0, 0, QString())));
        QVERIFY(icon->toolTip().isEmpty());

        // After a delete, the pair is unknown: a second delete and a modify both fail.
        QVERIFY(area.Shell_NotifyIcon(NIM_DELETE, makeNotifyIconData(hWnd, 3, 0)));
        QVERIFY(!area.trayIcon(hWnd, 3));
        QVERIFY(!area.Shell_NotifyIcon(NIM_DELETE, makeNotifyIconData(hWnd, 3, 0)));
        QVERIFY(!area.Shell_NotifyIcon(NIM_MODIFY, makeNotifyIconData(hWnd, 3, NIF_TIP)));
    }

    void activationsBecomeMouseMessages_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QList<int>>("messages");
        // Left and right clicks each map to two values, down then up; a double click maps to one
        // value; middle and unknown clicks send nothing.
        QTest::newRow("left click") << int(QSystemTrayIcon::Trigger) << QList<int>{513, 514};
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << QList<int>{516, 517};
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << QList<int>{515};
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << QList<int>{};
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << QList<int>{};
    }
    void activationsBecomeMouseMessages()
    {
        QFETCH(int, reason);
        QFETCH(QList<int>, messages);
        MessageWindows windows;
        QtNotificationArea area(windows);
        const std::intptr_t hWnd = windows.CreateWindow();
        // Routes the window's messages into recordingProc so the values the area sends can be
        // compared.
        windows.SetWindowLong(hWnd, MessageWindows::GWL_WNDPROC, MessageWindows::procValue(&recordingProc));
        QVERIFY(area.Shell_NotifyIcon(NIM_ADD, makeNotifyIconData(hWnd, 3, NIF_MESSAGE, WM_TRAYICON)));

        // Emitting activated directly stands in for a user click without needing a real system
        // tray.
        emit area.trayIcon(hWnd, 3)->activated(QSystemTrayIcon::ActivationReason(reason));
        // The comparison follows the emit directly, so the messages must be delivered
        // synchronously for this to pass.
        QCOMPARE(gMouse, messages);
    }

    // The whole road: a click on the real icon reaches the control's events.
    void clickReachesTheControl()
    {
        MessageWindows windows;
        QtNotificationArea area(windows);
        mSysTray module(windows);
        // Tip and icon are set before setInTray, and the tray registers itself with id 0 under its
        // own window.
        cSysTray tray(area, module);
        tray.setTrayTip(QStringLiteral("Vantrel"));
        tray.setTrayIcon(Picture::fromIcon(solidIcon(Qt::red)));
        tray.setInTray(true);
        QSystemTrayIcon *icon = area.trayIcon(std::uint32_t(tray.hWnd()), 0);
        QVERIFY(icon);
        QCOMPARE(icon->toolTip(), QStringLiteral("Vantrel"));

        QStringList seen;
        connect(&tray, &cSysTray::MouseDown, this, [&](qint16 b, qint32) { seen << QStringLiteral("down %1").arg(b); });
        connect(&tray, &cSysTray::MouseUp, this, [&](qint16 b, qint32) { seen << QStringLiteral("up %1").arg(b); });
        emit icon->activated(QSystemTrayIcon::Context);
        emit icon->activated(QSystemTrayIcon::Trigger);
        // A context click reaches the control as button 2 and a trigger as button 1, each down
        // before up.
        QCOMPARE(seen, (QStringList{"down 2", "up 2", "down 1", "up 1"}));

        // A release handler that removes the icon (the program closing) leaves nothing behind.
        connect(&tray, &cSysTray::MouseUp, this, [&] { tray.setInTray(false); });
        // The extra MouseUp handler removes the icon while that same icon's activated signal is
        // still being handled.
        emit icon->activated(QSystemTrayIcon::Trigger);
        QVERIFY(!area.trayIcon(std::uint32_t(tray.hWnd()), 0));
        // Runs any deletions queued during the handler while the window, area and tray still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

int main(int argc, char **argv)
{
    // QSystemTrayIcon is a widgets class, so a QApplication is needed rather than a
    // QCoreApplication.
    QApplication app(argc, argv);
    TestQtNotificationArea t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_notificationarea.moc"
