// Blank events: stored form, list operations and the fired names.
#include "blanks/elements/blank_event.h"

#include <windows.h>

#include <string>

#include "blanks/model/blank_xml_cursor.h"
#include "core/stream_base.h"
#include "core/text_ops.h"

namespace {

// The comparison key for event names: blanks go first, then the case. Both sides of a comparison
// must pass through it, so " timer:100 " and "Timer:100" both become "TIMER:100".
ShortStr NormalName(std::string_view name)
{
    return UpperShort(TrimShort(ShortStr(name)));
}

// The text is replaced only after a successful read; a failed one leaves the field as it was.
bool ReadEventText(TBaseStream& stream, std::string& text)
{
    ShortStr buffer;
    if (!stream.ReadShort(buffer, ShortStr::MaxLength))
        return false;
    text.assign(buffer.View());
    return true;
}

}  // namespace

void TBlankEvent::SetHandler(std::string_view library, std::string_view function, std::uint16_t options)
{
    Library.assign(library);
    Function.assign(function);
    Options = options;
}

// Only swaps the pointer and frees nothing, so the caller must take care of the block it gets
// back. Null detaches the handler.
TDataBlock* TBlankEvent::SetCompiledCode(TDataBlock* block)
{
    TDataBlock* previous = CompiledHandler;
    CompiledHandler = block;
    return previous;
}

// The order of the writes is the record format and must match Load. The writes are not checked one
// by one; the status at the end answers for all of them. An event named "F5" with no handler takes
// 3 + 1 + 1 + 2 = 7 bytes.
bool TBlankEvent::Store(TBaseStream& stream) const
{
    stream.WriteShort(ShortStr(Name));
    stream.WriteShort(ShortStr(Library));
    stream.WriteShort(ShortStr(Function));
    stream.WriteWord(Options);
    return stream.Status == StreamOk;
}

bool TBlankEvent::Load(TBaseStream& stream)
{
    // Reading stops at the first text that fails. Texts read before it keep their new values, so
    // after false the event may be partly overwritten.
    if (!ReadEventText(stream, Name) || !ReadEventText(stream, Library) || !ReadEventText(stream, Function))
        return false;
    Options = stream.ReadWord();
    return stream.Status == StreamOk;
}

TBlankEventList CopyEventList(const TBlankEventList& list)
{
    TBlankEventList copy;
    copy.reserve(list.size());
    for (const auto& event : list) {
        auto e = std::make_unique<TBlankEvent>();
        // The name is assigned directly and not through SetName, so a loaded name longer than
        // kNameLimit is copied whole.
        e->Name = event->Name;
        e->Library = event->Library;
        e->Function = event->Function;
        e->Options = event->Options;
        e->CompiledHandler = event->CompiledHandler;
        copy.push_back(std::move(e));
    }
    return copy;
}

bool SameEventName(std::string_view a, std::string_view b)
{
    return NormalName(a) == NormalName(b);
}

// With duplicate names the first in list order wins. The pointer still belongs to the list and is
// valid only while the event stays in it.
TBlankEvent* FindBlankEvent(std::string_view name, const TBlankEventList& list)
{
    const ShortStr wanted = NormalName(name);
    for (const auto& event : list)
        if (NormalName(event->Name) == wanted)
            return event.get();
    return nullptr;
}

std::vector<TBlankEvent*> SelectEventsByPrefix(std::string_view prefix, const TBlankEventList& list)
{
    // The prefix is upper-cased but not trimmed: one that begins with a blank
    // matches no trimmed name.
    const ShortStr wanted = UpperShort(ShortStr(prefix));
    std::vector<TBlankEvent*> found;
    // substr stops at the end of a short name, which then simply compares unequal. An empty prefix
    // selects every event.
    for (const auto& event : list)
        if (NormalName(event->Name).View().substr(0, wanted.Length()) == wanted.View())
            found.push_back(event.get());
    return found;
}

ShortStr ClickEventName(bool ctrl, bool shift, bool alt)
{
    if (!shift && !alt)
        return ShortStr();   // a plain click and Ctrl alone
    ShortStr name("Click");
    // Each modifier is put in front of the name so far, so the last one added stands first: all
    // three give "Ctrl+Alt+Shift+Click". The order matters, because names are compared as whole
    // texts.
    if (shift) name = ShortStr("Shift+") + name.View();
    if (alt) name = ShortStr("Alt+") + name.View();
    if (ctrl) name = ShortStr("Ctrl+") + name.View();
    return name;
}

