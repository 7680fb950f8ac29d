/*
 * Drives the reminder editor window the way a user would, against a real reminder database and a
 * faked platform whose clock, message boxes and file dialog the tests set and read. The Editor
 * fixture sets the clock to OpenedAt before building the form, so the form's default date and time
 * come from that moment. The fixture also opens the store and counts the callback the editor runs
 * after a save. Tests click named controls, type keys and press Save, then compare the store's
 * rows, the recorded message boxes and the callback count. Each test class covers one concern, and
 * main runs them all under a QApplication.
 */
#include "fakes/testmain.h"
#include "editor/remindereditor.h"

#include "fakes/rawdatabase.h"
#include "fakes/testplatform.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QFocusFrame>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The 45 seconds and the half second show two things: saved times drop what the picker does not
// show, and quick entries count onward from the true moment.
const QDateTime OpenedAt(QDate(2026, 12, 7), QTime(14, 37, 45, 500));

// A real reminder database beside a faked program, and the editor as Add or Edit opens it.
struct Editor
{
    // The clock is set before the form is built because the form takes its default date and time
    // when it is created; shown records whether the window became active, which focus and key
    // tests depend on.
    explicit Editor(const QLocale &locale = QLocale::c()) : t(true, locale)
    {
        t.clock.set(OpenedAt);
        store.open(t.databasePath());
        // The callback counts list refreshes: the tests expect one after a successful save and
        // none after a refusal or a failure.
        form = std::make_unique<ReminderEditor>(t.platform, store, [this] { ++listCalls; });
        form->show();
        shown = QTest::qWaitForWindowActive(form.get());
    }

    std::vector<Reminder> rows() { return store.all(); }

    // Finds a control by object name and clicks it. A missing name fails with that name, but the
    // QVERIFY2 only returns from this helper, not from the calling test.
    void click(const QString &objectName)
    {
        QWidget *w = form->findChild<QWidget *>(objectName);
        QVERIFY2(w, qPrintable(objectName));
        QTest::mouseClick(w, Qt::LeftButton);
    }

    void save() { QTest::mouseClick(form->saveButton, Qt::LeftButton); }

    // The texts of every message box the fake platform recorded, in the order they were shown.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : t.messages.boxes)
            texts << box.text;
        return texts;
    }

    TestPlatform t;
    // Another process's lock is given up on soon.
    ReminderStore store{50};
    int listCalls = 0;
    std::unique_ptr<ReminderEditor> form;
    bool shown = false;
};

// Types as the user would: Enter for each line break.
void type(QWidget *widget, const QString &text)
{
    // A text with four line breaks splits into five pieces, some of them empty, so four Return
    // presses go between them.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines.at(i));
    }
}

// Writes a row straight through the store, with the repetition cast from its code, and returns the
// id that store.add gives it.
qint64 insertRow(ReminderStore &store, int code, QDate date, QTime time, const QString &message,
                 const QString &weekdays)
{
    return store.add(Reminder{0, Repetition(code), date, time, message, weekdays, {}});
}

} // namespace

// Saving a new reminder: what reaches the table, and what the user is told.
class EditorSaving : public QObject
{
    Q_OBJECT

private slots:
    void addWithDefaults()
    {
        Editor e;
        QVERIFY(e.shown);
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Buy milk"));
        e.save();

        // One row is stored with code 1, the opened day, the message exactly as typed, and no
        // weekdays.
        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(int(rows[0].repetition), 1);
        QCOMPARE(rows[0].date, OpenedAt.date());
        QCOMPARE(rows[0].time, QTime(14, 37, 0)); // what the picker showed: no hidden seconds
        QCOMPARE(rows[0].message, QStringLiteral("Buy milk"));
        QCOMPARE(rows[0].weekdays, QString());

        // The confirmation is a plain box titled Vantrel; the list callback runs once, and the
        // dialog closes as accepted.
        QCOMPARE(e.t.messages.boxes.size(), 1);
        QCOMPARE(e.t.messages.boxes[0].text, QStringLiteral("Reminder saved."));
        QCOMPARE(e.t.messages.boxes[0].icon, MessageIcon::None);
        QCOMPARE(e.t.messages.boxes[0].title, QStringLiteral("Vantrel"));
        QCOMPARE(e.listCalls, 1);
        QVERIFY(e.form->saved());
        QCOMPARE(e.form->result(), int(QDialog::Accepted));
        QVERIFY(!e.form->isVisible());
    }

