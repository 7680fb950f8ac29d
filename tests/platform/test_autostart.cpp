// Starting at login through the XDG autostart folder: the entry's text, that desktops start
// exactly this program from it, and failures that say where and why.
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Status = AutostartResult::Status;
// Lets QTest data columns and QFETCH hold the status enum, as the unsafe-path rows need.
Q_DECLARE_METATYPE(AutostartResult::Status)

namespace {
QString readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so a missing entry fails the
    // comparison instead of stopping the test here.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only when the open works and every byte is written, so a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stand-in program that notes the path it was started as.
bool writeProgram(const QString &path, const QString &marker)
{
    // Creates every missing parent folder, such as "My Programs/Vantrel 2", before the script is
    // written.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // $0 is the path the shell was started as, and printf '%s' adds no newline, so the marker's
    // text can be compared with the program path exactly.
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n";
    // The owner's execute bit is what lets gio start the script.
    return writeFile(path, script)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Keeps an environment variable as it was before the test changed it.
class EnvGuard
{
public:
    // Records whether the variable was set as well as its value, so a variable that was unset is
    // unset again instead of being left set to empty.
    explicit EnvGuard(const char *name) : mName(name), mHad(qEnvironmentVariableIsSet(name)), mValue(qgetenv(name)) {}
    ~EnvGuard()
    {
        // Runs at scope end, so the variable is put back even when a failed check returns early.
        if (mHad)
            qputenv(mName, mValue);
        else
            qunsetenv(mName);
    }

private:
    const char *mName;
    bool mHad;
    QByteArray mValue;
};
} // namespace

// Each test here works in a temporary folder of its own.
class TestAutostartEntry : public QObject
{
    Q_OBJECT
private slots:
    // Desktops and users read this file: its text stays the same from version to version.
    void entryTextIsExact_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        // A plain path is only wrapped in double quotes.
        QTest::newRow("plain") << QStringLiteral("/opt/vantrel/vantrel") << QStringLiteral(R"("/opt/vantrel/vantrel")");
        QTest::newRow("escapes") << QStringLiteral(R"(/opt/a "b" $c `d` \e/vantrel)")
                                 << QStringLiteral(R"("/opt/a \\"b\\" \\$c \\`d\\` \\\\e/vantrel")");
        // A percent sign is doubled to %%, and the quoted path follows /usr/bin/env.
        QTest::newRow("percent") << QStringLiteral("/opt/100% sure/vantrel")
                                 << QStringLiteral(R"(/usr/bin/env "/opt/100%% sure/vantrel")");
    }
    void entryTextIsExact()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir tmp;
        // The folder is given, so the test never touches the user's real autostart folder.
        XdgAutostart autostart(program, tmp.filePath(QStringLiteral("autostart")));
        QVERIFY(autostart.enable().ok());
        // The whole file is compared, so key order and the final newline are fixed as well.
        QCOMPARE(readAll(tmp.filePath(QStringLiteral("autostart/vantrel.desktop"))),
                 QStringLiteral("[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Vantrel\n"
                                "Comment=Reminders with an alarm when they fall due\n"
                                "Exec=%1\n"
                                "Icon=vantrel\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n")
                     .arg(exec));
    }

    void entryStartsExactlyThisProgram_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("opt/vantrel") << QStringLiteral("vantrel");
        QTest::newRow("blanks") << QStringLiteral("My Programs/Vantrel 2") << QStringLiteral("vantrel");
        // Quotes, shell characters and a backslash that a launcher would act on if the path were
        // not quoted and escaped.
        QTest::newRow("odd") << QStringLiteral("it's \"odd\" $HOME `id` \\ ;&|<>~*?#()=[]")
                             << QStringLiteral("vantrel");
        // Field codes such as %f and %%u must reach the program as plain text instead of being
        // replaced by the launcher.
        QTest::newRow("percent") << QStringLiteral("100% sure %f %%u") << QStringLiteral("vantrel");
        // A trailing blank would be lost if the path were split or trimmed.
        QTest::newRow("trailing") << QStringLiteral("ends in blank ") << QStringLiteral("vantrel");
        // The entry goes by the executable's own name.
        QTest::newRow("renamed") << QStringLiteral("bin") << QStringLiteral("reminders");
    }
    void entryStartsExactlyThisProgram()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString program = tmp.filePath(folder + QLatin1Char('/') + name);
        const QString marker = tmp.filePath(QStringLiteral("started-as"));
        QVERIFY(writeProgram(program, marker));

        XdgAutostart autostart(program, tmp.filePath(QStringLiteral("config/autostart")));
        // The entry is named after the executable's file name, so the "renamed" row expects
        // reminders.desktop.
        const QString entry = tmp.filePath(QStringLiteral("config/autostart/%1.desktop").arg(name));
        const AutostartResult result = autostart.enable();
        QVERIFY2(result.ok(), qPrintable(result.reason));
        // The result reports the exact file it wrote.
        QCOMPARE(result.location, entry);
        const AutostartState state = autostart.isEnabled();
        QVERIFY(state.result.ok() && state.enabled);

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // Validation is optional: without desktop-file-validate this check is passed over and the
        // launch still runs.
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {entry});
            QVERIFY(validate.waitForFinished(30000));
            const QByteArray output = validate.readAllStandardOutput() + validate.readAllStandardError();
            // Warnings fail the row even when the exit code is 0, and the validator's output
            // becomes the failure message.
            QVERIFY2(validate.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
        }

        // GLib's launcher reads the entry the way desktops do: it must start this program and
        // nothing else, with the path as one argument.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        // The skip comes after enable and validation, so those checks have already run for the
        // row.
        if (gio.isEmpty())
            QSKIP("gio is not installed: the entry was not launched");
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        // gio can return before the script has run, so the marker is polled for up to 20 seconds
        // until it has content.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20000);
        // Equality shows the path arrived as one argument, with no splitting, expansion or
        // field-code substitution.
        QCOMPARE(readAll(marker), program);
    }

    void folderFollowsXdgConfigHome()
    {
        QTemporaryDir tmp;
        // Declared before the variable is changed, so its destructor restores it when the test
        // ends.
        EnvGuard keep("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("cfg")).toUtf8());
        // With no folder given, the folder comes from XDG_CONFIG_HOME: here cfg/autostart under
        // the temporary folder.
        XdgAutostart autostart(QStringLiteral("/opt/v/vantrel"));
        QCOMPARE(autostart.folder(), tmp.filePath(QStringLiteral("cfg/autostart")));
        // Missing folders are made on the first write.
        QVERIFY(autostart.enable().ok());
        // Neither cfg nor cfg/autostart existed before enable.
        QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("cfg/autostart/vantrel.desktop"))));
    }

    void enableReplacesAndDisableRemovesOnlyThisEntry()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("autostart"));
        const QString entry = folder + QStringLiteral("/vantrel.desktop");
        QVERIFY(QDir().mkpath(folder));
        // A neighbouring entry that must come through enable and disable unchanged.
        QVERIFY(writeFile(folder + QStringLiteral("/other.desktop"), "keep"));
        // A stale entry pointing elsewhere, which enable must overwrite.
        QVERIFY(writeFile(entry, "[Desktop Entry]\nExec=/old/place/vantrel\n"));
        XdgAutostart autostart(QStringLiteral("/opt/v/vantrel"), folder);

        QVERIFY(autostart.enable().ok());
        QVERIFY(readAll(entry).contains(QStringLiteral("\nExec=\"/opt/v/vantrel\"\n")));
        const AutostartResult removed = autostart.disable();
        QVERIFY(removed.ok());
        // Disable reports the path it removed.
        QCOMPARE(removed.location, entry);
        QVERIFY(!QFileInfo::exists(entry));
        const AutostartState state = autostart.isEnabled();
        QVERIFY(state.result.ok() && !state.enabled);
        // Nothing there is nothing to remove: no failure.
        QVERIFY(autostart.disable().ok());
        QCOMPARE(readAll(folder + QStringLiteral("/other.desktop")), QStringLiteral("keep"));
    }
};

