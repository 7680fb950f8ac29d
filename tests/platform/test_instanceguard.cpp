#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <poll.h>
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
// socket. It takes two connections and tells how many bytes it was sent on them.
struct StrangersListener
{
    pid_t pid = -1;
    int heard = -1;

    explicit StrangersListener(const QString &path)
    {
        int ready[2], report[2];
        if (pipe(ready) != 0 || pipe(report) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            const int fd = boundSocket(path);
            if (fd < 0 || setuid(kStranger) != 0 || listen(fd, 4) != 0)
                _exit(1);
            (void)!write(ready[1], "r", 1);
            long total = 0;
            for (int i = 0; i < 2; ++i) {
                pollfd waiting{fd, POLLIN, 0};
                if (poll(&waiting, 1, 5000) <= 0)
                    break;
                const int connection = accept(fd, nullptr, nullptr);
                pollfd reading{connection, POLLIN, 0};
                char buffer[256];
                ssize_t n = 0;
                while (poll(&reading, 1, 2000) > 0 && (n = read(connection, buffer, sizeof buffer)) > 0)
                    total += n;
                close(connection);
            }
            (void)!write(report[1], &total, sizeof total);
            _exit(0);
        }
        close(ready[1]);
        close(report[1]);
        char byte = 0;
        if (read(ready[0], &byte, 1) != 1)
            pid = -1;
        close(ready[0]);
        heard = report[0];
    }

    long bytesHeard()
    {
        long total = -1;
        if (read(heard, &total, sizeof total) != sizeof total)
            total = -1;
        close(heard);
        waitpid(pid, nullptr, 0);
        return total;
    }
};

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

    // What a dead copy left, or anything else on the name in the private folder, neither stops
    // the program nor lets a second copy run beside it.
    void leftoversOnTheNameAreTakenOver_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("plain file") << "file";
        QTest::newRow("a dead copy's socket") << "socket";
    }
    void leftoversOnTheNameAreTakenOver()
    {
        QFETCH(QString, leftover);
        QTemporaryDir runtime;
        const QString name = socketIn(runtime);
        if (leftover == QLatin1String("file")) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            const int fd = boundSocket(name);
            QVERIFY(fd >= 0);
            close(fd);
        }
        InstanceGuard running(mProgram.path(), config(runtime.path()));
        QVERIFY(running.claim());
        QVERIFY(comesForwardTo(running, runtime.path()));
        QCOMPARE(mSaid, QStringList());
    }

    // A listener of another user on the name: a command line tells it nothing and works on its
    // own, a start says so once and listens there itself.
    void aStrangersListenerIsNeitherObeyedNorTold_data()
    {
        QTest::addColumn<bool>("realStranger");
        QTest::newRow("another user's process") << true;
        QTest::newRow("credentials saying another user") << false;
    }
    void aStrangersListenerIsNeitherObeyedNorTold()
    {
        QFETCH(bool, realStranger);
        if (realStranger && geteuid() != 0)
            QSKIP("a listener of another user needs root to make");
        QTemporaryDir runtime;
        const QString name = socketIn(runtime);
        InstanceGuard::Config suspicious = config(runtime.path());
        std::unique_ptr<StrangersListener> child;
        QLocalServer squatter;
        bool squatting = true;
        if (realStranger) {
            child = std::make_unique<StrangersListener>(name);
            QVERIFY(child->pid > 0);
        } else {
            QVERIFY(squatter.listen(name));
            suspicious.peerUid = [&squatting, kernel = suspicious.peerUid](int fd) {
                return squatting ? kStranger : kernel(fd);
            };
        }

        QByteArray answer;
        QCOMPARE(InstanceGuard(mProgram.path(), suspicious).ask("add secret", 1000, answer),
                 InstanceGuard::Asked::NotRunning);
        InstanceGuard running(mProgram.path(), suspicious);
        QVERIFY(running.claim());
        QCOMPARE(mSaid.size(), 2);
        QVERIFY2(mSaid[1].contains(QStringLiteral("uid %1").arg(kStranger)), qPrintable(mSaid[1]));

        long heard = 0;
        if (child) {
            heard = child->bytesHeard();
        } else {
            for (int i = 0; i < 2 && squatter.waitForNewConnection(1000); ++i)
                heard += squatter.nextPendingConnection()->readAll().size();
        }
        QCOMPARE(heard, 0L);
        squatting = false;
        QVERIFY(comesForwardTo(running, runtime.path()));
    }

    // The running copy answers nobody but its own user.
    void connectionsFromStrangersAreRefused()
    {
        QTemporaryDir runtime;
        InstanceGuard::Config suspicious = config(runtime.path());
        suspicious.peerUid = [](int) { return kStranger; };
        InstanceGuard running(mProgram.path(), suspicious);
        QVERIFY(running.claim());
        int handled = 0;
        running.commandHandler = [&handled](const QByteArray &) {
            ++handled;
            return QByteArray("answer");
        };
        QSignalSpy shown(&running, &InstanceGuard::anotherStartRequested);
        std::atomic<int> asked{-1};
        std::thread asker([&] {
            QByteArray got;
            asked = int(InstanceGuard(mProgram.path(), config(runtime.path())).ask("list", 5000, got));
        });
        QTRY_VERIFY_WITH_TIMEOUT(asked != -1, 6000);
        asker.join();
        QCOMPARE(asked.load(), int(InstanceGuard::Asked::NoAnswer));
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
        // What a stranger listening in there would have been told.
        QLocalServer squatter;
        QVERIFY(squatter.listen(QDir(inside).filePath(InstanceGuard(mProgram.path()).serverName())));

        InstanceGuard running(mProgram.path(), config(own, temp.path()));
        QVERIFY(running.claim());
        QByteArray answer;
        QCOMPARE(InstanceGuard(mProgram.path(), config(own, temp.path())).ask("list", 1000, answer),
                 InstanceGuard::Asked::NotRunning);
        QCOMPARE(mSaid.size(), 2);
        QVERIFY2(mSaid[0].startsWith(QStringLiteral("vantrel: ") + own), qPrintable(mSaid[0]));
        QCOMPARE(QDir(inside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 1);
        QVERIFY(!squatter.waitForNewConnection(0));
    }

    // A connection that says nothing does not stay open for ever, nor counts as a start.
    void aSilentConnectionIsDropped()
    {
        QTemporaryDir runtime;
        InstanceGuard::Config quick = config(runtime.path());
        quick.idleMs = 100;
        InstanceGuard running(mProgram.path(), quick);
        QVERIFY(running.claim());
        QSignalSpy shown(&running, &InstanceGuard::anotherStartRequested);
        QLocalSocket silent;
        silent.connectToServer(socketIn(runtime));
        QVERIFY(silent.waitForConnected(1000));
        QSignalSpy dropped(&silent, &QLocalSocket::disconnected);
        QVERIFY(dropped.wait(5000));
        QCOMPARE(shown.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "test_instanceguard.moc"
