#include "mainwindow/reminderlistmodel.h"

ReminderListModel::ReminderListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ReminderListModel::setHeaders(const QStringList &headers)
{
    mHeaders = headers;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ReminderListModel::clear()
{
    setRows({});
}

void ReminderListModel::setRows(std::vector<Row> rows)
{
    beginResetModel();
    mRows = std::move(rows);
    endResetModel();
}

int ReminderListModel::findKey(const QString &key) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i) {
        if (mRows[i][ReminderId] == key)
            return int(i);
    }
    return -1;
}

int ReminderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(mRows.size());
}

int ReminderListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReminderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const QString &text = mRows[std::size_t(index.row())][std::size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // One line a row; the message keeps its line breaks everywhere else.
        if (index.column() == Message && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))))
            return QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return text;
    case Qt::ToolTipRole:
        return index.column() == Message ? QVariant(text) : QVariant();
    case Qt::EditRole:
        return text;
    default:
        return {};
    }
}

QVariant ReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < mHeaders.size())
        return mHeaders.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
