// The splash window under a clock the test moves, with real picture files in a temporary
// program folder.
#include "splash/splash.h"
#include "platform/filesystem.h"
#include "platform/formlayout.h"
#include "fakes/fakesettingsstore.h"
#include "fakes/fakewindowplacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// Each reading moves the clock on by a step, and the test may act at each reading.
class SteppingClock final : public MonotonicClock
{
public:
    // Returns the current reading and then moves the clock on by one step, so time passes only
    // when the code under test reads it. From the start of 1,000,000 with the default step of 250,
    // the first read returns 1,000,000 and the second 1,000,250. The hook gets the returned value,
    // which lets a test look at the window or act in the middle of a wait.
    qint64 msecs() const override
    {
        // Counting reads lets a test prove that no wait took place at all: the count stays at 0.
        ++reads;
        const qint64 now = mNow;
        mNow += step;
        if (onRead)
            onRead(now);
        return now;
    }
    // At 250 ms a step, a span of 1000 ms takes four reads.
    qint64 step = 250;
    // Mutable because msecs() is const, like the interface it overrides.
    mutable int reads = 0;
    std::function<void(qint64)> onRead;

private:
    // The tests only compare readings with each other, never with this starting value.
    mutable qint64 mNow = 1'000'000;
};

// Members are built in the order they are declared: the temporary folder must exist before the
// file system rooted in it, and the settings, files, placement and clock must exist before the
// Splash that is given them.
struct Rig
{
    QTemporaryDir folder;
    RealFileSystem files{folder.path()};
    FakeSettingsStore settings;
    FakeWindowPlacement placement;
    // Shared, so the test keeps a handle for setting the step and hook while the splash reads the
    // same clock.
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    Splash splash{settings, files, placement, nullptr, clock};

    Rig() { splash.setPollMs(0); }

    // The picture folder sits in the temporary program folder, and every helper below writes into
    // it.
    QString splashFolder() const { return folder.filePath(QStringLiteral("Splash")); }
    // Writes a solid PNG of the given size and reports whether the save worked. mkpath comes first
    // so that the first picture can be added to a folder that does not exist yet.
    bool addPicture(const QString &name, QSize size)
    {
        QDir().mkpath(splashFolder());
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image.save(splashFolder() + QLatin1Char('/') + name, "PNG");
    }
    // Writes raw bytes under any name and is true only if the file opens and every byte is
    // written. An empty array still gives true, because write returns 0, which equals the size.
    bool addFile(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(splashFolder());
        QFile file(splashFolder() + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
};

// What the window looked like while it waited.
struct Seen
{
    bool visible = false;
    QRect geometry;
    // Starts ticked, so that a check for an unticked box passes only when a real capture overwrote
    // this value.
    bool ticked = true;
};
} // namespace

class TestShowSplash : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a ShowAgain value that must still let the splash appear: no value, zero, text,
    // empty, and "0.0".
    void showsPictureWithBand_data()
    {
        QTest::addColumn<QString>("showAgain"); // "absent" for no value at all
        QTest::newRow("absent") << QStringLiteral("absent");
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("not a number") << QStringLiteral("yes please");
        QTest::newRow("empty") << QString();
        QTest::newRow("zero point zero") << QStringLiteral("0.0");
    }
    void showsPictureWithBand()
    {
        QFETCH(QString, showAgain);
        Rig rig;
        // The word "absent" is a marker that leaves the key out of the settings entirely.
        if (showAgain != QLatin1String("absent"))
            rig.settings.values.insert(QStringLiteral("ShowAgain"), showAgain);
        QVERIFY(rig.addPicture(QStringLiteral("splash.png"), QSize(300, 200)));
        Seen seen;
        // Only the first clock read that finds the window visible is recorded, because the
        // !seen.visible guard stops later reads from overwriting it.
        rig.clock->onRead = [&](qint64) {
            if (!seen.visible && rig.splash.isVisible())
                seen = {true, rig.splash.geometry(), rig.splash.hideNextTimeBox->isChecked()};
        };

        // Returns only after the wait, so every fact about the visible window comes from the hook
        // above.
        rig.splash.showSplash();

        QVERIFY(seen.visible);
        QVERIFY(!seen.ticked);
        // A band of 20 pixels below the picture.
        QCOMPARE(seen.geometry.size(), QSize(300, 220));
        // The 300 by 220 window is centred in a 1280 by 1024 area: x = 980 / 2 = 490 and y = 804 /
        // 2 = 402.
        QCOMPARE(seen.geometry.topLeft(), QPoint((1280 - 300) / 2, (1024 - 220) / 2));
        QCOMPARE(rig.splash.windowTitle(), QStringLiteral("Vantrel"));
        QCOMPARE(rig.splash.pictureLabel->pos(), QPoint(0, 0));
        QCOMPARE(rig.splash.pictureLabel->pixmap().size(), QSize(300, 200));
        // The check box sits in the band, just above the bottom edge.
        const QRect check = rig.splash.hideNextTimeBox->geometry();
        // QRect's bottom() is inclusive, so one is added to get the edge. The box ends
        // FormLayout::pixels(20) above the 220-pixel bottom.
        QCOMPARE(check.bottom() + 1, 220 - FormLayout::pixels(20));
        QCOMPARE(check.left(), FormLayout::pixels(120));
        // The frame runs along all four edges.
        QCOMPARE(rig.splash.line1->geometry().intersected(rig.splash.rect()), QRect(0, 0, 1, 220));
        QCOMPARE(rig.splash.line2->geometry().intersected(rig.splash.rect()), QRect(0, 0, 300, 1));
        QCOMPARE(rig.splash.line3->geometry().intersected(rig.splash.rect()), QRect(299, 0, 1, 220));
        QCOMPARE(rig.splash.line4->geometry().intersected(rig.splash.rect()), QRect(0, 219, 300, 1));

        // Hidden after the wait, kept, and nothing written unless the user clicks.
        QVERIFY(rig.splash.isHidden());
        // Just showing the window and letting it close must not touch the settings.
        QCOMPARE(rig.settings.writes, 0);
        const Qt::WindowFlags flags = rig.splash.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        // WindowType_Mask keeps only the type bits, so the frameless hint does not spoil the
        // comparison.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::SplashScreen);
    }

