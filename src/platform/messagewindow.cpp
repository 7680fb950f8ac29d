/*
 * Keeps message-only windows in a map from handle to procedure and user data. SetWindowLong swaps
 * either one and returns the old value, which a subclassing procedure saves and later hands to
 * CallWindowProc. SendMessage finds the window, records this MessageWindows for current() on the
 * calling thread, and runs the procedure.
 */
#include "platform/messagewindow.h"

namespace {
// Set only for the length of a SendMessage, and put back when it returns.
thread_local MessageWindows *tCurrent = nullptr;

// Restores the previous tCurrent on leaving, so a nested SendMessage (a procedure sending to
// another window) leaves the outer delivery's value in place when it returns, even when the
// procedure throws.
class CurrentScope
{
public:
    explicit CurrentScope(MessageWindows *windows) : mPrevious(tCurrent) { tCurrent = windows; }
    ~CurrentScope() { tCurrent = mPrevious; }
    CurrentScope(const CurrentScope &) = delete;
    CurrentScope &operator=(const CurrentScope &) = delete;

private:
    MessageWindows *mPrevious;
};
}

std::intptr_t MessageWindows::CreateWindow()
{
    // Post-increment: the first window gets 1, the next 2; an erased handle is not given out
    // again, so a stale handle fails IsWindow.
    const std::intptr_t handle = mNextHandle++;
    mWindows.emplace(handle, Window{});
    return handle;
}

bool MessageWindows::DestroyWindow(std::intptr_t hWnd)
{
    // erase returns how many keys went, 0 or 1 in a map, so false means the handle was unknown or
    // already destroyed.
    return mWindows.erase(hWnd) == 1;
}

bool MessageWindows::IsWindow(std::intptr_t hWnd) const
{
    return mWindows.count(hWnd) == 1;
}

std::intptr_t MessageWindows::SetWindowLong(std::intptr_t hWnd, int index, std::intptr_t value)
{
    const auto it = mWindows.find(hWnd);
    if (it == mWindows.end())
        return 0;
    Window &window = it->second;
    std::intptr_t previous = 0;
    switch (index) {
    case GWL_WNDPROC:
        // A window always has a procedure: 0 puts the default back.
        previous = procValue(window.proc);
        window.proc = value ? procFrom(value) : &DefWindowProc;
        break;
    case GWL_USERDATA:
        previous = window.userData;
        window.userData = value;
        break;
    default:
        break;
    }
    return previous;
}

std::intptr_t MessageWindows::GetWindowLong(std::intptr_t hWnd, int index) const
{
    const auto it = mWindows.find(hWnd);
    if (it == mWindows.end())
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return procValue(it->second.proc);
    case GWL_USERDATA:
        return it->second.userData;
    default:
        return 0;
    }
}

std::intptr_t MessageWindows::SendMessage(std::intptr_t hWnd, unsigned msg, std::intptr_t wParam,
                                          std::intptr_t lParam)
{
    const auto it = mWindows.find(hWnd);
    if (it == mWindows.end())
        return 0;
    // Copied out: the procedure may replace itself or destroy its window while it runs.
    const WindowProc proc = it->second.proc;
    CurrentScope scope(this);
    return proc(hWnd, msg, wParam, lParam);
}

std::intptr_t MessageWindows::procValue(WindowProc proc)
{
    return reinterpret_cast<std::intptr_t>(proc);
}

MessageWindows::WindowProc MessageWindows::procFrom(std::intptr_t value)
{
    return reinterpret_cast<WindowProc>(value);
}

std::intptr_t MessageWindows::CallWindowProc(std::intptr_t proc, std::intptr_t hWnd, unsigned msg,
                                             std::intptr_t wParam, std::intptr_t lParam)
{
    // A saved value of 0 (what GetWindowLong returns for an unknown window) falls back to
    // DefWindowProc instead of calling through null.
    const WindowProc target = proc ? procFrom(proc) : &DefWindowProc;
    return target(hWnd, msg, wParam, lParam);
}

std::intptr_t MessageWindows::DefWindowProc(std::intptr_t, unsigned, std::intptr_t, std::intptr_t)
{
    return 0;
}

MessageWindows *MessageWindows::current()
{
    return tCurrent;
}
