// The tray control against a recording notification area and real message windows.
#include "tray/csystray.h"
#include "tray/msystray.h"
#include "platform/messagewindow.h"
#include "platform/notificationarea.h"
#include "fakes/fakenotificationarea.h"

#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace TrayApi;

namespace {
// Builds a 16x16 icon filled with one colour; each colour gives an icon whose cacheKey lets a test
// tell which icon the fake area was handed.
QIcon solidIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// The tip field a record must carry: the text, a NUL, blanks to the end.
QByteArray tipField(const QByteArray &text)
{
    // The expected field is always TipBytes long: for "Vantrel" it is the 7 bytes, one NUL, then
    // TipBytes - 8 blanks. Callers pass at most TipBytes - 1 bytes of text.
    return text + '\0' + QByteArray(TipBytes - text.size() - 1, ' ');
}

QByteArray tipBytes(const NotifyIconData &data)
{
    // Copies the whole fixed tip array, NULs and blanks included, so a comparison sees every byte
    // and not just the text before the first NUL.
    return QByteArray(data.szTip.data(), TipBytes);
}

// Members are built in declaration order and destroyed in reverse. The module needs windows, so
// windows comes first, and the tray is destroyed before the area, module and windows it uses.
struct Rig
{
    MessageWindows windows;
    mSysTray module{windows};
    FakeNotificationArea area;
    // Held by pointer so a test can reset it and see what destroying a shown control does.
    std::unique_ptr<cSysTray> tray = std::make_unique<cSysTray>(area, module);

    // The latest call the fake area recorded; only valid once at least one call has been made.
    const FakeNotificationArea::Call &last() const { return area.calls.last(); }
};

// Stands for the procedure the control's window had before the tray replaced it.
QList<QList<std::intptr_t>> gSeen;
// Logs each message into gSeen and answers 4242, a value the tests look for to prove a SendMessage
// result came from this procedure.
std::intptr_t ownProc(std::intptr_t hWnd, unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
{
    gSeen.append({hWnd, std::intptr_t(msg), wParam, lParam});
    return 4242;
}
}

class TestTrayProperties : public QObject
{
    Q_OBJECT
private slots:
    // A second setInTray(true) must not add again: exactly one call is recorded.
    void inTrayTwiceAddsOnce()
    {
        Rig rig;
        rig.tray->setInTray(true);
        rig.tray->setInTray(true);
        QCOMPARE(rig.area.calls.size(), 1);
        const NotifyIconData &add = rig.last().data;
        QCOMPARE(rig.last().message, NIM_ADD);
        QCOMPARE(add.cbSize, 88u);
        // The record names the control's own message window, the one the callback sends below go
        // to.
        QCOMPARE(add.hWnd, std::uint32_t(rig.tray->hWnd()));
        QCOMPARE(add.uCallbackMessage, 1125u);
        // No icon and an empty tip: neither goes in.
        QCOMPARE(add.uFlags, NIF_MESSAGE);
        QCOMPARE(add.hIcon, 0u);
        QCOMPARE(tipBytes(add), QByteArray(TipBytes, '\0'));
    }

