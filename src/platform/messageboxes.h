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
    // Modal, with OK; details is a longer text (thousands of lines, say) the box keeps folded away
    // in a scrolling area of its own. A box that has no such area shows the text alone.
    virtual MessageAnswer tellWithDetails(const QString &text, const QString &details, MessageIcon icon,
                                          const QString &title)
    {
        Q_UNUSED(details);
        return tell(text, icon, title);
    }
};

class QtMessageBoxes final : public MessageBoxes
{
public:
    MessageAnswer show(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title) override;
    MessageAnswer tellWithDetails(const QString &text, const QString &details, MessageIcon icon,
                                  const QString &title) override;

private:
    static MessageAnswer ask(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title,
                             const QString &details);
};
