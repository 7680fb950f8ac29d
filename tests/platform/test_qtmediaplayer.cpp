// The real alarm player against a sound server of the test's own, which dies and comes back.

#include "platform/sound/qtmediaplayer.h"
#include "platform/sound/sinkwatch.h"
#include "platform/sound/swell.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A PulseAudio server with one null sink, on a socket in a folder of its own.
class SoundServer
{
public:
    explicit SoundServer(const QString &folder) : mFolder(folder) {}
    ~SoundServer() { stop(); }

    QString address() const { return QStringLiteral("unix:") + socket(); }
    QString socket() const { return mFolder + QStringLiteral("/native"); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mFolder);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mFolder);
        env.insert(QStringLiteral("HOME"), mFolder);
        env.remove(QStringLiteral("PULSE_SERVER"));
        // Off the session bus, where the session's own server holds the sound server's name.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        env.remove(QStringLiteral("DISPLAY"));
        mServer.setProcessEnvironment(env);
        mServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mServer.start(QStringLiteral("pulseaudio"),
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
                       "--log-level=error", "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket(),
                       "--load=module-null-sink sink_name=test_sink"});
        for (int i = 0; i < 100; ++i) {
            if (ask({"info"}).contains("test_sink"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // Killed, the way a crash ends it.
    void stop()
    {
        mServer.kill();
        mServer.waitForFinished(5000);
    }

    // Some stream is playing into the sink.
    bool playing() { return ask({"list", "short", "sinks"}).contains("RUNNING"); }
    bool hasStreams() { return !ask({"list", "short", "sink-inputs"}).trimmed().isEmpty(); }
    void setMuted(bool muted) { ask({"set-sink-mute", "test_sink", muted ? "1" : "0"}); }

private:
    QByteArray ask(QStringList args)
    {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), QStringList{"-s", address()} + args);
        if (!pactl.waitForFinished(5000))
            pactl.kill();
        return pactl.readAllStandardOutput();
    }

    QString mFolder;
    QProcess mServer;
};

} // namespace

class TestQtMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    // A swell rises evenly in decibels, from a tenth of full volume (-20 dB) to full at its end.
    void swellRisesEvenlyInLoudness()
    {
        using std::chrono::milliseconds;
        const auto decibels = [](milliseconds at) { return 20 * std::log10(Swell::gain(at, 10)); };
        QCOMPARE(Swell::gain(milliseconds(0), 10), Swell::kStartGain);
        QVERIFY(qAbs(decibels(milliseconds(2500)) + 15) < 0.01);
        QVERIFY(qAbs(decibels(milliseconds(5000)) + 10) < 0.01);
        QCOMPARE(Swell::gain(milliseconds(10000), 10), 1.0f);
        QCOMPARE(Swell::gain(milliseconds(90000), 10), 1.0f);
        QCOMPARE(Swell::gain(milliseconds(0), 0), 1.0f);
    }

    // No sound server anywhere (none named, none to start): libpulse waits for one in silence,
    // the player says so.
    void noSoundServerIsSaid()
    {
        QTemporaryDir folder;
        QFile config(folder.filePath(QStringLiteral("client.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("autospawn = no\n");
        config.close();
        qunsetenv("PULSE_SERVER");
        qputenv("PULSE_CLIENTCONFIG", config.fileName().toUtf8());
        qputenv("PULSE_RUNTIME_PATH", folder.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", folder.path().toUtf8());
        QtMediaPlayer player;
        QStringList heard;
        player.setAudibilityHandler([&](const QString &problem) { heard << problem; });
        player.play(QStringLiteral(VANTREL_RESOURCES "/alarm.wav"), MediaPlayer::Loop::Repeat);
        QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList{SinkWatch::NoServer}, 6000);
        player.stop();
    }

    // A server that dies while the alarm loops and comes back only after Qt has given up on
    // it: the loop is heard again, stops when told, and the next alarm is heard too. Meanwhile
    // the player says when it cannot be heard: muted, and without a server.
    void anAlarmOutlivesItsSoundServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            QSKIP("needs pulseaudio and pactl");
        QTemporaryDir folder;
        SoundServer server(folder.path());
        QVERIFY(server.start());
        // Before Qt Multimedia first looks for a server.
        qputenv("PULSE_SERVER", server.address().toUtf8());

        QtMediaPlayer player;
        int errors = 0;
        player.setErrorHandler([&] { ++errors; });
        QStringList heard;
        player.setAudibilityHandler([&](const QString &problem) { heard << problem; });
        const QString alarm = QStringLiteral(VANTREL_RESOURCES "/alarm.wav");
        player.play(alarm, MediaPlayer::Loop::Repeat);
        QTRY_VERIFY_WITH_TIMEOUT(server.playing(), 10000);
        QTRY_COMPARE(heard, QStringList{QString()});
        server.setMuted(true);
        QTRY_COMPARE(heard.last(), SinkWatch::Muted);
        server.setMuted(false);
        QTRY_COMPARE(heard.last(), QString());

        server.stop();
        QTRY_COMPARE(heard.last(), SinkWatch::NoServer);
        // Past Qt's one retry three seconds after the loss.
        QTest::qWait(4500);
        QVERIFY(server.start());
        QTRY_VERIFY_WITH_TIMEOUT(server.playing(), 10000);
        QTRY_COMPARE(heard.last(), QString());

        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!server.hasStreams(), 5000);
        player.play(alarm, MediaPlayer::Loop::Repeat);
        QTRY_VERIFY_WITH_TIMEOUT(server.playing(), 10000);
        player.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!server.hasStreams(), 5000);
        QCOMPARE(errors, 0);
    }
};

QTEST_MAIN(TestQtMediaPlayer)
#include "test_qtmediaplayer.moc"