    void repetition_data()
    {
        // Each row clicks named controls in order, then expects the stored code, the stored
        // weekday text exactly as it comes back, and whether the weekday boxes are enabled at the
        // end.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("weekdays");
        QTest::addColumn<bool>("boxesEnabled");
        // Ticks made while Weekly was selected stay in the stored weekday text when another option
        // is chosen afterwards.
        QTest::newRow("every day keeps a tick made before")
            << QStringList{"weeklyOption", "monBox", "everyDayOption"} << 2 << "Mon" << false;
        QTest::newRow("weekly Wednesday and Friday")
            << QStringList{"weeklyOption", "wedBox", "friBox"} << 3 << " Wed,Fri" << true;
        QTest::newRow("once keeps every day ticked before")
            << QStringList{"weeklyOption", "monBox", "tueBox", "wedBox",    "thuBox",
                           "friBox",       "satBox", "sunBox", "onceOption"}
            << 1 << "Mon,Tue, Wed,Thu,Fri,Sat,Sun" << false;
        QTest::newRow("weekly with no day") << QStringList{"weeklyOption"} << 3 << "" << true;
        QTest::newRow("back to once") << QStringList{"weeklyOption", "sunBox", "onceOption"} << 1 << "Sun" << false;
        QTest::newRow("every month") << QStringList{"everyMonthOption"} << 4 << "" << false;
        QTest::newRow("every year keeps a tick made before")
            << QStringList{"weeklyOption", "monBox", "everyYearOption"} << 5 << "Mon" << false;
    }

    // A stored monthly or yearly reminder opens with its option and saves it unchanged.
    void calendarRepetitionsReopen()
    {
        // A fresh editor is built for each repetition, so one pass leaves nothing behind for the
        // next.
        for (const Repetition repetition : {Repetition::EveryMonth, Repetition::EveryYear}) {
            Editor e;
            const qint64 id =
                e.store.add(Reminder{0, repetition, QDate(2024, 2, 29), QTime(8, 0), "Rent", QString(), {}});
            e.form->setReminder(e.rows()[0]);
            QCOMPARE(e.form->everyMonthOption->isChecked(), repetition == Repetition::EveryMonth);
            QCOMPARE(e.form->everyYearOption->isChecked(), repetition == Repetition::EveryYear);
            QVERIFY(!e.form->weekdayBoxes[0]->isEnabled());
            e.save();
            // The id is unchanged after the save, which shows the row was updated rather than
            // added.
            QCOMPARE(e.rows()[0].id, id);
            QCOMPARE(e.rows()[0].repetition, repetition);
        }
    }

    void repetition()
    {
        QFETCH(QStringList, clicks);
        QFETCH(int, code);
        QFETCH(QString, weekdays);
        QFETCH(bool, boxesEnabled);
        Editor e;
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Stretch"));
        for (const QString &name : clicks)
            e.click(name);
        // The boxes' enabled state follows whichever option was chosen last.
        for (QCheckBox *box : e.form->weekdayBoxes)
            QCOMPARE(box->isEnabled(), boxesEnabled);
        e.save();
        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(int(rows[0].repetition), code);
        QCOMPARE(rows[0].weekdays, weekdays);
    }

    // What is typed is what is saved.
    void messageKeptExactly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("typed");
        // Rows marked typed are entered key by key, with Return for each line break; the others
        // are inserted as text in one step.
        QTest::newRow("leading and trailing blanks") << "  Water the plants  " << true;
        QTest::newRow("apostrophes") << "Don't forget O'Neil's ''party''" << true;
        QTest::newRow("line breaks") << "first\nsecond\n\nthird\n" << true;
        QTest::newRow("statement characters") << "#1/2/2012# [Option]=3; -- ') \"x\"" << true;
        QTest::newRow("unicode") << QStringLiteral("Grüße — 日本語 🎉 ñ") << false;
        QTest::newRow("tabs and line breaks only") << "\t\n\t\n" << false;
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << false;
    }

    void messageKeptExactly()
    {
        QFETCH(QString, message);
        QFETCH(bool, typed);
        Editor e;
        if (typed)
            type(e.form->messageEdit, message);
        else
            e.form->messageEdit->insertPlainText(message); // Tab moves the focus, so tabs are pasted
        e.save();
        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        // The stored message has to equal the input exactly, including blanks, quotes and line
        // breaks.
        QCOMPARE(rows[0].message, message);
        QVERIFY(e.form->saved());
    }
};

