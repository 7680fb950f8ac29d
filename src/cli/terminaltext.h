#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// What the command line prints on a terminal. Text from the reminders (or from a calendar file
// or server) must not steer the terminal: the controls a terminal acts on rather than shows (C0
// but the tab and line break the answer is laid out with, DEL, C1) and the bidirectional
// overrides and isolates that reorder what follows are written as \uXXXX, which is also how JSON
// writes a character, so JSON stays JSON. Into a pipe or a file the text goes as it is.
namespace TerminalText {

QString escaped(const QString &text);
// UTF-8 bytes to the stream, escaped when it is a terminal; false when not all of them went.
bool write(std::FILE *stream, const QByteArray &utf8);
// One line to standard error, escaped when it is a terminal.
void errorLine(const QString &line);

} // namespace TerminalText
