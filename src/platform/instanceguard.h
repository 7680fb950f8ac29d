#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One running copy per program folder: a second start asks the first to come forward and
// leaves, so two copies never ring the same alarm or share the database. Commands from the
// command line are handed to the running copy the same way and answered by it.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit InstanceGuard(const QString &programFolder, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // True when this is the only copy; false when another one runs (it has been asked to
    // come forward).
    bool claim();
    QString serverName() const { return mName; }

    // The running copy's answer to a command: what the command line prints and exits with.
    // Requests and answers are opaque bytes to the guard.
    std::function<QByteArray(const QByteArray &request)> commandHandler;

    enum class Asked { NotRunning, Answered, NoAnswer };
    // Hands a command to the running copy and waits up to timeoutMs for its answer. Never
    // becomes the running copy itself.
    Asked ask(const QByteArray &request, int timeoutMs, QByteArray &answer) const;

signals:
    void anotherStartRequested();

private:
    void serve(QLocalSocket *socket);

    QString mName;
    QLocalServer *mServer = nullptr;
};