// A message of blanks alone is refused before anything is written.
class EditorRefusal : public QObject
{
    Q_OBJECT

private slots:
    void blankOnlyRefused_data()
    {
        QTest::addColumn<QString>("message");
        // Only spaces are tried here; a message of tabs and line breaks alone is saved by the test
        // above.
        QTest::newRow("empty") << "";
        QTest::newRow("one blank") << " ";
        QTest::newRow("blanks") << "        ";
    }

    void blankOnlyRefused()
    {
        QFETCH(QString, message);
        Editor e;
        QTest::keyClicks(e.form->messageEdit, message);
        e.save();
        // Exactly one box asks for a message. Nothing is written, the callback does not run, and
        // the editor stays open with the text as it was.
        QCOMPARE(e.boxTexts(), QStringList{QStringLiteral("Please fill out a message.")});
        QCOMPARE(e.t.messages.boxes[0].icon, MessageIcon::None);
        QCOMPARE(e.t.messages.boxes[0].title, QStringLiteral("Vantrel"));
        QVERIFY(e.rows().empty());
        QCOMPARE(e.listCalls, 0);
        QVERIFY(!e.form->saved());
        QVERIFY(e.form->isVisible());
        QCOMPARE(e.form->messageEdit->toPlainText(), message);
    }
};

// A save that does not write is reported as a failure, and the user can try again.
class EditorFailure : public QObject
{
    Q_OBJECT

private slots:
    void failedWriteKeepsEditorOpen_data()
    {
        // Each row either adds a new reminder or edits an existing one, and gives the line value
        // the error text has to name on that path.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("line");
        QTest::newRow("insert refused") << false << 132;
        QTest::newRow("update refused") << true << 130;
    }

    void failedWriteKeepsEditorOpen()
    {
        QFETCH(bool, edit);
        QFETCH(int, line);
        Editor e;
        Reminder before;
        if (edit) {
            insertRow(e.store, 1, QDate(2026, 12, 24), QTime(18, 0, 0), QStringLiteral("Carols"), QString());
            before = e.rows()[0];
            e.form->setReminder(before);
            // Selecting all makes the typed message replace the old one instead of being added to
            // it.
            e.form->messageEdit->selectAll();
        }
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Pay rent"));
        e.click(QStringLiteral("weeklyOption"));
        e.click(QStringLiteral("tueBox"));
        // Another process writing holds the database locked.
        RawDatabase other(e.t.databasePath());
        other.exec(QStringLiteral("begin immediate"));
        e.save();

        // The failure appears as one warning box titled Application Error, whose text carries the
        // database's locked message and the place it came from.
        QCOMPARE(e.t.messages.boxes.size(), 1);
        const auto &box = e.t.messages.boxes[0];
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, MessageIcon::Warning);
        QVERIFY2(box.text.contains(QStringLiteral("database is locked")), qPrintable(box.text));
        QVERIFY2(
            box.text.contains(QStringLiteral("in Vantrel11/7/2013.Form3.PushButton1_Click at line %1\r\r").arg(line)),
            qPrintable(box.text));
        // Nothing reports success: there is no saved box and no callback, and every field still
        // holds the user's input, with weekdayBoxes[1] being Tuesday.
        QVERIFY(!e.boxTexts().contains(QStringLiteral("Reminder saved.")));
        QCOMPARE(e.listCalls, 0);
        QVERIFY(!e.form->saved());
        QVERIFY(e.form->isVisible());
        QCOMPARE(e.form->messageEdit->toPlainText(), QStringLiteral("Pay rent"));
        QVERIFY(e.form->weeklyOption->isChecked());
        QVERIFY(e.form->weekdayBoxes[1]->isChecked());
        const auto unchanged = e.rows();
        // The table is untouched, with no row after an add and the old message after an edit.
        QCOMPARE(unchanged.size(), std::size_t(edit ? 1 : 0));
        if (edit)
            QCOMPARE(unchanged[0].message, before.message);

        // Once the other process lets go, the same editor saves on the next click.
        other.exec(QStringLiteral("rollback"));
        // The second click needs no reopening: the same form writes the row and reports success.
        e.save();
        QVERIFY(e.form->saved());
        QCOMPARE(e.boxTexts().last(), QStringLiteral("Reminder saved."));
        QCOMPARE(e.listCalls, 1);
        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].message, QStringLiteral("Pay rent"));
        QCOMPARE(rows[0].repetition, Repetition::Weekly);
        QCOMPARE(rows[0].weekdays, QStringLiteral("Tue"));
    }
};

