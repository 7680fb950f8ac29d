// Puts reminders into a program folder's database through the program's own store code,
// so the end-to-end tests and benchmarks see exactly what the editor would have written.
//   vantrel-seed <folder> at <seconds-from-now> <message>     one once-reminder
//   vantrel-seed <folder> random <count> [seed]               a mix of the three repetitions
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <random>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: vantrel-seed <folder> at <seconds> <message> | random <count> [seed]\n";
        return 2;
    }
    const QString file = QDir(args[1]).filePath(QStringLiteral("dbReminders.mdb"));
    try {
        CreateReminderDatabase(file);
        ReminderStore store;
        store.open(file);
        if (args[2] == QLatin1String("at") && args.size() >= 5) {
            const QDateTime due = QDateTime::currentDateTime().addSecs(args[3].toLongLong());
            store.add(Reminder{0, Repetition::Once, due.date(), due.time(), args[4], QString()});
            QTextStream(stdout) << due.toString(Qt::ISODate) << '\n';
        } else if (args[2] == QLatin1String("random")) {
            const int count = args[3].toInt();
            std::mt19937 rng(args.size() > 4 ? args[4].toUInt() : 1u);
            const QDate today = QDate::currentDate();
            std::vector<Reminder> reminders;
            for (int i = 0; i < count; ++i) {
                const int option = int(rng() % 3) + 1;
                const QDate date = today.addDays(int(rng() % 730) - 365);
                const QTime time(int(rng() % 24), int(rng() % 60), 0);
                std::array<bool, 7> days{};
                for (bool &day : days)
                    day = rng() % 3 == 0;
                reminders.push_back(Reminder{0, Repetition(option), date, time,
                                             QStringLiteral("Reminder %1: water the plants, call Anna").arg(i),
                                             Weekdays::Text(days)});
            }
            store.addAll(reminders);
        } else {
            err << "unknown command\n";
            return 2;
        }
    } catch (const AppError &e) {
        err << e.description() << '\n';
        return 1;
    }
    return 0;
}
