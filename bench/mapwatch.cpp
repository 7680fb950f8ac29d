// Sees windows reach the screen from outside the program, as the X server tells any client.
//
//   mapwatch start <name> <settle-ms> <program> [args...]
//       starts the program and prints "<ms from start to its window mapped> <VmRSS kB>", the
//       memory read settle-ms after the map; then ends the program.
//   mapwatch watch <name> [count]
//       prints "ready" once listening, then for each window of that name mapped
//       "<window> <epoch ms> <ms past the whole second>" until count of them were seen.
//
// A window manager reparents each client window into a frame of its own: the client's map is
// reported to listeners on the frame, the frame's own map to listeners on the root window. Both
// are heard, and whichever comes first counts.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

xcb_connection_t *conn = nullptr;
xcb_window_t root = 0;
xcb_atom_t netWmName = 0;

xcb_atom_t atom(const char *name)
{
    auto *reply = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

long long nowMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string property(xcb_window_t window, xcb_atom_t name)
{
    auto *reply = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

// The window of that name at or below `window`, if it is wide enough to be more than a tray
// icon (which carries the program's name too); 0 when there is none.
xcb_window_t named(xcb_window_t window, const std::string &name, int depth = 0)
{
    if (property(window, XCB_ATOM_WM_NAME) == name || (netWmName && property(window, netWmName) == name)) {
        auto *geometry = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, window), nullptr);
        const bool wide = geometry && geometry->width >= 64;
        std::free(geometry);
        if (wide)
            return window;
    }
    if (depth >= 3)
        return 0;
    auto *tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
    xcb_window_t found = 0;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = named(children[i], name, depth + 1);
    }
    std::free(tree);
    return found;
}

void listen(xcb_window_t window)
{
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, window, XCB_CW_EVENT_MASK, &mask);
}

// Follows the top-level windows and reports each new appearance of a named one.
class Watcher
{
public:
    explicit Watcher(std::string name) : mName(std::move(name))
    {
        listen(root);
        xcb_flush(conn);
    }

    // The mapped window of that name and when it was seen (CLOCK_REALTIME and CLOCK_MONOTONIC
    // milliseconds), or 0 when the event was something else.
    xcb_window_t handle(xcb_generic_event_t *event, long long &realMs, long long &monoMs)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == root)
                listen(e->window);
            xcb_flush(conn);
            return 0;
        }
        case XCB_UNMAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            gone(e->event, e->window);
            return 0;
        }
        case XCB_DESTROY_NOTIFY: {
            auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            gone(e->event, e->window);
            return 0;
        }
        case XCB_MAP_NOTIFY: {
            // The moment first: looking at the window below takes round trips.
            realMs = nowMs(CLOCK_REALTIME);
            monoMs = nowMs(CLOCK_MONOTONIC);
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const xcb_window_t top = topLevel(e->event, e->window);
            if (mShown.count(top))
                return 0;
            const xcb_window_t window = named(e->window, mName);
            if (window)
                mShown[top] = window;
            return window;
        }
        default: return 0;
        }
    }

private:
    static xcb_window_t topLevel(xcb_window_t event, xcb_window_t window) { return event == root ? window : event; }

    // Only the frame or the client itself going ends an appearance: a frame's decorations come
    // and go while it is managed.
    void gone(xcb_window_t event, xcb_window_t window)
    {
        const auto shown = mShown.find(topLevel(event, window));
        if (shown != mShown.end() && (window == shown->first || window == shown->second))
            mShown.erase(shown);
    }

    std::string mName;
    // Top-level windows whose appearance was reported, with the named window in each.
    std::map<xcb_window_t, xcb_window_t> mShown;
};

long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The next event, or none once `deadlineMs` (CLOCK_MONOTONIC) has passed.
std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> nextEvent(long long deadlineMs)
{
    for (;;) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(conn))
            return {event, &std::free};
        if (xcb_connection_has_error(conn))
            return {nullptr, &std::free};
        const long long left = deadlineMs - nowMs(CLOCK_MONOTONIC);
        if (left <= 0)
            return {nullptr, &std::free};
        pollfd fd{xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

int start(const std::string &name, int settleMs, char **command)
{
    Watcher watcher(name);
    // The server has taken the listening before the program can map anything.
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    const long long begin = nowMs(CLOCK_MONOTONIC);
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        close(xcb_get_file_descriptor(conn));
        execvp(command[0], command);
        std::_Exit(127);
    }
    const long long deadline = begin + 60000;
    for (;;) {
        auto event = nextEvent(deadline);
        if (!event) {
            std::printf("timeout -1\n");
            stop(pid);
            return 1;
        }
        long long realMs = 0, monoMs = 0;
        if (watcher.handle(event.get(), realMs, monoMs)) {
            usleep(useconds_t(settleMs) * 1000);
            std::printf("%lld %ld\n", monoMs - begin, rssKb(pid));
            std::fflush(stdout);
            stop(pid);
            return 0;
        }
    }
}

int watch(const std::string &name, long count)
{
    Watcher watcher(name);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    std::printf("ready\n");
    std::fflush(stdout);
    for (long seen = 0; count <= 0 || seen < count;) {
        auto event = nextEvent(nowMs(CLOCK_MONOTONIC) + 3600 * 1000LL);
        if (!event)
            return xcb_connection_has_error(conn) ? 1 : 0;
        long long realMs = 0, monoMs = 0;
        if (const xcb_window_t window = watcher.handle(event.get(), realMs, monoMs)) {
            std::printf("%u %lld %lld\n", window, realMs, realMs % 1000);
            std::fflush(stdout);
            ++seen;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool starting = argc >= 5 && std::strcmp(argv[1], "start") == 0;
    const bool watching = argc >= 3 && std::strcmp(argv[1], "watch") == 0;
    if (!starting && !watching) {
        std::fprintf(stderr, "usage: mapwatch start <name> <settle-ms> <program> [args...] | watch <name> [count]\n");
        return 2;
    }
    conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "mapwatch: no X display\n");
        return 1;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    netWmName = atom("_NET_WM_NAME");
    const int result =
        starting ? start(argv[2], std::atoi(argv[3]), argv + 4) : watch(argv[2], argc > 3 ? std::atol(argv[3]) : 0);
    xcb_disconnect(conn);
    return result;
}
