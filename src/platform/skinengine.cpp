#include "platform/skinengine.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

namespace {
// A skin is a short text; anything larger, or not text at all, is not one.
constexpr qint64 MaxSkinBytes = 1 << 20;
} // namespace

void StyleSheetSkinEngine::loadSkin(const QString &path, const QString &)
{
    mStyleSheet.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSkinBytes)
        return;
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return;
    mStyleSheet = text;
}

void StyleSheetSkinEngine::setApplyOptions(bool frame, bool colors)
{
    mFrame = frame;
    mColors = colors;
}

void StyleSheetSkinEngine::applyWindow(QWidget &window)
{
    if (!mStyleSheet.isEmpty())
        window.setStyleSheet(mStyleSheet);
}
