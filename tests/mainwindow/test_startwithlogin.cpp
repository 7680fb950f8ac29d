// Starting at login: the entry RegStuff writes through the XDG autostart folder, and the
// warning when it cannot.
#include "mainwindow/regstuff.h"
#include "mainwindow/startwithlogin.h"
#include "platform/runkey.h"
#include "fakes/fakemessageboxes.h"
#include "fakes/fakerunkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A stand-in program that notes the path it was started as.
bool writeProgram(const QString &path, const QString &marker)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray script = "#!/bin/sh\nprintf '%s' \"$0\" > '" + marker.toUtf8() + "'\n";
    return writeFile(path, script)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Keeps an environment variable as it was before the test changed it.
class EnvGuard
{
public:
    explicit EnvGuard(const char *name) : mName(name), mHad(qEnvironmentVariableIsSet(name)),
                                          mValue(qgetenv(name)) {}
    ~EnvGuard()
    {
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
}

class TestAutostartEntry : public QObject
{
    Q_OBJECT
private slots:
    void entryStartsExactlyThisProgram_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QStringLiteral("opt/vantrel");
        QTest::newRow("blanks") << QStringLiteral("My Programs/Vantrel 2");
        QTest::newRow("odd") << QStringLiteral("it's \"odd\" $HOME `id` \\ ;&|<>~*?#()=[]");
        QTest::newRow("percent") << QStringLiteral("100% sure %f %%u");
        QTest::newRow("trailing") << QStringLiteral("ends in blank ");
    }
    void entryStartsExactlyThisProgram()
    {
        QFETCH(QString, folder);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString program = tmp.filePath(folder + QStringLiteral("/vantrel"));
        const QString marker = tmp.filePath(QStringLiteral("started-as"));
        QVERIFY(writeProgram(program, marker));

        XdgAutostart autostart(tmp.filePath(QStringLiteral("config/autostart")));
        FakeMessageBoxes boxes;
        StartWithLogin login(autostart, boxes, program);
        QVERIFY(login.AddToStartup());
        QVERIFY(boxes.boxes.isEmpty());

        const QString entry = tmp.filePath(QStringLiteral("config/autostart/vantrel.desktop"));
        const QString text = readAll(entry);
        QVERIFY2(text.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(text.contains(QStringLiteral("\nName=Vantrel\n")));
        QVERIFY(text.contains(QStringLiteral("\nX-GNOME-Autostart-enabled=true\n")));
        QVERIFY(text.contains(QStringLiteral("\nExec=\"")) || text.contains(QStringLiteral("\nExec=/usr/bin/env \"")));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {entry});
            QVERIFY(validate.waitForFinished(30000));
            const QByteArray output = validate.readAllStandardOutput() + validate.readAllStandardError();
            QVERIFY2(validate.exitCode() == 0 && output.trimmed().isEmpty(), output.constData());
        }

        // GLib's launcher reads the entry the way desktops do: it must start this program and
        // nothing else, with the path as one argument.
        const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
        if (gio.isEmpty())
            QSKIP("gio is not installed: the entry was not launched");
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAllStandardError().constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 20000);
        QCOMPARE(readAll(marker), program);
    }

    // Desktops and users read this file: its text stays the same from version to version.
    void entryTextIsExact_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/opt/vantrel/vantrel") << QStringLiteral(R"("/opt/vantrel/vantrel")");
        QTest::newRow("escapes") << QStringLiteral(R"(/opt/a "b" $c `d` \e/vantrel)")
                                 << QStringLiteral(R"("/opt/a \\"b\\" \\$c \\`d\\` \\\\e/vantrel")");
        QTest::newRow("percent") << QStringLiteral("/opt/100% sure/vantrel")
                                 << QStringLiteral(R"(/usr/bin/env "/opt/100%% sure/vantrel")");
    }
    void entryTextIsExact()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QTemporaryDir tmp;
        XdgAutostart autostart(tmp.filePath(QStringLiteral("autostart")));
        FakeMessageBoxes boxes;
        QVERIFY(StartWithLogin(autostart, boxes, program).AddToStartup());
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

    void folderFollowsXdgConfigHome()
    {
        QTemporaryDir tmp;
        EnvGuard keep("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("cfg")).toUtf8());
        XdgAutostart autostart;
        QCOMPARE(autostart.folder(), tmp.filePath(QStringLiteral("cfg/autostart")));
        // Missing folders are made on the first write.
        FakeMessageBoxes boxes;
        QVERIFY(StartWithLogin(autostart, boxes, QStringLiteral("/opt/v/vantrel")).AddToStartup());
        QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("cfg/autostart/vantrel.desktop"))));
    }

    void removeDeletesTheEntry()
    {
        QTemporaryDir tmp;
        XdgAutostart autostart(tmp.filePath(QStringLiteral("autostart")));
        FakeMessageBoxes boxes;
        StartWithLogin login(autostart, boxes, QStringLiteral("/opt/v/vantrel"));
        const QString entry = tmp.filePath(QStringLiteral("autostart/vantrel.desktop"));
        QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("autostart"))));
        QVERIFY(writeFile(tmp.filePath(QStringLiteral("autostart/other.desktop")), "keep"));
        QVERIFY(login.AddToStartup());
        QVERIFY(QFileInfo::exists(entry));
        QVERIFY(login.RemoveFromStartup());
        QVERIFY(!QFileInfo::exists(entry));
        // Nothing there is nothing to remove: no failure.
        QVERIFY(login.RemoveFromStartup());
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(readAll(tmp.filePath(QStringLiteral("autostart/other.desktop"))), QStringLiteral("keep"));
    }

};

