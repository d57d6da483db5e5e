/*
 * Gathers the event names from the blank's elements and passes them, with the event list, to the
 * events dialog.
 */
#include "blanks/editor/blank_events_command.h"

#include "blanks/dialogs/events_dialog.h"
#include "blanks/elements/button_element.h"

bool RunBlankEventsCommand(TWindowBase* owner, const std::vector<std::unique_ptr<TBlankElement>>& elements,
                           TBlankEventList& events)
{
    return EditBlankEventsOffering(owner, ElementEventNames(elements), std::string(), nullptr, events);
}
