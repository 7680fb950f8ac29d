// The sound module loaded at run time: found, it plays; missing, an alarm still ends in a beep
// and says it cannot be heard.

#include "platform/soundmodule.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestSoundModule : public QObject
{
    Q_OBJECT
private slots:
    void missingModuleFailsLikeAnUnplayableFile()
    {
        SoundModulePlayer player(QStringLiteral("/nonexistent/vantrel-sound.so"));
        int failures = 0;
        QString problem;
        player.setErrorHandler([&] { ++failures; });
        player.setAudibilityHandler([&](const QString &line) { problem = line; });
        player.play(QStringLiteral(VANTREL_SOUND_MODULE_PATH), MediaPlayer::Loop::Repeat);
        // Reported later, never from within the call (the caller is mid-step then).
        QCOMPARE(failures, 0);
        QTRY_COMPARE(failures, 1);
        // The alert tells why nothing is heard: the desktop's beep it ends in is often silent.
        QCOMPARE(problem, SoundModulePlayer::MissingModule);
        QVERIFY(!player.preload());
        QVERIFY(!player.loadError().isEmpty());
        player.beep();
        player.stop();
    }

    // One that is there but will not load (damaged, or short of a library) is told apart.
    void unloadableModuleIsSaid()
    {
        QTemporaryDir dir;
        QFile damaged(dir.filePath(QStringLiteral("vantrel-sound.so")));
        QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("not a library") > 0);
        damaged.close();
        SoundModulePlayer player(damaged.fileName());
        QString problem;
        player.checkHeard([&](const QString &line) { problem = line; });
        QTRY_COMPARE(problem, SoundModulePlayer::UnloadableModule);
    }

    void realModuleGivesAPlayer()
    {
        SoundModulePlayer player(QStringLiteral(VANTREL_SOUND_MODULE_PATH));
        int failures = 0;
        player.setErrorHandler([&] { ++failures; });
        QVERIFY2(player.preload(), qPrintable(player.loadError()));
        // The module's player takes over the handler: a file it cannot play reaches it.
        player.play(QStringLiteral("/nonexistent/alarm.wav"), MediaPlayer::Loop::Once);
        QTRY_COMPARE(failures, 1);
        player.stop();
    }
};

QTEST_MAIN(TestSoundModule)
#include "test_soundmodule.moc"
