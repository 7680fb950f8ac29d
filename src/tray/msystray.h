#pragma once

#include <cstdint>

class MessageWindows;

// The program's one subclassing slot for the tray control's window. Created once by the
// program and handed to the control, so the program shows at most one tray icon at a time.
class mSysTray
{
public:
    explicit mSysTray(MessageWindows &windows) : mWindows(windows) {}
    mSysTray(const mSysTray &) = delete;
    mSysTray &operator=(const mSysTray &) = delete;

    MessageWindows &windows() { return mWindows; }

    // Every message of the control's window while its icon shows: the tray's callback
    // message raises the control's mouse event first, then each message goes on to the
    // procedure the window had before.
    static std::intptr_t TrayWindowProc(std::intptr_t hWnd, unsigned uMsg, std::intptr_t wParam,
                                        std::intptr_t lParam);

    // The procedure the window had before TrayWindowProc replaced it.
    std::intptr_t OldWindowProc = 0;

private:
    MessageWindows &mWindows;
};
