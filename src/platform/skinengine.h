#pragma once

#include <QString>

class QWidget;

// The program's skin: a Qt style sheet in a file of its own.
class SkinEngine
{
public:
    virtual ~SkinEngine() = default;
    // Gives the window the file's style sheet; a file that cannot be one leaves the window as it is.
    virtual void apply(QWidget &window, const QString &styleSheetFile) = 0;
};

class StyleSheetSkinEngine final : public SkinEngine
{
public:
    void apply(QWidget &window, const QString &styleSheetFile) override;
};