// Opened by Edit: the row's values come in from outside and go back unchanged.
class EditorEditing : public QObject
{
    Q_OBJECT

private slots:
    // "+15 min" from 14:37:45 is 14:53, never earlier than asked; "+1 day" keeps that time.
    void quickEntryCountsFromNow()
    {
        Editor e;
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Tea"));
        e.click(QStringLiteral("in15MinutesButton"));
        QCOMPARE(e.form->timeEdit->time(), QTime(14, 53));
        e.click(QStringLiteral("tomorrowButton"));
        e.save();
        // Tomorrow moves the date one day on from 7 December and keeps the 14:53 chosen before.
        QCOMPARE(e.rows().at(0).date, QDate(2026, 12, 8));
        QCOMPARE(e.rows().at(0).time, QTime(14, 53));
    }

    void updateChangesThatRowOnly()
    {
        Editor e;
        const qint64 first =
            insertRow(e.store, 1, QDate(2026, 1, 5), QTime(8, 0, 0), QStringLiteral("Dentist"), QString());
        const qint64 second =
            insertRow(e.store, 2, QDate(2026, 2, 6), QTime(9, 30, 0), QStringLiteral("Walk"), QString());
        // The second row is opened, and its id has to be the one the editor keeps for the update.
        const auto before = e.rows();
        e.form->setReminder(before[1]);
        QCOMPARE(e.form->mReminderId.value_or(-1), second);
        // Ctrl+End puts the cursor after the existing text, so the typed words are appended.
        QTest::keyClick(e.form->messageEdit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e.form->messageEdit, QStringLiteral(" the dog"));
        e.click(QStringLiteral("weeklyOption"));
        e.click(QStringLiteral("satBox"));
        e.save();

        const auto after = e.rows();
        QCOMPARE(after.size(), std::size_t(2));
        // The first row keeps its values; the second takes the new message and Saturday under
        // Weekly, and keeps its 09:30.
        QCOMPARE(after[0].id, first);
        QCOMPARE(after[0].message, QStringLiteral("Dentist"));
        QCOMPARE(int(after[0].repetition), 1);
        QCOMPARE(after[1].id, second);
        QCOMPARE(after[1].message, QStringLiteral("Walk the dog"));
        QCOMPARE(int(after[1].repetition), 3);
        QCOMPARE(after[1].weekdays, QStringLiteral("Sat"));
        QCOMPARE(after[1].time, QTime(9, 30, 0));
        QCOMPARE(e.listCalls, 1);
    }

    // The picker shows hours and minutes only; the stored seconds must survive a save.
    void unchangedSaveRewritesSameValues()
    {
        Editor e;
        insertRow(e.store, 3, QDate(2026, 10, 23), QTime(15, 3, 27), QStringLiteral("Don't forget"),
                  QStringLiteral("Mon, Wed"));
        const Reminder stored = e.rows()[0];
        e.form->setReminder(stored);
        // In the C locale the picker shows 15:03:27 as 03:03 PM, without seconds.
        QCOMPARE(e.form->timeEdit->text(), QStringLiteral("03:03 PM"));
        QVERIFY(e.form->weeklyOption->isChecked());
        QVERIFY(e.form->weekdayBoxes[0]->isChecked() && e.form->weekdayBoxes[2]->isChecked());
        QVERIFY(e.form->weekdayBoxes[2]->isEnabled());
        QVERIFY(!e.form->moreButton->isChecked()); // nothing to show there
        // A raw copy of the table is taken before the save, to compare with the table afterwards.
        const QStringList before = RawDatabase(e.t.databasePath()).rows(QStringLiteral("select * from tblReminders"));
        e.click(QStringLiteral("moreButton")); // looked at, left alone
        e.save();
        RawDatabase raw(e.t.databasePath());
        // Every column of the row is written back unchanged, and opening More without changing
        // anything creates no details table.
        QCOMPARE(raw.rows(QStringLiteral("select * from tblReminders")), before);
        QCOMPARE(raw.value(QStringLiteral("select count(*) from sqlite_master where name='tblReminderDetails'")),
                 QStringLiteral("0"));

        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].id, stored.id);
        QCOMPARE(int(rows[0].repetition), 3);
        QCOMPARE(rows[0].date, stored.date);
        QCOMPARE(rows[0].time, QTime(15, 3, 27));
        QCOMPARE(rows[0].message, stored.message);
        // The weekday text keeps its space exactly as it was stored.
        QCOMPARE(rows[0].weekdays, QStringLiteral("Mon, Wed"));
    }
};

