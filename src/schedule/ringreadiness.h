#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class Autostart;
class ComputerWake;
class MediaPlayer;

// Whether an alarm due now would ring and reach the user, item by item: the main window's line
// and `vantrel --status`. Each item that does not hold says what to do, in a few words.
struct RingCheck
{
    QString item;
    // Empty when the item holds.
    QString problem;
};

class RingReadiness : public QObject
{
    Q_OBJECT
public:
    struct NextSound
    {
        QString file;
        // The reminder's own, chosen in its editor; else the main window's.
        bool own = false;
    };

    struct Sources
    {
        // False for the command line when no copy of the program runs.
        bool running = true;
        Autostart &autostart;
        MediaPlayer &player;
        ComputerWake &wake;
        // A window hidden from the screen can be brought back: a tray, or notifications.
        std::function<bool()> reachable;
        // The sound file the next alarm plays; without it no file is looked at.
        std::function<NextSound()> nextSound = {};
    };

    explicit RingReadiness(Sources sources, QObject *parent = nullptr);

    // Looks at every item; the answer comes later (the sound server is asked), once.
    void check(std::function<void(const std::vector<RingCheck> &checks)> done);

    // `vantrel --status`: one line per item, "Heard: yes" or "Heard: no: the output is muted.".
    static QByteArray text(const std::vector<RingCheck> &checks);
    // The main window's one line: all well, or the first item that does not hold.
    static QString line(const std::vector<RingCheck> &checks);
    static bool allHold(const std::vector<RingCheck> &checks);

private:
    void heard(const QString &soundProblem);
    void finish(const QString &soundProblem);
    // What is wrong with the next alarm's sound file, in the status's words; empty when nothing.
    QString fileProblem() const;

    Sources mSources;
    std::vector<std::function<void(const std::vector<RingCheck> &)>> mWaiting;
};
