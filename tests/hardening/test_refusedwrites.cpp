// The database refuses a write because another process holds it locked, or because the file or
// its folder cannot be written. Every command that writes must tell the user, leave the table
// exactly as it was, keep the editor open with the user's text, and work again once the
// obstacle is gone.

#include "hardening/hardharness.h"

#include "editor/remindereditor.h"
#include "schedule/alarmcycle.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What keeps the program from writing, set up and taken away again by the test.
class WriteBlocker
{
public:
    enum Kind { Lock, ExclusiveLock, ReadOnlyFile, ReadOnlyFolder };

    WriteBlocker(Kind kind, QString database) : mKind(kind), mDatabase(std::move(database)) {}
    WriteBlocker(const WriteBlocker &) = delete;
    WriteBlocker &operator=(const WriteBlocker &) = delete;
    // The destructor calls release, so a test that leaves early through QSKIP or a failed check
    // still gives back the lock, the flag and the permissions; release may run twice, since each
    // of its steps clears its own marker.
    ~WriteBlocker() { release(); }

    // False, with the reason, when this machine offers no honest way to block the write.
    bool engage(QString &why)
    {
        // The two lock kinds never touch permissions: the result is whatever the lock-holder
        // process reports.
        if (mKind == Lock || mKind == ExclusiveLock)
            return startLockHolder(why);
        // A read-only file blocks the database itself; a read-only folder blocks the directory
        // holding it, so no new file can be created beside the database.
        mTarget = mKind == ReadOnlyFile ? mDatabase : QFileInfo(mDatabase).absolutePath();
        // An effective user id of 0 ignores permission bits, so only the immutable flag can block
        // the write.
        if (::geteuid() == 0) {
            // Permissions do not stop root; the immutable flag does.
            if (!setImmutable(true, why))
                return false;
            // Set only after the flag was really set, so release clears only a flag this object
            // put there.
            mImmutable = true;
        } else {
            struct stat st;
            // If stat fails we return before chmod, so mChmodded stays false and release has
            // nothing to restore.
            if (::stat(QFile::encodeName(mTarget).constData(), &st) != 0) {
                why = QStringLiteral("cannot read the permissions of %1").arg(mTarget);
                return false;
            }
            // All 07777 bits are kept, not just the write bits, so release restores the exact
            // mode; for example 0644 becomes 0444 once 0222 is cleared, and a 0755 folder becomes
            // 0555.
            mMode = st.st_mode & 07777;
            ::chmod(QFile::encodeName(mTarget).constData(), mMode & ~mode_t(0222));
            mChmodded = true;
        }
        // The block counts only if a real write now fails; if one still succeeds, the change is
        // undone and the caller skips the test with this reason.
        if (writable()) {
            release();
            why = QStringLiteral("%1 can still be written after making it read-only").arg(mTarget);
            return false;
        }
        return true;
    }

    void release()
    {
        // There is a process to stop only for the lock kinds, and only once it has started.
        if (mLockHolder.state() != QProcess::NotRunning) {
            // The holder is told to release on its standard input, then gets end of input; it is
            // killed only if it has not ended within 10 s, and the second wait collects it.
            mLockHolder.write("release\n");
            mLockHolder.closeWriteChannel();
            if (!mLockHolder.waitForFinished(10000))
                mLockHolder.kill();
            mLockHolder.waitForFinished(10000);
        }
        QString ignored;
        // mImmutable is cleared only when clearing the flag worked, so a later release, such as
        // the destructor's, tries again.
        if (mImmutable && setImmutable(false, ignored))
            mImmutable = false;
        if (mChmodded) {
            ::chmod(QFile::encodeName(mTarget).constData(), mMode);
            mChmodded = false;
        }
    }

private:
    bool startLockHolder(QString &why)
    {
        mLockHolder.setProgram(QStringLiteral(VANTREL_LOCKHOLDER));
        // The second argument picks the mode: "immediate" leaves others able to read, while
        // "exclusive" refuses even reads, as startUpWhileAnotherProcessWrites expects.
        mLockHolder.setArguments(
            {mDatabase, mKind == ExclusiveLock ? QStringLiteral("exclusive") : QStringLiteral("immediate")});
        mLockHolder.start();
        if (!mLockHolder.waitForStarted(10000)) {
            why = mLockHolder.errorString();
            return false;
        }
        // This waits for a whole line, up to 10 s for each chunk of output; if the holder stays
        // silent or ends, its standard error becomes the reason.
        while (!mLockHolder.canReadLine()) {
            if (!mLockHolder.waitForReadyRead(10000)) {
                why = QStringLiteral("the lock holder never held the lock: %1")
                          .arg(QString::fromLocal8Bit(mLockHolder.readAllStandardError()));
                return false;
            }
        }
        // Only the exact first line "locked" counts as holding the lock.
        return mLockHolder.readLine() == "locked\n";
    }

