#include "tray/msystray.h"

#include "tray/csystray.h"
#include "platform/messagewindow.h"
#include "platform/notificationarea.h"

std::intptr_t mSysTray::TrayWindowProc(std::intptr_t hWnd, unsigned uMsg, std::intptr_t wParam,
                                       std::intptr_t lParam)
{
    // The window's user data is the control, a plain pointer set when the icon was added.
    MessageWindows *windows = MessageWindows::current();
    auto *control = windows ? reinterpret_cast<cSysTray *>(
                                  windows->GetWindowLong(hWnd, MessageWindows::GWL_USERDATA))
                            : nullptr;
    if (!control)
        return MessageWindows::DefWindowProc(hWnd, uMsg, wParam, lParam);

    // Read before the handlers run: one of them may end the control.
    mSysTray &module = control->module();
    if (uMsg == TrayApi::WM_TRAYICON)
        control->HandleTrayMessage(lParam, wParam);
    return MessageWindows::CallWindowProc(module.OldWindowProc, hWnd, uMsg, wParam, lParam);
}
