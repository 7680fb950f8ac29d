#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

// One running copy per program folder: a second start asks the first to come forward and
// leaves, so two copies never ring the same alarm or share the database. Commands from the
// command line are handed to the running copy the same way and answered by it.
//
// The socket lives in a folder only this user can enter ($XDG_RUNTIME_DIR, else a 0700 folder
// of the user's own under /tmp), beside a lock file the running copy holds: nobody else can
// create either, and a copy that died leaves nothing that stops the next one. Each end checks
// the other is this user's, so a stranger's socket is neither obeyed nor told anything.
class InstanceGuard : public QObject
{
    Q_OBJECT
public:
    // What the guard takes from the system; a test brings its own.
    struct Config
    {
        // Tried in turn; one is used when it is a folder of this user's that nobody else may
        // enter.
        QStringList runtimeFolders;
        // Else a folder vantrel-<uid> of this user's is made or used in here.
        QString tempFolder;
        // The user at the other end of a connected local socket.
        std::function<uid_t(int fd)> peerUid;
        // A connection that sends nothing for this long is dropped.
        int idleMs = 5000;
        // The one line said on standard error when the guard cannot do its job as it should.
        std::function<void(const QString &line)> notice;

        // $XDG_RUNTIME_DIR, /run/user/<uid>, /tmp; the kernel's SO_PEERCRED; standard error.
        static Config system();
    };

    explicit InstanceGuard(const QString &programFolder, QObject *parent = nullptr);
    InstanceGuard(const QString &programFolder, Config config, QObject *parent = nullptr);
    ~InstanceGuard() override;

    // True when this is the only copy (or no private folder could be had: then it runs
    // unguarded and says so); false when another one runs (it has been asked to come forward).
    bool claim();
    // The socket's name in its folder: the same for every start of this user and folder.
    QString serverName() const { return mName; }

    // The running copy's answer to a command: what the command line prints and exits with,
    // given to reply once it is ready (at once, or later for work that takes long). Requests and
    // answers are opaque bytes to the guard.
    using Reply = std::function<void(const QByteArray &answer)>;
    std::function<void(const QByteArray &request, Reply reply)> commandHandler;

    enum class Asked { NotRunning, Answered, NoAnswer };
    // Hands a command to the running copy and waits up to timeoutMs for its answer. Never
    // becomes the running copy itself. A listener of another user counts as none.
    Asked ask(const QByteArray &request, int timeoutMs, QByteArray &answer) const;

signals:
    void anotherStartRequested();

private:
    // The private folder, made if need be; empty when there is none to be had (said, with
    // what is done without it).
    QString folder(const char *without) const;
    // Connects to the socket at path: the user listening there, none when nobody does.
    std::optional<uid_t> reach(QLocalSocket &socket, const QString &path, int timeoutMs) const;
    void askToComeForward(QLocalSocket &socket) const;
    void serve(QLocalSocket *socket);

    QString mName;
    Config mConfig;
    QString mSocketPath;
    int mLockFd = -1;
    QLocalServer *mServer = nullptr;
};