// The window as the user meets it.
class EditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void startsWithDefaults()
    {
        Editor e;
        ReminderEditor &f = *e.form;
        QVERIFY(f.onceOption->isChecked());
        for (QCheckBox *box : f.weekdayBoxes)
            QVERIFY(!box->isChecked() && !box->isEnabled()); // they apply to the weekly option only
        QCOMPARE(f.dateEdit->date(), OpenedAt.date());
        QCOMPARE(f.timeEdit->time(), QTime(14, 37, 0, 0));
        // The message box has the focus when the window opens, and the window offers no minimize
        // or maximize button.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.messageEdit));
        QVERIFY(!f.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Passes over unnamed widgets and those named with the qt_ prefix, moving up to the nearest
    // named parent.
    static QString controlName(QWidget *w)
    {
        // The pickers take focus through their inner line edits.
        while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    }

    // Tab follows the screen: pickers, the option group as one stop at the selected option, the
    // weekday boxes only while they apply, the message, Save.
    void tabWalk_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("first option") << "onceOption";
        QTest::newRow("third option") << "weeklyOption";
    }

    void tabWalk()
    {
        QFETCH(QString, option);
        Editor e;
        // The option is selected first, because the option group is a single tab stop at the
        // selected option.
        e.form->findChild<QRadioButton *>(option)->setChecked(true);
        e.form->messageEdit->setFocus();
        QStringList visited;
        QWidget *w = QApplication::focusWidget();
        // The walk stops once the message has been visited a second time, which is a full round,
        // or after 30 presses, so it always ends.
        for (int i = 0; i < 30 && w && visited.count(QStringLiteral("messageEdit")) < 2; ++i) {
            const QString name = controlName(w);
            // Several stops inside one control are recorded once.
            if (visited.isEmpty() || visited.last() != name)
                visited << name;
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
        }
        const QString weekdays = option == QLatin1String("weeklyOption")
                                     ? QStringLiteral(" monBox tueBox wedBox thuBox friBox satBox sunBox")
                                     : QString();
        // From the message, the round goes to Save, the two pickers, the four quick buttons, the
        // selected option, the weekday boxes only under Weekly, then More and back to the message.
        QCOMPARE(visited.join(QLatin1Char(' ')),
                 QStringLiteral("messageEdit saveButton dateEdit timeEdit in5MinutesButton in15MinutesButton "
                                "inAnHourButton tomorrowButton %1%2 moreButton messageEdit")
                     .arg(option, weekdays));
    }

    // Every caption fits its control, and no two controls cover each other, with More… open or not.
    void nothingClipped_data()
    {
        QTest::addColumn<bool>("more");
        QTest::newRow("form") << false;
        QTest::newRow("More open") << true;
    }

    void nothingClipped()
    {
        QFETCH(bool, more);
        Editor e;
        if (more)
            e.click(QStringLiteral("moreButton"));
        QList<QWidget *> controls;
        for (QWidget *w : e.form->findChildren<QWidget *>())
            if (w->isVisibleTo(e.form.get()))
                controls << w;
        for (QWidget *w : controls) {
            // Only controls with captions are checked for fit, that is, labels and buttons.
            if (!qobject_cast<QLabel *>(w) && !qobject_cast<QCheckBox *>(w) && !qobject_cast<QRadioButton *>(w)
                && !qobject_cast<QAbstractButton *>(w))
                continue;
            // Words that wrap need their height at the width they have.
            const auto *label = qobject_cast<QLabel *>(w);
            const bool wraps = label && label->wordWrap();
            // A word-wrapping label needs only its height at its present width; other controls
            // need their hinted width and height.
            const int height = wraps ? w->heightForWidth(w->width()) : w->sizeHint().height();
            QVERIFY2((wraps || w->sizeHint().width() <= w->width()) && height <= w->height(),
                     qPrintable(QStringLiteral("%1 needs %2, has %3")
                                    .arg(w->objectName())
                                    .arg(w->sizeHint().width())
                                    .arg(w->width())));
            // Each control has to lie wholly inside its parent.
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        // The message and options frames are each at least as wide as their minimum size hint.
        for (QGroupBox *frame : {e.form->messageBox, e.form->optionsBox})
            QVERIFY2(frame->minimumSizeHint().width() <= frame->width(), qPrintable(frame->objectName()));
        QList<QWidget *> named;
        for (QWidget *w : controls)
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))
                && !qobject_cast<QFocusFrame *>(w)) // the focus ring lies around a control on purpose
                named << w;
        // Every pair of named siblings is checked both ways for overlap; qt_ internals and the
        // focus frame are left out.
        for (QWidget *a : named)
            for (QWidget *b : named)
                if (a != b && a->parentWidget() == b->parentWidget())
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(a->objectName() + QStringLiteral(" covers ") + b->objectName()));
    }
};