    bool setImmutable(bool on, QString &why)
    {
        // The ioctl calls need a descriptor, and a read-only open works for a file as well as a
        // directory.
        const int fd = ::open(QFile::encodeName(mTarget).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why = QStringLiteral("cannot open %1").arg(mTarget);
            return false;
        }
        int flags = 0;
        // The flags are read, changed and written back, so only FS_IMMUTABLE_FL changes and every
        // other attribute of the target stays as it was.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        // errno is saved before close, which may change it, so the message names the ioctl's
        // failure.
        const int error = errno;
        ::close(fd);
        if (!done)
            why = QStringLiteral("running as root, and the immutable flag cannot be set on %1 (%2): it needs "
                                 "CAP_LINUX_IMMUTABLE and a filesystem that has the flag")
                      .arg(mTarget, QString::fromLocal8Bit(std::strerror(error)));
        return done;
    }

    bool writable() const
    {
        // For a file, the probe is simply whether it can be opened for writing.
        if (mKind == ReadOnlyFile) {
            const int fd = ::open(QFile::encodeName(mTarget).constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        }
        // For a folder, the probe creates a new file; O_EXCL makes sure it is a new entry, and it
        // is removed at once so the folder is left unchanged.
        const QByteArray probe = QFile::encodeName(mTarget + QStringLiteral("/.probe"));
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
        }
        return fd >= 0;
    }

    Kind mKind;
    QString mDatabase;
    // The path whose flag or mode was changed, that is, the database or its folder; release
    // restores this path.
    QString mTarget;
    // Runs only for the lock kinds; the lock lasts exactly as long as this process does.
    QProcess mLockHolder;
    bool mImmutable = false;
    bool mChmodded = false;
    // The original mode bits, valid only while mChmodded is true.
    mode_t mMode = 0;
};

// What one try of a command left behind.
struct Attempt
{
    // Every error box shown up to the snapshot, including ones from earlier in the run.
    QList<FakeMessageBoxes::Box> errors;
    // How many boxes match the program's title; a nonzero count would mean a success notice
    // appeared.
    int savedBoxes = 0;
    // The table as another connection reads it at that moment, and once the obstacle is gone
    // (a file that cannot be written may hold a rollback that only a writer can finish).
    QStringList table;
    // Holds the error description when reading the table threw; table then stays empty and is not
    // compared.
    QString tableUnreadable;
    QStringList tableAfterRelease;
    QStringList list;
    // True only while the editor is visible and has not been accepted, so a successful save that
    // closes it reads as false.
    bool editorOpen = false;
    QString editorText;
    bool saved = false;
};

// Gives the handler and line each command's error text must name; every command other than add,
// edit and delete, here only "sample", falls to the last one.
QString location(const QString &command)
{
    if (command == QLatin1String("add"))
        return QStringLiteral("Form3.PushButton1_Click at line 132");
    if (command == QLatin1String("edit"))
        return QStringLiteral("Form3.PushButton1_Click at line 130");
    if (command == QLatin1String("delete"))
        return QStringLiteral("Form1.PushButton2_Click at line 104");
    return QStringLiteral("Form1.PushButton6_Click at line 100");
}

} // namespace

