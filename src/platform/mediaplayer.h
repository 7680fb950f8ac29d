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
};
