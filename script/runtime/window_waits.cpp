/*
 * Posts a change notification and pumps messages before returning to the caller, or holds the
 * caller in a nested message loop while a window exists.
 */
#include "script/runtime/window_waits.h"

#include <windows.h>

#include <cstdint>

#include "core/process_utils.h"
#include "core/root_object.h"
#include "ui/message_pumps.h"
#include "ui/window_base.h"

namespace {

constexpr std::uint32_t kNotifyAccountsChanged = 50001;
constexpr std::uint32_t kNotifyJournalChanged = 50004;

bool QuitPending()
{
    MSG msg{};
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

} // namespace

void NotifyAccountsChangedNow()
{
    PostAppCommand(kNotifyAccountsChanged);
    DrainMessagesBusy();
}

void NotifyJournalChangedNow()
{
    PostAppCommand(kNotifyJournalChanged);
    DrainMessagesBusy();
}

void WaitWhileWindowOpen(TWindowBase* window)
{
    if (!IsValidPointer(window))
        return;
    // The object is tested again on every pass, before its handle is read, because a message
    // drained in the body may destroy it.
    while (IsValidPointer(window) && window->HWnd != nullptr && IsWindow(window->HWnd) && !QuitPending())
        DrainMessages();
}
