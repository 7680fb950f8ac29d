#include "platform/qtmediaplayer.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

QtMediaPlayer::QtMediaPlayer(QObject *parent) : QObject(parent)
{
    mLoadWatch.setSingleShot(true);
    mLoadWatch.setInterval(kLoadTimeoutMs);
    connect(&mLoadWatch, &QTimer::timeout, this, [this] {
        if (mEffect && mEffect->status() != QSoundEffect::Ready)
            fail(mGeneration);
    });
}

QtMediaPlayer::~QtMediaPlayer() = default;

void QtMediaPlayer::setMode(const QString &mode, bool on)
{
    if (mode.compare(QStringLiteral("loop"), Qt::CaseInsensitive) == 0)
        mLoop = on;
}

void QtMediaPlayer::close()
{
    ++mGeneration;
    mLoadWatch.stop();
    if (mEffect) {
        mEffect->stop();
        mEffect.reset();
    }
}

bool QtMediaPlayer::looksLikeWave(const QString &path)
{
    // Only a regular file: opening a pipe or a device could wait for ever, and the alarm with it.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

void QtMediaPlayer::setURL(const QString &path)
{
    close();
    const quint64 generation = mGeneration;
    const QString file = QDir::fromNativeSeparators(path);

    // QSoundEffect keeps loading for ever on a file that is not WAV, and plays into nothing
    // without an output: both are known now, and reported the way a decoding error is.
    if (!looksLikeWave(file) || QMediaDevices::audioOutputs().isEmpty()) {
        QTimer::singleShot(0, this, [this, generation] { fail(generation); });
        return;
    }

    mEffect = std::make_unique<QSoundEffect>();
    QSoundEffect *effect = mEffect.get();
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, generation] {
        if (effect->status() == QSoundEffect::Error)
            QTimer::singleShot(0, this, [this, generation] { fail(generation); });
    });
    effect->setLoopCount(mLoop ? QSoundEffect::Infinite : 1);
    effect->setVolume(kVolume);
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
    mLoadWatch.start();
}

void QtMediaPlayer::fail(quint64 generation)
{
    // A sound replaced or closed since has nothing to report.
    if (generation != mGeneration)
        return;
    close();
    if (mErrorHandler)
        mErrorHandler();
}

void QtMediaPlayer::setErrorHandler(std::function<void()> handler)
{
    mErrorHandler = std::move(handler);
}

void QtMediaPlayer::beep()
{
    QApplication::beep();
}

bool QtMediaPlayer::isPlaying() const
{
    return mEffect && (mEffect->isPlaying() || mEffect->status() == QSoundEffect::Loading);
}
