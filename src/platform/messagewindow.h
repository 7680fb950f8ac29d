#pragma once

#include <cstdint>
#include <map>

// Message-only windows: a handle, a replaceable window procedure and a user-data slot,
// enough for a control to subclass its own window the way the tray icon does.
class MessageWindows
{
public:
    using WindowProc = std::intptr_t (*)(std::intptr_t hWnd, unsigned msg, std::intptr_t wParam,
                                         std::intptr_t lParam);

    static constexpr int GWL_WNDPROC = -4;
    static constexpr int GWL_USERDATA = -21;

    MessageWindows() = default;
    MessageWindows(const MessageWindows &) = delete;
    MessageWindows &operator=(const MessageWindows &) = delete;

    // A new window running DefWindowProc, with user data 0. Handles are never reused.
    std::intptr_t CreateWindow();
    bool DestroyWindow(std::intptr_t hWnd);
    bool IsWindow(std::intptr_t hWnd) const;
    int windowCount() const { return int(mWindows.size()); }

    // Sets the procedure (GWL_WNDPROC) or the user data (GWL_USERDATA) and returns the
    // previous value; 0 for an unknown window or index, and then nothing changes.
    std::intptr_t SetWindowLong(std::intptr_t hWnd, int index, std::intptr_t value);
    std::intptr_t GetWindowLong(std::intptr_t hWnd, int index) const;

    // Runs the window's current procedure and returns its result; 0 for an unknown window.
    std::intptr_t SendMessage(std::intptr_t hWnd, unsigned msg, std::intptr_t wParam,
                              std::intptr_t lParam);

    // A procedure's address as SetWindowLong takes it, and back.
    static std::intptr_t procValue(WindowProc proc);
    static WindowProc procFrom(std::intptr_t value);

    // Calls a saved procedure; a null one behaves as DefWindowProc.
    static std::intptr_t CallWindowProc(std::intptr_t proc, std::intptr_t hWnd, unsigned msg,
                                        std::intptr_t wParam, std::intptr_t lParam);
    static std::intptr_t DefWindowProc(std::intptr_t hWnd, unsigned msg, std::intptr_t wParam,
                                       std::intptr_t lParam);

    // The windows whose message is being delivered on this thread right now (the innermost
    // SendMessage), so a plain procedure can reach its window's data; null outside one.
    static MessageWindows *current();

private:
    struct Window
    {
        WindowProc proc = &DefWindowProc;
        std::intptr_t userData = 0;
    };

    std::map<std::intptr_t, Window> mWindows;
    std::intptr_t mNextHandle = 1;
};
