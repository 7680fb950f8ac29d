#pragma once

#include "platform/apperror.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <cstdio>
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
