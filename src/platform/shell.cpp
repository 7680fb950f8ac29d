/*
 * Starts the program detached, reporting only whether it could start.
 */
#include "platform/shell.h"

#include <QProcess>

bool QtShell::run(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}
