// The blank editor's events command, kept apart: the events dialog's table
// view and the universal editor name some commands alike.
#pragma once

#include "blanks/elements/blank_event.h"

class TWindowBase;

// The events dialog over the blank's events; true when the list changed.
bool RunBlankEventsCommand(TWindowBase* owner, TBlankEventList& events);