class TestRefusedWrites : public QObject
{
    Q_OBJECT
private slots:
    // Four blockers times four commands make 16 rows, named like "locked by another process: add";
    // reason is a case-insensitive pattern for the first line of the error text.
    void commandsTellAndLoseNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fromStart");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");

        const struct
        {
            const char *name;
            WriteBlocker::Kind kind;
            bool fromStart;
            const char *reason;
        } blockers[] = {
            {"locked by another process", WriteBlocker::Lock, false, "locked"},
            {"file made read-only while running", WriteBlocker::ReadOnlyFile, false,
             "I/O|read-?only|cannot be written"},
            {"folder made read-only while running", WriteBlocker::ReadOnlyFolder, false,
             "unable to open|cannot be opened|read-?only"},
            {"file read-only from the start", WriteBlocker::ReadOnlyFile, true, "read-?only|cannot be written"},
        };
        for (const auto &b : blockers) {
            for (const char *command : {"add", "edit", "delete", "sample"}) {
                QTest::addRow("%s: %s", b.name, command)
                    << int(b.kind) << b.fromStart << QString::fromLatin1(command) << QString::fromLatin1(b.reason);
            }
        }
    }

    void commandsTellAndLoseNothing()
    {
        QFETCH(int, kind);
        QFETCH(bool, fromStart);
        QFETCH(QString, command);
        QFETCH(QString, reason);

        if (kind == WriteBlocker::ReadOnlyFile && !fromStart && ::geteuid() != 0)
            QSKIP("Permissions do not reach a file the program already holds open; only the "
                  "immutable flag blocks it, and setting that takes root.");

        // Two rows are written before any blocker, so before is the reference every later table is
        // compared with.
        HardHarness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("Dentist"));
        h.addReminder(2, QDate(2030, 1, 2), QTime(7, 30, 0), QStringLiteral("Pills"));
        const QStringList before = h.table();

        WriteBlocker blocker(WriteBlocker::Kind(kind), h.databasePath());
        QString why;
        // When fromStart is true the blocker engages before load, so the program opens an already
        // blocked file; otherwise it engages after a clean load, against a file the program
        // already holds open.
        if (fromStart && !blocker.engage(why))
            QSKIP(qPrintable(why));
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(h.rows(), 2);
        QVERIFY(h.errors().isEmpty());
        if (!fromStart && !blocker.engage(why))
            QSKIP(qPrintable(why));

        // One snapshot records errors, table, list and editor state at a single moment; reading
        // the table may throw while a rollback is pending, so that error is kept instead of
        // failing the test.
        const auto snapshot = [&](Attempt &a, ReminderEditor *editor) {
            a.errors = h.errors();
            a.savedBoxes = h.messages.count(QStringLiteral("Vantrel"));
            try {
                a.table = h.table();
            } catch (const AppError &e) {
                a.tableUnreadable = e.description();
            }
            a.list = h.listMessages();
            if (editor) {
                a.editorOpen = editor->isVisible() && editor->result() != QDialog::Accepted;
                a.editorText = editor->messageEdit->toPlainText();
                a.saved = editor->saved();
            }
        };
        Attempt blocked, freed;
        // The text holds a line break and single quotes, and every check compares it unchanged.
        const QString typed = QStringLiteral("Water the plants\nand the 'cactus'");

        if (command == QLatin1String("add") || command == QLatin1String("edit")) {
            // The whole editor flow runs inside the modal hook: save while blocked, snapshot,
            // release, read the table, then save once more and snapshot again.
            f.showModal = [&](QWidget &w) {
                auto &editor = *qobject_cast<ReminderEditor *>(&w);
                editor.show();
                editor.messageEdit->setPlainText(typed);
                QTest::mouseClick(editor.saveButton, Qt::LeftButton);
                snapshot(blocked, &editor);
                blocker.release();
                // Read right after release, when another connection can finish a rollback the
                // blocked write left.
                blocked.tableAfterRelease = h.table();
                if (fromStart) {
                    // The engine opened the file read-only and keeps it so: the user is told again.
                    QTest::mouseClick(editor.saveButton, Qt::LeftButton);
                    snapshot(freed, &editor);
                    // With the file still read-only the second save fails too, so the editor is
                    // closed by rejecting it.
                    editor.reject();
                    return;
                }
                QTest::mouseClick(editor.saveButton, Qt::LeftButton);
                snapshot(freed, &editor);
            };
            if (command == QLatin1String("add"))
                f.addReminder();
            else
                f.editReminder();
        } else {
            const auto run = [&] {
                // The Yes answer is set before each run, so any confirmation question the command
                // asks is answered.
                h.messages.answers = {MessageAnswer::Yes};
                if (command == QLatin1String("delete"))
                    f.deleteReminder();
                else
                    f.loadSample();
            };
            run();
            snapshot(blocked, nullptr);
            blocker.release();
            blocked.tableAfterRelease = h.table();
            // A list emptied by a failed read has nothing to delete from: it is read again
            // first, as the next start would.
            if (h.rows() == 0)
                f.reloadReminders();
            run();
            snapshot(freed, nullptr);
        }

        // Told, where and why; nothing written.
        QVERIFY(!blocked.errors.isEmpty());
        const QString text = blocked.errors.first().text;
        QCOMPARE(blocked.errors.first().icon, MessageIcon::Warning);
        // The text must name the failing handler and line, followed by two carriage returns.
        QVERIFY2(text.contains(QStringLiteral("\r\nin Vantrel11/7/2013.") + location(command) + QStringLiteral("\r\r")),
                 qPrintable(text));
        // Only the first line of the error, up to the first CR LF, has to match the reason
        // pattern.
        QVERIFY2(text.section(QStringLiteral("\r\n"), 0, 0)
                     .contains(QRegularExpression(reason, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(text));
        if (blocked.tableUnreadable.isEmpty())
            QCOMPARE(blocked.table, before);
        else
            qInfo("while blocked the table could not be read: %s", qPrintable(blocked.tableUnreadable));
        QCOMPARE(blocked.tableAfterRelease, before);
        // A single box means only the write failed; more boxes occur only when a mid-write failure
        // leaves the later reads failing as well.
        if (blocked.errors.size() == 1) {
            QCOMPARE(blocked.list, (QStringList{QStringLiteral("Dentist"), QStringLiteral("Pills")}));
        } else {
            // A write that failed half-way through leaves a rollback only a writer can finish, so
            // the reads that follow fail too: each is reported, and the list stays empty until
            // the next successful read (nothing is gone from the file, as checked above).
            QVERIFY(kind == WriteBlocker::ReadOnlyFile && !fromStart);
            for (const FakeMessageBoxes::Box &box : blocked.errors.mid(1)) {
                QVERIFY2(box.text.contains(QStringLiteral(".Form1.listReminders at line 104\r\r"))
                             || box.text.contains(QStringLiteral(".Form1.GetLatestReminder at line 102\r\r")),
                         qPrintable(box.text));
            }
            QVERIFY(blocked.list.isEmpty());
        }
        const bool inEditor = command == QLatin1String("add") || command == QLatin1String("edit");
        if (inEditor) {
            QVERIFY(blocked.editorOpen);
            QCOMPARE(blocked.editorText, typed);
            QVERIFY(!blocked.saved);
            QCOMPARE(blocked.savedBoxes, 0); // no "Reminder saved."
        }

        if (fromStart) {
            // Still refused, and said so again; a new start opens the file writable.
            QCOMPARE(freed.errors.size(), blocked.errors.size() + 1);
            QCOMPARE(freed.table, before);
            // Destroying the window drops its connection, so the next load opens the file afresh,
            // now writable.
            h.form.reset();
            h.messages.boxes.clear();
            h.load();
            QVERIFY(h.loaded);
            h.messages.answers = {MessageAnswer::Yes};
            h.form->loadSample();
            QVERIFY(h.errors().isEmpty());
            // The sample adds one row to the two from before.
            QCOMPARE(h.table().size(), before.size() + 1);
            return;
        }

        // The same command goes through once the obstacle is gone.
        QCOMPARE(freed.errors.size(), blocked.errors.size());
        QStringList after = freed.table;
        if (command == QLatin1String("add")) {
            QVERIFY(freed.saved);
            QVERIFY(!freed.editorOpen);
            QCOMPARE(after.size(), 3);
            // The new row is the third; it ends with "|", the typed text and another "|", and
            // removing it leaves exactly the two rows from before.
            QVERIFY(after.last().endsWith(QStringLiteral("|") + typed + QStringLiteral("|")));
            after.removeLast();
            QCOMPARE(after, before);
        } else if (command == QLatin1String("edit")) {
            QVERIFY(freed.saved);
            QCOMPARE(after.size(), 2);
            // The edit lands on the first row, Dentist: that row takes the typed text and the
            // Pills row is unchanged.
            QVERIFY(after.first().contains(typed));
            QCOMPARE(after.last(), before.last());
        } else if (command == QLatin1String("delete")) {
            // Delete removes the first row, so only Pills is left in the table and in the list.
            QCOMPARE(after, before.mid(1));
            QCOMPARE(freed.list, QStringList{QStringLiteral("Pills")});
        } else {
            QCOMPARE(after.size(), 3);
            QVERIFY(after.last().contains(QStringLiteral("Sample Reminder")));
            // The sample row is appended after the two original rows, which stay as they were.
            QCOMPARE(after.mid(0, 2), before);
        }
        // The other process's row was never committed and never shown.
        QVERIFY(!after.join(QLatin1Char('\n')).contains(QStringLiteral("Uncommitted")));
        QVERIFY(!freed.list.contains(QStringLiteral("Uncommitted")));
    }

    // Another process in the middle of writing when the program starts: it starts with what
    // was committed; while even reading is refused it says why and ends, touching nothing.
    void startUpWhileAnotherProcessWrites_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("write transaction") << int(WriteBlocker::Lock);
        QTest::newRow("exclusive lock") << int(WriteBlocker::ExclusiveLock);
    }

    void startUpWhileAnotherProcessWrites()
    {
        QFETCH(int, kind);
        HardHarness h;
        h.addReminder(1, QDate(2030, 1, 1), QTime(9, 0, 0), QStringLiteral("Dentist"));
        const QStringList before = h.table();
        WriteBlocker blocker(WriteBlocker::Kind(kind), h.databasePath());
        QString why;
        // Here a blocker that cannot engage fails the test instead of skipping it.
        QVERIFY2(blocker.engage(why), qPrintable(why));

        MainWindow &f = h.load();
        // Under an immediate write transaction the program still reads what was committed, and the
        // alarm cycle finds it.
        if (kind == WriteBlocker::Lock) {
            QVERIFY(h.loaded);
            QVERIFY(h.messages.boxes.isEmpty());
            QCOMPARE(h.listMessages(), QStringList{QStringLiteral("Dentist")});
            QCOMPARE(f.alarmCycle().nextMessage(), QStringLiteral("Dentist"));
        } else {
            // Under an exclusive lock even reading is refused: the start fails with one box that
            // says locked, and the window is never shown.
            QVERIFY(!h.loaded);
            QCOMPARE(h.messages.boxes.size(), 1);
            QVERIFY2(h.messages.boxes.first().text.contains(QStringLiteral("locked")),
                     qPrintable(h.messages.boxes.first().text));
            QVERIFY(!f.isVisible());
        }
        blocker.release();
        // Read after release, the table is unchanged, so nothing was committed while the lock was
        // held.
        QCOMPARE(h.table(), before);
    }
};

// QTEST_MAIN, not the GUI-less form, because this test builds widgets and clicks buttons.
QTEST_MAIN(TestRefusedWrites)
#include "test_refusedwrites.moc"
