// vantrel-makedb FOLDER: puts the empty reminder database dbReminders.mdb into FOLDER unless a
// file of that name is already there; an existing database is never opened or changed.
#include "platform/apperror.h"
#include "store/reminderdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: vantrel-makedb FOLDER\n"
               "Creates FOLDER/dbReminders.mdb, the empty reminder database, unless it exists.\n";
        return 2;
    }
    const QString file = QDir(args.at(1)).filePath(QStringLiteral("dbReminders.mdb"));
    try {
        QTextStream out(stdout);
        if (CreateReminderDatabase(file))
            out << "Created " << QDir::toNativeSeparators(file) << '\n';
        else
            out << "Kept the existing " << QDir::toNativeSeparators(file) << '\n';
    } catch (const AppError &e) {
        err << e.description() << '\n';
        return 1;
    }
    return 0;
}
