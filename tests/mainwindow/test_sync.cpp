// "Sync…" and the status line: what the dialog saves where, and what the window says after a
// round. The engine itself is not exercised here; no test reaches a server.
#include "fakes/mnemonics.h"
#include "fakes/testmain.h"
#include "mainwindow/mainwindowharness.h"
#include "mainwindow/synccontroller.h"
#include "mainwindow/syncdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString Password = QStringLiteral("correct horse");

SyncAccount account(const QString &url = QStringLiteral("https://dav.example.org/cal/me/home/"))
{
    SyncAccount a;
    a.collection = QUrl(url);
    a.user = QStringLiteral("me");
    return a;
}

void fill(SyncDialog &dialog, const QString &url, const QString &password = Password)
{
    dialog.addressEdit->setText(url);
    dialog.userEdit->setText(QStringLiteral("me"));
    dialog.passwordEdit->setText(password);
}

bool anySettingHolds(const FakeSettingsStore &settings, const QString &text)
{
    for (const QString &value : settings.values)
        if (value.contains(text))
            return true;
    return false;
}

CalendarSync::Outcome outcome(bool ok, const QTime &at, const QString &problem = QString())
{
    CalendarSync::Outcome o;
    o.ok = ok;
    o.problem = problem;
    o.finished = QDateTime(QDate(2026, 12, 8), at);
    return o;
}

} // namespace

class TestSyncDialog : public QObject
{
    Q_OBJECT
private slots:
    void refusedAddressSavesNothing()
    {
        TestPlatform tp;
        SyncDialog dialog(tp.platform);
        const QString plain = QStringLiteral("http://dav.example.org/cal/me/home/");
        fill(dialog, plain);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!dialog.note().isEmpty());
        QCOMPARE(dialog.note(), SyncAccount::urlProblem(QUrl(plain)));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.change(), SyncDialog::Change::None);
        QCOMPARE(tp.settings.writes, 0);
        QVERIFY(tp.secrets.secrets.isEmpty());
    }

    void okSavesTheAccountAndThePasswordApart()
    {
        TestPlatform tp;
        SyncDialog dialog(tp.platform);
        QVERIFY(!dialog.stopButton->isVisibleTo(&dialog));
        QVERIFY2(mnemonicProblems(dialog).isEmpty(), qPrintable(mnemonicProblems(dialog).join(QLatin1String("; "))));
        QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
        fill(dialog, account().collection.toString());
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        const SyncAccount saved = SyncAccount::read(tp.settings);
        QCOMPARE(saved.collection, account().collection);
        QCOMPARE(saved.user, QStringLiteral("me"));
        QCOMPARE(tp.secrets.secrets.value(saved.secretKey()), Password);
        QVERIFY(!anySettingHolds(tp.settings, Password));
        QCOMPARE(dialog.change(), SyncDialog::Change::Saved);
    }

    void withoutSecretStoreItSaysSoAndKeepsThePasswordOutOfTheSettings()
    {
        TestPlatform tp;
        tp.secrets.unavailable = true;
        SyncDialog dialog(tp.platform);
        fill(dialog, account().collection.toString());
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QTRY_VERIFY(dialog.note().contains(QStringLiteral("No secret store is running")));
        // Saved all the same, but the password only for this run; the note stays until OK again.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(SyncAccount::read(tp.settings).collection, account().collection);
        QVERIFY(!anySettingHolds(tp.settings, Password));
        QVERIFY(tp.secrets.secrets.isEmpty());
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.password(), Password);
    }

    // Typed into the address now, or saved inside it by an older version: either way the
    // password ends in the secret store and the settings keep the address without it.
    void aPasswordInTheAddressNeverStaysInTheSettings()
    {
        const QString withPassword = QStringLiteral("https://me:s3cret@dav.example.org/cal/me/home/");
        TestPlatform tp;
        SyncDialog dialog(tp.platform);
        dialog.addressEdit->setText(withPassword);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        const SyncAccount saved = SyncAccount::read(tp.settings);
        QCOMPARE(saved.collection, account().collection);
        QCOMPARE(saved.user, QStringLiteral("me"));
        QCOMPARE(tp.secrets.secrets.value(saved.secretKey()), QStringLiteral("s3cret"));
        QVERIFY(!anySettingHolds(tp.settings, QStringLiteral("s3cret")));

        Harness h;
        h.tp.settings.values.insert(SettingsKeys::SyncCollection, withPassword);
        h.load();
        QVERIFY(!anySettingHolds(h.tp.settings, QStringLiteral("s3cret")));
        QCOMPARE(SyncAccount::read(h.tp.settings).user, QStringLiteral("me"));
        QTRY_COMPARE(h.tp.secrets.secrets.value(account().secretKey()), QStringLiteral("s3cret"));
    }

    void stopSyncingForgetsTheAccountButNotTheReminders()
    {
        Harness h;
        account().write(h.tp.settings);
        h.tp.secrets.secrets.insert(account().secretKey(), Password);
        MainWindow &f = h.load();
        f.sync().askPassword = [] { return std::optional<QString>(); };
        QTest::mouseClick(f.sampleButton, Qt::LeftButton);
        QCOMPARE(h.rows(), 1);
        QVERIFY(f.syncStatusLine->isVisibleTo(&f));
        f.showModal = [](QWidget &window) {
            auto &dialog = static_cast<SyncDialog &>(window);
            QVERIFY(dialog.stopButton->isVisibleTo(&dialog));
            QCOMPARE(dialog.addressEdit->text(), account().collection.toString());
            QVERIFY(dialog.passwordEdit->text().isEmpty());
            QTest::mouseClick(dialog.stopButton, Qt::LeftButton);
        };
        QTest::mouseClick(f.syncButton, Qt::LeftButton);
        QVERIFY(!SyncAccount::read(h.tp.settings).isSet());
        QTRY_VERIFY(h.tp.secrets.secrets.isEmpty());
        QVERIFY(!f.syncStatusLine->isVisibleTo(&f));
        QVERIFY(!f.sync().changeTimer.isActive());
        QCOMPARE(h.rows(), 1);
    }
};

