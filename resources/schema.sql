-- The empty reminder database supplied beside the program.
create table tblReminders (ID integer primary key autoincrement, [Option] integer, StartDate datetime, StartTime datetime, Reminder text, Weekdays text);
-- The listing reads in start order. The index spares it a sort of the whole table, and since
-- it carries every column the listing reads, the rows come from the index alone: with many
-- reminders that halves the time of every scan, for a file about twice as large.
create index ixRemindersStart on tblReminders (StartDate, StartTime, [Option], Reminder, Weekdays);
