#include "platform/sound/qtmediaplayer.h"

#include "platform/sound/pulseloop.h"
#include "platform/sound/sinkwatch.h"
#include "platform/sound/swell.h"

#include <QApplication>
#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

Q_LOGGING_CATEGORY(soundPlayerLog, "vantrel.sound", QtWarningMsg)

QtMediaPlayer::QtMediaPlayer(QObject *parent) : QObject(parent)
{
    mLoadWatch.setSingleShot(true);
    mLoadWatch.setInterval(kLoadTimeoutMs);
    connect(&mLoadWatch, &QTimer::timeout, this, [this] {
        if (mEffect && mEffect->status() != QSoundEffect::Ready)
            fail(mGeneration);
    });
    // A server that takes this long to answer would not play the alarm in time either.
    mHeardTimeout.setSingleShot(true);
    mHeardTimeout.setInterval(kLoadTimeoutMs);
    connect(&mHeardTimeout, &QTimer::timeout, this, [this] { answerHeard(SinkWatch::NoServer); });
    mKeepAlive.setInterval(kKeepAliveMs);
    connect(&mKeepAlive, &QTimer::timeout, this, &QtMediaPlayer::keepLoopSounding);
    mSwellTimer.setInterval(kSwellStepMs);
    connect(&mSwellTimer, &QTimer::timeout, this, &QtMediaPlayer::swellStep);
}

QtMediaPlayer::~QtMediaPlayer()
{
    stop();
}

void QtMediaPlayer::stop()
{
    ++mGeneration;
    mSinkWatch.reset();
    mKeepAlive.stop();
    mSwellTimer.stop();
    mSwellSeconds = 0;
    mLoopFile.clear();
    dropEffect();
}

void QtMediaPlayer::dropEffect()
{
    mLoadWatch.stop();
    mOwnLoop.reset();
    if (mEffect) {
        // Its own stop is no loss of the server.
        disconnect(mEffect.get(), nullptr, this, nullptr);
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

void QtMediaPlayer::play(const QString &path, Loop loop, int swellSeconds)
{
    stop();
    mLoop = loop == Loop::Repeat;
    mSwellSeconds = std::max(0, swellSeconds);
    mSwellClock.invalidate();
    const quint64 generation = mGeneration;
    const QString file = QDir::fromNativeSeparators(path);
    const bool noOutput = QMediaDevices::audioOutputs().isEmpty();

    const bool tooLarge = QFileInfo(file).size() > kMaxFileBytes;
    if (tooLarge)
        qCWarning(soundPlayerLog, "The alarm sound cannot be played: %s is larger than %lld MB",
                  qPrintable(QDir::toNativeSeparators(file)), kMaxFileBytes / (1024 * 1024));
    // QSoundEffect keeps loading for ever on a file that is not WAV, and a test sound without
    // an output plays into nothing: both are known now, and reported the way a decoding error is.
    if (tooLarge || !looksLikeWave(file) || (noOutput && !mLoop)) {
        QTimer::singleShot(0, this, [this, generation] { fail(generation); });
        return;
    }
    if (mAudibilityHandler) {
        mSinkWatch = SinkWatch::start(this, [this, generation](const QString &problem) {
            if (generation == mGeneration && mAudibilityHandler)
                mAudibilityHandler(problem);
        });
    }
    if (mLoop) {
        mLoopFile = file;
        mKeepAlive.start();
        // Without an output Qt has no server to play on; the own loop finds one when it comes.
        if (mQtSoundLost || noOutput) {
            startOwnLoop();
            return;
        }
    }
    startEffect(file);
}

void QtMediaPlayer::startOwnLoop()
{
    // A swell under way goes on where it is.
    mOwnLoop = PulseLoop::start(mLoopFile, kVolume, mSwellSeconds, swellElapsed());
    if (!mOwnLoop)
        beep();
}

void QtMediaPlayer::startEffect(const QString &file)
{
    const quint64 generation = mGeneration;
    mEffect = std::make_unique<QSoundEffect>();
    QSoundEffect *effect = mEffect.get();
    connect(effect, &QSoundEffect::statusChanged, this, [this, effect, generation] {
        if (effect->status() == QSoundEffect::Error)
            QTimer::singleShot(0, this, [this, generation] { fail(generation); });
    });
    // An endless loop stops by itself only when its sound server connection is lost.
    connect(effect, &QSoundEffect::playingChanged, this, [this, effect, generation] {
        // The swell begins with the sound, not with the loading before it.
        if (effect->isPlaying() && !mSwellClock.isValid())
            mSwellClock.start();
        if (!effect->isPlaying() && !mLoopFile.isEmpty())
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == mGeneration)
                    keepLoopSounding();
            });
    });
    effect->setLoopCount(mLoop ? QSoundEffect::Infinite : 1);
    effect->setVolume(kVolume * Swell::gain(swellElapsed(), mSwellSeconds));
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
    mLoadWatch.start();
    if (mSwellSeconds > 0)
        mSwellTimer.start();
}

void QtMediaPlayer::keepLoopSounding()
{
    if (mLoopFile.isEmpty())
        return;
    if (!mEffect) {
        if (!mOwnLoop || !mOwnLoop->sounding())
            beep();
        if (!mOwnLoop)
            startOwnLoop();
        return;
    }
    if (isPlaying())
        return;
    // Qt's loop stopped by itself: its server went away, and Qt may never reconnect.
    mQtSoundLost = true;
    dropEffect();
    beep();
    startOwnLoop();
}

std::chrono::milliseconds QtMediaPlayer::swellElapsed() const
{
    return std::chrono::milliseconds(mSwellClock.isValid() ? mSwellClock.elapsed() : 0);
}

void QtMediaPlayer::swellStep()
{
    // QSoundEffect's volume scales the samples as they go out; the own loop swells by itself.
    const float gain = Swell::gain(swellElapsed(), mSwellSeconds);
    if (!mEffect || gain >= 1.0f)
        mSwellTimer.stop();
    if (mEffect)
        mEffect->setVolume(kVolume * gain);
}

void QtMediaPlayer::fail(quint64 generation)
{
    // A sound replaced or stopped since has nothing to report.
    if (generation != mGeneration)
        return;
    stop();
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
    if (mOwnLoop)
        return true;
    return mEffect && (mEffect->isPlaying() || mEffect->status() == QSoundEffect::Loading);
}

void QtMediaPlayer::setAudibilityHandler(std::function<void(const QString &)> handler)
{
    mAudibilityHandler = std::move(handler);
}

void QtMediaPlayer::checkHeard(std::function<void(const QString &)> answer)
{
    mHeardAnswers.push_back(std::move(answer));
    if (!mHeardCheck)
        startHeardCheck();
}

void QtMediaPlayer::startHeardCheck()
{
    mHeardCheck = SinkWatch::start(this, [this](const QString &problem) { answerHeard(problem); });
    if (!mHeardCheck) {
        QTimer::singleShot(0, this, [this] { answerHeard(SinkWatch::NoServer); });
        return;
    }
    mHeardTimeout.start();
}

void QtMediaPlayer::answerHeard(const QString &problem)
{
    mHeardTimeout.stop();
    // The watch goes once its own callback has returned; a question asked meanwhile gets a new one.
    QTimer::singleShot(0, this, [this] {
        mHeardCheck.reset();
        if (!mHeardAnswers.empty())
            startHeardCheck();
    });
    for (const auto &waiting : std::exchange(mHeardAnswers, {}))
        waiting(problem);
}