class TestSyncStatus : public QObject
{
    Q_OBJECT
private slots:
    void theLineKeepsTheLastGoodTimeAndSaysNotesOnce()
    {
        Harness h;
        MainWindow &before = h.load();
        QVERIFY(!before.syncStatusLine->isVisibleTo(&before));
        const QSize plain = before.size();

        account().write(h.tp.settings);
        MainWindow &f = h.load();
        f.sync().askPassword = [] { return std::optional<QString>(); };
        QVERIFY(f.syncStatusLine->isVisibleTo(&f));
        QVERIFY(f.height() > plain.height());

        f.sync().roundFinished(outcome(true, QTime(10, 42)));
        QCOMPARE(f.syncStatusLine->text(), QStringLiteral("Synced at 10:42 AM."));
        f.sync().roundFinished(outcome(false, QTime(10, 47), QStringLiteral("the server cannot be reached.")));
        QCOMPARE(f.syncStatusLine->text(),
                 QStringLiteral("Synced at 10:42 AM. Not synced since: the server cannot be reached."));
        // The next round comes from a timer of its own, armed after each round.
        QVERIFY(f.sync().roundTimer.isActive());

        CalendarSync::Outcome noted = outcome(true, QTime(10, 52));
        noted.conflicts = 2;
        noted.notSynced = QStringList{QStringLiteral("Team stand-up")};
        f.sync().roundFinished(noted);
        QVERIFY(
            f.sync().statusLine().contains(QStringLiteral("2 reminders changed here and on the server: both kept.")));
        QVERIFY(f.syncStatusLine->toolTip().contains(QStringLiteral("Team stand-up")));
        f.sync().roundFinished(outcome(true, QTime(10, 57)));
        QCOMPARE(f.syncStatusLine->text(), QStringLiteral("Synced at 10:57 AM."));
        QVERIFY(!f.syncStatusLine->toolTip().contains(QStringLiteral("Team stand-up")));
    }

    void aCancelledPasswordMeansNoSyncThisRun()
    {
        Harness h;
        account().write(h.tp.settings);
        MainWindow &f = h.load();
        int asked = 0;
        f.sync().askPassword = [&] {
            ++asked;
            return std::optional<QString>();
        };
        // Changes here call for a round soon.
        QTest::mouseClick(f.sampleButton, Qt::LeftButton);
        QVERIFY(f.sync().changeTimer.isActive());
        f.sync().syncNow();
        QTRY_COMPARE(asked, 1);
        QVERIFY(f.sync().statusLine().startsWith(QStringLiteral("Not synced: no password was given")));
        QTest::mouseClick(f.sampleButton, Qt::LeftButton);
        QVERIFY(!f.sync().changeTimer.isActive());
        f.sync().syncNow();
        QCoreApplication::processEvents();
        QCOMPARE(asked, 1);
        QCOMPARE(h.tp.secrets.reads, 1);
    }
};

int main(int argc, char *argv[])
{
    return runTestClasses<QApplication, TestSyncDialog, TestSyncStatus>(argc, argv);
}

#include "test_sync.moc"
