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
        int style;
        QString title;
    };

    int show(const QString &text, int style, const QString &title) override
    {
        boxes.append({text, style, title.isEmpty() ? QStringLiteral("Vantrel") : title});
        if (onShow)
            onShow(boxes.last());
        if (!answers.isEmpty())
            return answers.takeFirst();
        return (style & MsgStyle::YesNo) == MsgStyle::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
    }

    int count(const QString &title) const
    {
        int n = 0;
        for (const Box &b : boxes)
            n += b.title == title;
        return n;
    }

    QList<Box> boxes;
    QList<int> answers;
    std::function<void(const Box &)> onShow;
};
