#include "cli/terminaltext.h"

#include <unistd.h>

namespace {

// For example, ESC (0x1b) and CSI (0x9b) steer the terminal, while tab and line break do not.
bool steersTerminal(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e)
           || (c >= 0x2066 && c <= 0x2069);
}

bool isTerminal(std::FILE *stream)
{
    return isatty(fileno(stream)) == 1;
}

} // namespace

QString TerminalText::escaped(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (steersTerminal(c.unicode()))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool TerminalText::write(std::FILE *stream, const QByteArray &utf8)
{
    // On a terminal the bytes are decoded, escaped and encoded again; otherwise they are written
    // unchanged.
    const QByteArray bytes = isTerminal(stream) ? escaped(QString::fromUtf8(utf8)).toUtf8() : utf8;
    const std::size_t written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    // The stream is flushed on every call, and the result is true only when the flush succeeded
    // and every byte was written.
    return std::fflush(stream) == 0 && written == std::size_t(bytes.size());
}

void TerminalText::errorLine(const QString &line)
{
    const QString shown = isTerminal(stderr) ? escaped(line) : line;
    std::fprintf(stderr, "%s\n", shown.toLocal8Bit().constData());
}
