#pragma once

// What fixtures/written-by-1.0.mdb holds and how it came about: the rows in the order they were
// saved, then a few changes. Replaying the same steps through today's store must give the same
// file contents, byte for byte.

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

namespace Fixture {

struct Row
{
    int code;
    QDate date;
    QTime time;
    QString message;
    QString weekdays;
};

inline QString megabyteMessage()
{
    const QString piece = QStringLiteral("Line with 'quotes', #hashes#, [brackets] and 日本 🎉\r\n");
    return piece.repeated(1024 * 1024 / int(piece.toUtf8().size()) + 1);
}

// Saved one after another; the IDs count from 1.
inline std::vector<Row> rows()
{
    return {
        {1, QDate(2012, 10, 23), QTime(15, 3, 0), QStringLiteral("Dentist at three"), QString()},
        {1, QDate(2030, 1, 1), QTime(0, 0, 0), QStringLiteral("New year, midnight"), QString()},
        {1, QDate(2026, 12, 31), QTime(23, 59, 59), QStringLiteral("Last second of the year"), QString()},
        {1, QDate(1, 1, 1), QTime(0, 0, 1), QStringLiteral("First day there is"), QString()},
        {1, QDate(9999, 12, 31), QTime(12, 0, 0), QStringLiteral("Last day there is"), QString()},
        {1, QDate(1899, 12, 30), QTime(0, 0, 0), QStringLiteral("The day a time alone is dated"), QString()},
        {2, QDate(2013, 1, 5), QTime(8, 0, 0), QStringLiteral("Pills"), QString()},
        {2, QDate(2024, 2, 29), QTime(12, 0, 0), QStringLiteral("Every day, boxes ticked anyway"),
         QStringLiteral("Mon,Tue, Wed")},
        {2, QDate(2026, 3, 29), QTime(2, 30, 0), QStringLiteral("In the hour the clocks skip"), QString()},
        {3, QDate(2012, 10, 23), QTime(15, 3, 27), QStringLiteral("Wednesdays only"), QStringLiteral(" Wed")},
        {3, QDate(2020, 6, 1), QTime(7, 15, 0), QStringLiteral("Every day of the week"),
         QStringLiteral("Mon,Tue, Wed,Thu,Fri,Sat,Sun")},
        {3, QDate(2021, 7, 3), QTime(10, 0, 0), QStringLiteral("Weekends"), QStringLiteral("Sat,Sun")},
        {3, QDate(2022, 8, 8), QTime(18, 45, 0), QStringLiteral("Tuesday and Wednesday"), QStringLiteral("Tue, Wed")},
        {3, QDate(2023, 9, 9), QTime(9, 9, 9), QStringLiteral("Weekly without a day"), QString()},
        {3, QDate(2025, 1, 6), QTime(6, 0, 0), QStringLiteral("Mondays"), QStringLiteral("Mon")},
        {1, QDate(2027, 4, 1), QTime(11, 11, 0), QStringLiteral("会議は三時から"), QString()},
        {1, QDate(2027, 4, 2), QTime(11, 12, 0), QStringLiteral("🎂 birthday 👩‍👩‍👧 🏳️‍🌈"),
         QString()},
        {1, QDate(2027, 4, 3), QTime(11, 13, 0),
         QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u202Eabc \u0627\u0644\u0633\u0644\u0627\u0645"), QString()},
        {1, QDate(2027, 4, 4), QTime(11, 14, 0), QStringLiteral("Café, naïve, Ångström, e\u0301"), QString()},
        {1, QDate(2027, 5, 1), QTime(8, 0, 0), QStringLiteral("O'Neil's party"), QString()},
        {1, QDate(2027, 5, 2), QTime(8, 0, 0), QStringLiteral("''''"), QStringLiteral("'")},
        {1, QDate(2027, 5, 3), QTime(8, 0, 0), QStringLiteral("two\nlines"), QString()},
        {1, QDate(2027, 5, 4), QTime(8, 0, 0), QStringLiteral("windows\r\nbreaks\r\n"), QString()},
        {1, QDate(2027, 5, 5), QTime(8, 0, 0), QString(), QString()},
        {1, QDate(2027, 5, 6), QTime(8, 0, 0), QStringLiteral("\n"), QString()},
        {1, QDate(2027, 5, 7), QTime(8, 0, 0), QStringLiteral(" \t "), QString()},
        {1, QDate(2027, 5, 8), QTime(8, 0, 0), QStringLiteral("Call #1 at #10/23/2012# [urgent] \"now\" %1 %%"),
         QString()},
        {1, QDate(2027, 5, 9), QTime(8, 0, 0), QStringLiteral("'); delete from tblReminders; --"), QString()},
        {1, QDate(2027, 5, 10), QTime(8, 0, 0), megabyteMessage(), QString()},
        // Equal start moments: the listing order among them is part of what is kept.
        {1, QDate(2030, 5, 1), QTime(9, 0, 0), QStringLiteral("tie b"), QString()},
        {3, QDate(2030, 5, 1), QTime(9, 0, 0), QStringLiteral("tie weekly"), QStringLiteral("Mon")},
        {1, QDate(2030, 5, 1), QTime(9, 0, 0), QStringLiteral("tie a"), QString()},
        {2, QDate(2030, 5, 1), QTime(9, 0, 0), QStringLiteral("tie a"), QString()},
        // A repetition code this version does not name, saved through the same path.
        {4, QDate(2031, 1, 1), QTime(7, 0, 0), QStringLiteral("Code four"), QStringLiteral("Tue")},
    };
}

// After the rows: row 2 is changed, row 3 deleted, and the sample loaded twice.
constexpr qint64 UpdatedId = 2;
inline Row updated()
{
    return {3, QDate(2014, 2, 3), QTime(23, 59, 59), QStringLiteral("Changed by an edit"), QStringLiteral(" Wed,Sun")};
}
constexpr qint64 DeletedId = 3;
constexpr int Samples = 2;

} // namespace Fixture
