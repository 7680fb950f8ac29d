// Where an export may write: a regular file is replaced whole, keeping its mode, also through a
// link of the user's own; a device, a pipe or a folder, and another user's link, are refused
// with one line and left exactly as they were.

#include "calendar/calendartransfer.h"
#include "fakes/testmain.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QByteArray Text = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";

QByteArray path(const QString &file)
{
    return QFile::encodeName(file);
}

// The file's type and mode bits, links not followed.
mode_t modeOf(const QString &file)
{
    struct stat st = {};
    return ::lstat(path(file).constData(), &st) == 0 ? st.st_mode : 0;
}

bool write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    // A regular file keeps its mode; the user's own (relative) link stays a link, and the file it
    // leads to is replaced in its own folder.
    void regularFilesReplacedWhole()
    {
        QTemporaryDir links, documents;
        const QString target = documents.filePath(QStringLiteral("reminders.ics"));
        const QString link = links.filePath(QStringLiteral("latest.ics"));
        QVERIFY(write(target, "old"));
        QVERIFY(::chmod(path(target).constData(), 0640) == 0);
        const QByteArray relative = "../" + path(QFileInfo(documents.path()).fileName()) + "/reminders.ics";
        QVERIFY(::symlink(relative.constData(), path(link).constData()) == 0);
        CalendarTransfer::writeFile(link, Text);
        QVERIFY(S_ISLNK(modeOf(link)));
        QCOMPARE(contents(target), Text);
        QCOMPARE(modeOf(target), mode_t(S_IFREG | 0640));
        QCOMPARE(entries(links.path()), QStringList{QStringLiteral("latest.ics")});
        QCOMPARE(entries(documents.path()), QStringList{QStringLiteral("reminders.ics")});
    }

    void refusedTargetsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const QString notRegular = QStringLiteral("is not a regular file; nothing was exported.");
        QTest::newRow("named pipe") << "fifo" << notRegular;
        QTest::newRow("folder") << "folder" << notRegular;
        QTest::newRow("own link to a named pipe") << "link to fifo" << notRegular;
        QTest::newRow("own link to a device") << "link to device" << notRegular;
        QTest::newRow("another user's link") << "others link"
                                             << "is a link owned by another user; nothing was exported.";
    }
    void refusedTargetsLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        const QString device = dir.filePath(QStringLiteral("null"));
        const QString plain = dir.filePath(QStringLiteral("plain.ics"));
        QString target = dir.filePath(QStringLiteral("target.ics"));
        QVERIFY(::mkfifo(path(pipe).constData(), 0600) == 0);
        QVERIFY(write(plain, "theirs"));
        if (kind == QLatin1String("fifo")) {
            target = pipe;
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target.ics")));
        } else if (kind == QLatin1String("link to fifo")) {
            QVERIFY(QFile::link(pipe, target));
        } else if (kind == QLatin1String("link to device")) {
            // A node of the test's own, never one of the machine's: were the check missing, only
            // this one would be replaced.
            if (::mknod(path(device).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
            QVERIFY(QFile::link(device, target));
        } else {
            QVERIFY(QFile::link(plain, target));
            if (::lchown(path(target).constData(), 65534, 65534) != 0)
                QSKIP("giving a link to another user needs root");
        }
        const mode_t before = modeOf(target);
        const QStringList there = entries(dir.path());

        QCOMPARE(errorOf([&] { CalendarTransfer::writeFile(target, Text); }), target + QLatin1Char(' ') + reason);
        QCOMPARE(modeOf(target), before);
        QCOMPARE(entries(dir.path()), there);
        QCOMPARE(contents(plain), QByteArray("theirs"));
        if (kind == QLatin1String("link to device"))
            QVERIFY(S_ISCHR(modeOf(device)));
    }
};

QTEST_GUILESS_MAIN(TestExportFile)
#include "test_exportfile.moc"
