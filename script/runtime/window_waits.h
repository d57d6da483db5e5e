// What the record-list built-ins need of the program's message loop: the
// change notifications sent at once (so that open windows show the change
// before the script goes on) and waiting for a window the script opened
// to close.
#pragma once

class TWindowBase;

// The chart-of-accounts notification, then the pending messages (input
// dropped, the wait cursor shown).
void NotifyAccountsChangedNow();
// The same with the journal notification.
void NotifyJournalChangedNow();
// Drains the pending messages while the window's handle names a window;
// nothing for an invalid object. Ends too when the program is quitting,
// whose message no pass would take.
void WaitWhileWindowOpen(TWindowBase* window);
