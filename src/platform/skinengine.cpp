#include "platform/skinengine.h"

#include <QFile>
#include <QStringDecoder>
#include <QWidget>

namespace {
// A skin is a short text; anything larger, or not text at all, is not one.
constexpr qint64 MaxSkinBytes = 1 << 20;

QString readStyleSheet(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxSkinBytes)
        return QString();
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

void StyleSheetSkinEngine::apply(QWidget &window, const QString &styleSheetFile)
{
    const QString styleSheet = readStyleSheet(styleSheetFile);
    if (!styleSheet.isEmpty())
        window.setStyleSheet(styleSheet);
}
