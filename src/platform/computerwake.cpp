/*
 * Arms a wake-up moment through a helper child process, talking to it in text lines. The moment
 * goes to its input as "arm <seconds since the epoch>" or "clear", and its answer lines ("ready",
 * "ready no-rtc", "unable …") set the problem text. The process starts at construction, and arm()
 * starts it again after it ended, unless it failed to start or answered "unable". setProblem()
 * emits problemChanged() on the first word and on each later change of text.
 */
#include "platform/computerwake.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

const QString Helper = QStringLiteral("vantrel-wakealarm");
const QString Cannot = QStringLiteral("Cannot wake the computer from sleep: ");

// The helper as a child process, spoken to in lines (see wakealarm/main.cpp). It is started
// again on the next arm after it ended.
class HelperWake final : public ComputerWake
{
public:
    explicit HelperWake(QString helper) : mPath(std::move(helper))
    {
        // Output may arrive in pieces; readAnswers() takes only complete lines, so a split answer
        // waits in the buffer for its rest.
        connect(&mProcess, &QProcess::readyReadStandardOutput, this, &HelperWake::readAnswers);
        connect(&mProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                // Not there, or not runnable: it is not tried again.
                mUnable = true;
                setProblem(Cannot + QStringLiteral("%1 is missing beside the program.").arg(Helper));
            }
        });
        // The last output is read before anything else, so a final "unable" answer sets its own
        // reason; the generic "stopped" text appears only when no problem is set at that moment,
        // including after "ready".
        connect(&mProcess, &QProcess::finished, this, [this] {
            readAnswers();
            if (mProblem.isEmpty())
                setProblem(Cannot + QStringLiteral("%1 stopped.").arg(Helper));
        });
        start();
    }
    ~HelperWake() override
    {
        // The end of its input ends the helper; that end is not news.
        disconnect(&mProcess, nullptr, this, nullptr);
        mProcess.closeWriteChannel();
        // The helper gets one second to end on its own once its input is closed; after that it is
        // killed so destruction never waits longer.
        if (!mProcess.waitForFinished(1000))
            mProcess.kill();
    }

    void arm(const QDateTime &at) override
    {
        const bool running = mProcess.state() != QProcess::NotRunning;
        // An unchanged moment is skipped only while the helper runs; after it ended, the same
        // moment starts it again so the new process learns it.
        if (at == mAt && running)
            return;
        mAt = at;
        if (running)
            send();
        else if (!mUnable)
            start();
    }
    QString problem() const override { return mProblem; }
    bool isKnown() const override { return mKnown; }

private:
    void start()
    {
        // After start() the state is no longer NotRunning, so send() hands the current moment over
        // right away.
        mProcess.start(mPath, {});
        send();
    }
    void send()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        // A moment 1700000000 seconds after the epoch sends "arm 1700000000\n"; an invalid moment
        // sends "clear\n".
        const QByteArray line = mAt.isValid() ? "arm " + QByteArray::number(mAt.toSecsSinceEpoch()) : "clear";
        mProcess.write(line + '\n');
    }
    void readAnswers()
    {
        while (mProcess.canReadLine()) {
            // Trimming drops the newline and any blanks before the comparisons; a line matching
            // none of the forms changes nothing.
            const QString line = QString::fromLatin1(mProcess.readLine()).trimmed();
            if (line == QLatin1String("ready")) {
                setProblem(QString());
            } else if (line == QLatin1String("ready no-rtc")) {
                // Unlike the "unable" answers, this one leaves mUnable false: the helper is still
                // restarted later.
                setProblem(Cannot + QStringLiteral("it has no real-time clock that can wake it."));
            } else if (line.startsWith(QLatin1String("unable permission"))) {
                mUnable = true;
                setProblem(
                    Cannot
                    + QStringLiteral("%1 lacks the permission (sudo setcap cap_wake_alarm+ep %2).").arg(Helper, mPath));
            } else if (line.startsWith(QLatin1String("unable"))) {
                mUnable = true;
                setProblem(Cannot + QStringLiteral("the system has no wake-up alarm clock."));
            }
        }
    }
    void setProblem(const QString &problem)
    {
        // The first word always counts as news, even an empty problem, so listeners learn when
        // isKnown() turns true.
        const bool news = !mKnown || problem != mProblem;
        mKnown = true;
        mProblem = problem;
        if (news)
            emit problemChanged();
    }

    QString mPath;
    QProcess mProcess;
    QDateTime mAt;
    QString mProblem;
    bool mKnown = false;
    // The helper is missing or said it can never wake this computer: it is not started again.
    bool mUnable = false;
};

} // namespace

QString ComputerWake::helperBesideExecutable()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + Helper;
}

std::unique_ptr<ComputerWake> ComputerWake::create(const QString &helper)
{
    return std::make_unique<HelperWake>(helper);
}
