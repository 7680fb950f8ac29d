# Reads the program's windows through the accessibility bus (AT-SPI), as a screen reader
# would. The program must run with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Sourced after lib.sh.
A11Y_PYTHON=/usr/bin/python3
if ! "$A11Y_PYTHON" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
  echo "SKIP: needs python3-gi and gir1.2-atspi-2.0"
  exit 77
fi
cat >"$WORK/a11y.py" <<'EOF'
# a11y.py <pid> text <role> <name>: the text of that object, on one line;
#         <pid> value <name>: the current value of that progress bar;
#         <pid> named <prefix>: the name of the first object whose name starts so;
#         <pid> description <role> <name>: that object's description, on one line.
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

pid, what, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]

def search(node, matches):
    if matches(node):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = search(child, matches) if child is not None else None
        if found is not None:
            return found
    return None

def find(node, role, name):
    return search(node, lambda n: n.get_role_name() == role and n.get_name() == name)

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None or app.get_process_id() != pid:
        continue
    if what == "text":
        node = find(app, args[0], args[1])
        if node is not None:
            text = node.get_text_iface()
            print(text.get_text(0, text.get_character_count()).replace("\n", " / "))
            sys.exit(0)
    elif what == "named":
        node = search(app, lambda n: (n.get_name() or "").startswith(args[0]))
        if node is not None:
            print(node.get_name())
            sys.exit(0)
    elif what == "description":
        node = find(app, args[0], args[1])
        if node is not None:
            print(node.get_description().replace("\n", " / "))
            sys.exit(0)
    elif what == "value":
        node = find(app, "progress bar", args[0])
        if node is not None:
            print(int(node.get_value_iface().get_current_value()))
            sys.exit(0)
sys.exit(1)
EOF

# The program registers on the accessibility bus a moment after its windows show: ask for up
# to $1 seconds. The rest are a11y.py's arguments.
a11y() {
  local deadline=$((SECONDS + $1)) out
  shift
  while [ $SECONDS -le $deadline ]; do
    out=$("$A11Y_PYTHON" -W ignore "$WORK/a11y.py" "$APP_PID" "$@" 2>/dev/null) && { echo "$out"; return 0; }
    sleep 0.3
  done
  return 1
}

alert_text() { a11y 5 text text 'Reminder message'; }

