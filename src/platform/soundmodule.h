#pragma once

#include "platform/mediaplayer.h"

#include <QString>

#include <memory>

// The alarm's player, loaded from the sound module beside the executable (Qt Multimedia and
// libpulse live there, so start-up does not pay for them). The module is loaded by preload(),
// which the program calls once its window is up, or by the first call that needs it. Without
// the module nothing can be played: a file played then fails the way an unplayable one does (so
// the usual fallbacks end in the beep), and the beep is the desktop's.
class SoundModulePlayer final : public MediaPlayer
{
public:
    // What the alert says while the module cannot be loaded: not there, or not loadable (damaged,
    // or a library it needs is missing).
    static const QString MissingModule;
    static const QString UnloadableModule;

    // The module beside the running executable.
    static QString besideExecutable();

    explicit SoundModulePlayer(QString modulePath = besideExecutable());
    ~SoundModulePlayer() override;

    // Loads the module now; true when a player came from it.
    bool preload();
    // Why the module could not be loaded; empty while none failed.
    QString loadError() const { return mLoadError; }

    void play(const QString &file, Loop loop, int swellSeconds = 0) override;
    void stop() override;
    void setErrorHandler(std::function<void()> handler) override;
    void beep() override;
    void setAudibilityHandler(std::function<void(const QString &problem)> handler) override;
    void checkHeard(std::function<void(const QString &problem)> answer) override;

private:
    MediaPlayer *player();

    QString mModulePath;
    QString mLoadError;
    // MissingModule or UnloadableModule once loading failed.
    QString mProblem;
    bool mTried = false;
    std::unique_ptr<MediaPlayer> mPlayer;
    std::function<void()> mErrorHandler;
    std::function<void(const QString &)> mAudibilityHandler;
};
