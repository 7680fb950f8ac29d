// Puts reminders into a program folder's database through the program's own store code,
// so the end-to-end tests and benchmarks see exactly what the editor would have written.
//   vantrel-seed <folder> at <seconds-from-now> <message> [warnings]
//                                      one once-reminder; warnings: seconds ahead, "60,900"
//   vantrel-seed <folder> every-day <seconds-from-now> <message>
//                                      a daily reminder whose first time is that moment
//   vantrel-seed <folder> on <YYYY-MM-DDTHH:MM:SS> <code> <message> [weekdays]
//                                      any reminder: code 1 once, 2 every day, 3 weekly
//   vantrel-seed <folder> random <count> [seed] [quiet-seconds]
//                                      a mix of the three repetitions; none falls due within the
//                                      next quiet-seconds (under 12 hours), so a benchmark can wait
// The first three print the moment they were given as due.
#include "platform/apperror.h"
#include "store/reminderdatabase.h"
#include "store/reminderstore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <algorithm>
#include <random>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 4) {
        err << "usage: vantrel-seed <folder> at|every-day <seconds> <message> | on <date-time> <code> "
               "<message> [weekdays] | random <count> [seed] [quiet-seconds]\n";
        return 2;
    }
    const QString file = QDir(args[1]).filePath(QStringLiteral("dbReminders.mdb"));
    try {
        CreateReminderDatabase(file);
        ReminderStore store;
        store.open(file);
        const auto insert = [&](Repetition repetition, const QDateTime &due, const QString &message,
                                const QString &weekdays, const ReminderDetails &details = {}) {
            store.add(Reminder{0, repetition, due.date(), due.time(), message, weekdays, details});
            QTextStream(stdout) << due.toString(Qt::ISODate) << '\n';
        };
        const auto fromNow = [&] { return QDateTime::currentDateTime().addSecs(args[3].toLongLong()); };
        if (args[2] == QLatin1String("at") && args.size() >= 5) {
            ReminderDetails details;
            for (const QString &lead : args.value(5).split(QLatin1Char(','), Qt::SkipEmptyParts))
                details.warnings.append(lead.toInt());
            insert(Repetition::Once, fromNow(), args[4], QString(), details);
        } else if (args[2] == QLatin1String("every-day") && args.size() >= 5) {
            insert(Repetition::EveryDay, fromNow(), args[4], QString());
        } else if (args[2] == QLatin1String("on") && args.size() >= 6) {
            const QDateTime due = QDateTime::fromString(args[3], Qt::ISODate);
            const int code = args[4].toInt();
            if (!due.isValid() || code < 1 || code > 3) {
                err << "bad date-time or repetition code\n";
                return 2;
            }
            insert(Repetition(code), due, args[5], args.size() > 6 ? args[6] : QString());
        } else if (args[2] == QLatin1String("random")) {
            const int count = args[3].toInt();
            std::mt19937 rng(args.size() > 4 ? args[4].toUInt() : 1u);
            const int quiet = args.size() > 5 ? std::clamp(args[5].toInt(), 0, 43199) : 0;
            const QDate today = QDate::currentDate();
            const QTime now = QTime::currentTime();
            std::vector<Reminder> reminders;
            for (int i = 0; i < count; ++i) {
                const int option = int(rng() % 3) + 1;
                const QDate date = today.addDays(int(rng() % 730) - 365);
                QTime time(int(rng() % 24), int(rng() % 60), 0);
                // Half a day on, a time within the quiet span lands well outside it.
                if ((now.secsTo(time) + 86400) % 86400 < quiet)
                    time = time.addSecs(43200);
                std::array<bool, 7> days{};
                for (bool &day : days)
                    day = rng() % 3 == 0;
                reminders.push_back(Reminder{0,
                                             Repetition(option),
                                             date,
                                             time,
                                             QStringLiteral("Reminder %1: water the plants, call Anna").arg(i),
                                             Weekdays::Text(days),
                                             {}});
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
