#pragma once

#include <QString>

#include <functional>

// The alarm's player: loop mode, close, and a URL that starts playing at once.
class MediaPlayer
{
public:
    virtual ~MediaPlayer() = default;
    virtual void setMode(const QString &mode, bool on) = 0;
    virtual void close() = 0;
    virtual void setURL(const QString &path) = 0;
    // Called (asynchronously) when the file set by setURL cannot be played.
    virtual void setErrorHandler(std::function<void()> handler) = 0;
    virtual void beep() = 0;
    // Called with one line saying why what plays cannot be heard (no sound server, no output,
    // muted), and with an empty one when it can be again; only while something plays.
    virtual void setAudibilityHandler(std::function<void(const QString &problem)> handler) = 0;
};
