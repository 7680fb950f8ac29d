#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class FileDialog;
class FileSystem;
class MediaPlayer;
class MessageBoxes;
class QWidget;

// The main window's alarm sound: the alarm, the sound test, and the choice of the file. An alarm
// is never silent: when the chosen file is missing or cannot be played (the player refuses one
// too large to hold), the program's own alarm.wav plays instead, and when that fails too the
// system beep repeats until the alarm is closed. The stored choice is left as it is.
class AlarmSound : public QObject
{
    Q_OBJECT
public:
    enum class State { Silent, Test, Alarm, DefaultAlarm, Beeping };

    AlarmSound(MediaPlayer &player, FileSystem &files, FileDialog &dialog, MessageBoxes &messages,
               int beepIntervalMs = 1000, QObject *parent = nullptr);

    // On for an alarm, which repeats until closed; off for the sound test, which plays once.
    void setLoop(bool on);
    // Stops whatever sounds, the beep included.
    void close();
    // Starts the file at once without waiting; with the loop on this is an alarm.
    void play(const QString &path);

    // "Test Alarm Sound": plays the file once, if it names a plain file.
    void test(const QString &file);
    // "Change Alarm Sound File": the chosen path, or nothing when the dialog was cancelled.
    std::optional<QString> chooseFile(QWidget *parent);

    State state() const { return mState; }
    QString defaultFile() const;

private:
    void playerFailed();
    void playDefault();
    void startBeeping();

    MediaPlayer &mPlayer;
    FileSystem &mFiles;
    FileDialog &mDialog;
    MessageBoxes &mMessages;
    QTimer mBeepTimer;
    bool mLoop = false;
    State mState = State::Silent;
};
