#pragma once

#include <QString>

class QWidget;

// A skin is a Qt style sheet file; load, options, apply, in that order.
class SkinEngine
{
public:
    virtual ~SkinEngine() = default;
    virtual void loadSkin(const QString &path, const QString &ini) = 0;
    virtual int options() const = 0;
    virtual void setOptions(int options) = 0;
    virtual void setApplyOptions(bool frame, bool colors) = 0;
    virtual void applyWindow(QWidget &window) = 0;
};

class StyleSheetSkinEngine final : public SkinEngine
{
public:
    void loadSkin(const QString &path, const QString &ini) override;
    int options() const override { return mOptions; }
    void setOptions(int options) override { mOptions = options; }
    void setApplyOptions(bool frame, bool colors) override;
    void applyWindow(QWidget &window) override;

private:
    QString mStyleSheet;
    int mOptions = 0;
    bool mFrame = false;
    bool mColors = false;
};
