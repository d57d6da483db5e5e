// Blank events: stored record, names, lookup and the offered names.
#include <windows.h>

#include <gtest/gtest.h>

#include "blank_test_support.h"
#include "blanks/elements/blank_event.h"

namespace {

// Builds small event lists and checks how blank events are stored, named, found and offered. A
// list owns its events through unique pointers, while the lookups hand back raw pointers into it,
// so the tests compare addresses to prove which entry was found. The final test joins the two
// halves: names generated for clicks, keys, exports and timers are filtered by the same lookup
// against the events that already exist.
TBlankEventList ListOf(std::initializer_list<const char*> names)
{
    TBlankEventList list;
    for (const char* name : names) {
        auto e = std::make_unique<TBlankEvent>();
        e->Name = name;   // as read from a file: not cut
        list.push_back(std::move(e));
    }
    return list;
}

}  // namespace

TEST(BlankEvent, EmptyRecordIsFiveBytesAndRecordsRoundTrip)
{
    auto stream = EmptyStream();
    ASSERT_TRUE(TBlankEvent().Store(*stream));
    // Three empty strings take one length byte each and the options take two, so 3 + 2 = 5 zero
    // bytes.
    EXPECT_EQ(BytesOf(*stream), std::string(5, '\0'));

    TBlankEvent event("Shift+F5");
    event.SetHandler("LIB", "Handler", kEventRefresh | kEventReload);
    auto out = EmptyStream();
    event.Store(*out);
    EXPECT_EQ(BytesOf(*out), Bytes().Short("Shift+F5").Short("LIB").Short("Handler").I16(3).Data);
    // Storing leaves the stream at its end, so it is rewound before the same bytes are loaded
    // back.
    out->Seek(0);
    TBlankEvent back;
    ASSERT_TRUE(back.Load(*out));
    EXPECT_EQ(back.Name, "Shift+F5");
    EXPECT_EQ(back.Function, "Handler");
    EXPECT_EQ(back.Options, 3);

    // The second string announces 9 characters but only 2 follow, so loading has to report failure
    // instead of accepting a partial record.
    auto cut = StreamOf(Bytes().Short("Timer:100").U8(9).Raw("ab").Data);
    EXPECT_FALSE(TBlankEvent().Load(*cut));
}

TEST(BlankEvent, NamesSetThroughOperationsKeepFiftyFileNamesKeepAll)
{
    const std::string sixty(60, 'N');
    EXPECT_EQ(TBlankEvent(sixty).Name.size(), 50u);
    TBlankEvent e;
    e.SetName(sixty);
    EXPECT_EQ(e.Name.size(), 50u);
    // The 50-character limit belongs to the constructor and SetName; a longer name already in a
    // record survives loading whole.
    auto stream = StreamOf(Bytes().Short(sixty).Short("").Short("").I16(0).Data);
    ASSERT_TRUE(e.Load(*stream));
    EXPECT_EQ(e.Name, sixty);
}

TEST(BlankEvent, LookupIgnoresCaseAndOuterBlanks)
{
    const TBlankEventList list = ListOf({"Ctrl+F3", "Shift+F5", " Timer:100", "Timer:5000", "Export:Text"});
    EXPECT_EQ(FindBlankEvent(" shift+f5 ", list), list[1].get());
    EXPECT_EQ(FindBlankEvent("shift+f6", list), nullptr);
    // Cyrillic letters fold in code page 1251 too.
    const TBlankEventList cyr = ListOf({Cp1251("Событие").c_str()});
    EXPECT_EQ(FindBlankEvent(Cp1251("СОБЫТИЕ"), cyr), cyr[0].get());

    // The stored " Timer:100" matches despite its leading blank, and the matches keep list order.
    const auto timers = SelectEventsByPrefix("timer:", list);
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0], list[2].get());
    EXPECT_EQ(timers[1], list[3].get());
    // The prefix itself is not trimmed, unlike the name given to FindBlankEvent, so a leading
    // blank matches nothing.
    EXPECT_TRUE(SelectEventsByPrefix(" Timer:", list).empty());

    const TBlankEventList copy = CopyEventList(list);
    ASSERT_EQ(copy.size(), list.size());
    // The copy holds events of its own, so changing one list cannot alter the other.
    EXPECT_NE(copy[0].get(), list[0].get());
    EXPECT_EQ(copy[4]->Name, "Export:Text");
}