// Calls that must fail, from blocked folders and from program paths that may never be written.
class TestAutostartFailures : public QObject
{
    Q_OBJECT
private slots:
    void failuresSayWhereAndWhy_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("disableFails");
        QTest::addColumn<bool>("lookFails");
        // An ordinary file where the folder should be makes enable fail, while disable and the
        // look succeed because no entry can exist.
        QTest::newRow("autostart is a file") << QStringLiteral("file") << false << false;
        // A non-empty folder where the entry should be makes every call fail.
        QTest::newRow("entry is a folder") << QStringLiteral("folder") << true << true;
        // Enable cannot write, but there is nothing to remove or find.
        QTest::newRow("read-only folder") << QStringLiteral("readonly") << false << false;
        // With no permissions at all, even whether the entry exists is unknown, so all three calls
        // fail.
        QTest::newRow("locked folder") << QStringLiteral("locked") << true << true;
    }
    void failuresSayWhereAndWhy()
    {
        QFETCH(QString, setup);
        QFETCH(bool, disableFails);
        QFETCH(bool, lookFails);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("autostart"));
        const QString entry = folder + QStringLiteral("/vantrel.desktop");
        if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(folder, "not a folder"));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(entry + QStringLiteral("/inside")));
        } else {
            // Root is not held back by permission bits, so the last two rows would not fail as
            // expected.
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QDir().mkpath(folder));
            // A locked folder hides whether the entry is in it.
            const bool locked = setup == QLatin1String("locked");
            if (locked)
                QVERIFY(writeFile(entry, "[Desktop Entry]\n"));
            // The locked folder gets no permissions; the read-only one keeps read and enter but
            // not write.
            QVERIFY(QFile::setPermissions(folder, locked ? QFile::Permissions() : QFile::ReadOwner | QFile::ExeOwner));
        }

        XdgAutostart autostart(QStringLiteral("/opt/v/vantrel"), folder);
        const AutostartResult enabled = autostart.enable();
        const AutostartResult disabled = autostart.disable();
        const AutostartState state = autostart.isEnabled();
        // Restored before any check, so a failing comparison cannot leave a tree that
        // QTemporaryDir cannot remove.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Any call that fails must say Failed, name the entry's path and give a reason.
        for (const AutostartResult &failure : {enabled, disabled, state.result}) {
            if (failure.ok())
                continue;
            QCOMPARE(failure.status, Status::Failed);
            QCOMPARE(failure.location, entry);
            QVERIFY(!failure.reason.isEmpty());
        }
        QVERIFY(!enabled.ok());
        QCOMPARE(!disabled.ok(), disableFails);
        QCOMPARE(!state.result.ok(), lookFails);
        // A failed look never reports the entry as enabled.
        QVERIFY(!state.enabled);
    }

    // A line break would end the Exec line and let the rest of the path add keys; a relative
    // path depends on where the program happened to start; no file name, no entry to name.
    void unsafeProgramPathsWriteNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<Status>("status");
        // The line break would end the Exec line and start a second Exec key.
        QTest::newRow("line break") << QStringLiteral("/tmp/a\nExec=/bin/evil/vantrel") << Status::Failed;
        QTest::newRow("control character") << QStringLiteral("/tmp/a\tb/vantrel") << Status::Failed;
        QTest::newRow("relative") << QStringLiteral("bin/vantrel") << Status::Failed;
        // Ends in .. instead of a file name, and is expected to fail, not to count as unknown.
        QTest::newRow("parent folder") << QStringLiteral("/opt/..") << Status::Failed;
        // A trailing slash leaves an empty file name, so there is no entry name and the program
        // counts as unknown.
        QTest::newRow("no file name") << QStringLiteral("/opt/") << Status::ProgramUnknown;
        QTest::newRow("not known") << QString() << Status::ProgramUnknown;
    }
    void unsafeProgramPathsWriteNothing()
    {
        QFETCH(QString, program);
        QFETCH(Status, status);
        QTemporaryDir tmp;
        // The folder does not exist yet, and the last check shows it is never made.
        XdgAutostart autostart(program, tmp.filePath(QStringLiteral("a/autostart")));
        const AutostartResult result = autostart.enable();
        QCOMPARE(result.status, status);
        QVERIFY(!result.reason.isEmpty());
        // An unknown program makes every call say so; for Failed rows only enable is checked.
        if (status == Status::ProgramUnknown) {
            QCOMPARE(autostart.disable().status, status);
            QCOMPARE(autostart.isEnabled().result.status, status);
        }
        // Nothing at all may appear under the temporary folder, not even the parent folder a.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

int main(int argc, char **argv)
{
    // One application object serves both test classes and is created before either runs.
    QCoreApplication app(argc, argv);
    TestAutostartEntry entry;
    TestAutostartFailures failures;
    // The bitwise or runs both classes in turn and exits non-zero if either had failures.
    return QTest::qExec(&entry, argc, argv) | QTest::qExec(&failures, argc, argv);
}

#include "test_autostart.moc"