    // Setting InTray to its current value false neither emits PropertyChanged nor touches the
    // area.
    void falseWhenFalseDoesNothing()
    {
        Rig rig;
        QSignalSpy changed(rig.tray.get(), &cSysTray::PropertyChanged);
        rig.tray->setInTray(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(rig.area.calls.isEmpty());
    }

    // At most 63 characters go in, the 64th is cut. A Latin-1 character stays one byte, one
    // outside Latin-1 becomes '?', and the default tip carries its own NUL, so its field holds two
    // NULs before the blanks.
    void tipWrittenWhileShown_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("text") << QStringLiteral("Vantrel") << tipField("Vantrel");
        QTest::newRow("empty clears it") << QString() << tipField("");
        QTest::newRow("63 fits") << QString(63, QLatin1Char('a')) << tipField(QByteArray(63, 'a'));
        QTest::newRow("64 is cut") << QString(64, QLatin1Char('b')) << tipField(QByteArray(63, 'b'));
        QTest::newRow("latin-1") << QStringLiteral("Caf\u00e9") << tipField("Caf\xe9");
        QTest::newRow("outside latin-1") << QStringLiteral("\u65e5x") << tipField("?x");
        QTest::newRow("default") << cSysTray::DefaultTip << tipField(QByteArray("Telnet Server\0", 14));
    }
    void tipWrittenWhileShown()
    {
        QFETCH(QString, tip);
        QFETCH(QByteArray, expected);
        Rig rig;
        // A tip set before showing goes into the add record, hence NIF_TIP next to NIF_MESSAGE.
        rig.tray->setTrayTip(QStringLiteral("before"));
        rig.tray->setInTray(true);
        QCOMPARE(rig.last().data.uFlags, NIF_MESSAGE | NIF_TIP);
        rig.tray->setTrayTip(tip);
        QCOMPARE(rig.last().message, NIM_MODIFY);
        // A later change is a modify flagged NIF_TIP only, with no callback message. The whole
        // field is rewritten, so the empty row expects a NUL and blanks rather than what is left
        // of "before".
        QCOMPARE(rig.last().data.uFlags, NIF_TIP);
        QCOMPARE(rig.last().data.uCallbackMessage, 0u);
        QCOMPARE(tipBytes(rig.last().data), expected);
    }

    void iconAddedAndChanged()
    {
        Rig rig;
        const QIcon red = solidIcon(Qt::red);
        const QIcon blue = solidIcon(Qt::blue);
        rig.tray->setTrayIcon(Picture::fromIcon(red));
        rig.tray->setInTray(true);
        QCOMPARE(rig.last().data.uFlags, NIF_MESSAGE | NIF_ICON);
        // The fake area maps the handle in the record back to the icon it stands for.
        QCOMPARE(rig.area.icons().icon(rig.last().data.hIcon).cacheKey(), red.cacheKey());

        rig.tray->setTrayIcon(Picture::fromIcon(blue));
        QCOMPARE(rig.last().message, NIM_MODIFY);
        QCOMPARE(rig.last().data.uFlags, NIF_ICON);
        QCOMPARE(rig.area.icons().icon(rig.last().data.hIcon).cacheKey(), blue.cacheKey());
        // No tip was ever set, so the tip field in the icon's modify stays all NULs.
        QCOMPARE(tipBytes(rig.last().data), QByteArray(TipBytes, '\0'));
    }

    // Pictures that are not icons: a bitmap and an empty Picture.
    void onlyIconsAreTaken_data()
    {
        QTest::addColumn<Picture>("picture");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        QTest::newRow("bitmap") << Picture::fromBitmap(image);
        QTest::newRow("none") << Picture();
    }
    void onlyIconsAreTaken()
    {
        QFETCH(Picture, picture);
        Rig rig;
        const QIcon red = solidIcon(Qt::red);
        rig.tray->setTrayIcon(Picture::fromIcon(red));
        rig.tray->setInTray(true);
        QSignalSpy changed(rig.tray.get(), &cSysTray::PropertyChanged);
        rig.tray->setTrayIcon(picture);
        // Such a picture is ignored: no call after the single add, no PropertyChanged, and
        // TrayIcon is still the red icon.
        QCOMPARE(rig.area.calls.size(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.tray->TrayIcon().icon().cacheKey(), red.cacheKey());
    }

    // With userMode false the control keeps InTray and emits PropertyChanged, but it never calls
    // the area, not even when destroyed at the end of the inner block.
    void designerHostOnlyRecords()
    {
        MessageWindows windows;
        mSysTray module(windows);
        FakeNotificationArea area;
        {
            cSysTray tray(area, module, nullptr, /*userMode*/ false);
            QSignalSpy changed(&tray, &cSysTray::PropertyChanged);
            tray.setInTray(true);
            QVERIFY(tray.InTray());
            QCOMPARE(changed.count(), 1);
        }
        QVERIFY(area.calls.isEmpty());
    }

    void newControlDefaults()
    {
        Rig rig;
        rig.tray->UserControl_InitProperties();
        QVERIFY(!rig.tray->InTray());
        // The default tip ends in a NUL character of its own.
        QCOMPARE(rig.tray->TrayTip(), QStringLiteral("Telnet Server") + QChar(u'\0'));
        QCOMPARE(rig.tray->TrayIcon().Type(), int(Picture::None));
    }

    // Stored properties with InTray true give an add carrying only NIF_MESSAGE, then one call for
    // the icon and one for the tip, in that order. Writing them back returns all three values.
    void storedInTrayAddsThenModifiesTwice()
    {
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("InTray"), true);
        bag.WriteProperty(QStringLiteral("TrayIcon"), QVariant::fromValue(Picture::fromIcon(solidIcon(Qt::red))));
        bag.WriteProperty(QStringLiteral("TrayTip"), QStringLiteral("Vantrel"));
        Rig rig;
        rig.tray->UserControl_ReadProperties(bag);
        QCOMPARE(rig.area.calls.size(), 3);
        QCOMPARE(rig.area.calls[0].data.uFlags, NIF_MESSAGE);
        QCOMPARE(rig.area.calls[1].data.uFlags, NIF_ICON);
        QCOMPARE(rig.area.calls[2].data.uFlags, NIF_TIP);

        PropertyBag saved;
        rig.tray->UserControl_WriteProperties(saved);
        QCOMPARE(saved.ReadProperty(QStringLiteral("InTray")).toBool(), true);
        QCOMPARE(saved.ReadProperty(QStringLiteral("TrayTip")).toString(), QStringLiteral("Vantrel"));
        QCOMPARE(saved.ReadProperty(QStringLiteral("TrayIcon")).value<Picture>().Type(), int(Picture::Icon));
    }
};

class TestTrayMessages : public QObject
{
    Q_OBJECT
private slots:
    // All tests share gSeen through ownProc, so it is emptied before each one.
    void init() { gSeen.clear(); }

