#pragma once

#include "sync/caldavdiscovery.h"
#include "sync/syncaccount.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct Platform;

// "Sync…": the CalDAV account the reminders sync with. The address and user name go to the
// settings, the password to the desktop's secret store; nothing is saved for an address that
// cannot be synced with.
class SyncDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Change { None, Saved, Stopped };

    explicit SyncDialog(Platform &platform, QWidget *parent = nullptr);
    ~SyncDialog() override;

    // What the dialog did to the account, and the password typed for it (empty: the stored one
    // stays).
    Change change() const { return mChange; }
    const SyncAccount &account() const { return mAccount; }
    QString password() const { return mPassword; }

    // "Find calendars": the collections behind the address, one to choose.
    void findCalendars();
    // "OK".
    void save();
    // "Stop syncing": the account and its password are forgotten, the reminders stay.
    void stopSyncing();
    // The line under the fields: why something was refused, or what became of the password.
    QString note() const;

    QLineEdit *addressEdit = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QPushButton *findButton = nullptr;
    QLabel *calendarsLabel = nullptr;
    QListWidget *calendarList = nullptr;
    QLabel *noteLabel = nullptr;
    QPushButton *stopButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    void createControls();
    void setNote(const QString &text);
    void setBusy(bool busy);
    // The address as typed, or empty with the reason said when it cannot be synced with.
    QUrl checkedAddress();
    void showCalendars(const QList<CalDavDiscovery::Collection> &collections);
    void keep(const SyncAccount &account, const QString &password);

    Platform &mPlatform;
    SyncAccount mStored;
    SyncAccount mAccount;
    QString mPassword;
    Change mChange = Change::None;
    CalDavDiscovery *mDiscovery = nullptr;
    // Saved already, the password not kept: the next OK only closes.
    bool mDone = false;
};