// The pickers follow the user's locale; the statement is month first whatever it is.
class EditorLocale : public QObject
{
    Q_OBJECT

private slots:
    void displaysAndSaves_data()
    {
        // Each row gives a locale and the texts the date and time pickers show for 7 December 2026
        // at 14:37.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::newRow("C") << "C"
                           << "12/07/2026"
                           << "02:37 PM";
        QTest::newRow("US English") << "en_US"
                                    << "12/07/2026"
                                    << "02:37 PM";
        QTest::newRow("German") << "de_DE"
                                << "07.12.2026"
                                << "14:37";
        QTest::newRow("British") << "en_GB"
                                 << "07/12/2026"
                                 << "14:37";
        QTest::newRow("Finnish, single d and M padded") << "fi_FI"
                                                        << "07.12.2026"
                                                        << "14.37";
    }

    void displaysAndSaves()
    {
        QFETCH(QString, locale);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        // The locale is passed to the fake platform the form is built with.
        Editor e{QLocale(locale)};
        QCOMPARE(e.form->dateEdit->text(), dateText);
        QCOMPARE(e.form->timeEdit->text(), timeText);
        // A day that could pass for a month must not be swapped on its way to the table.
        e.form->dateEdit->setDate(QDate(2027, 2, 3));
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Bins"));
        e.save();
        const auto rows = e.rows();
        QCOMPARE(rows.size(), std::size_t(1));
        // 3 February is stored as February, whatever order the locale shows day and month in.
        QCOMPARE(rows[0].date, QDate(2027, 2, 3));
        QCOMPARE(rows[0].time, QTime(14, 37, 0));
    }
};

// The "More…" part: what the five options cannot say, its preview, and what save makes of it.
class EditorMore : public QObject
{
    Q_OBJECT

private slots:
    void filledPartSavesRuleAndDetails()
    {
        Editor e;
        QTest::keyClicks(e.form->messageEdit, QStringLiteral("Gym"));
        // Sets Weekly on Monday and Thursday, opens More and ticks a 15-minute warning, before the
        // remaining controls are set directly.
        for (const char *name : {"weeklyOption", "monBox", "thuBox", "moreButton", "warn15MinutesBox"})
            e.click(QString::fromLatin1(name));
        ReminderEditor &f = *e.form;
        // Every 2 weeks until 31 January 2027, with 10 December skipped.
        f.intervalSpin->setValue(2);
        f.endCombo->setCurrentIndex(1);
        f.untilEdit->setDate(QDate(2027, 1, 31));
        f.skipDateEdit->setDate(QDate(2026, 12, 10));
        e.click(QStringLiteral("addSkipButton"));
        // The fake file dialog returns this path when Browse is clicked.
        e.t.fileDialog.answer = QStringLiteral("/sounds/gong.wav");
        e.click(QStringLiteral("browseSoundButton"));
        // The swell is picked by its shown text, 30 s, and is saved as 30 seconds.
        f.swellCombo->setCurrentIndex(f.swellCombo->findText(QStringLiteral("30 s")));

        // The summary line states the rule in words.
        QCOMPARE(f.ruleText->text(), QStringLiteral("Every 2 weeks on Mon, Thu, until 31 Jan 2027"));
        // From 14:37:45 on Monday 7 December: that day's 14:37 is past and the 10th is skipped.
        QCOMPARE(f.occurrencesText->text(), QStringLiteral("Mon 12/21/2026 2:37 PM\nThu 12/24/2026 2:37 PM\n"
                                                           "Mon 1/4/2027 2:37 PM\nThu 1/7/2027 2:37 PM\n"
                                                           "Mon 1/18/2027 2:37 PM"));
        e.save();
        const Reminder saved = e.rows().at(0);
        QCOMPARE(saved.repetition, Repetition::Weekly); // what an older version rings
        QCOMPARE(saved.weekdays, QStringLiteral("Mon,Thu"));
        // The rule is saved as RRULE text, the same form the rule text tests read and write, and
        // the warning is saved as 900 seconds.
        QCOMPARE(saved.details.rule, QStringLiteral("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH;UNTIL=20270131"));
        QCOMPARE(saved.details.skipped, QList<QDate>{QDate(2026, 12, 10)});
        QCOMPARE(saved.details.warnings, QList<int>{15 * 60});
        QCOMPARE(saved.details.sound, QStringLiteral("/sounds/gong.wav"));
        QCOMPARE(saved.details.swellSeconds, 30);

        // Opened again, the part shows it all and an untouched save writes it back as it was.
        Editor again;
        // A second editor opens the first one's database and loads the saved row, so More has to
        // open already filled in.
        again.store.open(e.t.databasePath());
        again.form->setReminder(saved);
        QVERIFY(again.form->moreButton->isChecked() && again.form->morePanel->isVisible());
        QCOMPARE(again.form->intervalSpin->value(), 2);
        QCOMPARE(again.form->untilEdit->date(), QDate(2027, 1, 31));
        again.save();
        const Reminder resaved = again.rows().at(0);
        // A save without changes writes the details and weekdays back equal to what was saved
        // before.
        QCOMPARE(resaved.details, saved.details);
        QCOMPARE(resaved.weekdays, saved.weekdays);
    }

