#pragma once

#include "platform/mediaplayer.h"

#include <QObject>
#include <QTimer>

#include <memory>

class QSoundEffect;

// The alarm's player on Qt Multimedia. QSoundEffect plays WAV files with seamless loops and
// little delay, which is what an alarm needs. Whatever cannot be played (a missing file, one
// that is not WAV, no audio output, a file that never finishes loading) reaches the error
// handler, always asynchronously, and only for the file set last.
class QtMediaPlayer final : public QObject, public MediaPlayer
{
    Q_OBJECT
public:
    // A file that has not become playable by then counts as unplayable.
    static constexpr int kLoadTimeoutMs = 4000;
    // The alarm plays at half volume.
    static constexpr float kVolume = 0.5f;

    explicit QtMediaPlayer(QObject *parent = nullptr);
    ~QtMediaPlayer() override;

    void setMode(const QString &mode, bool on) override;
    void close() override;
    void setURL(const QString &path) override;
    void setErrorHandler(std::function<void()> handler) override;
    void beep() override;

    // True while a sound is playing (or loading to play).
    bool isPlaying() const;

    // True when the file starts with a RIFF WAVE header.
    static bool looksLikeWave(const QString &path);

private:
    void fail(quint64 generation);

    std::unique_ptr<QSoundEffect> mEffect;
    std::function<void()> mErrorHandler;
    QTimer mLoadWatch;
    bool mLoop = false;
    quint64 mGeneration = 0;
};
