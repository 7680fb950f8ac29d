#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// Whether what plays can be heard: a sound server, an output device behind its default sink,
// and that output neither muted nor at zero volume. Asks the server through libpulse on a
// thread of its own, follows its changes while it lives, and connects again when the server
// goes away. Each change reaches the handler on the receiver's thread as one line naming the
// problem, or an empty one when the sound can be heard.
class SinkWatch
{
public:
    using Handler = std::function<void(const QString &problem)>;

    static std::unique_ptr<SinkWatch> start(QObject *receiver, Handler handler);
    ~SinkWatch();

    SinkWatch(const SinkWatch &) = delete;
    SinkWatch &operator=(const SinkWatch &) = delete;

    static const QString NoServer;
    static const QString NoDevice;
    static const QString Muted;
    static const QString ZeroVolume;

    struct State;

private:
    SinkWatch() = default;
    std::unique_ptr<State> mState;
};
