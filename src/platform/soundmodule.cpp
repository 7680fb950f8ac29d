#include "platform/soundmodule.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(soundModuleLog, "vantrel.sound", QtWarningMsg)

const QString SoundModulePlayer::MissingModule = QStringLiteral(
    "The alarm sound cannot be heard: its sound module (" VANTREL_SOUND_MODULE ") is missing; install Vantrel again.");

const QString SoundModulePlayer::UnloadableModule =
    QStringLiteral("The alarm sound cannot be heard: its sound module (" VANTREL_SOUND_MODULE
                   ") cannot be loaded; install Vantrel again.");

QString SoundModulePlayer::besideExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" VANTREL_SOUND_MODULE);
}

SoundModulePlayer::SoundModulePlayer(QString modulePath) : mModulePath(std::move(modulePath)) {}

// The player goes before the module would; the module itself stays loaded to the end.
SoundModulePlayer::~SoundModulePlayer() = default;

bool SoundModulePlayer::preload()
{
    return player() != nullptr;
}

MediaPlayer *SoundModulePlayer::player()
{
    if (mTried)
        return mPlayer.get();
    mTried = true;
    QLibrary module(mModulePath);
    using Create = MediaPlayer *(*)();
    const auto create = reinterpret_cast<Create>(module.resolve("vantrelCreateMediaPlayer"));
    if (!create) {
        mLoadError = module.errorString();
        mProblem = QFileInfo::exists(mModulePath) ? UnloadableModule : MissingModule;
        qCWarning(soundModuleLog, "The alarm sound cannot be played: %s", qPrintable(mLoadError));
        return nullptr;
    }
    mPlayer.reset(create());
    if (mErrorHandler)
        mPlayer->setErrorHandler(mErrorHandler);
    if (mAudibilityHandler)
        mPlayer->setAudibilityHandler(mAudibilityHandler);
    return mPlayer.get();
}

void SoundModulePlayer::play(const QString &file, Loop loop, int swellSeconds)
{
    if (MediaPlayer *p = player()) {
        p->play(file, loop, swellSeconds);
        return;
    }
    // As an unplayable file is reported: later, never from within the call. The desktop's beep
    // that the fallbacks end in is silent on most desktops, so the alert says why as well.
    if (mAudibilityHandler)
        QTimer::singleShot(0, [handler = mAudibilityHandler, problem = mProblem] { handler(problem); });
    if (mErrorHandler)
        QTimer::singleShot(0, [handler = mErrorHandler] { handler(); });
}

void SoundModulePlayer::stop()
{
    // Nothing plays before the module is loaded; a stop does not load it.
    if (mPlayer)
        mPlayer->stop();
}

void SoundModulePlayer::setErrorHandler(std::function<void()> handler)
{
    mErrorHandler = std::move(handler);
    if (mPlayer)
        mPlayer->setErrorHandler(mErrorHandler);
}

void SoundModulePlayer::beep()
{
    if (MediaPlayer *p = player())
        p->beep();
    else
        QApplication::beep();
}

void SoundModulePlayer::checkHeard(std::function<void(const QString &)> answer)
{
    if (MediaPlayer *p = player())
        p->checkHeard(std::move(answer));
    else
        QTimer::singleShot(0, [answer = std::move(answer), problem = mProblem] { answer(problem); });
}

void SoundModulePlayer::setAudibilityHandler(std::function<void(const QString &)> handler)
{
    mAudibilityHandler = std::move(handler);
    if (mPlayer)
        mPlayer->setAudibilityHandler(mAudibilityHandler);
}
