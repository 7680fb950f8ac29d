#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>

// Brings a suspended computer back for the next alarm. Only the small helper beside the program
// (vantrel-wakealarm) holds the capability a wake-up timer needs; this side arms it.
class ComputerWake : public QObject
{
    Q_OBJECT

public:
    // The moment to wake at, replacing the last one; invalid: none.
    virtual void arm(const QDateTime &at) = 0;
    // Why the computer cannot be woken, in one line saying what to do; empty when it can, or
    // before the helper has told.
    virtual QString problem() const = 0;
    // Whether the helper has told yet; problemChanged() comes with its first word too.
    virtual bool isKnown() const = 0;

    // The helper beside the running executable.
    static QString helperBesideExecutable();
    static std::unique_ptr<ComputerWake> create(const QString &helper = helperBesideExecutable());

signals:
    void problemChanged();
};
