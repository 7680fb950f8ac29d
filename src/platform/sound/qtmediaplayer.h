#pragma once

#include "platform/mediaplayer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

class PulseLoop;
class SinkWatch;
class QSoundEffect;

// The alarm's player on Qt Multimedia. QSoundEffect plays WAV files with seamless loops and
// little delay, which is what an alarm needs. Whatever cannot be played (a missing file, one
// that is not WAV, a file that never finishes loading, a test sound without an audio output)
// reaches the error handler, always asynchronously, and only for the file played last.
// A loop outlives its sound server: once Qt's connection has been lost (Qt gives up on a
// server that is not back soon), loops play on a PulseLoop, which connects again by itself;
// while no server answers, the system beep stands in.
class QtMediaPlayer final : public QObject, public MediaPlayer
{
    Q_OBJECT
public:
    // A file that has not become playable by then counts as unplayable.
    static constexpr int kLoadTimeoutMs = 4000;
    // How often a loop that should sound is checked, and started again when it does not.
    static constexpr int kKeepAliveMs = 1000;
    // The alarm plays at half volume.
    static constexpr float kVolume = 0.5f;
    // How often a swell raises the volume: in steps too small to hear.
    static constexpr int kSwellStepMs = 50;
    // A larger file is not played: it would be held in memory whole, decoded (a WAV file is about
    // as large as its samples), and the alarm's fallbacks are there for it.
    static constexpr qint64 kMaxFileBytes = 50 * 1024 * 1024;

    explicit QtMediaPlayer(QObject *parent = nullptr);
    ~QtMediaPlayer() override;

    void play(const QString &file, Loop loop, int swellSeconds = 0) override;
    void stop() override;
    void setErrorHandler(std::function<void()> handler) override;
    void beep() override;
    void setAudibilityHandler(std::function<void(const QString &problem)> handler) override;
    void checkHeard(std::function<void(const QString &problem)> answer) override;

    // True while a sound is playing (or loading to play, or waiting for a sound server).
    bool isPlaying() const;

    // True when the file starts with a RIFF WAVE header.
    static bool looksLikeWave(const QString &path);

private:
    void startEffect(const QString &file);
    void startOwnLoop();
    void dropEffect();
    void keepLoopSounding();
    void swellStep();
    // How far the swell has come; nothing before the sound has begun.
    std::chrono::milliseconds swellElapsed() const;
    void fail(quint64 generation);
    void startHeardCheck();
    void answerHeard(const QString &problem);

    std::unique_ptr<QSoundEffect> mEffect;
    std::unique_ptr<PulseLoop> mOwnLoop;
    std::function<void()> mErrorHandler;
    std::function<void(const QString &)> mAudibilityHandler;
    // The watch that answers checkHeard(), and who waits for its first word.
    std::unique_ptr<SinkWatch> mHeardCheck;
    std::vector<std::function<void(const QString &)>> mHeardAnswers;
    QTimer mHeardTimeout;
    // Watches the output while something plays.
    std::unique_ptr<SinkWatch> mSinkWatch;
    QTimer mLoadWatch;
    QTimer mKeepAlive;
    // Runs only while a sound swells; the clock counts from the sound's first moment.
    QTimer mSwellTimer;
    QElapsedTimer mSwellClock;
    int mSwellSeconds = 0;
    // The loop that should sound until stop(); empty when none.
    QString mLoopFile;
    bool mLoop = false;
    // Qt's sound connection was lost, and with it Qt's sound for the rest of the run.
    bool mQtSoundLost = false;
    quint64 mGeneration = 0;
};
