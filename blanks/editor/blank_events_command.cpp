#include "blanks/editor/blank_events_command.h"

#include "blanks/dialogs/events_dialog.h"

bool RunBlankEventsCommand(TWindowBase* owner, TBlankEventList& events)
{
    int index = -1;
    return EditBlankEvents(owner, nullptr, false, index, events);
}
