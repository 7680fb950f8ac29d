/*
 * Stands in for message boxes in tests: show and tellWithDetails both pass a Box to record, which
 * stores it, lets onShow look at it and then answers. Scripted answers are used first, one per
 * box, in order; count tallies boxes by title.
 */
#pragma once

#include "platform/messageboxes.h"

#include <QList>
#include <QString>

#include <functional>

// Records every box and answers from a script (OK, or Yes for questions, by default).
class FakeMessageBoxes final : public MessageBoxes
{
public:
    struct Box
    {
        QString text;
        MessageIcon icon;
        MessageButtons buttons;
        QString title;
        QString details;
    };

    MessageAnswer show(const QString &text, MessageIcon icon, MessageButtons buttons, const QString &title) override
    {
        // An empty title is stored as the application name, so count must be asked for that name.
        return record({text, icon, buttons, title.isEmpty() ? QStringLiteral("Vantrel") : title, QString()});
    }
    MessageAnswer tellWithDetails(const QString &text, const QString &details, MessageIcon icon,
                                  const QString &title) override
    {
        return record({text, icon, MessageButtons::Ok, title.isEmpty() ? QStringLiteral("Vantrel") : title, details});
    }

    int count(const QString &title) const
    {
        int n = 0;
        for (const Box &b : boxes)
            n += b.title == title;
        return n;
    }

    QList<Box> boxes;
    QList<MessageAnswer> answers;
    std::function<void(const Box &)> onShow;

private:
    MessageAnswer record(const Box &box)
    {
        boxes.append(box);
        const MessageButtons buttons = box.buttons;
        if (onShow)
            onShow(boxes.last());
        if (!answers.isEmpty())
            return answers.takeFirst();
        // With no script left, Yes/No questions get Yes and all other boxes get Ok.
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
};
