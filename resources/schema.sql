-- The empty reminder database supplied beside the program.
create table tblReminders (ID integer primary key autoincrement, [Option] integer, StartDate datetime, StartTime datetime, Reminder text, Weekdays text);
-- The listing reads in start order; the index spares it a sort of the whole table.
create index ixRemindersStart on tblReminders (StartDate, StartTime);
