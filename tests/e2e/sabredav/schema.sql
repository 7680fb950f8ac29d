-- The tables SabreDAV's PDO back ends for principals, calendars and Digest sign-in read.
CREATE TABLE principals (id INTEGER PRIMARY KEY ASC, uri TEXT, email TEXT, displayname TEXT, vcardurl TEXT,
                         UNIQUE(uri));
CREATE TABLE groupmembers (id INTEGER PRIMARY KEY ASC, principal_id INTEGER, member_id INTEGER,
                           UNIQUE(principal_id, member_id));
CREATE TABLE users (id INTEGER PRIMARY KEY ASC, username TEXT, digesta1 TEXT, UNIQUE(username));
CREATE TABLE calendars (id INTEGER PRIMARY KEY ASC, principaluri TEXT, displayname TEXT, uri TEXT, ctag INTEGER,
                        description TEXT, calendarorder INTEGER, calendarcolor TEXT, timezone TEXT,
                        components TEXT, transparent BOOL);
CREATE TABLE calendarobjects (id INTEGER PRIMARY KEY ASC, calendardata BLOB, uri TEXT, calendarid INTEGER,
                              lastmodified INTEGER, etag TEXT, size INTEGER, componenttype TEXT,
                              firstoccurence INTEGER, lastoccurence INTEGER);