    // Rows where the splash must neither show nor wait: a ShowAgain value other than zero, or a
    // picture folder with no usable first file.
    void noSplashNoDelay_data()
    {
        QTest::addColumn<QString>("showAgain");
        QTest::addColumn<QString>("layout");
        QTest::newRow("ShowAgain 1") << QStringLiteral("1") << QStringLiteral("pictureLabel");
        QTest::newRow("ShowAgain -1") << QStringLiteral("-1") << QStringLiteral("pictureLabel");
        QTest::newRow("no folder") << QStringLiteral("0") << QStringLiteral("none");
        QTest::newRow("empty folder") << QStringLiteral("0") << QStringLiteral("empty");
        QTest::newRow("only a sub-folder") << QStringLiteral("0") << QStringLiteral("subfolder");
        QTest::newRow("only a hidden file") << QStringLiteral("0") << QStringLiteral("hidden");
        QTest::newRow("first file is no picture") << QStringLiteral("0") << QStringLiteral("garbage");
        QTest::newRow("first file is empty") << QStringLiteral("0") << QStringLiteral("zero bytes");
    }
    void noSplashNoDelay()
    {
        QFETCH(QString, showAgain);
        QFETCH(QString, layout);
        Rig rig;
        rig.settings.values.insert(QStringLiteral("ShowAgain"), showAgain);
        if (layout == QLatin1String("picture")) {
            QVERIFY(rig.addPicture(QStringLiteral("a.png"), QSize(50, 50)));
        } else if (layout == QLatin1String("empty")) {
            QVERIFY(QDir().mkpath(rig.splashFolder()));
        } else if (layout == QLatin1String("subfolder")) {
            // Makes a folder named a.png, so the only entry is a directory.
            QVERIFY(QDir().mkpath(rig.splashFolder() + QStringLiteral("/a.png")));
        } else if (layout == QLatin1String("hidden")) {
            QVERIFY(rig.addPicture(QStringLiteral(".hidden.png"), QSize(50, 50)));
        } else if (layout == QLatin1String("garbage")) {
            // 500 bytes that are no image come first by name, and a valid b.png follows; the row
            // expects nothing to be shown.
            QVERIFY(rig.addFile(QStringLiteral("a.png"), QByteArray(500, '\x5a')));
            QVERIFY(rig.addPicture(QStringLiteral("b.png"), QSize(50, 50)));
        } else if (layout == QLatin1String("zero bytes")) {
            QVERIFY(rig.addFile(QStringLiteral("a.jpg"), QByteArray()));
        }
        // The flag is a member that the event filter sets, so it is reset before each row.
        mShown = false;
        rig.splash.installEventFilter(this);
        rig.splash.showSplash();
        QVERIFY(!mShown);
        // No clock read means no wait started.
        QCOMPARE(rig.clock->reads, 0);
        QCOMPARE(rig.settings.writes, 0);
    }

