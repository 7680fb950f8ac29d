#pragma once

#include <QString>

#include <stdexcept>

// A run-time error with the description the error report shows.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &description)
        : std::runtime_error(description.toStdString()),
          mDescription(description)
    {
    }
    const QString &description() const { return mDescription; }

private:
    QString mDescription;
};
