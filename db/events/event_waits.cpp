// The waits of the event and lock service.
#include "db/events/event_waits.h"

#include <windows.h>

#include "ui/message_pumps.h"

TEventWaits EventWaits;

uint32_t EventTicks() { return EventWaits.TickCount ? EventWaits.TickCount() : GetTickCount(); }

void EventPump(uint32_t milliseconds) {
  if (EventWaits.Pump) EventWaits.Pump(milliseconds);
  else PumpMessagesFor(milliseconds);
}
