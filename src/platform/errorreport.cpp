/*
 * Builds an error report's text and shows it in a warning box titled "Application Error". Both
 * ErrorReport::step and callers that detect a failure themselves end in report.
 */
#include "platform/errorreport.h"

#include "platform/messageboxes.h"

QString ErrorReporting::text(const QString &description, const QString &location, int line)
{
    return description + QStringLiteral("\r\n") + LocationPrefix + location + QLatin1Char(' ')
           + QStringLiteral("at line ") + QString::number(line) + QStringLiteral("\r\r")
           + QStringLiteral("Please email screenshot of this message to ") + SupportAddress;
}

void ErrorReport::report(int line, const QString &description)
{
    // The location is the one given at construction, so every step of one ErrorReport reports the
    // same place.
    mMessages.tell(ErrorReporting::text(description, mLocation, line), MessageIcon::Warning, ErrorReporting::Title);
}
