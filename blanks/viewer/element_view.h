// What the viewing machine asks of every element it shows with a control of
// its own (fields, buttons, check boxes): exchange with archive records,
// refresh, focus, the user's changes. Elements without a control are not
// element views.
#pragma once

#include <memory>

#include "blanks/archive/archive_record.h"

class TBlankElement;

enum : int { kExchangeTake = 0, kExchangeGive = 1 };

class TElementView {
public:
    // The elements that implement it may throw from their destructors.
    virtual ~TElementView() noexcept(false) = default;
    // kExchangeGive appends the element's value to the record, kExchangeTake
    // takes it from the record; false for other directions or no value.
    virtual bool ExchangeValue(int direction, TArchiveRecord& record) = 0;
    // Font, text and place of the control again.
    virtual void RefreshControl() = 0;
    // The keyboard focus to the control; false without one.
    virtual bool TakeFocus() = 0;
    // The control's own parts drawn again at once.
    virtual void RepaintControl() {}
    // The element takes back the place and size its control was made with.
    virtual void TakeControlPosition() {}
    // Whether the user changed it since the flag was cleared.
    virtual bool Changed() const { return false; }
    virtual void SetChanged(bool) {}
};

TElementView* AsElementView(TBlankElement* element);
