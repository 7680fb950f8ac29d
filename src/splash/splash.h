#pragma once

#include <QWidget>

#include <memory>

class FileSystem;
class QCheckBox;
class QFrame;
class QLabel;
class SettingsStore;
class WindowPlacement;

// Milliseconds from a fixed start that never jumps with the wall clock.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    virtual qint64 msecs() const = 0;
};

class SteadyClock final : public MonotonicClock
{
public:
    qint64 msecs() const override;
};

// The start-up picture: the first file of the Splash folder beside the program, shown for
// four seconds unless the user ticked "Hide this at next startup" at an earlier start.
class Splash : public QWidget
{
    Q_OBJECT
public:
    static constexpr double ShowSeconds = 4;

    // clock: null for the steady clock of the machine.
    Splash(SettingsStore &settings, FileSystem &files, WindowPlacement &placement, QWidget *parent = nullptr,
           std::shared_ptr<MonotonicClock> clock = nullptr);
    ~Splash() override;

    // Shows the picture, waits and hides the window again; returns at once when there is
    // no splash to show.
    void showSplash();
    // Lets messages run until the seconds have gone by.
    void waitSeconds(double seconds);
    // How long the wait lets messages run between two looks at the clock.
    void setPollMs(int ms) { mPollMs = ms; }

    QLabel *pictureLabel;
    QCheckBox *hideNextTimeBox;
    QFrame *line1;
    QFrame *line2;
    QFrame *line3;
    QFrame *line4;

private:
    void hideNextTimeToggled();
    QString picturePath() const;

    SettingsStore &mSettings;
    FileSystem &mFiles;
    WindowPlacement &mPlacement;
    std::shared_ptr<MonotonicClock> mClock;
    // Splash pictures are seconds on screen; checking the time more often buys nothing.
    int mPollMs = 50;
};
