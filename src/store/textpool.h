#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// One shared string per distinct text, for columns that repeat a few values over many rows (the
// weekday texts): each row then holds a reference instead of a copy of its own, and the text is
// converted once.
class TextPool
{
public:
    // Past this many distinct texts, or for longer texts, pooling does not pay: those come back
    // as strings of their own.
    static constexpr int kMaxTexts = 1024;
    static constexpr int kMaxBytes = 256;

    QString text(QByteArrayView utf8);

private:
    struct Slot
    {
        quint32 hash = 0;
        quint32 offset = 0;
        qint32 size = -1; // -1: empty
        QString text;
    };

    // Twice the most texts kept, so probes stay short.
    std::vector<Slot> mSlots;
    std::vector<char> mBytes;
    int mCount = 0;
};