    // a.png is added second but comes first by name, so its 64 by 48 size plus the 20-pixel band
    // is expected.
    void firstFileByNameIsShown()
    {
        Rig rig;
        QVERIFY(rig.addPicture(QStringLiteral("b.png"), QSize(40, 30)));
        QVERIFY(rig.addPicture(QStringLiteral("a.png"), QSize(64, 48)));
        QVERIFY(rig.addPicture(QStringLiteral("c.png"), QSize(20, 10)));
        QSize shown;
        rig.clock->onRead = [&](qint64) { shown = rig.splash.size(); };
        rig.splash.showSplash();
        QCOMPARE(shown, QSize(64, 48 + 20));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Records any Show event on the splash and passes every event on unchanged.
        mShown = mShown || event->type() == QEvent::Show;
        return QObject::eventFilter(watched, event);
    }

private:
    bool mShown = false;
};

class TestSplashWait : public QObject
{
    Q_OBJECT
private slots:
    void tickAndUntickWithinTheWaitLeavesZero()
    {
        Rig rig;
        QVERIFY(rig.addPicture(QStringLiteral("splash.png"), QSize(320, 240)));
        qint64 start = -1;
        int clicks = 0;
        // The first reading marks the start, and each click is posted once its threshold is
        // reached. With 250 ms steps, the first click comes at the fifth read, 1000 ms in.
        rig.clock->onRead = [&](qint64 now) {
            if (start < 0)
                start = now;
            // Click once past one second and once past two, as a user would within four.
            if ((clicks == 0 && now - start >= 1000) || (clicks == 1 && now - start >= 2000)) {
                ++clicks;
                // The click is queued rather than sent from inside the clock read, so it reaches
                // the box only if the wait runs the event loop.
                QTimer::singleShot(0, rig.splash.hideNextTimeBox, [&] {
                    QTest::mouseClick(rig.splash.hideNextTimeBox, Qt::LeftButton, {},
                                      QPoint(8, rig.splash.hideNextTimeBox->height() / 2));
                });
            }
        };
        rig.splash.showSplash();
        QCOMPARE(clicks, 2);
        // Each click writes once, and the second leaves the value at "0".
        QCOMPARE(rig.settings.writtenKeys, (QStringList{"ShowAgain", "ShowAgain"}));
        QCOMPARE(rig.settings.values.value(QStringLiteral("ShowAgain")), QStringLiteral("0"));
    }

    void waitLastsItsSecondsWhileMessagesRun_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("step");
        // 4000 ms is not a multiple of 333: twelve steps give 3996, which is too few, so the wait
        // should end after thirteen steps at 4329, within the bound of less than 4333.
        QTest::newRow("four seconds, odd steps") << 4.0 << qint64(333);
        QTest::newRow("half a second") << 0.5 << qint64(100);
    }
    void waitLastsItsSecondsWhileMessagesRun()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, step);
        Rig rig;
        rig.clock->step = step;
        QList<qint64> readings;
        rig.clock->onRead = [&](qint64 now) { readings << now; };
        int delivered = 0;
        // Posted before the wait starts, so a delivery count of 1 shows that the wait processed
        // pending events.
        QTimer::singleShot(0, this, [&] { ++delivered; });

        rig.splash.waitSeconds(seconds);

        QCOMPARE(delivered, 1);
        const qint64 waited = readings.last() - readings.first();
        // The readings span at least the requested time but no more than one step past it.
        QVERIFY2(waited >= qint64(seconds * 1000), qPrintable(QString::number(waited)));
        QVERIFY2(waited < qint64(seconds * 1000) + step, qPrintable(QString::number(waited)));
    }
};

int main(int argc, char **argv)
{
    // QApplication rather than QCoreApplication, because the splash is a widget.
    QApplication app(argc, argv);
    TestShowSplash show;
    TestSplashWait wait;
    // Both classes always run, and OR-ing their failure counts keeps the exit status nonzero if
    // either one fails.
    return QTest::qExec(&show, argc, argv) | QTest::qExec(&wait, argc, argv);
}

#include "test_splash.moc"
