#pragma once

#include <QString>

#include <functional>

// The desktop's secret store (the Secret Service on Linux desktops): where passwords live,
// never in the settings file. Every call answers later, on the event loop.
class SecretStore
{
public:
    struct Result
    {
        enum class Status {
            Ok,
            NotFound,
            // No secret store runs, or it is locked and stays so: the caller asks the user instead.
            Unavailable,
            Failed
        };
        Status status = Status::Failed;
        QString secret;
        // One line for the user when it is not Ok.
        QString problem;
    };
    using Done = std::function<void(const Result &)>;

    virtual ~SecretStore() = default;
    virtual void read(const QString &key, Done done) = 0;
    virtual void write(const QString &key, const QString &secret, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;
};
