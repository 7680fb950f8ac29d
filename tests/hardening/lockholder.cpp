// Another process writing to the reminder database: it opens a write transaction, adds a row
// it never commits, and holds the lock until a line (or the end) arrives on its input; then it
// rolls back.
//
// Usage: vantrel-lockholder <database> [immediate|exclusive]
// Prints "locked" once the lock is held and "released" after the rollback.

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

bool run(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <database> [immediate|exclusive]\n", argv[0]);
        return 2;
    }
    const bool exclusive = argc > 2 && std::strcmp(argv[2], "exclusive") == 0;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    // The program under test may be reading at this moment: wait for it rather than fail.
    sqlite3_busy_timeout(db, 10000);
    if (!run(db, exclusive ? "begin exclusive" : "begin immediate")
        || !run(db, "insert into tblReminders ([Option], StartDate, StartTime, Reminder, Weekdays) "
                    "values (1, '2031-01-01 00:00:00', '1899-12-30 07:00:00', 'Uncommitted', '')")) {
        sqlite3_close(db);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);

    char line[64];
    (void)std::fgets(line, sizeof line, stdin);

    const bool rolledBack = run(db, "rollback");
    sqlite3_close(db);
    std::printf("released\n");
    std::fflush(stdout);
    return rolledBack ? 0 : 1;
}
