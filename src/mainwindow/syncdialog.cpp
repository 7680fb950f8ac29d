/*
 * Lets the user enter, test and save the sync account: a calendar address, a user name and a
 * password. Find Calendars checks the address and runs a CalDavDiscovery whose results fill a
 * list; choosing an entry copies its address back into the address field. OK writes the password
 * to the secret store first and saves the account to the settings only once that write succeeds or
 * finds no store running; keep() records the results in mAccount, mPassword and mChange, and Stop
 * Syncing clears settings and secret and closes. setBusy disables the buttons that start work
 * while a search or a password write is pending.
 */
#include "mainwindow/syncdialog.h"

#include "platform/filesystem.h"
#include "platform/focusring.h"
#include "platform/formlayout.h"
#include "platform/platform.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "platform/windowhelpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace WindowHelpers;

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &caption, QWidget *buddy)
{
    // The accessible name is the caption without its & mnemonic marker, e.g. "&Address:" becomes
    // "Address:".
    auto *l = named(new QLabel(caption, parent), name, QString(caption).remove(QLatin1Char('&')));
    // The buddy makes the caption's mnemonic key move focus to the field.
    l->setBuddy(buddy);
    return l;
}

} // namespace

SyncDialog::SyncDialog(Platform &platform, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      mPlatform(platform),
      mStored(SyncAccount::read(platform.settings))
{
    createControls();
    // The stored address and user fill the fields; mStored stays as read, for save() to compare
    // against.
    if (mStored.isSet()) {
        addressEdit->setText(mStored.collection.toString());
        userEdit->setText(mStored.user);
        // The stored password is not shown; left empty, it stays.
        passwordEdit->setPlaceholderText(QStringLiteral("As saved"));
    }
    // Stop Syncing is offered only when there is a stored account to stop.
    stopButton->setVisible(mStored.isSet());
    setWindowIcon(programIcon());
    installProgramPointer(*this, platform.files);
    // Sizing first lets centerWindow use the final size.
    adjustSize();
    centerWindow(platform.placement, *this);
}

SyncDialog::~SyncDialog() = default;

void SyncDialog::createControls()
{
    setObjectName(QStringLiteral("SyncDialog"));
    setWindowTitle(QStringLiteral("Sync"));
    setAccessibleName(QStringLiteral("Sync"));

    addressEdit = named(new QLineEdit(this), QStringLiteral("addressEdit"), QStringLiteral("Address"));
    addressEdit->setPlaceholderText(QStringLiteral("https://"));
    // Room for a whole collection address.
    addressEdit->setMinimumWidth(FormLayout::pixels(6000));
    userEdit = named(new QLineEdit(this), QStringLiteral("userEdit"), QStringLiteral("User name"));
    passwordEdit = named(new QLineEdit(this), QStringLiteral("passwordEdit"), QStringLiteral("Password"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    findButton = button(this, QStringLiteral("findButton"), QStringLiteral("&Find Calendars"));
    calendarList = named(new QListWidget(this), QStringLiteral("calendarList"), QStringLiteral("Calendars"));
    // Six rows or so: a server rarely holds more calendars than that for one user.
    calendarList->setFixedHeight(FormLayout::pixels(1500));
    noteLabel = named(new QLabel(this), QStringLiteral("noteLabel"), QStringLiteral("Note"));
    noteLabel->setWordWrap(true);
    noteLabel->setTextFormat(Qt::PlainText);
    noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stopButton = button(this, QStringLiteral("stopButton"), QStringLiteral("&Stop Syncing"));
    okButton = button(this, QStringLiteral("okButton"), QStringLiteral("&OK"));
    okButton->setDefault(true);
    cancelButton = button(this, QStringLiteral("cancelButton"), QStringLiteral("&Cancel"));

    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fields->addRow(label(this, QStringLiteral("addressLabel"), QStringLiteral("&Address:"), addressEdit), addressEdit);
    fields->addRow(label(this, QStringLiteral("userLabel"), QStringLiteral("&User name:"), userEdit), userEdit);
    fields->addRow(label(this, QStringLiteral("passwordLabel"), QStringLiteral("&Password:"), passwordEdit),
                   passwordEdit);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(findButton);
    findRow->addStretch();
    // An empty label puts the button in the field column, under the fields.
    fields->addRow(QString(), findRow);
    calendarsLabel = label(this, QStringLiteral("calendarsLabel"), QStringLiteral("Ca&lendars:"), calendarList);
    calendarsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fields->addRow(calendarsLabel, calendarList);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(stopButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *page = new QVBoxLayout(this);
    page->addLayout(fields);
    page->addWidget(noteLabel);
    page->addLayout(buttons);
    // The dialog grows and shrinks with the list of calendars and the note.
    page->setSizeConstraint(QLayout::SetFixedSize);

    applyProgramFonts(*this);
    FocusRing::attach(*this);
    // Hidden until a search finds calendars or a note is set; with the fixed-size constraint the
    // dialog starts small.
    calendarsLabel->setVisible(false);
    calendarList->setVisible(false);
    noteLabel->setVisible(false);

    QWidget *order[] = {addressEdit,  userEdit,   passwordEdit, findButton,
                        calendarList, stopButton, okButton,     cancelButton};
    // Starts at 1 so each control is chained after the one before it.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    addressEdit->setFocus();

    connect(findButton, &QPushButton::clicked, this, &SyncDialog::findCalendars);
    connect(okButton, &QPushButton::clicked, this, &SyncDialog::save);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(stopButton, &QPushButton::clicked, this, &SyncDialog::stopSyncing);
    // Choosing a calendar writes its full address into the field, so OK saves that calendar rather
    // than the address typed for the search.
    connect(calendarList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            addressEdit->setText(item->data(Qt::UserRole).toUrl().toString());
    });
}

QString SyncDialog::note() const
{
    // isVisibleTo rather than isVisible, so the answer is the same before the dialog is shown.
    return noteLabel->isVisibleTo(this) ? noteLabel->text() : QString();
}

void SyncDialog::setNote(const QString &text)
{
    noteLabel->setText(text);
    noteLabel->setAccessibleDescription(text);
    // An empty text hides the label, and the fixed-size layout shrinks the dialog with it.
    noteLabel->setVisible(!text.isEmpty());
}

void SyncDialog::setBusy(bool busy)
{
    // Cancel and the fields stay enabled, so a pending search or write can still be left.
    for (QWidget *control : std::initializer_list<QWidget *>{findButton, okButton, stopButton})
        control->setEnabled(!busy);
}

QUrl SyncDialog::checkedAddress()
{
    const QString text = addressEdit->text().trimmed();
    // StrictMode leaves a malformed address invalid instead of repairing it, so urlProblem can
    // report it.
    QUrl url(text, QUrl::StrictMode);
    // A user name and password written into the address go to their fields, never to the
    // settings with it.
    if (!url.userInfo().isEmpty()) {
        QString user = userEdit->text();
        // Given the field's current user name, which it may change; the password it returns
        // replaces the typed one only when not empty.
        const QString password = SyncAccount::takeCredentials(url, user);
        userEdit->setText(user);
        if (!password.isEmpty())
            passwordEdit->setText(password);
        addressEdit->setText(url.toString());
    }
    // An empty field gets its own hint; otherwise SyncAccount names the problem, empty meaning
    // none.
    const QString problem = text.isEmpty() ? QStringLiteral("Enter the address of the calendar or its server.")
                                           : SyncAccount::urlProblem(url);
    if (problem.isEmpty())
        return url;
    setNote(problem);
    addressEdit->setFocus();
    // An empty URL is the callers' sign to stop.
    return QUrl();
}

void SyncDialog::findCalendars()
{
    const QUrl address = checkedAddress();
    if (address.isEmpty())
        return;
    // A search started earlier answers no more.
    delete mDiscovery;
    // Parented to the dialog, so a search still running when the dialog goes is destroyed with it.
    mDiscovery = new CalDavDiscovery(this);
    connect(mDiscovery, &CalDavDiscovery::found, this, &SyncDialog::showCalendars);
    connect(mDiscovery, &CalDavDiscovery::failed, this, [this](const QString &problem) {
        setBusy(false);
        setNote(problem);
        addressEdit->setFocus();
    });
    setBusy(true);
    setNote(QStringLiteral("Looking for calendars\u2026"));
    mDiscovery->find(address, userEdit->text(), passwordEdit->text());
}

void SyncDialog::showCalendars(const QList<CalDavDiscovery::Collection> &collections)
{
    setBusy(false);
    // An empty answer leaves the list empty but as visible as it was.
    calendarList->clear();
    if (collections.isEmpty()) {
        setNote(QStringLiteral("No calendars were found at this address."));
        return;
    }
    for (const CalDavDiscovery::Collection &found : collections) {
        // A calendar without a display name is listed by its path.
        const QString name = found.name.isEmpty() ? found.url.path() : found.name;
        auto *item = new QListWidgetItem(name, calendarList);
        item->setData(Qt::UserRole, found.url);
        item->setToolTip(found.url.toString());
    }
    setNote(collections.size() == 1 ? QStringLiteral("One calendar found.")
                                    : QStringLiteral("%1 calendars found; choose one.").arg(collections.size()));
    calendarsLabel->setVisible(true);
    calendarList->setVisible(true);
    // Selecting row 0 fires currentItemChanged, which copies the first calendar's address into the
    // address field.
    calendarList->setCurrentRow(0);
    calendarList->setFocus();
}

void SyncDialog::save()
{
    // Once no secret store was found the account is already saved, and OK only closes.
    if (mDone) {
        accept();
        return;
    }
    const QUrl address = checkedAddress();
    if (address.isEmpty())
        return;
    SyncAccount account = mStored;
    account.collection = address;
    account.user = userEdit->text().trimmed();
    const QString password = passwordEdit->text();
    // The secret key decides whether this is the login already stored; address and user come from
    // the fields.
    const bool sameLogin = mStored.isSet() && mStored.secretKey() == account.secretKey();
    // An empty password is accepted only for the stored login, whose password stays where it is;
    // keep gets an empty password then.
    if (password.isEmpty()) {
        if (sameLogin) {
            keep(account, QString());
            accept();
            return;
        }
        setNote(QStringLiteral("Enter the password."));
        passwordEdit->setFocus();
        return;
    }
    setBusy(true);
    setNote(QString());
    // The write answers later; the QPointer turns the answer into nothing if the dialog is gone by
    // then.
    const QPointer<SyncDialog> self(this);
    mPlatform.secrets.write(
        account.secretKey(), password, [self, account, password, sameLogin](const SecretStore::Result &result) {
            if (!self)
                return;
            using Status = SecretStore::Result::Status;
            self->setBusy(false);
            if (result.status == Status::Ok) {
                self->keep(account, password);
                // A new login leaves the old login's password behind in the store, so it is
                // removed; for the same login the write just replaced it.
                if (self->mStored.isSet() && !sameLogin)
                    self->mPlatform.secrets.remove(self->mStored.secretKey(), {});
                self->accept();
            } else if (result.status == Status::Unavailable) {
                // Saved all the same; the password lives only as long as this run.
                self->keep(account, password);
                // The next OK only accepts; Cancel is hidden and the fields frozen, since the
                // settings already hold the account.
                self->mDone = true;
                self->cancelButton->setVisible(false);
                for (QWidget *control :
                     std::initializer_list<QWidget *>{self->addressEdit, self->userEdit, self->passwordEdit,
                                                      self->findButton, self->calendarList, self->stopButton})
                    control->setEnabled(false);
                self->setNote(
                    QStringLiteral("No secret store is running: the password will be asked for at each start."));
                self->okButton->setFocus();
            } else {
                // Nothing was kept and the buttons are enabled again, so the user can correct and
                // press OK once more.
                self->setNote(
                    QStringLiteral("The password could not be saved, so nothing was. %1").arg(result.problem));
            }
        });
}

void SyncDialog::keep(const SyncAccount &account, const QString &password)
{
    // The one place a save writes the account to the settings and sets the results mAccount,
    // mPassword and mChange.
    account.write(mPlatform.settings);
    mAccount = account;
    mPassword = password;
    mChange = Change::Saved;
}

void SyncDialog::stopSyncing()
{
    SyncAccount::clear(mPlatform.settings);
    // Removes the secret of the account stored when the dialog opened, not of whatever the fields
    // now hold.
    mPlatform.secrets.remove(mStored.secretKey(), {});
    mAccount = SyncAccount();
    mPassword.clear();
    mChange = Change::Stopped;
    // Closes with accept like a save; mChange tells the two apart.
    accept();
}
