#pragma once

#include <QString>

class QWidget;

// Message boxes by style value, as the program's texts give them.
namespace MsgStyle {
constexpr int OkOnly = 0;
constexpr int YesNo = 4;
constexpr int Question = 32;
constexpr int Exclamation = 48;
}
namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;
}

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns the answer. An empty title means the program's title, "Vantrel".
    virtual int show(const QString &text, int style, const QString &title) = 0;
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    int show(const QString &text, int style, const QString &title) override;
};
