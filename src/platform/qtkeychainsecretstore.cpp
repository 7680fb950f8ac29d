/*
 * Runs each secret-store request as a self-deleting QKeychain job under one fixed service name,
 * with the insecure fallback turned off. It reports the outcome through the caller's callback once
 * the job finishes. Job errors are folded into Ok, NotFound, Unavailable or Failed. An
 * unclassified error counts as Unavailable only when no secret-keeping service is registered on
 * the session bus.
 */
#include "platform/qtkeychainsecretstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <qt6keychain/keychain.h>

const QString QtKeychainSecretStore::Service = QStringLiteral("Vantrel");

namespace {

// Whether anything on the session bus could keep a secret: the Secret Service, or KWallet.
bool secretServiceOnBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // The Secret Service name and each KWallet daemon name are asked in turn; the first one
    // registered is enough.
    for (const char *name : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6", "org.kde.kwalletd"})
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(name)))
            return true;
    return false;
}

SecretStore::Result resultOf(const QKeychain::Job &job)
{
    using Status = SecretStore::Result::Status;
    SecretStore::Result result;
    switch (job.error()) {
    case QKeychain::NoError: result.status = Status::Ok; return result;
    case QKeychain::EntryNotFound: result.status = Status::NotFound; return result;
    case QKeychain::NoBackendAvailable:
        result.status = Status::Unavailable;
        result.problem = QStringLiteral("No secret store is running.");
        return result;
    case QKeychain::AccessDenied:
        // What libsecret reports for a keyring that is locked and stays so.
        result.status = Status::Unavailable;
        result.problem = QStringLiteral("The secret store is locked.");
        return result;
    case QKeychain::OtherError:
        // libsecret says "no Secret Service" only as a D-Bus error text; the bus itself tells.
        if (!secretServiceOnBus()) {
            result.status = Status::Unavailable;
            result.problem = QStringLiteral("No secret store is running.");
            return result;
        }
        break;
    default: break;
    }
    // Reached for OtherError while a service is on the bus, and for every other error code; the
    // job's own error text goes into the problem.
    result.status = Status::Failed;
    result.problem = QStringLiteral("The secret store failed: %1").arg(job.errorString());
    return result;
}

// Runs a job and hands its result on; the job deletes itself once finished.
void run(QKeychain::Job *job, SecretStore::Done done, bool readsSecret)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // The callback is moved into the lambda and runs when the job emits finished; autoDelete
    // removes the job afterwards, so nothing keeps the pointer.
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done), readsSecret](QKeychain::Job *ended) {
        SecretStore::Result result = resultOf(*ended);
        // The cast holds because only read() passes readsSecret true; text is taken only when the
        // read succeeded.
        if (readsSecret && result.status == SecretStore::Result::Status::Ok)
            result.secret = static_cast<QKeychain::ReadPasswordJob *>(ended)->textData();
        // A null callback is accepted: the job still runs and its result is dropped.
        if (done)
            done(result);
    });
    job->start();
}

} // namespace

void QtKeychainSecretStore::read(const QString &key, Done done)
{
    auto *job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    run(job, std::move(done), true);
}

void QtKeychainSecretStore::write(const QString &key, const QString &secret, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(secret);
    run(job, std::move(done), false);
}

void QtKeychainSecretStore::remove(const QString &key, Done done)
{
    auto *job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    run(job, std::move(done), false);
}
