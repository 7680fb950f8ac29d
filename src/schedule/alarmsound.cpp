/*
 * Plays an alarm sound down a chain of fallbacks: the reminder's own file, then the main file,
 * then alarm.wav beside the program, then a repeating beep. With looping off, play() plays the
 * file once as a test. With looping on, it records the main file, the wanted file and the swell,
 * and each player error moves playerFailed() one step down the chain from the current state.
 * playLooped() skips a missing file at once, and reaching the beep after a missing file emits
 * unheard().
 */
#include "schedule/alarmsound.h"

#include "platform/errorlocations.h"
#include "platform/errorreport.h"
#include "platform/filedialog.h"
#include "platform/filesystem.h"
#include "platform/mediaplayer.h"
#include "store/reminderstore.h"

#include <QDir>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(alarmSoundLog, "vantrel.sound", QtWarningMsg)

AlarmSound::AlarmSound(MediaPlayer &player, FileSystem &files, FileDialog &dialog, MessageBoxes &messages,
                       int beepIntervalMs, QObject *parent)
    : QObject(parent),
      mPlayer(player),
      mFiles(files),
      mDialog(dialog),
      mMessages(messages)
{
    mBeepTimer.setInterval(beepIntervalMs);
    // The beep repeats at beepIntervalMs once startBeeping() starts the timer; close() stops it.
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
    // The state is Silent before the player stops, so a late error from the stopped sound falls
    // into the Silent case and passes.
    mState = State::Silent;
    mPlayer.stop();
}

void AlarmSound::play(const QString &path)
{
    play(path, ReminderDetails());
}

void AlarmSound::play(const QString &path, const ReminderDetails &reminder)
{
    if (!mLoop) {
        mState = State::Test;
        mPlayer.play(path, MediaPlayer::Loop::Once);
        return;
    }
    mMainFile = path;
    mSwellSeconds = reminder.swellSeconds;
    // The missing-file message names this file: the reminder's sound when it has one, otherwise
    // the main path.
    mWantedFile = reminder.sound.isEmpty() ? path : reminder.sound;
    // Cleared for each ring, so only a file found missing during this ring leads to the message.
    mFileMissing = false;
    if (reminder.sound.isEmpty() || !playLooped(reminder.sound, State::OwnAlarm))
        playMain();
}

void AlarmSound::playerFailed()
{
    // Errors of a sound that has since been closed or replaced find another state and pass.
    const State failed = mState;
    if (failed == State::OwnAlarm || failed == State::Alarm || failed == State::DefaultAlarm)
        qCWarning(alarmSoundLog, "The alarm sound cannot be played: %s",
                  qPrintable(QDir::toNativeSeparators(mPlaying)));
    // For example, an error while in OwnAlarm tries the main file, one in Alarm tries the default
    // file, and one in DefaultAlarm falls to beeping.
    switch (failed) {
    case State::OwnAlarm: playMain(); break;
    case State::Alarm: playDefault(); break;
    case State::DefaultAlarm: startBeeping(); break;
    case State::Silent:
    case State::Test:
    case State::Beeping: break;
    }
}

void AlarmSound::playMain()
{
    if (!playLooped(mMainFile, State::Alarm))
        playDefault();
}

void AlarmSound::playDefault()
{
    if (!playLooped(defaultFile(), State::DefaultAlarm))
        startBeeping();
}

bool AlarmSound::playLooped(const QString &file, State state)
{
    if (!mFiles.fileExists(file)) {
        qCWarning(alarmSoundLog, "The alarm sound cannot be played: %s is missing",
                  qPrintable(QDir::toNativeSeparators(file)));
        mFileMissing = true;
        return false;
    }
    mState = state;
    mPlaying = file;
    // A fallback keeps the swell: it stands in for the reminder's sound from its first moments.
    mPlayer.play(file, MediaPlayer::Loop::Repeat, mSwellSeconds);
    return true;
}

void AlarmSound::startBeeping()
{
    mState = State::Beeping;
    // Stopped so that no looping file keeps playing under the beeps.
    mPlayer.stop();
    mPlayer.beep();
    mBeepTimer.start();
    if (!mFileMissing)
        return;
    // Told once the alert is up, which comes after the sound has started.
    const QString problem = QStringLiteral("The alarm sound cannot be heard: its sound file %1 is missing.")
                                .arg(QDir::toNativeSeparators(mWantedFile));
    // Deferred to a later event-loop turn; the state check drops the message if the sound was
    // closed or replaced in between.
    QTimer::singleShot(0, this, [this, problem] {
        if (mState == State::Beeping)
            emit unheard(problem);
    });
}

void AlarmSound::test(const QString &file)
{
    // Hidden files and folders do not count as a sound file.
    if (file.trimmed().isEmpty() || !mFiles.isPlainFile(file))
        return;
    // Only the player can fail here.
    constexpr int kStepPlay = 108;
    ErrorReport(mMessages, ErrorLocation::TestSound).step(kStepPlay, [&] {
        // With looping off, play() takes its one-shot test path; close() first silences any alarm
        // or beeping still running.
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
