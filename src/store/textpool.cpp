/*
 * Returns the QString for a UTF-8 text, reusing the one made earlier for equal bytes. It uses an
 * open-addressing table whose slots, found by hash and probed linearly, point into one shared byte
 * buffer.
 */
#include "store/textpool.h"

#include <cstring>

QString TextPool::text(QByteArrayView utf8)
{
    if (utf8.size() > kMaxBytes)
        return QString::fromUtf8(utf8);
    // FNV-1a: the texts are short, and most lookups find their text at the first slot.
    quint32 hash = 2166136261u;
    for (const char c : utf8)
        hash = (hash ^ quint8(c)) * 16777619u;
    if (mSlots.empty())
        mSlots.resize(2 * kMaxTexts);
    const std::size_t mask = mSlots.size() - 1;
    // The slot count is a power of two, so the mask wraps the probe. The table is never more than
    // half full, so the probe always reaches an empty slot.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = mSlots[i];
        if (slot.size < 0) {
            QString text = QString::fromUtf8(utf8);
            if (mCount < kMaxTexts) {
                slot.hash = hash;
                slot.offset = quint32(mBytes.size());
                slot.size = qint32(utf8.size());
                slot.text = text;
                mBytes.insert(mBytes.end(), utf8.begin(), utf8.end());
                ++mCount;
            }
            return text;
        }
        if (slot.hash == hash && slot.size == utf8.size()
            && (slot.size == 0
                || std::memcmp(mBytes.data() + slot.offset, utf8.data(), std::size_t(utf8.size())) == 0))
            return slot.text;
    }
}
