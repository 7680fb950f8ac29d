#pragma once

#include "platform/mediaplayer.h"

#include <QSet>
#include <QStringList>

// Records every call in order ("setMode loop 1", "close", "URL /path", "beep"). Paths listed
// in failing report an error when fail() is called, the way the real player does later.
class FakeMediaPlayer final : public MediaPlayer
{
public:
    void setMode(const QString &mode, bool on) override
    {
        calls << QStringLiteral("setMode %1 %2").arg(mode).arg(on ? 1 : 0);
        if (mode == QLatin1String("loop"))
            loop = on;
    }
    void close() override
    {
        calls << QStringLiteral("close");
        current.clear();
    }
    void setURL(const QString &path) override
    {
        calls << QStringLiteral("URL %1").arg(path);
        current = path;
    }
    void setErrorHandler(std::function<void()> handler) override { mHandler = std::move(handler); }
    void setAudibilityHandler(std::function<void(const QString &)> handler) override
    {
        audibilityHandler = std::move(handler);
    }
    void beep() override
    {
        calls << QStringLiteral("beep");
        ++beeps;
    }

    // Delivers the error of the current file if it is one of the failing paths; true if so.
    bool fail()
    {
        if (current.isEmpty() || !failing.contains(current) || !mHandler)
            return false;
        mHandler();
        return true;
    }

    QStringList calls;
    QSet<QString> failing;
    QString current;
    bool loop = false;
    int beeps = 0;
    std::function<void(const QString &)> audibilityHandler;

private:
    std::function<void()> mHandler;
};