    // Left maps to button 1 and right to button 2, and the id is wParam (0 here). The rows named
    // middle down and middle up raise nothing.
    void eachMouseMessageRaisesItsEvent_data()
    {
        QTest::addColumn<int>("mouseMessage");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("move") << WM_MOUSEMOVE << QStringList{"MouseMove 0"};
        QTest::newRow("left down") << WM_LBUTTONDOWN << QStringList{"MouseDown 1 0"};
        QTest::newRow("left up") << WM_LBUTTONUP << QStringList{"MouseUp 1 0"};
        QTest::newRow("left double") << WM_LBUTTONDBLCLK << QStringList{"MouseDblClick 1 0"};
        QTest::newRow("right down") << WM_RBUTTONDOWN << QStringList{"MouseDown 2 0"};
        QTest::newRow("right up") << WM_RBUTTONUP << QStringList{"MouseUp 2 0"};
        QTest::newRow("right double") << WM_RBUTTONDBLCLK << QStringList{"MouseDblClick 2 0"};
        QTest::newRow("middle down") << 519 << QStringList{};
        QTest::newRow("middle up") << 520 << QStringList{};
    }
    void eachMouseMessageRaisesItsEvent()
    {
        QFETCH(int, mouseMessage);
        QFETCH(QStringList, events);
        Rig rig;
        QStringList seen;
        cSysTray &tray = *rig.tray;
        connect(&tray, &cSysTray::MouseMove, &tray, [&](qint32 id) { seen << QStringLiteral("MouseMove %1").arg(id); });
        connect(&tray, &cSysTray::MouseDown, &tray, [&](qint16 b, qint32 id) { seen << QStringLiteral("MouseDown %1 %2").arg(b).arg(id); });
        connect(&tray, &cSysTray::MouseUp, &tray, [&](qint16 b, qint32 id) { seen << QStringLiteral("MouseUp %1 %2").arg(b).arg(id); });
        connect(&tray, &cSysTray::MouseDblClick, &tray, [&](qint16 b, qint32 id) { seen << QStringLiteral("MouseDblClick %1 %2").arg(b).arg(id); });
        tray.setInTray(true);
        // lParam carries the mouse message and wParam the icon id.
        rig.windows.SendMessage(tray.hWnd(), WM_TRAYICON, 0, mouseMessage);
        // The mouse message only counts as the tray's callback.
        rig.windows.SendMessage(tray.hWnd(), WM_TRAYICON + 1, 0, mouseMessage);
        // Only the WM_TRAYICON send counts, so each row sees at most one event.
        QCOMPARE(seen, events);
    }

