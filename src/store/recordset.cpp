/*
 * Runs a query once and keeps its whole result in memory. Connection::Read feeds a Filler row by
 * row. The Filler turns each value into a fixed-size Cell, stores the cells row after row in one
 * vector, and appends text and blob bytes to one shared buffer that each Cell points into by
 * offset and size. Later reads find a cell from the current row and the field position, then
 * rebuild a FieldValue from it. Close drops the snapshot, so views that Field handed out become
 * invalid.
 */
#include "store/recordset.h"

#include "platform/apperror.h"
#include "store/connection.h"

#include <limits>

// Copies each row into the compact snapshot as it is read.
class RecordSet::Filler final : public RowReceiver
{
public:
    QStringList columns;
    std::vector<Cell> cells;
    std::vector<char> bytes;
    std::size_t rows = 0;

    void begin(const QStringList &names) override { columns = names; }

    void row(const FieldValue *fields) override
    {
        // fields must hold one value for each column named in begin; each row adds exactly that
        // many cells.
        for (qsizetype i = 0; i < columns.size(); ++i)
            cells.push_back(cell(fields[i]));
        ++rows;
    }

private:
    Cell cell(const FieldValue &f)
    {
        Cell c;
        c.kind = f.kind;
        switch (f.kind) {
        case FieldValue::Integer:
            c.integer = f.integer;
            break;
        case FieldValue::Real:
            c.real = f.real;
            break;
        case FieldValue::Text:
        case FieldValue::Blob:
            // The byte count is kept in 32 bits, so a value that would not fit is refused rather
            // than cut short.
            if (quint64(f.bytes.size()) >= std::numeric_limits<quint32>::max())
                throw AppError(QStringLiteral("A value of %1 bytes is too large to read.").arg(f.bytes.size()));
            // The offset is taken before the append, so it points at the value's first byte in the
            // shared buffer.
            c.integer = qint64(bytes.size());
            c.size = quint32(f.bytes.size());
            bytes.insert(bytes.end(), f.bytes.begin(), f.bytes.end());
            break;
        case FieldValue::DateTime:
            c.integer = f.date.toJulianDay();
            // For example, 15:03:00 is stored as 54,180,000; a missing time is marked by kNoTime.
            c.size = f.time.isValid() ? quint32(f.time.msecsSinceStartOfDay()) : kNoTime;
            break;
        case FieldValue::Null:
            break;
        }
        return c;
    }
};

void RecordSet::Open(const QString &query, Connection &conn, int cursorType, int lockType)
{
    Q_UNUSED(cursorType); // every cursor is a snapshot taken here
    Q_UNUSED(lockType);   // nothing writes through a recordset
    if (mOpen)
        throw AppError(QStringLiteral("The recordset is already open; close it before opening it again."));
    // Filling a local Filler means a Read that throws leaves every member untouched and the
    // recordset still closed.
    Filler filler;
    conn.Read(query, filler);
    mColumns = std::move(filler.columns);
    mCells = std::move(filler.cells);
    mBytes = std::move(filler.bytes);
    mRowCount = filler.rows;
    mRow = 0;
    mOpen = true;
}

bool RecordSet::Eof() const
{
    requireOpen("test for the end");
    return mRow >= mRowCount;
}

int FindField(const QStringList &columns, const QString &name)
{
    // A handful of columns: a plain scan beats hashing a folded copy of the name.
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

AppError UnknownField(const QString &name)
{
    return AppError(QStringLiteral("Item \"%1\" cannot be found among the recordset's fields.").arg(name));
}

int RecordSet::FieldIndex(const QString &field) const
{
    requireOpen("find a field");
    const int index = FindField(mColumns, field);
    if (index < 0)
        throw UnknownField(field);
    return index;
}

QVariant RecordSet::Value(const QString &field) const
{
    const int index = FieldIndex(field);
    return Value(index);
}

QVariant RecordSet::Value(int index) const
{
    return Field(index).toVariant();
}

FieldValue RecordSet::Field(int index) const
{
    requireRow("read a field");
    if (index < 0 || index >= mColumns.size())
        throw AppError(QStringLiteral("Field number %1 does not exist in the recordset.").arg(index));
    // The cells are stored row after row. With 3 columns, row 2, field 1 is cell 2*3+1 = 7.
    const Cell &c = mCells[mRow * std::size_t(mColumns.size()) + std::size_t(index)];
    FieldValue f;
    f.kind = c.kind;
    switch (c.kind) {
    case FieldValue::Integer:
        f.integer = c.integer;
        break;
    case FieldValue::Real:
        f.real = c.real;
        break;
    case FieldValue::Text:
        // Empty text is still text, not null: as the engine hands it over.
        f.bytes = c.size ? QByteArrayView(mBytes.data() + c.integer, qsizetype(c.size)) : QByteArrayView("", 0);
        break;
    case FieldValue::Blob:
        // An empty blob comes back as a null view, unlike empty text.
        f.bytes = c.size ? QByteArrayView(mBytes.data() + c.integer, qsizetype(c.size)) : QByteArrayView();
        break;
    case FieldValue::DateTime:
        f.date = QDate::fromJulianDay(c.integer);
        // kNoTime turns back into an invalid QTime, as it was when read.
        f.time = c.size == kNoTime ? QTime() : QTime::fromMSecsSinceStartOfDay(int(c.size));
        break;
    case FieldValue::Null:
        break;
    }
    return f;
}

QStringList RecordSet::FieldNames() const
{
    requireOpen("list its fields");
    return mColumns;
}

int RecordSet::RecordCount() const
{
    requireOpen("count its records");
    return int(mRowCount);
}

void RecordSet::MoveNext()
{
    requireRow("move to the next record");
    // Moving past the last row makes Eof true; a further MoveNext fails in requireRow.
    ++mRow;
}

int RecordSet::State() const
{
    return mOpen ? 1 : 0;
}

void RecordSet::Close()
{
    // No open check is made, so closing twice does nothing harmful.
    mOpen = false;
    mColumns.clear();
    // Swapped out rather than cleared, so the memory goes back at once.
    std::vector<Cell>().swap(mCells);
    std::vector<char>().swap(mBytes);
    mRowCount = 0;
    mRow = 0;
}

void RecordSet::requireOpen(const char *what) const
{
    if (!mOpen)
        throw AppError(QStringLiteral("The recordset is closed; cannot %1.").arg(QLatin1String(what)));
}

void RecordSet::requireRow(const char *what) const
{
    requireOpen(what);
    if (mRow >= mRowCount)
        throw AppError(QStringLiteral("There is no current record (the recordset is at its end); cannot %1.")
                           .arg(QLatin1String(what)));
}
