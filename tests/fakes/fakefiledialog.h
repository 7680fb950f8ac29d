/*
 * Plays a file dialog for tests: each call counts itself, keeps its title and filter, and returns
 * answer, or nothing when cancel is set; parent and suggested name go unused.
 */
#pragma once

#include "platform/filedialog.h"

// Answers with a scripted file (nothing when told to cancel) and keeps what it was shown.
class FakeFileDialog final : public FileDialog
{
public:
    std::optional<QString> openFile(QWidget *, const QString &title, const QString &filter) override
    {
        ++opened;
        return shown(title, filter);
    }

    std::optional<QString> saveFile(QWidget *, const QString &title, const QString &filter, const QString &) override
    {
        ++saved;
        return shown(title, filter);
    }

    QString answer;
    bool cancel = false;
    int opened = 0;
    int saved = 0;
    QString shownTitle;
    QString shownFilter;

private:
    std::optional<QString> shown(const QString &title, const QString &filter)
    {
        shownTitle = title;
        shownFilter = filter;
        // An empty answer still counts as a chosen file unless cancel is true.
        return cancel ? std::nullopt : std::optional<QString>(answer);
    }
};
