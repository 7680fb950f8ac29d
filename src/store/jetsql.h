#pragma once

#include <QString>

// The program's statements are written in the old desktop-database dialect: #...# date and time
// literals, read month first. This turns them into SQLite's form, ISO text in apostrophes.
namespace JetSql {
// Throws AppError naming the bad literal, or for unterminated quotes, brackets or literals.
QString translate(const QString &statement);
// The text between the # signs as ISO "YYYY-MM-DD HH:MM:SS": a date alone gets 00:00:00, a time
// alone the date 1899-12-30. Throws AppError naming the literal when it does not read.
QString literalToIso(const QString &literal);
}
