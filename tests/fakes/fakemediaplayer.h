#pragma once

#include "platform/mediaplayer.h"

#include <QSet>
#include <QStringList>
#include <QTimer>

// Records every call in order ("play /path once", "play /path repeat", "play /path repeat swell
// 10", "stop", "beep"). Paths
// listed in failing report an error when fail() is called, the way the real player does later.
class FakeMediaPlayer final : public MediaPlayer
{
public:
    void play(const QString &file, Loop loop, int swellSeconds = 0) override
    {
        calls << QStringLiteral("play %1 %2").arg(file, loop == Loop::Repeat ? "repeat" : "once")
                     + (swellSeconds > 0 ? QStringLiteral(" swell %1").arg(swellSeconds) : QString());
        current = file;
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        current.clear();
    }
    void setErrorHandler(std::function<void()> handler) override { mHandler = std::move(handler); }
    void setAudibilityHandler(std::function<void(const QString &)> handler) override
    {
        audibilityHandler = std::move(handler);
    }
    // Answered later, as the real one is.
    void checkHeard(std::function<void(const QString &)> answer) override
    {
        QTimer::singleShot(0, [answer = std::move(answer), problem = heardProblem] { answer(problem); });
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
    int beeps = 0;
    // What checkHeard() answers.
    QString heardProblem;
    std::function<void(const QString &)> audibilityHandler;

private:
    std::function<void()> mHandler;
};
