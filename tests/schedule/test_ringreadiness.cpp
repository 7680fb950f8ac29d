// "Will it ring?": each item that does not hold says so, and the answer waits for the wake-up
// helper's word.

#include "fakes/fakeautostart.h"
#include "fakes/fakecomputerwake.h"
#include "fakes/fakemediaplayer.h"
#include "schedule/ringreadiness.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestRingReadiness : public QObject
{
    Q_OBJECT

    static std::vector<RingCheck> checked(RingReadiness &readiness)
    {
        std::optional<std::vector<RingCheck>> found;
        readiness.check([&](const std::vector<RingCheck> &checks) { found = checks; });
        [&] { QTRY_VERIFY(found.has_value()); }();
        return found.value_or(std::vector<RingCheck>{});
    }

private slots:
    void everyItemThatFailsSaysWhatToDo()
    {
        FakeAutostart autostart;
        FakeMediaPlayer player;
        FakeComputerWake wake;
        wake.known = false;
        bool reachable = false;
        RingReadiness readiness({true, autostart, player, wake, [&] { return reachable; }});
        player.heardProblem = QStringLiteral("The alarm sound cannot be heard: the output is muted.");
        // Not answered before the helper has told (or its time is up).
        QTimer::singleShot(50, [&] {
            wake.tell(QStringLiteral("Cannot wake the computer from sleep: it has no "
                                     "real-time clock that can wake it."));
        });
        std::vector<RingCheck> checks = checked(readiness);
        QCOMPARE(RingReadiness::text(checks),
                 QByteArray("Running: yes\n"
                            "Runs at login: no: tick \"Load this software on Windows startup\".\n"
                            "Reachable when hidden: no: this desktop has no tray and no notifications; keep the "
                            "window open.\n"
                            "Heard: no: the output is muted.\n"
                            "Wakes the computer: no: it has no real-time clock that can wake it.\n"));
        QVERIFY(!RingReadiness::allHold(checks));
        // The window's one line: the worst first, then how many more.
        QCOMPARE(RingReadiness::line(checks), QStringLiteral("Heard: no: the output is muted. (3 more)"));

        autostart.enabled = true;
        reachable = true;
        player.heardProblem.clear();
        wake.tell(QString());
        checks = checked(readiness);
        QVERIFY(RingReadiness::allHold(checks));
        QCOMPARE(RingReadiness::line(checks), QStringLiteral("Alarms will ring and be heard."));
    }

    // The file the next alarm plays must be there to be read: the reminder's own or the main
    // window's, each with its own way to choose another.
    void aMissingSoundFileIsNotHeard()
    {
        FakeAutostart autostart;
        FakeMediaPlayer player;
        FakeComputerWake wake;
        QTemporaryDir dir;
        const QString bell = dir.filePath(QStringLiteral("bell.wav"));
        RingReadiness::NextSound next{bell, true};
        RingReadiness readiness({true, autostart, player, wake, [] { return true; }, [&] { return next; }});
        const auto heard = [&] { return checked(readiness).at(3).problem; };
        QCOMPARE(heard(), QStringLiteral("the sound file %1 is missing; choose another in the reminder's editor.")
                              .arg(QDir::toNativeSeparators(bell)));
        next = {dir.path(), false};
        QCOMPARE(heard(), QStringLiteral("the sound file %1 cannot be read; choose another with \"Change Alarm "
                                         "Sound File\".")
                              .arg(QDir::toNativeSeparators(dir.path())));
        QFile file(bell);
        QVERIFY(file.open(QIODevice::WriteOnly));
        next = {bell, true};
        QCOMPARE(heard(), QString());
        // The sound server's word comes first: without it no file is heard.
        player.heardProblem = QStringLiteral("The alarm sound cannot be heard: the output is muted.");
        next = {dir.filePath(QStringLiteral("gone.wav")), false};
        QCOMPARE(heard(), QStringLiteral("the output is muted."));
    }
};

QTEST_GUILESS_MAIN(TestRingReadiness)
#include "test_ringreadiness.moc"
