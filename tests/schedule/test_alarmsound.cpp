// The alarm sound: falling back when the chosen file cannot play, the sound test, the choice
// of the file, and the real player's refusals.

#include "fakes/fakefiledialog.h"
#include "fakes/fakemediaplayer.h"
#include "fakes/fakemessageboxes.h"
#include "platform/filesystem.h"
#include "platform/sound/pulseloop.h"
#include "platform/sound/qtmediaplayer.h"
#include "schedule/alarmsound.h"
#include "store/reminderstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kBeepMs = 20;

bool makeFile(const QString &path, const QByteArray &content = "sound")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

struct SoundFixture
{
    SoundFixture() : files(folder.path()), sound(player, files, dialog, messages, kBeepMs)
    {
        chosen = folder.filePath(QStringLiteral("chosen.wav"));
        fallback = files.besideProgram(QStringLiteral("alarm.wav"));
    }

    // The alarm's three sound steps, as the cycle takes them.
    void ring()
    {
        sound.setLoop(true);
        sound.close();
        sound.play(chosen);
    }

    QTemporaryDir folder;
    RealFileSystem files;
    FakeMediaPlayer player;
    FakeFileDialog dialog;
    FakeMessageBoxes messages;
    AlarmSound sound;
    QString chosen;
    QString fallback;
};

} // namespace

class TestAlarmSound : public QObject
{
    Q_OBJECT

private slots:
    void chosenFilePlaysInALoop()
    {
        SoundFixture f;
        QVERIFY(makeFile(f.chosen));
        f.ring();
        QCOMPARE(f.player.calls, (QStringList{"stop", "play " + f.chosen + " repeat"}));
        QCOMPARE(f.sound.state(), AlarmSound::State::Alarm);
    }

