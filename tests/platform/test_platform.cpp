/*
 * Qt Test cases for the platform layer, each building its own objects, often in temporary folders,
 * and checking them only through their public calls. The cases cover error reports shown through
 * fake message boxes, locale-aware date text, settings files, file lookups and where the reminder
 * database lives, the single-instance guard and its command channel, process signal handling, skin
 * style sheets and tray icon clicks. Several cases change process-wide state (environment
 * variables, umask, signal handlers) and put it back before they end, so later cases see the
 * process as it was.
 */
#include "fakes/fakemessageboxes.h"
#include "fakes/testmain.h"
#include "platform/datetext.h"
#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/filesystem.h"
#include "platform/instanceguard.h"
#include "platform/processsignals.h"
#include "platform/preferences.h"
#include "platform/qttrayicon.h"
#include "platform/settingsstore.h"
#include "platform/skinengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Slots run in declaration order under QTEST_MAIN; each slot ending in _data supplies rows to the
// slot of the same name without that suffix.
class TestPlatform : public QObject
{
    Q_OBJECT
private slots:
    // The step's exception becomes exactly one warning box, and step returns false because its
    // action threw.
    void errorReportText()
    {
        FakeMessageBoxes boxes;
        ErrorReport report(boxes, ErrorLocation::DeleteReminder);
        // 104 is the step number that must reappear in the message after "at line".
        QVERIFY(!report.step(104, [] { throw AppError(QStringLiteral("Disk I/O error")); }));
        QCOMPARE(boxes.boxes.size(), 1);
        // The whole text is compared, so the separators are pinned too: \r\n after the message and
        // a bare \r\r before the support line.
        QCOMPARE(boxes.boxes[0].text,
                 QStringLiteral("Disk I/O error\r\nin Vantrel11/7/2013.Form1.PushButton2_Click at line 104\r\r"
                                "Please email screenshot of this message to ")
                     + ErrorReporting::SupportAddress);
        QCOMPARE(boxes.boxes[0].icon, MessageIcon::Warning);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Application Error"));
    }

    // A step that throws is reported and returns, while the report object stays usable, so the
    // next step still runs and adds no box of its own.
    void errorReportResumesWithTheNextStep()
    {
        FakeMessageBoxes boxes;
        ErrorReport report(boxes, ErrorLocation::CountdownTick);
        QStringList ran;
        report.step(100, [&] {
            ran << "100";
            throw std::runtime_error("first");
        });
        report.step(102, [&] { ran << "102"; });
        QCOMPARE(ran, (QStringList{"100", "102"}));
        QCOMPARE(boxes.boxes.size(), 1);
        // The CountdownTick location appears as Form1.Timer1, and the number shown is that of the
        // step that failed, 100.
        QVERIFY(boxes.boxes[0].text.contains(QStringLiteral("Form1.Timer1 at line 100")));
    }

