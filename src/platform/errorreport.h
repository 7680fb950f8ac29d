#pragma once

#include "platform/apperror.h"

#include <QString>

#include <exception>
#include <utility>

class MessageBoxes;

namespace ErrorReporting {
// One place for the address the report asks users to write to.
inline const QString SupportAddress = QStringLiteral("support@kestrum.com");
inline const QString LocationPrefix = QStringLiteral("in Vantrel11/7/2013.");
inline const QString Title = QStringLiteral("Application Error");

// Description, CR LF, location, "at line " N, CR CR, the request to write to support.
QString text(const QString &description, const QString &location, int line);
} // namespace ErrorReporting

// Numbered steps around what can fail, resuming with what follows after an error: each failing
// step shows the "Application Error" box with its number.
class ErrorReport
{
public:
    // location: one of the texts of ErrorLocation, e.g. "Form1.PushButton2_Click".
    ErrorReport(MessageBoxes &messages, QString location) : mMessages(messages), mLocation(std::move(location)) {}

    // Runs a step; on an error shows the report and returns false (the next step follows).
    template <typename F>
    bool step(int line, F &&f)
    {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const AppError &e) {
            report(line, e.description());
        } catch (const std::exception &e) {
            report(line, QString::fromLocal8Bit(e.what()));
        }
        return false;
    }

    // Shows the report for a failure the caller detected itself.
    void report(int line, const QString &description);
    const QString &location() const { return mLocation; }

private:
    MessageBoxes &mMessages;
    QString mLocation;
};