    // A sound that cannot be played is not silent: the program's own file, then the beep.
    void fallbackChain_data()
    {
        QTest::addColumn<bool>("chosenExists");
        QTest::addColumn<bool>("chosenPlays");
        QTest::addColumn<bool>("defaultExists");
        QTest::addColumn<bool>("defaultPlays");
        QTest::addColumn<QString>("heard"); // "chosen", "default" or "beep"
        QTest::newRow("chosen missing") << false << false << true << true << "default";
        QTest::newRow("chosen unplayable") << true << false << true << true << "default";
        QTest::newRow("both missing") << false << false << false << false << "beep";
        QTest::newRow("chosen missing, default unplayable") << false << false << true << false << "beep";
        QTest::newRow("both unplayable") << true << false << true << false << "beep";
    }
    void fallbackChain()
    {
        QFETCH(bool, chosenExists);
        QFETCH(bool, chosenPlays);
        QFETCH(bool, defaultExists);
        QFETCH(bool, defaultPlays);
        QFETCH(QString, heard);
        SoundFixture f;
        if (chosenExists)
            QVERIFY(makeFile(f.chosen));
        if (defaultExists)
            QVERIFY(makeFile(f.fallback));
        if (!chosenPlays)
            f.player.failing.insert(f.chosen);
        if (!defaultPlays)
            f.player.failing.insert(f.fallback);

        f.ring();
        // The real player reports asynchronously; twice at most, once for each file.
        f.player.fail();
        f.player.fail();

        if (heard == QLatin1String("default")) {
            QCOMPARE(f.player.current, f.fallback);
            QCOMPARE(f.sound.state(), AlarmSound::State::DefaultAlarm);
            QCOMPARE(f.player.beeps, 0);
            return;
        }
        QCOMPARE(f.sound.state(), AlarmSound::State::Beeping);
        QVERIFY(f.player.current.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(f.player.beeps >= 3, 2000);
        f.sound.close();
        const int beeps = f.player.beeps;
        QTest::qWait(4 * kBeepMs);
        QCOMPARE(f.player.beeps, beeps);
        QCOMPARE(f.player.calls.last(), QStringLiteral("stop"));
    }

    // A reminder's own sound comes first, swelling; when it cannot play, the main window's
    // stands in with the same swell. With every file gone the beep is all, and the alert is told.
    void ownSoundComesFirst()
    {
        SoundFixture f;
        ReminderDetails own;
        own.sound = f.folder.filePath(QStringLiteral("own.wav"));
        own.swellSeconds = 10;
        QVERIFY(makeFile(own.sound));
        QVERIFY(makeFile(f.chosen));
        f.sound.setLoop(true);
        f.sound.play(f.chosen, own);
        QCOMPARE(f.player.calls.last(), "play " + own.sound + " repeat swell 10");
        f.player.failing.insert(own.sound);
        QVERIFY(f.player.fail());
        QCOMPARE(f.player.calls.last(), "play " + f.chosen + " repeat swell 10");
        QCOMPARE(f.sound.state(), AlarmSound::State::Alarm);

        QSignalSpy unheard(&f.sound, &AlarmSound::unheard);
        QVERIFY(QFile::remove(own.sound) && QFile::remove(f.chosen));
        f.sound.close();
        f.sound.play(f.chosen, own);
        QCOMPARE(f.sound.state(), AlarmSound::State::Beeping);
        QTRY_COMPARE(unheard.count(), 1);
        QCOMPARE(unheard.at(0).at(0).toString(),
                 QStringLiteral("The alarm sound cannot be heard: its sound file %1 is missing.")
                     .arg(QDir::toNativeSeparators(own.sound)));
        f.sound.close();
    }

    // The sound test plays the file once; a file that will not play stays silent there.
    void soundTestHasNoFallback()
    {
        SoundFixture f;
        QVERIFY(makeFile(f.chosen));
        QVERIFY(makeFile(f.fallback));
        f.player.failing.insert(f.chosen);
        f.sound.test(f.chosen);
        QCOMPARE(f.player.calls, (QStringList{"stop", "play " + f.chosen + " once"}));
        QVERIFY(f.player.fail());
        QCOMPARE(f.player.calls.size(), 2);
        QCOMPARE(f.player.beeps, 0);
    }

    void soundTestNeedsAPlainFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plays");
        QTest::newRow("plain file") << "chosen.wav" << true;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no such file") << "missing.wav" << false;
        QTest::newRow("folder") << "folder.wav" << false;
        QTest::newRow("hidden file") << ".hidden.wav" << false;
    }
    void soundTestNeedsAPlainFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, plays);
        SoundFixture f;
        QVERIFY(makeFile(f.chosen));
        QVERIFY(makeFile(f.folder.filePath(QStringLiteral(".hidden.wav"))));
        QVERIFY(QDir(f.folder.path()).mkdir(QStringLiteral("folder.wav")));
        const QString text = name.trimmed().isEmpty() ? name : f.folder.filePath(name);
        f.sound.test(text);
        QCOMPARE(!f.player.calls.isEmpty(), plays);
        QVERIFY(f.messages.boxes.isEmpty());
    }

    void chooseFile()
    {
        SoundFixture f;
        f.dialog.answer = QStringLiteral("/home/me/bell.wav");
        QCOMPARE(f.sound.chooseFile(nullptr), std::optional<QString>(QStringLiteral("/home/me/bell.wav")));
        QCOMPARE(f.dialog.shownTitle, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"));
        QCOMPARE(f.dialog.shownFilter, QStringLiteral("Wav Files (*.wav)"));

        f.dialog.cancel = true;
        QCOMPARE(f.sound.chooseFile(nullptr), std::optional<QString>());
        QCOMPARE(f.dialog.opened, 2);
    }

    // The real player tells what it cannot play through its handler, later, and only for the
    // file played last.
    void realPlayerRefusals()
    {
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("notes.wav"));
        QVERIFY(makeFile(text, "these are not samples"));
        QVERIFY(!QtMediaPlayer::looksLikeWave(text));
        QVERIFY(QtMediaPlayer::looksLikeWave(QStringLiteral(VANTREL_RESOURCES "/alarm.wav")));

        QtMediaPlayer player;
        int errors = 0;
        player.setErrorHandler([&] { ++errors; });
        player.play(text, MediaPlayer::Loop::Once);
        QCOMPARE(errors, 0);
        QTRY_COMPARE(errors, 1);

        player.play(dir.filePath(QStringLiteral("missing.wav")), MediaPlayer::Loop::Once);
        player.stop();
        QTest::qWait(50);
        QCOMPARE(errors, 1);
    }

    // A WAV file too large to hold in memory is refused as one that is not WAV, with one line in
    // the log, and the fallbacks take over. Sparse, it costs the disk nothing.
    void oversizedSoundIsRefused()
    {
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("big.wav"));
        QByteArray header("RIFF\xf4\xff\xff\x7fWAVEfmt ", 16);
        // 16-bit mono PCM at 8 kHz, and a data chunk claiming two gigabytes.
        header += QByteArray::fromHex("1000000001000100401f0000803e00000200100064617461f0ffff7f");
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(header) == header.size());
        QVERIFY(file.resize(QtMediaPlayer::kMaxFileBytes + 1));
        file.close();
        QVERIFY(QtMediaPlayer::looksLikeWave(big));

        QtMediaPlayer player;
        int errors = 0;
        player.setErrorHandler([&] { ++errors; });
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^The alarm sound cannot be played: .*/big\\.wav is "
                                                               "larger than 50 MB$")));
        player.play(big, MediaPlayer::Loop::Repeat);
        QTRY_COMPARE(errors, 1);
        QVERIFY(!PulseLoop::start(big, QtMediaPlayer::kVolume));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestAlarmSound test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_alarmsound.moc"
