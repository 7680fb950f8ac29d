/*
 * Keeps secrets in a map and answers each read, write and remove through a zero-delay single-shot
 * timer, so the callback runs only after control returns to the event loop, never inside the call.
 * Each call first takes its base result from answer(), and only an Ok result touches the map.
 * Tests fill secrets directly, set unavailable, and check reads.
 */
#pragma once

#include "platform/secretstore.h"

#include <QMap>
#include <QObject>
#include <QTimer>

// Secrets in memory, answered on the event loop as the desktop's store does. Told to be
// unavailable, it keeps nothing and says so on every call.
class FakeSecretStore final : public SecretStore
{
public:
    void read(const QString &key, Done done) override
    {
        // Counted even when the store is unavailable, so a test sees attempts rather than
        // successes.
        ++reads;
        Result result = answer();
        if (result.status == Result::Status::Ok) {
            if (secrets.contains(key))
                result.secret = secrets.value(key);
            else
                result.status = Result::Status::NotFound;
        }
        later(std::move(done), result);
    }
    void write(const QString &key, const QString &secret, Done done) override
    {
        const Result result = answer();
        if (result.status == Result::Status::Ok)
            secrets.insert(key, secret);
        later(std::move(done), result);
    }
    void remove(const QString &key, Done done) override
    {
        Result result = answer();
        // QMap::remove returns how many entries it took out, so zero means the key was absent.
        if (result.status == Result::Status::Ok && secrets.remove(key) == 0)
            result.status = Result::Status::NotFound;
        later(std::move(done), result);
    }

    QMap<QString, QString> secrets;
    bool unavailable = false;
    int reads = 0;

private:
    Result answer() const
    {
        Result result;
        result.status = unavailable ? Result::Status::Unavailable : Result::Status::Ok;
        if (unavailable)
            result.problem = QStringLiteral("No secret store is running.");
        return result;
    }
    static void later(Done done, const Result &result)
    {
        // The callback is moved in and the result copied, because both must outlive this call.
        QTimer::singleShot(0, [done = std::move(done), result] {
            if (done)
                done(result);
        });
    }
};