    void datesFollowTheLocaleWithFourDigitYears_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        // The C locale is expected to give the same text as English for the United States.
        QTest::newRow("US") << QLocale(QLocale::English, QLocale::UnitedStates) << "10/23/2012"
                            << "3:03:00 PM";
        QTest::newRow("C") << QLocale::c() << "10/23/2012"
                           << "3:03:00 PM";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "23.10.2012"
                                << "15:03:00";
        QTest::newRow("British") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "23/10/2012"
                                 << "15:03:00";
    }

    // Every expected date carries the full four-digit year, whatever the locale's own short form
    // looks like.
    void datesFollowTheLocaleWithFourDigitYears()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, date);
        QFETCH(QString, time);
        const DateText text(locale);
        QCOMPARE(text.shortDate(QDate(2012, 10, 23)), date);
        QCOMPARE(text.longTime(QTime(15, 3, 0)), time);
        // What the list writes, the editor reads back: same day, same second.
        QCOMPARE(text.parseDate(date), QDate(2012, 10, 23));
        QCOMPARE(text.parseTime(time), QTime(15, 3, 0));
        // dateTime joins the date and time texts with a single space, and an invalid QDateTime
        // gives an empty string rather than placeholder text.
        QCOMPARE(text.dateTime(QDateTime(QDate(2012, 10, 23), QTime(15, 3, 0))), date + ' ' + time);
        QVERIFY(text.dateTime(QDateTime()).isEmpty());
    }

    void settingsDefaultsAndGarbage()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("settings.ini"));
        {
            QtSettingsStore store(ini);
            Preferences preferences(store);
            QVERIFY(!preferences.startAtLogin());
            // Spaces, '=', ';' and non-ASCII letters check that the value comes back unchanged
            // through the ini encoding.
            preferences.setAlarmFile(QStringLiteral("/a path/with = odd;chars/ünï.wav"));
            preferences.setSnoozeRow(4);
        }
        QtSettingsStore again(ini);
        // The argument is the fallback, so getting 4 rather than 6 proves that the stored value
        // was read.
        QCOMPARE(Preferences(again).alarmFile(QString()), QStringLiteral("/a path/with = odd;chars/ünï.wav"));
        QCOMPARE(Preferences(again).snoozeRow(6), 4);

        // A file that is not settings at all yields the defaults and takes new writes.
        QFile garbage(dir.filePath(QStringLiteral("garbage.ini")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes;
        // Because 131 is odd, every run of 256 consecutive i covers every byte value, so the 4096
        // bytes contain each value 16 times.
        for (int i = 0; i < 4096; ++i)
            bytes.append(char((i * 131 + 7) % 256));
        // A well-formed group follows the junk, and the expected snoozeRow of 1 (not the fallback
        // 6) is checked against this file.
        garbage.write(bytes + "\n[Vantrel]\nOftenIndex=1, 2, 3\n");
        garbage.close();
        QtSettingsStore broken(garbage.fileName());
        Preferences preferences(broken);
        QVERIFY(!preferences.startHidden());
        QCOMPARE(preferences.snoozeRow(6), 1);
        preferences.setStartHidden(true);
        QVERIFY(preferences.startHidden());
        // The store is read directly: startHidden is kept under the key "Minimized" as the text
        // "On".
        QCOMPARE(broken.read(QStringLiteral("Minimized"), QString()), QStringLiteral("On"));
    }

    void fileLookups()
    {
        QTemporaryDir dir;
        const RealFileSystem files(dir.path());
        // besideProgram joins a relative path onto the program folder and returns it with native
        // separators.
        QCOMPARE(files.besideProgram(QStringLiteral("x/o.cjs")), QDir::toNativeSeparators(dir.path() + "/x/o.cjs"));
        // Opening a file for writing creates it empty, and each temporary QFile is destroyed at
        // the end of its statement, closing it.
        QFile(dir.filePath("b.png")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("a.png")).open(QIODevice::WriteOnly);
        QFile(dir.filePath(".hidden")).open(QIODevice::WriteOnly);
        QDir(dir.path()).mkdir("folder");
        QVERIFY(files.fileExists(dir.filePath("a.png")));
        // fileExists accepts folders as well as files, and is false for an empty path.
        QVERIFY(files.fileExists(dir.filePath("folder")));
        QVERIFY(!files.fileExists(QString()));
        QVERIFY(!files.fileExists(dir.filePath("missing")));
        QVERIFY(files.isPlainFile(dir.filePath("a.png")));
        // isPlainFile turns down dot-files, folders and names made only of spaces.
        QVERIFY(!files.isPlainFile(dir.filePath(".hidden")));
        QVERIFY(!files.isPlainFile(dir.filePath("folder")));
        QVERIFY(!files.isPlainFile(QStringLiteral("   ")));
        // Only bare names come back, sorted, without the hidden file or the folder; a folder that
        // does not exist gives an empty list.
        QCOMPARE(files.plainFiles(dir.path()), (QStringList{"a.png", "b.png"}));
        QVERIFY(files.plainFiles(dir.filePath("nowhere")).isEmpty());
    }

    void databaseLocation()
    {
        QTemporaryDir program;
        QTemporaryDir home;
        // A temporary folder counts as the program's own, while a path under /usr/lib counts as
        // shared.
        QVERIFY(!RealFileSystem::sharedFolder(program.path()));
        QVERIFY(RealFileSystem::sharedFolder(QStringLiteral("/usr/lib/vantrel")));
        // A program folder of one's own holds the database, as it always did.
        QCOMPARE(RealFileSystem(program.path()).reminderDatabase(),
                 QDir::toNativeSeparators(program.filePath("dbReminders.mdb")));
        // Asking for the path does not create the database file.
        QVERIFY(!QFileInfo::exists(program.filePath("dbReminders.mdb")));

        // A shared one: nothing to copy yet, so nothing is made.
        const QString data = home.filePath("share/vantrel");
        // Given a data folder as the third argument, the database path points into that folder
        // instead of the program folder.
        const RealFileSystem shared(program.path(), QString(), data);
        const QString own = data + "/dbReminders.mdb";
        QCOMPARE(shared.reminderDatabase(), own);
        // Without a shipped database there is nothing to copy, and not even the data folder is
        // created.
        QVERIFY(!QFileInfo::exists(data));

        // The first look copies the shipped database, writable by its owner; later ones keep the
        // user's file.
        QFile shipped(program.filePath("dbReminders.mdb"));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("empty");
        shipped.close();
        // The shipped file is read-only for everyone, so the owner write bit checked on the copy
        // cannot have come from the source.
        QVERIFY(shipped.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(shared.reminderDatabase(), own);
        QVERIFY(QFile::permissions(own) & QFile::WriteOwner);
        QFile copy(own);
        QVERIFY(copy.open(QIODevice::ReadWrite));
        QCOMPARE(copy.readAll(), QByteArray("empty"));
        copy.write(" and mine");
        copy.close();
        // The second lookup finds the existing copy and leaves the appended text in place.
        QCOMPARE(shared.reminderDatabase(), own);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("empty and mine"));

        // A dangling link of that name is the user's business too.
        QTemporaryDir other;
        // QFile::link(target, link) makes dbReminders.mdb a symlink to a missing file. The path is
        // still returned, and the target stays uncreated.
        QVERIFY(QFile::link(other.filePath("gone.mdb"), other.filePath("dbReminders.mdb")));
        QCOMPARE(RealFileSystem(program.path(), QString(), other.path()).reminderDatabase(),
                 other.filePath("dbReminders.mdb"));
        QVERIFY(!QFileInfo::exists(other.filePath("gone.mdb")));
    }

    // A new user's reminders are theirs alone, whatever the umask; what was there stays as it was.
    void newUsersDatabaseIsPrivate_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }
    void newUsersDatabaseIsPrivate()
    {
        QFETCH(int, umask);
        // modeOf returns the permission bits, including setuid, setgid and sticky (mask 07777), or
        // -1 when stat fails.
        const auto modeOf = [](const QString &path) {
            struct stat st = {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QTemporaryDir program, home;
        QFile shipped(program.filePath("dbReminders.mdb"));
        QVERIFY(shipped.open(QIODevice::WriteOnly));
        shipped.write("empty");
        shipped.close();
        // The shipped file is 0644, so the 0600 expected on the copies has to come from the
        // copying code.
        QVERIFY(::chmod(QFile::encodeName(shipped.fileName()).constData(), 0644) == 0);
        // The umask is process-wide. It covers both lookups below and is put back straight after,
        // before any QCOMPARE can end the test early.
        const mode_t old = ::umask(mode_t(umask));

        const QString data = home.filePath("share/vantrel");
        const QString made = RealFileSystem(program.path(), QString(), data).reminderDatabase();
        const QString existing = home.filePath("existing");
        QDir().mkdir(existing);
        ::chmod(QFile::encodeName(existing).constData(), 0755);
        const QString kept = RealFileSystem(program.path(), QString(), existing).reminderDatabase();
        ::umask(old);

        QCOMPARE(contents(made), QByteArray("empty"));
        QCOMPARE(modeOf(made), 0600);
        QCOMPARE(modeOf(data), 0700);
        // Only the intermediate "share" folder follows the umask, for example 0755 under 022 and
        // 0700 under 077. The data folder is 0700 and the copy 0600 either way.
        QCOMPARE(modeOf(home.filePath("share")), 0777 & ~umask);
        // The new folder holds nothing but the database, with no leftover temporary file beside
        // it.
        QCOMPARE(entries(data), QStringList{"dbReminders.mdb"});
        QCOMPARE(modeOf(existing), 0755);
        QCOMPARE(modeOf(kept), 0600);
    }

    void oneCopyPerProgramFolder()
    {
        QTemporaryDir first, second;
        InstanceGuard running(first.path());
        // The first guard for a folder claims it. A second guard for the same folder fails to
        // claim, and the running guard is sent anotherStartRequested within 2 s. A guard for
        // another folder is independent.
        QVERIFY(running.claim());
        QSignalSpy asked(&running, &InstanceGuard::anotherStartRequested);
        InstanceGuard again(first.path());
        QVERIFY(!again.claim());
        QVERIFY(asked.wait(2000));
        InstanceGuard elsewhere(second.path());
        QVERIFY(elsewhere.claim());
    }

    // A command is answered by the running copy; without one, nobody answers. The name does not
    // depend on $USER, which services and sudo leave empty or different.
    void commandsGoToTheRunningCopy()
    {
        QTemporaryDir folder;
        const QByteArray user = qgetenv("USER");
        qputenv("USER", "");
        // The server name computed with USER emptied must equal the one computed after USER is
        // restored.
        const QString unnamed = InstanceGuard(folder.path()).serverName();
        qputenv("USER", user);
        QCOMPARE(InstanceGuard(folder.path()).serverName(), unnamed);

        QByteArray answer;
        // With no guard holding the folder, ask reports NotRunning within its 500 ms limit.
        QCOMPARE(InstanceGuard(folder.path()).ask("list", 500, answer), InstanceGuard::Asked::NotRunning);
        InstanceGuard running(folder.path());
        QVERIFY(running.claim());
        // Answered later, as work that takes long is.
        running.commandHandler = [](const QByteArray &request, const InstanceGuard::Reply &reply) {
            QTimer::singleShot(50, [reply, request] { reply("answer to " + request); });
        };
        // Answering a command must not count as another start, so this spy must stay empty.
        QSignalSpy shown(&running, &InstanceGuard::anotherStartRequested);
        // The asking side blocks: it asks from a thread of its own while this one serves.
        std::atomic<int> asked{-1};
        // ask blocks its caller, so it runs on a separate thread while QTRY below keeps this
        // thread's event loop serving the guard. The newline and 0xff byte check that request
        // bytes pass through unaltered.
        std::thread asker([&] {
            QByteArray got;
            const InstanceGuard::Asked result = InstanceGuard(folder.path()).ask("list\n\xff", 5000, got);
            answer = got;
            asked = int(result);
        });
        // 6000 ms is longer than ask's own 5000 ms limit, so a timed-out ask still ends this wait.
        QTRY_VERIFY_WITH_TIMEOUT(asked != -1, 6000);
        asker.join();
        QCOMPARE(asked.load(), int(InstanceGuard::Asked::Answered));
        QCOMPARE(answer, QByteArray("answer to list\n\xff"));
        QCOMPARE(shown.size(), 0);
    }

    // A hang-up (the terminal gone, or the kernel's hang-up of a stopped program whose shell has
    // gone), a broken pipe and a file size limit leave the program running; programs it starts get
    // them as usual.
    void hangUpsDoNotEndTheProgram()
    {
        // In the forked child, exitOf installs keepRunning, runs the given code and exits 0; it
        // returns the raw waitpid status.
        const auto exitOf = [](auto &&inChild) {
            const pid_t child = fork();
            if (child == 0) {
                ProcessSignals::keepRunning();
                inChild();
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            return status;
        };
        const int kept = exitOf([] {
            raise(SIGHUP);
            raise(SIGPIPE);
            raise(SIGXFSZ);
        });
        QVERIFY(WIFEXITED(kept) && WEXITSTATUS(kept) == 0);
        // The shell is exec'd from a child that called keepRunning. Ignored signals stay ignored
        // across exec while caught ones reset, so dying by SIGHUP rather than exiting 3 shows the
        // hang-up reached it at its default.
        const int started = exitOf([] { execl("/bin/sh", "sh", "-c", "kill -HUP $$; exit 3", nullptr); });
        QVERIFY(WIFSIGNALED(started) && WTERMSIG(started) == SIGHUP);
    }

    // A request to end reaches the event loop as a signal, once: a second one is the system's
    // again, and so is every one after the object has gone.
    void terminationArrivesInTheEventLoop()
    {
        // Passing a null new action makes sigaction only report the current handler without
        // changing it.
        const auto handlerOf = [](int signal) {
            struct sigaction now = {};
            sigaction(signal, nullptr, &now);
            return now.sa_handler;
        };
        {
            TerminationRequests termination;
            QSignalSpy requested(&termination, &TerminationRequests::requested);
            raise(SIGTERM);
            // raise runs the C handler at once, but requested is delivered through the event loop,
            // which QTRY_COMPARE keeps running. After that one delivery, SIGTERM is back at its
            // default.
            QTRY_COMPARE(requested.size(), 1);
            QVERIFY(handlerOf(SIGTERM) == SIG_DFL);
        }
        {
            TerminationRequests termination;
            // While the object lives SIGINT has a handler, and its destruction puts back the
            // default.
            QVERIFY(handlerOf(SIGINT) != SIG_DFL);
        }
        QVERIFY(handlerOf(SIGINT) == SIG_DFL);
    }

    void skinThatIsNotAStyleSheetIsIgnored()
    {
        QTemporaryDir dir;
        QFile binary(dir.filePath("o.cjs"));
        QVERIFY(binary.open(QIODevice::WriteOnly));
        // The length 12 is given explicitly so the embedded NUL does not end the literal early.
        binary.write(QByteArray("\x00\xff\xfe garbage", 12));
        binary.close();
        StyleSheetSkinEngine engine;
        QWidget window;
        engine.apply(window, binary.fileName());
        QVERIFY(window.styleSheet().isEmpty());

        QFile sheet(dir.filePath("good.cjs"));
        QVERIFY(sheet.open(QIODevice::WriteOnly));
        sheet.write("QWidget { background: #dde; }");
        sheet.close();
        engine.apply(window, sheet.fileName());
        // A readable sheet is applied word for word, replacing the empty one.
        QCOMPARE(window.styleSheet(), QStringLiteral("QWidget { background: #dde; }"));
    }

    void trayClicksArriveAfterTheActivation_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("counts");
        QTest::newRow("left") << QSystemTrayIcon::Trigger << true;
        QTest::newRow("right") << QSystemTrayIcon::Context << true;
        QTest::newRow("double") << QSystemTrayIcon::DoubleClick << true;
        // A middle click is expected to produce no clicked signal.
        QTest::newRow("middle") << QSystemTrayIcon::MiddleClick << false;
    }

    void trayClicksArriveAfterTheActivation()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, counts);
        // QPointer is cleared if the handler deletes the tray, so isNull tells whether the handler
        // ran.
        QPointer<QtTrayIcon> tray = new QtTrayIcon;
        // The icon is made when the event loop next runs, not while start-up waits.
        tray->show();
        // show alone creates no QSystemTrayIcon child; one round of processEvents does.
        QVERIFY(!tray->findChild<QSystemTrayIcon *>());
        QCoreApplication::processEvents();
        auto *icon = tray->findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        int clicks = 0;
        // A receiver may end the icon: the click is no longer inside Qt's own handling of it.
        connect(tray, &TrayIcon::clicked, this, [&] {
            ++clicks;
            tray->hide();
            delete tray;
        });
        // Emitting activated directly does not call clicked synchronously, so clicks is still 0.
        // It arrives on the next round of event processing, where the handler may safely delete
        // the tray.
        emit icon->activated(reason);
        QCOMPARE(clicks, 0);
        QCoreApplication::processEvents();
        QCOMPARE(clicks, counts ? 1 : 0);
        QCOMPARE(tray.isNull(), counts);
        // When the handler has already deleted the tray, the QPointer is null and this delete does
        // nothing.
        delete tray;
    }
};

// QTEST_MAIN creates the application object that the widget and tray cases need.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