    // The tray takes over a window whose procedure is ownProc. Every message, callback or not,
    // still reaches ownProc and its 4242 is returned, while only the callback raises MouseUp.
    void everyMessageGoesOnToTheOldProcedure()
    {
        Rig rig;
        const std::intptr_t hWnd = rig.tray->hWnd();
        rig.windows.SetWindowLong(hWnd, MessageWindows::GWL_WNDPROC, MessageWindows::procValue(&ownProc));
        rig.tray->setInTray(true);
        QSignalSpy up(rig.tray.get(), &cSysTray::MouseUp);
        QCOMPARE(rig.windows.SendMessage(hWnd, WM_TRAYICON, 5, WM_RBUTTONUP), std::intptr_t(4242));
        QCOMPARE(rig.windows.SendMessage(hWnd, 15, 6, 7), std::intptr_t(4242));
        QCOMPARE(up.count(), 1);
        // wParam 5 comes out as the event's id argument.
        QCOMPARE(up[0][1].toInt(), 5);   // the icon id the tray reported
        QCOMPARE(gSeen, (QList<QList<std::intptr_t>>{{hWnd, WM_TRAYICON, 5, WM_RBUTTONUP}, {hWnd, 15, 6, 7}}));

        // Leaving the tray puts ownProc back, so later callbacks raise nothing. The delete record
        // carries no flags but still names the window.
        rig.tray->setInTray(false);
        QCOMPARE(rig.windows.GetWindowLong(hWnd, MessageWindows::GWL_WNDPROC), MessageWindows::procValue(&ownProc));
        rig.windows.SendMessage(hWnd, WM_TRAYICON, 0, WM_LBUTTONUP);
        QCOMPARE(up.count(), 1);
        QCOMPARE(rig.last().message, NIM_DELETE);
        QCOMPARE(rig.last().data.uFlags, 0u);
        QCOMPARE(rig.last().data.hWnd, std::uint32_t(hWnd));
    }

    // UserControl_Terminate deletes the icon and restores the procedure. Showing again and then
    // destroying the control deletes once more and leaves no message windows.
    void terminateRemovesIconAndRestoresProcedure()
    {
        Rig rig;
        const std::intptr_t hWnd = rig.tray->hWnd();
        const std::intptr_t own = rig.windows.GetWindowLong(hWnd, MessageWindows::GWL_WNDPROC);
        rig.tray->setInTray(true);
        QVERIFY(rig.windows.GetWindowLong(hWnd, MessageWindows::GWL_WNDPROC) != own);
        rig.tray->UserControl_Terminate();
        QCOMPARE(rig.area.count(NIM_DELETE), 1);
        QCOMPARE(rig.windows.GetWindowLong(hWnd, MessageWindows::GWL_WNDPROC), own);

        rig.tray->setInTray(true);
        rig.tray.reset();   // destroyed while shown
        QCOMPARE(rig.area.count(NIM_DELETE), 2);
        QCOMPARE(rig.windows.windowCount(), 0);
    }

    // The handler calls setInTray(false) inside MouseUp, which puts ownProc back during dispatch.
    // The message must still reach ownProc exactly once.
    void handlerMayRemoveTheIconFromInsideItsEvent()
    {
        Rig rig;
        const std::intptr_t hWnd = rig.tray->hWnd();
        rig.windows.SetWindowLong(hWnd, MessageWindows::GWL_WNDPROC, MessageWindows::procValue(&ownProc));
        rig.tray->setInTray(true);
        connect(rig.tray.get(), &cSysTray::MouseUp, rig.tray.get(), [&] { rig.tray->setInTray(false); });
        rig.windows.SendMessage(hWnd, WM_TRAYICON, 0, WM_LBUTTONUP);
        QCOMPARE(rig.area.count(NIM_DELETE), 1);
        QCOMPARE(gSeen.size(), 1);   // still passed on after the handler put the old one back
    }
};

// QPixmap needs a GUI application, hence QApplication rather than a GUI-less main.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestTrayProperties properties;
    TestTrayMessages messages;
    // Both classes run, and the OR of their results is nonzero if either one fails.
    return QTest::qExec(&properties, argc, argv) | QTest::qExec(&messages, argc, argv);
}

#include "test_csystray.moc"
