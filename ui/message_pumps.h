// Message pumps for long operations that keep the screen alive. They only
// empty the queue: a quit message they meet is posted again and the pump
// stops, so the program's loop still ends on it.
#pragma once

#include <windows.h>

#include <cstdint>

// One pending message, filtered, translated and dispatched.
void PumpOneMessage();
// Pending messages until the queue is empty or the filter consumes one.
void DrainMessages();
// Pending messages until the queue is empty; user input is dropped and the
// cursor shows the wait cursor.
void DrainMessagesBusy();
// Like DrainMessagesBusy for the given time, sleeping at most 10 ms at a
// time while nothing arrives; messages bypass the filter.
void PumpMessagesFor(uint32_t milliseconds);
// Keyboard, mouse, non-client mouse and timer messages.
bool IsInputMessage(UINT message);
