/*
 * Serves a table view from a vector of reminders, making each cell's text only when the view asks
 * for it through data(). setReminders resets the model and drops the cached date and time texts,
 * which dateText and timeText then rebuild per distinct day and per distinct time as rows are
 * shown. text() is the one place that maps a column to its string, so row(), the display and edit
 * roles and other callers all agree on what a cell says.
 */
#include "mainwindow/reminderlistmodel.h"

#include "platform/windowhelpers.h"
#include "recurrence/recurrence.h"

ReminderListModel::ReminderListModel(QObject *parent) : QAbstractTableModel(parent) {}

QString ReminderListModel::repetitionText(Repetition repetition)
{
    // A default reminder with only the repetition set goes through the same function the Option
    // column uses, so the wording matches that column.
    Reminder reminder;
    reminder.repetition = repetition;
    return Recurrence::optionText(reminder);
}

void ReminderListModel::setHeaders(const QStringList &headers)
{
    mHeaders = headers;
    // The whole span 0 to ColumnCount - 1 is announced even if fewer headers were given;
    // headerData answers with the base class text for the missing ones.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ReminderListModel::clear()
{
    // Keeps the current date conversions; only the rows go, and the reset also empties both text
    // caches.
    setReminders({}, mDates);
}

void ReminderListModel::setReminders(std::vector<Reminder> reminders, const DateText &dates)
{
    beginResetModel();
    mReminders = std::move(reminders);
    // A new list may be far shorter than the last one; shrinking gives back the spare capacity.
    mReminders.shrink_to_fit();
    mDates = dates;
    // The cached texts were made with the old conversions, so they are dropped together with them,
    // inside the reset so no view reads a stale text in between.
    mDateTexts.clear();
    mTimeTexts.clear();
    endResetModel();
}

QString ReminderListModel::dateText(const QDate &date) const
{
    if (!date.isValid())
        return QString();
    // Keyed by Julian day, so every reminder on the same day shares one formatted string; the hash
    // is mutable because this runs from the const data().
    auto it = mDateTexts.constFind(date.toJulianDay());
    if (it == mDateTexts.constEnd())
        it = mDateTexts.insert(date.toJulianDay(), mDates.shortDate(date));
    return it.value();
}

QString ReminderListModel::timeText(const QTime &time) const
{
    if (!time.isValid())
        return QString();
    // Keyed by milliseconds since midnight, e.g. 08:30 is 30600000, so equal times share one text.
    auto it = mTimeTexts.constFind(time.msecsSinceStartOfDay());
    if (it == mTimeTexts.constEnd())
        it = mTimeTexts.insert(time.msecsSinceStartOfDay(), mDates.longTime(time));
    return it.value();
}

QString ReminderListModel::text(int index, int column) const
{
    // at() throws for an index outside the list instead of reading past its end.
    const Reminder &r = mReminders.at(std::size_t(index));
    switch (column) {
    case Message: return r.message;
    case Option: return Recurrence::optionText(r);
    case Date: return dateText(r.date);
    case Time: return timeText(r.time);
    case Weekdays: return r.weekdays;
    default: return QString();
    }
}

ReminderListModel::Row ReminderListModel::row(int index) const
{
    Row r;
    for (int column = 0; column < ColumnCount; ++column)
        r[std::size_t(column)] = text(index, column);
    return r;
}

int ReminderListModel::findId(qint64 id) const
{
    for (std::size_t i = 0; i < mReminders.size(); ++i) {
        if (mReminders[i].id == id)
            return int(i);
    }
    return -1;
}

int ReminderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mReminders.size());
}

int ReminderListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReminderListModel::data(const QModelIndex &index, int role) const
{
    // rowCount() with no argument counts top-level rows, the only ones this flat table has.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // this-> is needed because the local being declared here hides the member function of the
        // same name.
        const QString text = this->text(index.row(), index.column());
        // One line a row; the message keeps its line breaks everywhere else.
        if (index.column() == Message && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))))
            return QString(text)
                .replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    }
    case Qt::ToolTipRole:
        // The tooltip takes the message as read, through plainAutoText, not the flattened display
        // text.
        return index.column() == Message
                   ? QVariant(WindowHelpers::plainAutoText(mReminders[std::size_t(index.row())].message))
                   : QVariant();
    case Qt::EditRole: return text(index.row(), index.column());
    default: return {};
    }
}

QVariant ReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers come from the list; a section past its end, vertical headers
    // and other roles get the base class answer.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < mHeaders.size())
        return mHeaders.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
