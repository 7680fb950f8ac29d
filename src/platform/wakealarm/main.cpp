// vantrel-wakealarm: holds a timer on CLOCK_REALTIME_ALARM, the clock that brings a suspended
// computer back, armed by the program over standard input, one command per line:
//   arm <seconds since 1970>   the next moment to wake at (replaces the last one)
//   clear                      no moment
// Answers on standard output, one line each: first "ready" (or "ready no-rtc" when no real-time
// clock can wake this computer) or "unable permission|clock <reason>" and the end; then
// "armed <s>", "cleared", "error <reason>", and "rang <s>" when a moment came. The end of
// standard input ends the helper, so it never outlives the program.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <linux/capability.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t kMaxLine = 64;

void answer(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

// Installed with cap_wake_alarm only, but run by root it would hold every capability: keep the
// one it needs and no other.
void keepOnlyWakeAlarm()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return;
    const unsigned word = CAP_WAKE_ALARM / 32;
    const std::uint32_t bit = 1u << (CAP_WAKE_ALARM % 32);
    for (unsigned i = 0; i < 2; ++i) {
        const std::uint32_t keep = i == word ? bit : 0;
        data[i].effective &= keep;
        data[i].permitted &= keep;
        data[i].inheritable = 0;
    }
    syscall(SYS_capset, &header, data);
}

// The kernel's alarm timers wake the computer through a real-time clock that can raise an alarm;
// without one they still ring, but only while the computer is awake.
bool rtcCanWake()
{
    DIR *dir = opendir("/sys/class/rtc");
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string attribute = std::string("/sys/class/rtc/") + entry->d_name + "/wakealarm";
        if (access(attribute.c_str(), F_OK) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool parseSeconds(const std::string &text, std::int64_t &seconds)
{
    if (text.empty() || text.size() > 19)
        return false;
    seconds = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        seconds = seconds * 10 + (c - '0');
    }
    return true;
}

std::string setTimer(int fd, std::int64_t seconds)
{
    itimerspec spec{};
    // 0 would disarm the timer: a moment long past still rings at once.
    spec.it_value.tv_sec = time_t(seconds > 0 ? seconds : 1);
    if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
        return std::string("error ") + std::strerror(errno);
    return "armed " + std::to_string(seconds);
}

std::string clearTimer(int fd)
{
    const itimerspec spec{};
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0)
        return std::string("error ") + std::strerror(errno);
    return "cleared";
}

std::string command(int fd, const std::string &line, std::int64_t &armed)
{
    if (line == "clear") {
        armed = -1;
        return clearTimer(fd);
    }
    std::int64_t seconds = 0;
    if (line.rfind("arm ", 0) == 0 && parseSeconds(line.substr(4), seconds)) {
        armed = seconds;
        return setTimer(fd, seconds);
    }
    return "error unknown command";
}

} // namespace

int main()
{
    keepOnlyWakeAlarm();
    const int fd = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        answer(std::string(error == EPERM ? "unable permission " : "unable clock ") + std::strerror(error));
        return 0;
    }
    answer(rtcCanWake() ? "ready" : "ready no-rtc");

    std::string line;
    bool overlong = false;
    std::int64_t armed = -1;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {fd, POLLIN, 0}};
    for (;;) {
        // Nothing to do between a command and the moment: the helper sleeps in poll.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t expirations = 0;
            if (read(fd, &expirations, sizeof expirations) == sizeof expirations && armed >= 0)
                answer("rang " + std::to_string(std::exchange(armed, -1)));
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0)
                return 0;
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return 1;
            }
            for (ssize_t i = 0; i < got; ++i) {
                if (buffer[i] != '\n') {
                    if (line.size() < kMaxLine)
                        line += buffer[i];
                    else
                        overlong = true;
                    continue;
                }
                answer(overlong ? "error line too long" : command(fd, line, armed));
                line.clear();
                overlong = false;
            }
        }
    }
}
