// Blank events: a name (such as Shift+F5 or Timer:1000) bound to a handler
// function of a script library, with option bits for what the viewing
// machine does around the call:
//   1 "refresh"  prepare the blank's code anew before, refresh after
//   2 "reload"   with 1: recalculate from the stream before the call
//   4 "reread"   prepare the code anew before, no pass after
//
// Binary record, one per event in the events block of a blank file:
//   name, library, function   length byte + text (cp1251; empty = one 0 byte;
//                             a reader allows up to 255 and does not cut)
//   options                   uint16
// so an event whose texts are all empty is exactly five bytes. The compiled
// handler is never stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/short_str.h"

class TBaseStream;
class TBlankXmlCursor;
struct TDataBlock;

enum : std::uint16_t {
    kEventRefresh = 1,
    kEventReload = 2,
    kEventReread = 4,
};

class TBlankEvent {
public:
    // Names given through the operations keep their first 50 characters.
    static constexpr int kNameLimit = 50;

    std::string Name;
    std::string Library;
    std::string Function;
    std::uint16_t Options = 0;
    // Not owned: the compiler of blank code hands it out and takes it back;
    // copies share it.
    TDataBlock* CompiledHandler = nullptr;

    TBlankEvent() = default;
    explicit TBlankEvent(std::string_view name) { SetName(name); }

    void SetName(std::string_view name) { Name.assign(name.substr(0, kNameLimit)); }
    void SetHandler(std::string_view library, std::string_view function, std::uint16_t options);
    // Answers the previous block.
    TDataBlock* SetCompiledCode(TDataBlock* block);

    // XML form on the current "event" element: attribute "name", child
    // "handler" with "library" and "function" texts, child "options" with
    // "refresh", "reload", "reread" states. LoadXml keeps what is missing and
    // fails only when the cursor fails.
    bool StoreXml(TBlankXmlCursor& cursor) const;
    bool LoadXml(TBlankXmlCursor& cursor);

    // Answer whether the stream's status is still 0.
    bool Store(TBaseStream& stream) const;
    bool Load(TBaseStream& stream);
};

// The blank's event list, in file and insertion order; it owns its events.
using TBlankEventList = std::vector<std::unique_ptr<TBlankEvent>>;

TBlankEventList CopyEventList(const TBlankEventList& list);
// Names are equal after trimming blanks at both ends and upper-casing (cp1251).
bool SameEventName(std::string_view a, std::string_view b);
TBlankEvent* FindBlankEvent(std::string_view name, const TBlankEventList& list);
// The events (not owned) whose trimmed, upper-cased name begins with the
// upper-cased prefix, in list order.
std::vector<TBlankEvent*> SelectEventsByPrefix(std::string_view prefix, const TBlankEventList& list);

// Event names fired by the viewing machine; empty for combinations that
// have no event.
ShortStr ClickEventName(bool ctrl, bool shift, bool alt);
ShortStr KeyEventName(int virtualKey, bool ctrl, bool shift);
ShortStr ExportEventName(int kind);
ShortStr TimerEventName(std::uint32_t milliseconds);
// The names the event edit dialog offers: the names of offered (last to
// first), the click, key, export and timer names, each only when no event
// of events has it.
std::vector<std::string> ListOfferedEventNames(const TBlankEventList* offered, const TBlankEventList& events);