class TestStartupFailures : public QObject
{
    Q_OBJECT
private slots:
    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("autostart is a file") << QStringLiteral("file");
        QTest::newRow("entry is a folder") << QStringLiteral("folder");
        QTest::newRow("read-only folder") << QStringLiteral("readonly");
    }
    void failedWriteIsReported()
    {
        QFETCH(QString, setup);
        QTemporaryDir tmp;
        const QString folder = tmp.filePath(QStringLiteral("autostart"));
        const QString entry = folder + QStringLiteral("/vantrel.desktop");
        if (setup == QLatin1String("file")) {
            QVERIFY(writeFile(folder, "not a folder"));
        } else if (setup == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(entry + QStringLiteral("/inside")));
        } else {
            if (geteuid() == 0)
                QSKIP("root writes into read-only folders");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }

        XdgAutostart autostart(folder);
        FakeMessageBoxes boxes;
        StartWithLogin login(autostart, boxes, QStringLiteral("/opt/v/vantrel"));
        const bool written = login.AddToStartup();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!written);
        QCOMPARE(boxes.boxes.size(), 1);
        const FakeMessageBoxes::Box box = boxes.boxes[0];
        QCOMPARE(box.style, 48);
        QCOMPARE(box.title, QStringLiteral("Vantrel"));
        QVERIFY2(box.text.contains(entry), qPrintable(box.text));
        const RunKeyResult result = autostart.SetRegValue(RegRoot::HKEY_LOCAL_MACHINE, RegStuff::RunSubKey,
                                                          QStringLiteral("vantrel"), QStringLiteral("/opt/v/vantrel"));
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        QVERIFY2(box.text.contains(result.reason), qPrintable(box.text));
    }

    void failedRemoveIsReported()
    {
        QTemporaryDir tmp;
        const QString entry = tmp.filePath(QStringLiteral("autostart/vantrel.desktop"));
        QVERIFY(QDir().mkpath(entry + QStringLiteral("/inside")));
        XdgAutostart autostart(tmp.filePath(QStringLiteral("autostart")));
        FakeMessageBoxes boxes;
        QVERIFY(!StartWithLogin(autostart, boxes, QStringLiteral("/opt/v/vantrel")).RemoveFromStartup());
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].style, 48);
        QVERIFY(boxes.boxes[0].text.contains(entry));
    }

    void unsafeInputWritesNothing()
    {
        QTemporaryDir tmp;
        XdgAutostart autostart(tmp.filePath(QStringLiteral("a/autostart")));
        // A line break would end the Exec line and let the rest of the path add keys.
        FakeMessageBoxes boxes;
        QVERIFY(!StartWithLogin(autostart, boxes, QStringLiteral("/tmp/a\nExec=/bin/evil/vantrel")).AddToStartup());
        QCOMPARE(boxes.boxes.size(), 1);
        // Value names stay inside the folder, and only the Run key is kept.
        for (const QString &name : {QStringLiteral("../escape"), QStringLiteral(".."), QString()})
            QVERIFY(!autostart.SetRegValue(RegRoot::HKEY_LOCAL_MACHINE, RegStuff::RunSubKey, name,
                                           QStringLiteral("/opt/v/vantrel")).ok);
        QVERIFY(!autostart.SetRegValue(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\OTHER\\"),
                                       QStringLiteral("vantrel"), QStringLiteral("/opt/v/vantrel")).ok);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
};

class TestRegStuff : public QObject
{
    Q_OBJECT
private slots:
    void runEntryPointsAtTheRunningProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << QStringLiteral("/opt/vantrel/vantrel") << QStringLiteral("vantrel");
        QTest::newRow("root") << QStringLiteral("/vantrel") << QStringLiteral("vantrel");
        QTest::newRow("renamed") << QStringLiteral("/home/u/bin/reminders") << QStringLiteral("reminders");
    }
    void runEntryPointsAtTheRunningProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        FakeRunKey runKey;
        FakeMessageBoxes boxes;
        StartWithLogin login(runKey, boxes, program);
        QVERIFY(login.AddToStartup());
        QCOMPARE(runKey.calls, QStringList{QStringLiteral("set 80000002 SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\ %1 = %2")
                                               .arg(name, program)});
        QVERIFY(login.RemoveFromStartup());
        QCOMPARE(runKey.calls.last(),
                 QStringLiteral("delete 80000002 SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\RUN\\ %1").arg(name));
        QVERIFY(runKey.values.isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestAutostartEntry entry;
    TestStartupFailures failures;
    TestRegStuff regStuff;
    return QTest::qExec(&entry, argc, argv) | QTest::qExec(&failures, argc, argv)
           | QTest::qExec(&regStuff, argc, argv);
}

#include "test_startwithlogin.moc"
