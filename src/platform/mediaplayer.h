#pragma once

#include <QString>

#include <functional>

// The alarm's player.
class MediaPlayer
{
public:
    enum class Loop { Once, Repeat };

    virtual ~MediaPlayer() = default;
    // Starts the file at once in place of whatever plays, and returns without waiting. With a
    // swell it starts quiet and grows to full volume over that many seconds; a loop going round
    // does not start the swell again. Only the sound swells, never the system's volume.
    virtual void play(const QString &file, Loop loop, int swellSeconds = 0) = 0;
    virtual void stop() = 0;
    // Called (asynchronously) when the file played last cannot be played.
    virtual void setErrorHandler(std::function<void()> handler) = 0;
    virtual void beep() = 0;
    // Called with one line saying why what plays cannot be heard (no sound server, no output,
    // muted), and with an empty one when it can be again; only while something plays.
    virtual void setAudibilityHandler(std::function<void(const QString &problem)> handler) = 0;
    // Asks once whether a sound played now would be heard; the answer (one line as above, empty
    // when it would) comes later, once.
    virtual void checkHeard(std::function<void(const QString &problem)> answer) = 0;
};
