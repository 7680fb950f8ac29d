#pragma once

#include "platform/datetext.h"
#include "store/textpool.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QTime>

#include <array>
#include <vector>

// The rows of the reminder list. Each holds its values as read; the six texts of a row (the last
// the row key) are made when they are asked for, so only the rows on screen are ever formatted
// and a hundred thousand reminders list quickly and cheaply.
class ReminderListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Message, Option, Date, Time, Weekdays, ReminderId, ColumnCount };
    using Row = std::array<QString, ColumnCount>;

    // One listed reminder.
    struct Item
    {
        QString message;
        // The list's text for the repetition code, empty for a code it does not know.
        QString option;
        // Few distinct texts over many rows: best filled through a TextPool.
        QString weekdays;
        // Shown in the short date and long time forms; invalid ones show as empty text.
        QDate date;
        QTime time;
        // The row key: the ID's decimal text, or keyText when the ID is not a whole number.
        qint64 id = 0;
        bool textKey = false;
        QString keyText;
    };

    explicit ReminderListModel(QObject *parent = nullptr);

    void setHeaders(const QStringList &headers);
    void clear();
    // Replaces every row; dates and times are shown as the given conversions make them.
    void setItems(std::vector<Item> items, const DateText &dates);
    const Item &item(int index) const { return mItems.at(std::size_t(index)); }
    // The six texts of a row.
    Row row(int index) const;
    QString text(int index, int column) const;
    // The row with this key, or -1.
    int findKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString dateText(const QDate &date) const;
    QString timeText(const QTime &time) const;

    QStringList mHeaders;
    std::vector<Item> mItems;
    DateText mDates;
    // Texts already made, per distinct date and time: rows share few of them.
    mutable QHash<qint64, QString> mDateTexts;
    mutable QHash<int, QString> mTimeTexts;
};
