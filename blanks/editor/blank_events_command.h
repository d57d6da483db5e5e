// The blank editor's events command, kept apart: the events dialog's table
// view and the universal editor name some commands alike.
#pragma once

#include <memory>
#include <vector>

#include "blanks/elements/blank_event.h"
#include "blanks/model/blank_element.h"

class TWindowBase;

// The events dialog over the blank's events, offering the event names of
// its buttons and check boxes; true when the list changed.
bool RunBlankEventsCommand(TWindowBase* owner, const std::vector<std::unique_ptr<TBlankElement>>& elements,
                           TBlankEventList& events);