TEST(BlankEvent, FiredNames)
{
    struct Click { bool ctrl, shift, alt; const char* name; };
    // A plain click and Ctrl alone have no event and give an empty name; the other six
    // combinations list modifiers in the order Ctrl, Alt, Shift.
    for (const Click& c : {Click{false, false, false, ""}, Click{true, false, false, ""},
                           Click{false, false, true, "Alt+Click"}, Click{false, true, true, "Alt+Shift+Click"},
                           Click{false, true, false, "Shift+Click"}, Click{true, true, false, "Ctrl+Shift+Click"},
                           Click{true, false, true, "Ctrl+Alt+Click"}, Click{true, true, true, "Ctrl+Alt+Shift+Click"}})
        EXPECT_EQ(ClickEventName(c.ctrl, c.shift, c.alt), c.name) << c.name;

    struct Key { int key; bool ctrl, shift; const char* name; };
    // Support is decided per key and modifier pair: F2 has a name with Ctrl+Shift or Shift, but
    // none with Ctrl alone.
    for (const Key& k : {Key{VK_F2, true, true, "Ctrl+Shift+F2"}, Key{VK_F2, true, false, ""},
                         Key{VK_F2, false, true, "Shift+F2"}, Key{VK_F4, true, false, ""},
                         Key{VK_F4, true, true, ""}, Key{VK_F6, true, false, ""}, Key{VK_F5, true, false, "Ctrl+F5"},
                         Key{VK_F9, false, false, ""}, Key{VK_F1, false, true, ""}, Key{VK_F10, true, true, ""}})
        EXPECT_EQ(KeyEventName(k.key, k.ctrl, k.shift), k.name) << k.name;

    EXPECT_EQ(ExportEventName(0), "Export:Text");
    EXPECT_EQ(ExportEventName(1), "Export:Spreadsheet");
    EXPECT_EQ(ExportEventName(2), "");
    EXPECT_EQ(TimerEventName(250), "Timer:250");
}

TEST(BlankEvent, OfferedNamesSkipExistingEventsAndEndWithTimers)
{
    const TBlankEventList events = ListOf({"shift+f2", "Timer:1000"});
    const TBlankEventList offered = ListOf({"ButtonA", "ButtonB", "Shift+F2"});
    const auto names = ListOfferedEventNames(&offered, events);
    // 2 offered + 6 clicks + 19 keys - 1 existing + 2 exports + 3 timers - 1 existing
    ASSERT_EQ(names.size(), 2u + 6 + 18 + 2 + 2);
    // Offered names come out in reverse order, and "Shift+F2" is dropped because "shift+f2" exists
    // in another case.
    EXPECT_EQ(names[0], "ButtonB");
    EXPECT_EQ(names[1], "ButtonA");
    EXPECT_EQ(names[2], "Alt+Click");
    // Index 8 is the first key name, after 2 offered names and 6 clicks.
    EXPECT_EQ(names[8], "Ctrl+Shift+F2");
    EXPECT_EQ(names.back(), "Timer:10000");
    for (const auto& n : names)
        EXPECT_EQ(FindBlankEvent(n, events), nullptr) << n;
    // A null offered list is allowed and adds nothing, leaving 6 + 19 + 2 + 3 = 30 names.
    EXPECT_EQ(ListOfferedEventNames(nullptr, {}).size(), 6u + 19 + 2 + 3);
}
