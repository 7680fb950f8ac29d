#pragma once

#include "platform/datetext.h"
#include "store/reminderstore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <array>
#include <vector>

// The rows of the reminder list. Each holds its reminder as read, ID included; the five texts of
// a row are made when they are asked for, so only the rows on screen are ever formatted and a
// hundred thousand reminders list quickly and cheaply. The ID is no column: what is hidden on
// screen must not be read out after every row either.
class ReminderListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Message, Option, Date, Time, Weekdays, ColumnCount };
    using Row = std::array<QString, ColumnCount>;

    explicit ReminderListModel(QObject *parent = nullptr);

    // The list's text for a repetition, empty for a code it does not know.
    static QString repetitionText(Repetition repetition);

    void setHeaders(const QStringList &headers);
    void clear();
    // Replaces every row; dates and times are shown as the given conversions make them, and
    // invalid ones as empty text.
    void setReminders(std::vector<Reminder> reminders, const DateText &dates);
    const Reminder &reminder(int index) const { return mReminders.at(std::size_t(index)); }
    // The five texts of a row.
    Row row(int index) const;
    QString text(int index, int column) const;
    // The row of the reminder with this ID, or -1.
    int findId(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString dateText(const QDate &date) const;
    QString timeText(const QTime &time) const;

    QStringList mHeaders;
    std::vector<Reminder> mReminders;
    DateText mDates;
    // Texts already made, per distinct date and time: rows share few of them.
    mutable QHash<qint64, QString> mDateTexts;
    mutable QHash<int, QString> mTimeTexts;
};
