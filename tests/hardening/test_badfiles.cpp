// Unusable files beside the program and unusable settings: the program starts all the same,
// with the default where a value cannot be used, and nothing crashes.

#include "fakes/testmain.h"
#include "hardening/hardharness.h"

#include "alert/alertdialog.h"
#include "editor/remindereditor.h"
#include "schedule/alarmcycle.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <QtEndian>

#include "platform/sound/qtmediaplayer.h"

#include <QCryptographicHash>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A well-formed PNG signature and header chunk that promise a picture of this size, and
// nothing after them.
QByteArray bogusPngHeader(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    char field[4];
    qToBigEndian(width, field);
    ihdr.append(field, 4);
    qToBigEndian(height, field);
    ihdr.append(field, 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian(quint32(13), field);
    out.append(field, 4);
    out.append(ihdr);
    qToBigEndian(crc32(ihdr), field);
    out.append(field, 4);
    return out;
}

// A bitmap file header that promises a 24-bit picture of this size, and no pixels.
QByteArray bogusBmpHeader(qint32 width, qint32 height)
{
    QByteArray out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    qToLittleEndian(quint32(54 + quint64(width) * 3 * height), out.data() + 2);
    qToLittleEndian(quint32(54), out.data() + 10);
    qToLittleEndian(quint32(40), out.data() + 14);
    qToLittleEndian(width, out.data() + 18);
    qToLittleEndian(height, out.data() + 22);
    qToLittleEndian(quint16(1), out.data() + 26);
    qToLittleEndian(quint16(24), out.data() + 28);
    return out;
}

// A file of a gigabyte that takes no room on the disk.
QString hugeSparseFile(HardHarness &h, const QString &name)
{
    const QString path = h.writeFile(name, "not really");
    QFile file(path);
    if (!file.resize(qint64(1) << 30))
        qFatal("cannot grow %s", qPrintable(path));
    return path;
}

// What start-up must make of a settings file: the snooze interval row, whether start with
// login is ticked, whether the splash shows.
struct Expected
{
    int row = 1;
    bool startWithLogin = false;
    bool splash = true;
};

// A named pipe standing where a file is expected. Opening it for reading would wait for a
// writer for ever; a watcher thread plays the writer, so a program that opens it carries on
// (with nothing to read) and the test can tell that it did.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path) : mPath(QFile::encodeName(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkfifo(mPath.constData(), 0600) != 0)
            qFatal("cannot make the pipe %s", mPath.constData());
        mThread = std::thread([this] {
            while (!mStop) {
                const int fd = ::open(mPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++mOpenedForReading;
                    (void)::write(fd, "garbage", 7);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoWatch()
    {
        mStop = true;
        mThread.join();
    }
    // How often someone opened the pipe to read from it.
    int openedForReading() const { return mOpenedForReading; }

private:
    QByteArray mPath;
    std::atomic<bool> mStop{false};
    std::atomic<int> mOpenedForReading{0};
    std::thread mThread;
};

// The file's size, modification time to the nanosecond and the hash of its first 16 MiB:
// enough to see any write, without reading a gigabyte.
QByteArray fileHash(const QString &path)
{
    struct stat st;
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(file.read(16 << 20));
    return hash.result().toHex() + ' ' + QByteArray::number(qint64(st.st_size)) + ' '
           + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

} // namespace

Q_DECLARE_METATYPE(Expected)

// Settings files that are damaged, hand-edited or hostile.
class TestBadSettings : public QObject
{
    Q_OBJECT
private slots:
    void startUpUsesTheDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Expected>("expected");

        QTest::newRow("random bytes") << randomBytes(64 * 1024, 7) << Expected{};
        QTest::newRow("NUL bytes") << QByteArray(4096, '\0') << Expected{};
        QTest::newRow("one endless line") << QByteArray(4 * 1024 * 1024, 'A') << Expected{};
        QTest::newRow("garbage around good lines") << QByteArray(
            "\xff\xfe\x01\x02[[[\n=\n[Vantrel]\n\x80\x81=\xc3\x28\nOftenIndex=3\nWindows Startup=On\n==\n\x01\x02")
                                                   << Expected{3, true, true};
        QTest::newRow("numbers that are words")
            << QByteArray("[Vantrel]\nOftenIndex=three\nShowAgain=never\n") << Expected{1, false, true};
        QTest::newRow("row 0") << QByteArray("[Vantrel]\nOftenIndex=0\n") << Expected{};
        QTest::newRow("row 7") << QByteArray("[Vantrel]\nOftenIndex=7\n") << Expected{};
        QTest::newRow("row -3") << QByteArray("[Vantrel]\nOftenIndex=-3\n") << Expected{};
        QTest::newRow("row past 16 bits") << QByteArray("[Vantrel]\nOftenIndex=65538\n") << Expected{};
        QTest::newRow("row with a fraction") << QByteArray("[Vantrel]\nOftenIndex=2.5\n") << Expected{};
        QTest::newRow("row in hex") << QByteArray("[Vantrel]\nOftenIndex=0x3\n") << Expected{};
        QTest::newRow("row of a million digits")
            << QByteArray("[Vantrel]\nOftenIndex=") + QByteArray(1000000, '4') + "\n"
            << Expected{};
        QTest::newRow("row with blanks") << QByteArray("[Vantrel]\nOftenIndex=  4  \n") << Expected{4, false, true};
        QTest::newRow("show again, as a fraction")
            << QByteArray("[Vantrel]\nShowAgain=1.0\n") << Expected{1, false, false};
        QTest::newRow("show again, as a list") << QByteArray("[Vantrel]\nShowAgain=1, 1\n") << Expected{};
        QTest::newRow("values that are lists")
            << QByteArray("[Vantrel]\nOftenIndex=2, 3\nWindows Startup=On, On\nMinimized=On,\n") << Expected{};
        QTest::newRow("byte arrays") << QByteArray(
            "[Vantrel]\nOftenIndex=@ByteArray(2)\nWindows Startup=@ByteArray(On)\n")
                                     << Expected{};
        QTest::newRow("variant of an unknown type")
            << QByteArray("[Vantrel]\nOftenIndex=@Variant(\\0\\0\\x7f\\xff\\0garbage)\n") << Expected{};
        // A serialized string list that claims two billion entries.
        QTest::newRow("variant claiming a huge list")
            << QByteArray("[Vantrel]\nShowAgain=@Variant(\\0\\0\\0\\v\\x7f\\xff\\xff\\xff)\nOftenIndex=5\n")
            << Expected{5, false, true};
        QTest::newRow("variant claiming a huge text")
            << QByteArray("[Vantrel]\nOftenIndex=@Variant(\\0\\0\\0\\n\\x7f\\xff\\xff\\xfe)\n") << Expected{};
        QTest::newRow("variant of a huge map")
            << QByteArray("[Vantrel]\nOftenIndex=@Variant(\\0\\0\\0\\b\\xff\\xff\\xff\\xff)\n") << Expected{};
        QTest::newRow("keys in another section only")
            << QByteArray("[General]\nOftenIndex=4\n[Other]\nWindows Startup=On\n") << Expected{};
        QTest::newRow("settings file is a folder") << QByteArray() << Expected{};
    }

    void startUpUsesTheDefaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(Expected, expected);

        HardHarness h;
        h.writeFile(QStringLiteral("Splash/picture.png"), png(40, 30));
        if (QByteArray(QTest::currentDataTag()) == "settings file is a folder") {
            QVERIFY(QDir().mkpath(h.settingsPath()));
            h.useSettingsAt(h.settingsPath());
        } else {
            h.useSettingsFile(content);
        }
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(f.selectedSnoozeRow(), expected.row);
        QCOMPARE(f.startAtLoginBox->isChecked(), expected.startWithLogin);
        QVERIFY(!f.startHiddenBox->isChecked());
        QCOMPARE(h.splashShown(), expected.splash);
        const QString defaultSound = h.files.besideProgram(QStringLiteral("alarm.wav"));
        QCOMPARE(f.soundFileEdit->text(), defaultSound);
        QVERIFY(h.messages.boxes.isEmpty());

        // The next start reads what this one stored over the damage.
        f.snoozeIntervalList->setCurrentItem(f.snoozeIntervalList->topLevelItem(5));
        h.form.reset();
        h.iniSettings.reset();
        h.useSettingsAt(h.settingsPath());
        *h.splashClock = LeapingClock();
        MainWindow &again = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(again.soundFileEdit->text(), defaultSound);
        if (!QFileInfo(h.settingsPath()).isDir())
            QCOMPARE(again.selectedSnoozeRow(), 6);
    }
};

// Alarm sound paths with characters that trip up naive code.
class TestOddAlarmPaths : public QObject
{
    Q_OBJECT
private slots:
    void startUpKeepsOrReplaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("kept");

        QTest::newRow("quotes") << QStringLiteral("it's \"loud\".wav") << true << true;
        QTest::newRow("blanks around") << QStringLiteral("  my  alarm  .wav  ") << true << true;
        QTest::newRow("newline") << QStringLiteral("two\nlines.wav") << true << true;
        QTest::newRow("emoji") << QStringLiteral("\u23f0 wake up \U0001F413.wav") << true << true;
        QTest::newRow("percent signs") << QStringLiteral("100% %1 %2 %s %n %%.wav") << true << true;
        QTest::newRow("hash and question mark") << QStringLiteral("#1 alarm?.wav") << true << true;
        QTest::newRow("backslash") << QStringLiteral("back\\slash.wav") << true << true;
        QStringList deep(14, QString(250, QLatin1Char('d')));
        deep << QStringLiteral("alarm.wav");
        QTest::newRow("long but valid") << deep.join(QLatin1Char('/')) << true << true;
        QTest::newRow("longer than any path")
            << QString(5000, QLatin1Char('x')) + QStringLiteral(".wav") << false << false;
        QTest::newRow("missing") << QStringLiteral("gone %1.wav") << false << false;
        QTest::newRow("a folder") << QStringLiteral("folder.wav/") << true << true;
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("only blanks") << QStringLiteral("   ") << false << false;
    }

    void startUpKeepsOrReplaces()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(bool, kept);

        HardHarness h;
        const bool folder = name.endsWith(QLatin1Char('/'));
        QString path = name.trimmed().isEmpty() ? name : h.folder.filePath(QStringLiteral("sounds/") + name);
        if (folder)
            path.chop(1);
        if (create) {
            if (folder)
                QVERIFY(QDir().mkpath(path));
            else
                h.writeFile(QStringLiteral("sounds/") + name, "RIFF\x24\0\0\0WAVEfmt ");
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
        h.fakeSettings.values[QStringLiteral("Alarm")] = path;
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        const QString shown = kept ? path : h.files.besideProgram(QStringLiteral("alarm.wav"));
        QCOMPARE(f.soundFileEdit->text(), shown);
        QCOMPARE(h.fakeSettings.values.value(QStringLiteral("Alarm")), shown);

        // "Test Alarm Sound" plays exactly that file, or nothing when it is no file.
        QTest::mouseClick(f.testSoundButton, Qt::LeftButton);
        QVERIFY(h.messages.boxes.isEmpty());
        if (kept && !folder)
            QCOMPARE(h.player.current, path);
        else
            QVERIFY(h.player.current.isEmpty());
        // And the alarm itself never goes silent over it.
        f.alarmCycle().sound().setLoop(true);
        f.alarmCycle().sound().play(f.soundFileEdit->text());
        QVERIFY(!h.player.current.isEmpty() || h.player.beeps > 0);
    }
};

// Files beside the program that are not what their names promise.
class TestBadFilesBesideProgram : public QObject
{
    Q_OBJECT
private slots:
    void startUpCarriesOn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("huge");
        QTest::addColumn<bool>("usable");

        const struct
        {
            const char *label;
            const char *file;
        } files[] = {{"cursor", "HAND-M.CUR"}, {"splash", "Splash/picture.bmp"}};
        for (const auto &f : files) {
            const QString file = QString::fromLatin1(f.file);
            QTest::addRow("%s: text", f.label) << file << QByteArray("This is not a cursor.\n") << false << false;
            QTest::addRow("%s: empty", f.label) << file << QByteArray() << false << false;
            QTest::addRow("%s: a gigabyte", f.label) << file << QByteArray() << true << false;
            QTest::addRow("%s: random bytes", f.label) << file << randomBytes(256 * 1024, 11) << false << false;
            QTest::addRow("%s: png header of 60000 x 60000", f.label)
                << file << bogusPngHeader(60000, 60000) << false << false;
            QTest::addRow("%s: png header of 5000 x 5000", f.label)
                << file << bogusPngHeader(5000, 5000) << false << false;
            QTest::addRow("%s: png header of 2^31 x 1", f.label)
                << file << bogusPngHeader(0x7fffffffu, 1) << false << false;
            QTest::addRow("%s: bitmap header of 30000 x 30000", f.label)
                << file << bogusBmpHeader(30000, 30000) << false << false;
            QTest::addRow("%s: bitmap header of -1 x -2^31", f.label)
                << file << bogusBmpHeader(-1, INT32_MIN) << false << false;
            QTest::addRow("%s: a real picture", f.label) << file << png(32, 32) << false << true;
        }
        QTest::addRow("cursor: a picture too large for a pointer")
            << QStringLiteral("HAND-M.CUR") << png(600, 600) << false << false;

        const QString skin = QStringLiteral("x/o.cjs");
        QTest::addRow("skin: binary with NULs") << skin << randomBytes(64 * 1024, 5) << false << false;
        QByteArray noNul = randomBytes(64 * 1024, 9);
        noNul.replace('\0', '\x80');
        QTest::addRow("skin: bytes that are not UTF-8") << skin << noNul << false << false;
        QTest::addRow("skin: a gigabyte") << skin << QByteArray() << true << false;
        QTest::addRow("skin: two megabytes of rules")
            << skin << QByteArray("QPushButton { color: red; }\n").repeated(80000) << false << false;
        // Text that passes every check but nests deeper than any parser should recurse.
        QTest::addRow("skin: deep nesting")
            << skin << QByteArray("QWidget ") + QByteArray(500000, '{') << false << true;
        QTest::addRow("skin: deep brackets")
            << skin << QByteArray("QWidget { color: rgb") + QByteArray(500000, '(') << false << true;
        QTest::addRow("skin: unbalanced garbage")
            << skin << QByteArray("}}}{{;;::@@@ \"\\\n/*").repeated(20000) << false << true;
        QTest::addRow("skin: a real skin") << skin << QByteArray("QPushButton { color: navy; }") << false << true;
    }

    void startUpCarriesOn()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(bool, huge);
        QFETCH(bool, usable);

        HardHarness h;
        h.realSkin = true;
        if (huge)
            hugeSparseFile(h, file);
        else
            h.writeFile(file, content);
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QVERIFY(h.messages.boxes.isEmpty());
        // Shown and laid out, so the style sheet is parsed and the pointers are in use.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        if (file == QLatin1String("HAND-M.CUR")) {
            QCOMPARE(f.addButton->cursor().shape(), usable ? Qt::BitmapCursor : Qt::ArrowCursor);
            // The editor loads the same file for its own button.
            ReminderEditor editor(*h.platform, f.store(), {});
            QCOMPARE(editor.saveButton->cursor().shape(), usable ? Qt::BitmapCursor : Qt::ArrowCursor);
        } else if (file.startsWith(QLatin1String("Splash/"))) {
            QCOMPARE(h.splashShown(), usable);
            QVERIFY(!f.splash->isVisible());
        } else {
            QCOMPARE(!f.styleSheet().isEmpty(), usable);
        }
        // The window still works: a reminder goes in and shows.
        f.loadSample();
        QCOMPARE(h.rows(), 1);
        QVERIFY(h.messages.boxes.isEmpty());
    }

    // A pipe where the pointer picture or the alarm sound should be must not stall the
    // program: start-up, the editor, the alert and the alarm all go on.
    void pipesAreNotWaitedOn()
    {
        HardHarness h;
        FifoWatch cursor(h.files.besideProgram(QStringLiteral("HAND-M.CUR")));
        FifoWatch sound(h.folder.filePath(QStringLiteral("pipe.wav")));
        h.fakeSettings.values[QStringLiteral("Alarm")] = h.folder.filePath(QStringLiteral("pipe.wav"));
        MainWindow &f = h.load();
        QVERIFY(h.loaded);
        QCOMPARE(f.addButton->cursor().shape(), Qt::ArrowCursor);
        ReminderEditor editor(*h.platform, f.store(), {});
        QCOMPARE(editor.saveButton->cursor().shape(), Qt::ArrowCursor);
        AlertDialog alert(*h.platform);
        QCOMPARE(alert.findChild<QPushButton *>()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(cursor.openedForReading(), 0);

        // The pipe is kept as the chosen sound (it exists), but the real player refuses it
        // without reading, so the alarm falls back to the program's own sound.
        QCOMPARE(f.soundFileEdit->text(), h.folder.filePath(QStringLiteral("pipe.wav")));
        QtMediaPlayer player;
        bool failed = false;
        player.setErrorHandler([&] { failed = true; });
        player.play(f.soundFileEdit->text(), MediaPlayer::Loop::Repeat);
        QTRY_VERIFY(failed);
        QVERIFY(!QtMediaPlayer::looksLikeWave(f.soundFileEdit->text()));
        QCOMPARE(sound.openedForReading(), 0);
    }

    // A file in the database's place that is not a reminder database: the user is told, the
    // program ends, and the file is left exactly as it was, with nothing new beside it.
    void aForeignDatabaseIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("text") << QByteArray("ID;Reminder\n1;Dentist\n") << QString();
        QTest::newRow("random bytes") << randomBytes(64 * 1024, 3) << QString();
        QTest::newRow("a database header and garbage")
            << QByteArray("SQLite format 3\0", 16) + randomBytes(8192, 4) << QString();
        QTest::newRow("another program's database") << QByteArray() << QStringLiteral("delete");
        QTest::newRow("another program's database, write-ahead log") << QByteArray() << QStringLiteral("wal");
        QTest::newRow("a gigabyte of nothing") << QByteArray() << QStringLiteral("huge");
    }

    void aForeignDatabaseIsLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);

        HardHarness h(false);
        const QString database = h.databasePath();
        if (kind == QLatin1String("huge")) {
            hugeSparseFile(h, QStringLiteral("dbReminders.mdb"));
        } else if (!kind.isEmpty()) {
            RawDatabase(database, true)
                .exec(QStringLiteral("create table notes (id integer primary key, body text);"
                                     "insert into notes (body) values ('keep me');"));
            QProcess sqlite;
            sqlite.start(QStringLiteral("sqlite3"), {database, QStringLiteral("pragma journal_mode=%1;").arg(kind)});
            if (!sqlite.waitForFinished(10000) || sqlite.exitCode() != 0)
                QSKIP("the sqlite3 shell is needed to set the journal mode");
        } else {
            h.writeFile(QStringLiteral("dbReminders.mdb"), content);
        }
        const QByteArray before = fileHash(database);
        const QStringList filesBefore = QDir(h.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

        MainWindow &f = h.load();
        QVERIFY(!h.loaded);
        QCOMPARE(h.messages.boxes.size(), 1);
        QVERIFY2(h.messages.boxes.first().text.contains(QDir::toNativeSeparators(database)),
                 qPrintable(h.messages.boxes.first().text));
        QVERIFY(!f.isVisible());
        h.form.reset();
        QCOMPARE(fileHash(database), before);
        QCOMPARE(QDir(h.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), filesBefore);
    }
};

// A damaged settings value can make Qt ask for tens of gigabytes at once; the C library says
// no and Qt carries on with the value unusable. Under AddressSanitizer that refusal must be a
// null pointer as well, not the end of the run.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

int main(int argc, char *argv[])
{
    return runTestClasses<QApplication, TestBadSettings, TestOddAlarmPaths, TestBadFilesBesideProgram>(argc, argv);
}

#include "test_badfiles.moc"
