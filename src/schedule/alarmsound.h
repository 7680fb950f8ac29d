#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

struct ReminderDetails;
class FileDialog;
class FileSystem;
class MediaPlayer;
class MessageBoxes;
class QWidget;

// The alarm sound: the alarm, the sound test, and the choice of the file. An alarm plays the
// reminder's own sound when it has one, else the main window's, and is never silent: a file
// that is missing or cannot be played (the player refuses one too large to hold) gives way to
// the main window's, then to the program's own alarm.wav, and when that fails too the system
// beep repeats until the alarm is closed. Each file given up is logged; the stored choices are
// left as they are.
class AlarmSound : public QObject
{
    Q_OBJECT
public:
    enum class State { Silent, Test, OwnAlarm, Alarm, DefaultAlarm, Beeping };

    AlarmSound(MediaPlayer &player, FileSystem &files, FileDialog &dialog, MessageBoxes &messages,
               int beepIntervalMs = 1000, QObject *parent = nullptr);

    // On for an alarm, which repeats until closed; off for the sound test, which plays once.
    void setLoop(bool on);
    // Stops whatever sounds, the beep included.
    void close();
    // Starts the file at once without waiting; with the loop on this is an alarm, for which the
    // ringing reminder's details may name a sound of its own and a swell.
    void play(const QString &path);
    void play(const QString &path, const ReminderDetails &reminder);

    // "Test Alarm Sound": plays the file once, if it names a plain file.
    void test(const QString &file);
    // "Change Alarm Sound File": the chosen path, or nothing when the dialog was cancelled.
    std::optional<QString> chooseFile(QWidget *parent);

    State state() const { return mState; }
    QString defaultFile() const;

signals:
    // An alarm that ended in the beep (silent on most desktops) because its sound files are
    // missing: one line for the alert, in the words the player uses for what is not heard.
    void unheard(const QString &problem);

private:
    void playerFailed();
    void playMain();
    void playDefault();
    // Plays the file in a loop in that state; false when it is missing (and logged so).
    bool playLooped(const QString &file, State state);
    void startBeeping();

    MediaPlayer &mPlayer;
    FileSystem &mFiles;
    FileDialog &mDialog;
    MessageBoxes &mMessages;
    QTimer mBeepTimer;
    bool mLoop = false;
    State mState = State::Silent;
    // The alarm that plays: the main window's file, and the swell every fallback keeps.
    QString mMainFile;
    int mSwellSeconds = 0;
    // The first file the alarm was to play, and whether any file it tried was missing.
    QString mWantedFile;
    bool mFileMissing = false;
    QString mPlaying;
};