ShortStr KeyEventName(int virtualKey, bool ctrl, bool shift)
{
    if (virtualKey < VK_F2 || virtualKey > VK_F9 || (!ctrl && !shift))
        return ShortStr();
    // The function key codes are consecutive, so VK_F5 gives 5. The range check above keeps n
    // within 2 to 9.
    const int n = virtualKey - VK_F1 + 1;
    // Ctrl alone has an event only on F3, F5, F7, F8 and F9; Ctrl+Shift not
    // on F4 and F6.
    const bool ctrlOnly = n == 3 || n == 5 || n >= 7;
    const bool ctrlShift = n != 4 && n != 6;
    // Shift alone passes both tests for every key in the range: F4 has "Shift+F4" but neither
    // "Ctrl+F4" nor "Ctrl+Shift+F4".
    if (ctrl && !shift && !ctrlOnly)
        return ShortStr();
    if (ctrl && shift && !ctrlShift)
        return ShortStr();
    ShortStr name("F" + std::to_string(n));
    if (shift) name = ShortStr("Shift+") + name.View();
    if (ctrl) name = ShortStr("Ctrl+") + name.View();
    return name;
}

ShortStr ExportEventName(int kind)
{
    if (kind == 0) return ShortStr("Export:Text");
    if (kind == 1) return ShortStr("Export:Spreadsheet");
    return ShortStr();
}

ShortStr TimerEventName(std::uint32_t milliseconds)
{
    return ShortStr("Timer:" + std::to_string(milliseconds));
}

std::vector<std::string> ListOfferedEventNames(const TBlankEventList* offered, const TBlankEventList& events)
{
    std::vector<std::string> names;
    // Empty names are dropped here, so the loops below can try combinations that have no event
    // without testing for them.
    auto add = [&](std::string_view name) {
        if (!name.empty() && FindBlankEvent(name, events) == nullptr)
            names.emplace_back(name);
    };
    if (offered != nullptr)
        for (auto it = offered->rbegin(); it != offered->rend(); ++it)
            add((*it)->Name);
    static constexpr bool kClicks[6][3] = {
        // ctrl, shift, alt in the table's order
        {false, false, true}, {false, true, true}, {false, true, false},
        {true, true, false},  {true, false, true}, {true, true, true},
    };
    for (const auto& c : kClicks)
        add(ClickEventName(c[0], c[1], c[2]).View());
    // Of the 24 combinations tried, 19 have a name: three each for F3, F5, F7, F8 and F9, two for
    // F2, one each for F4 and F6.
    for (int key = VK_F2; key <= VK_F9; ++key)
        for (const auto& [ctrl, shift] : {std::pair{true, false}, {false, true}, {true, true}})
            add(KeyEventName(key, ctrl, shift).View());
    add(ExportEventName(0).View());
    add(ExportEventName(1).View());
    for (std::uint32_t ms : {100u, 1000u, 10000u})
        add(TimerEventName(ms).View());
    return names;
}

bool TBlankEvent::StoreXml(TBlankXmlCursor& cursor) const
{
    // The chain stops at the first failing step and leaves the elements opened so far open. On
    // success each BeginElement has its EndElement, so the cursor is back on the event element.
    return cursor.SetAttr("name", Name) && cursor.BeginElement("handler") && cursor.BeginElement("library") &&
           cursor.PutText(Library) && cursor.EndElement() && cursor.BeginElement("function") &&
           cursor.PutText(Function) && cursor.EndElement() && cursor.EndElement() &&
           cursor.BeginElement("options") && XmlPutStateChild(cursor, "refresh", Options & kEventRefresh) &&
           XmlPutStateChild(cursor, "reload", Options & kEventReload) &&
           XmlPutStateChild(cursor, "reread", Options & kEventReread) && cursor.EndElement();
}

bool TBlankEvent::LoadXml(TBlankXmlCursor& cursor)
{
    std::string text;
    if (cursor.GetAttr("name", text))
        Name = text;
    if (cursor.FindChild("handler")) {
        for (auto [child, field] : {std::pair<const char*, std::string*>{"library", &Library}, {"function", &Function}}) {
            // EndElement is called only after a child was found; a missing one is skipped and its
            // field keeps its value.
            if (!cursor.FindChild(child))
                continue;
            if (cursor.GetText(text))
                *field = text;
            if (!cursor.EndElement())
                return false;
        }
        if (!cursor.EndElement())
            return false;
    }
    if (cursor.FindChild("options")) {
        for (auto [child, bit] : {std::pair<const char*, std::uint16_t>{"refresh", kEventRefresh},
                                  {"reload", kEventReload}, {"reread", kEventReread}}) {
            // Starts from the current bit, so a missing state changes nothing. With Options 5 and
            // only "refresh" stored as off, the first pass gives 5 & ~1 = 4 and the other two
            // leave 4.
            bool on = (Options & bit) != 0;
            if (!XmlReadStateChild(cursor, child, on))
                return false;
            Options = static_cast<std::uint16_t>(on ? (Options | bit) : (Options & ~bit));
        }
        if (!cursor.EndElement())
            return false;
    }
    return true;
}
