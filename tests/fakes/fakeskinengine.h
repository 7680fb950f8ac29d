#pragma once

#include "platform/skinengine.h"

#include <QStringList>

// Records which style sheet files were applied.
class FakeSkinEngine final : public SkinEngine
{
public:
    void apply(QWidget &, const QString &styleSheetFile) override
    {
        calls << QStringLiteral("apply ") + styleSheetFile;
    }

    QStringList calls;
};
