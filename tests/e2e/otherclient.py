#!/usr/bin/env python3
"""Another calendar client on the same collection, with python3-caldav; and a comparison of two
versions of an event, property by property.

  otherclient.py put COLLECTION FILE               stores the calendar text in FILE as a new event
  otherclient.py show COLLECTION UID               prints the event as the server holds it
  otherclient.py exdate COLLECTION SUMMARY DATE    skips the occurrence on DATE (YYYYMMDD) of the
                                                   repeating event so named; prints its UID
  otherclient.py compare BEFORE AFTER SUMMARY      exit 0 when AFTER is BEFORE with only the SUMMARY
                                                   changed to SUMMARY; else prints what differs
  otherclient.py occurrences COLLECTION SUMMARY    the first 20 starts (YYYYMMDDTHHMMSS) of the event
                                                   so named, as dateutil expands its RRULE and EXDATEs
"""
import re
import sys
from collections import Counter

# Changed by every writer, and so no loss.
STAMPS = {"DTSTAMP", "LAST-MODIFIED", "SEQUENCE", "CREATED", "PRODID"}


def collection(url):
    import caldav

    return caldav.Calendar(client=caldav.DAVClient(url), url=url)


def unfolded(text):
    return [line for line in re.sub(r"\r?\n[ \t]", "", text).splitlines() if line.strip()]


def split_property(line):
    """(name, sorted parameters, value) of a content line, parameters unquoted."""
    head, value = re.match(r'((?:[^:"]|"[^"]*")*):(.*)', line).groups()
    name, *params = re.findall(r'(?:[^;"]|"[^"]*")+', head)
    return name.upper(), tuple(sorted(p.replace('"', "") for p in params)), value


def properties(text):
    """Every content line as (component path, name, parameters, value), counted."""
    path, found = [], Counter()
    for line in unfolded(text):
        name, params, value = split_property(line)
        if name == "BEGIN":
            path.append(value.upper())
        elif name == "END":
            path.pop()
        else:
            found[("/".join(path), name, params, value)] += 1
    return found


def text(value):
    """An iCalendar TEXT value unescaped."""
    return re.sub(r"\\(.)", lambda m: "\n" if m[1] in "nN" else m[1], value)


def own_alarm(component_lines):
    """Whether a VALARM is one a reminder program adds for itself: at the start, nothing else."""
    return any(name == "TRIGGER" and re.fullmatch(r"[+-]?P(T0[HMS]|0[DW])", value) for name, _, value in component_lines)


def compare(before_file, after_file, summary):
    before, after = (open(f).read() for f in (before_file, after_file))
    # Alarms the program adds at the event's start are its own, and left out of the comparison.
    kept_after = after
    for alarm in re.findall(r"BEGIN:VALARM.*?END:VALARM\r?\n", after, re.S):
        if own_alarm([split_property(l) for l in unfolded(alarm)[1:-1]]) and alarm not in before:
            kept_after = kept_after.replace(alarm, "", 1)
    old, new = properties(before), properties(kept_after)
    wrong = []
    for (path, name, params, value), n in sorted((old - new).items()):
        if name in STAMPS or (name == "SUMMARY" and path.endswith("VEVENT")):
            continue
        wrong.append(f"lost or changed: {path} {name}{''.join(';' + p for p in params)}:{value}")
    for (path, name, params, value), n in sorted((new - old).items()):
        if name in STAMPS:
            continue
        if name == "SUMMARY" and path.endswith("VEVENT") and text(value) == summary:
            continue
        wrong.append(f"new: {path} {name}{''.join(';' + p for p in params)}:{value}")
    if not any(k[1] == "SUMMARY" and text(k[3]) == summary for k in new):
        wrong.append(f"SUMMARY is not '{summary}'")
    if wrong:
        print("\n".join(wrong))
    return 1 if wrong else 0


def main(command, *args):
    if command == "put":
        collection(args[0]).save_event(open(args[1]).read())
    elif command == "show":
        print(collection(args[0]).event_by_uid(args[1]).data, end="")
    elif command == "exdate":
        for event in collection(args[0]).events():
            lines = unfolded(event.data)
            if f"SUMMARY:{args[1]}" not in lines:
                continue
            start = next(l for l in lines[lines.index("BEGIN:VEVENT"):] if l.startswith("DTSTART"))
            params, value = re.match(r"DTSTART([^:]*):(.*)", start).groups()
            skip = f"EXDATE{params}:{args[2]}{value[8:]}"  # at the time of day DTSTART has
            event_at = event.data.index("BEGIN:VEVENT")
            text = event.data[:event_at] + re.sub(r"^(DTSTART[^\r\n]*)(\r?\n)", lambda m: m[1] + m[2] + skip + m[2],
                                                   event.data[event_at:], count=1, flags=re.M)
            event.data = text
            event.save()
            print(next(l for l in lines if l.startswith("UID:"))[4:])
            return 0
        print(f"no event named {args[1]}", file=sys.stderr)
        return 1
    elif command == "occurrences":
        from dateutil.rrule import rrulestr

        for event in collection(args[0]).events():
            lines = unfolded(event.data)
            if f"SUMMARY:{args[1]}" not in lines:
                continue
            # The series alone, its floating start and dates as dateutil takes them.
            series = lines[lines.index("BEGIN:VEVENT"):]
            series = series[: series.index("END:VEVENT")]
            rule = "\n".join(l for l in series if re.match(r"(DTSTART|RRULE|EXDATE)[;:]", l))
            starts = rrulestr(rule, forceset=True)
            print(" ".join(start.strftime("%Y%m%dT%H%M%S") for _, start in zip(range(20), starts)))
            return 0
        print(f"no event named {args[1]}", file=sys.stderr)
        return 1
    elif command == "compare":
        return compare(*args)
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]) if len(sys.argv) > 2 else __doc__)
