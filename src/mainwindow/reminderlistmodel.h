#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <vector>

// The rows of the reminder list: six texts each, the last the row key. A plain model
// rather than item widgets, so a hundred thousand reminders list quickly and cheaply.
class ReminderListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Message, Option, Date, Time, Weekdays, ReminderId, ColumnCount };
    using Row = std::array<QString, ColumnCount>;

    explicit ReminderListModel(QObject *parent = nullptr);

    void setHeaders(const QStringList &headers);
    void clear();
    void setRows(std::vector<Row> rows);
    const Row &row(int index) const { return mRows.at(std::size_t(index)); }
    int findKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList mHeaders;
    std::vector<Row> mRows;
};
