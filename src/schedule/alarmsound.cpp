#include "schedule/alarmsound.h"

#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/filedialog.h"
#include "platform/filesystem.h"
#include "platform/mediaplayer.h"

AlarmSound::AlarmSound(MediaPlayer &player, FileSystem &files, FileDialog &dialog, MessageBoxes &messages,
                       int beepIntervalMs, QObject *parent)
    : QObject(parent),
      mPlayer(player),
      mFiles(files),
      mDialog(dialog),
      mMessages(messages)
{
    mBeepTimer.setInterval(beepIntervalMs);
    connect(&mBeepTimer, &QTimer::timeout, this, [this] { mPlayer.beep(); });
    mPlayer.setErrorHandler([this] { playerFailed(); });
}

QString AlarmSound::defaultFile() const
{
    return mFiles.besideProgram(QStringLiteral("alarm.wav"));
}

void AlarmSound::setLoop(bool on)
{
    mLoop = on;
}

void AlarmSound::close()
{
    mBeepTimer.stop();
    mState = State::Silent;
    mPlayer.stop();
}

void AlarmSound::play(const QString &path)
{
    if (!mLoop) {
        mState = State::Test;
        mPlayer.play(path, MediaPlayer::Loop::Once);
        return;
    }
    if (!mFiles.fileExists(path)) {
        playDefault();
        return;
    }
    mState = State::Alarm;
    mPlayer.play(path, MediaPlayer::Loop::Repeat);
}

void AlarmSound::playerFailed()
{
    // Errors of a sound that has since been closed or replaced find another state and pass.
    switch (mState) {
    case State::Alarm: playDefault(); break;
    case State::DefaultAlarm: startBeeping(); break;
    case State::Silent:
    case State::Test:
    case State::Beeping: break;
    }
}

void AlarmSound::playDefault()
{
    const QString fallback = defaultFile();
    if (!mFiles.fileExists(fallback)) {
        startBeeping();
        return;
    }
    mState = State::DefaultAlarm;
    mPlayer.play(fallback, MediaPlayer::Loop::Repeat);
}

void AlarmSound::startBeeping()
{
    mState = State::Beeping;
    mPlayer.stop();
    mPlayer.beep();
    mBeepTimer.start();
}

void AlarmSound::test(const QString &file)
{
    // Hidden files and folders do not count as a sound file.
    if (file.trimmed().isEmpty() || !mFiles.isPlainFile(file))
        return;
    // Only the player can fail here.
    constexpr int kStepPlay = 108;
    ErrorReport(mMessages, ErrorLocation::TestSound).step(kStepPlay, [&] {
        setLoop(false);
        close();
        play(file);
    });
}

std::optional<QString> AlarmSound::chooseFile(QWidget *parent)
{
    return mDialog.openFile(parent, QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"),
                            QStringLiteral("Wav Files (*.wav)"));
}
