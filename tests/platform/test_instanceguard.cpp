#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another user than the one running the test: nobody, or when that is us, the one before.
const uid_t kStranger = getuid() == 65534 ? 65533 : 65534;

// A Unix socket bound at path, not yet listening.
int boundSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listener of another user on path, in a child: bound while still root (the folder is ours),
// listening once it is the stranger, whose credentials the kernel then hands every connecting
// socket. It never answers.
pid_t strangersListener(const QString &path)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = boundSocket(path);
        if (fd < 0 || setuid(kStranger) != 0 || listen(fd, 4) != 0 || write(ready[1], "r", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return listening ? pid : -1;
}

} // namespace

class TestInstanceGuard : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir mProgram;
    QStringList mSaid;

    // A guard whose private folder is runtime (and fallback under temp), with the kernel's
    // credentials; what it says is kept.
    InstanceGuard::Config config(const QString &runtime, const QString &temp = QString())
    {
        InstanceGuard::Config config = InstanceGuard::Config::system();
        config.runtimeFolders = runtime.isEmpty() ? QStringList() : QStringList{runtime};
        config.tempFolder = temp;
        config.notice = [this](const QString &line) { mSaid << line; };
        return config;
    }

    QString socketIn(const QTemporaryDir &folder)
    {
        return folder.filePath(InstanceGuard(mProgram.path()).serverName());
    }

    // A second start finds the first and brings it forward.
    bool comesForwardTo(InstanceGuard &running, const QString &runtime)
    {
        QSignalSpy asked(&running, &InstanceGuard::anotherStartRequested);
        InstanceGuard again(mProgram.path(), config(runtime));
        return !again.claim() && asked.wait(2000);
    }

private slots:
    void init() { mSaid.clear(); }

    // Anything left on the name in the private folder (a dead copy's socket, a file) neither stops
    // the program nor lets a second copy run beside it.
    void aLeftoverOnTheNameIsTakenOver()
    {
        QTemporaryDir runtime;
        QFile leftover(socketIn(runtime));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        InstanceGuard running(mProgram.path(), config(runtime.path()));
        QVERIFY(running.claim());
        QVERIFY(comesForwardTo(running, runtime.path()));
        QCOMPARE(mSaid, QStringList());
    }

    // A listener of another user on the name: a command line tells it nothing (it would wait for
    // an answer) and works on its own, a start says so and listens there itself.
    void aStrangersListenerIsNeitherObeyedNorTold()
    {
        if (geteuid() != 0)
            QSKIP("a listener of another user needs root to make");
        QTemporaryDir runtime;
        const pid_t stranger = strangersListener(socketIn(runtime));
        QVERIFY(stranger > 0);
        const auto reap = qScopeGuard([stranger] {
            kill(stranger, SIGKILL);
            waitpid(stranger, nullptr, 0);
        });
        QByteArray answer;
        QCOMPARE(InstanceGuard(mProgram.path(), config(runtime.path())).ask("add secret", 1000, answer),
                 InstanceGuard::Asked::NotRunning);
        InstanceGuard running(mProgram.path(), config(runtime.path()));
        QVERIFY(running.claim());
        QCOMPARE(mSaid.size(), 2);
        QVERIFY2(mSaid[1].contains(QStringLiteral("uid %1").arg(kStranger)), qPrintable(mSaid[1]));
        QVERIFY(comesForwardTo(running, runtime.path()));
    }

    // The running copy answers nobody but its own user, and keeps no silent connection open for
    // ever; neither counts as a start.
    void connectionsDropped_data()
    {
        QTest::addColumn<bool>("stranger");
        QTest::newRow("a stranger's command") << true;
        QTest::newRow("silence") << false;
    }
    void connectionsDropped()
    {
        QFETCH(bool, stranger);
        QTemporaryDir runtime;
        InstanceGuard::Config listening = config(runtime.path());
        listening.idleMs = 100;
        if (stranger)
            listening.peerUid = [](int) { return kStranger; };
        InstanceGuard running(mProgram.path(), listening);
        QVERIFY(running.claim());
        int handled = 0;
        running.commandHandler = [&handled](const QByteArray &, const InstanceGuard::Reply &reply) {
            ++handled;
            reply("answer");
        };
        QSignalSpy shown(&running, &InstanceGuard::anotherStartRequested);
        QLocalSocket client;
        client.connectToServer(socketIn(runtime));
        QVERIFY(client.waitForConnected(1000));
        if (stranger)
            client.write("command bGlzdA==\n");
        QSignalSpy dropped(&client, &QLocalSocket::disconnected);
        QVERIFY(dropped.wait(5000));
        QCOMPARE(handled, 0);
        QCOMPARE(shown.size(), 0);
    }

    // Without a runtime folder of the user's own, the fallback under the temporary folder is used
    // only when it is the user's and closed to others; else the program runs unguarded and says
    // so, putting nothing in there and asking nobody there.
    void foldersNotOursAreNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another user's") << "stranger";
        QTest::newRow("open to others") << "open";
        QTest::newRow("a link to a folder of ours") << "link";
    }
    void foldersNotOursAreNotUsed()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("stranger") && geteuid() != 0)
            QSKIP("a folder of another user needs root to make");
        QTemporaryDir temp, target;
        const QString own = temp.filePath(QStringLiteral("vantrel-%1").arg(getuid()));
        QString inside = own;
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target.path(), own));
            inside = target.path();
        } else {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(chmod(QFile::encodeName(own).constData(), kind == QLatin1String("open") ? 0777 : 0700) == 0);
            if (kind == QLatin1String("stranger"))
                QVERIFY(chown(QFile::encodeName(own).constData(), kStranger, kStranger) == 0);
        }
        // Whoever listens in there is not asked.
        QLocalServer squatter;
        QVERIFY(squatter.listen(QDir(inside).filePath(InstanceGuard(mProgram.path()).serverName())));

        InstanceGuard running(mProgram.path(), config(own, temp.path()));
        QVERIFY(running.claim());
        QByteArray answer;
        QCOMPARE(InstanceGuard(mProgram.path(), config(own, temp.path())).ask("list", 1000, answer),
                 InstanceGuard::Asked::NotRunning);
        QCOMPARE(mSaid.size(), 2);
        QVERIFY2(mSaid[0].startsWith(QStringLiteral("vantrel: ") + own), qPrintable(mSaid[0]));
    }
};

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "test_instanceguard.moc"