    // Another program's rule this version cannot hold is not lost by an edit of the message.
    void unreadableRuleKept()
    {
        Editor e;
        // The row repeats every day and carries an hourly RRULE, which the rule reader refuses.
        Reminder other{0, Repetition::EveryDay, QDate(2026, 12, 8), QTime(9, 0), QStringLiteral("Pills"), {}, {}};
        other.details.rule = QStringLiteral("FREQ=HOURLY;INTERVAL=8");
        e.store.add(other);
        e.form->setReminder(e.rows().at(0));
        // The summary says the editor treats the row as every day here and keeps the rule text as
        // written.
        QVERIFY2(e.form->ruleText->text().startsWith(QStringLiteral("Every day here; kept as written: ")),
                 qPrintable(e.form->ruleText->text()));
        QTest::keyClicks(e.form->messageEdit, QStringLiteral(" twice"));
        e.save();
        // Editing the message saves the rule text and the repetition unchanged.
        QCOMPARE(e.rows().at(0).details.rule, other.details.rule);
        QCOMPARE(e.rows().at(0).repetition, Repetition::EveryDay);
    }

    // A time the clock skips rings after the gap, and the preview says so.
    void previewMarksClockChange()
    {
        // In the Europe/Berlin zone the clocks jump from 2:00 to 3:00 on 28 March 2027, so 2:30
        // does not exist that night.
        ZoneGuard zone("Europe/Berlin");
        Editor e;
        // The clock is moved after the fixture set OpenedAt, so the preview counts from noon on 26
        // March.
        e.t.clock.set(QDateTime(QDate(2027, 3, 26), QTime(12, 0)));
        e.form->dateEdit->setDate(QDate(2027, 3, 27));
        e.form->timeEdit->setTime(QTime(2, 30));
        e.click(QStringLiteral("everyDayOption"));
        e.click(QStringLiteral("moreButton"));
        const QStringList lines = e.form->occurrencesText->text().split(QLatin1Char('\n'));
        // Only the day of the change carries the note with the time it actually rings; the days on
        // either side show 2:30 plainly.
        QCOMPARE(lines.value(0), QStringLiteral("Sat 3/27/2027 2:30 AM"));
        QCOMPARE(lines.value(1), QStringLiteral("Sun 3/28/2027 2:30 AM (clock change: 3:30 AM)"));
        QCOMPARE(lines.value(2), QStringLiteral("Mon 3/29/2027 2:30 AM"));
    }
};

int main(int argc, char *argv[])
{
    // Runs each listed test class in turn under a QApplication, which the window tests need.
    return runTestClasses<QApplication, EditorSaving, EditorRefusal, EditorFailure, EditorEditing, EditorWindow,
                          EditorLocale, EditorMore>(argc, argv);
}

#include "test_remindereditor.moc"
