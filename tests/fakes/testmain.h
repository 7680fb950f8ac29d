#pragma once

#include "platform/apperror.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <ctime>
#include <functional>

// The description of the error a call throws, or empty text when it throws none.
inline QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return e.description();
    }
    return QString();
}

// A file's bytes, empty when it cannot be read.
inline QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones included, by name.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The local time zone switched for the life of the object.
struct ZoneGuard
{
    QByteArray old = qgetenv("TZ");
    explicit ZoneGuard(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneGuard()
    {
        if (old.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old);
        tzset();
    }
};

template <typename Test>
int runTestClass(int argc, char *argv[])
{
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// Runs several test classes in one executable, under an application of the given kind
// (QApplication for window tests). An error the engine throws where none was expected fails
// the run instead of aborting it.
template <typename App, typename... Tests>
int runTestClasses(int argc, char *argv[])
{
    App app(argc, argv);
    int status = 0;
    try {
        ((status |= runTestClass<Tests>(argc, argv)), ...);
    } catch (const AppError &e) {
        std::fprintf(stderr, "FAIL: unexpected error: %s\n", qPrintable(e.description()));
        return 1;
    }
    return status;
}
