#pragma once

#include <QString>

enum class MessageIcon { None, Warning, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Modal; returns the answer. An empty title means the program's title, "Vantrel".
    virtual MessageAnswer show(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title) = 0;

    MessageAnswer tell(const QString &text, MessageIcon icon, const QString &title = QString())
    {
        return show(text, icon, MessageButtons::Ok, title);
    }
    bool confirm(const QString &text, const QString &title)
    {
        return show(text, MessageIcon::Question, MessageButtons::YesNo, title) == MessageAnswer::Yes;
    }
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer show(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title) override;
};
