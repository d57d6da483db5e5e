// Buttons and check boxes of a filled blank over a spy viewing machine:
// their windows and ids, the keys and messages they hand to the viewer, the
// click events, and the check box's state through archive records.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blanks/archive/archive_record.h"
#include "blanks/blank_services.h"
#include "blanks/viewer/control_views.h"
#include "core/res_text.h"
#include "viewer_fixture.h"

namespace {

// Creates button and check box windows on the fixture's viewer and checks what comes back to it.
// Button and Box make an element with its window and keep it in one of two vectors, so the raw
// pointers they return stay good until DropElements clears those vectors. The tests send keys or
// messages to the windows and read what the viewer recorded in Messages, Keys, Events and
// ArchiveOpened. These records pile up, so a test either clears them first or counts on from the
// earlier entries.
class ControlViewsTest : public ViewerTest {
protected:
    // Destroys the elements of both vectors, after which the pointers from Button and Box dangle.
    // An element made by hand has to be pushed into a vector too, as the first test does with its
    // pictured button.
    void DropElements() override
    {
        buttons.clear();
        boxes.clear();
    }
    // The caption also builds the name and the event: "Один" gives "ИмяОдин" and "НажатиеОдин",
    // which the click test compares. A failed window is only reported, since ASSERT cannot be used
    // in a function that returns a value, and the pointer is returned all the same.
    TButtonElementView* Button(int x, int y, const char* text, std::uint8_t option = 0)
    {
        auto button = std::make_unique<TButtonElementView>(nullptr, x, y, 12, 1);
        button->Text.SetText(text);
        button->Name.SetText(std::string("Имя") + text);
        button->EventName.SetText(std::string("Нажатие") + text);
        EXPECT_TRUE(button->MakeButtonWindow(*viewer, option));
        buttons.push_back(std::move(button));
        return buttons.back().get();
    }
    // Only the variable is set, not a name; the viewer still gets "Флаг" as the name in key and
    // click events, so the variable serves as the check box's name.
    TCheckboxElementView* Box(int x, int y, const char* variable)
    {
        auto box = std::make_unique<TCheckboxElementView>(nullptr, x, y, 14, 1);
        box->Variable.SetText(variable);
        box->Text.SetText("Согласен");
        box->EventName.SetText("ИзменениеОпции");
        EXPECT_TRUE(box->MakeCheckboxWindow(*viewer));
        boxes.push_back(std::move(box));
        return boxes.back().get();
    }
    // Takes the expected text from the string resources, so the tests do not depend on its
    // wording.
    static std::string StateText(bool checked) { return std::string(LoadResString(checked ? 14001 : 14000).View()); }

    std::vector<std::unique_ptr<TButtonElementView>> buttons;
    std::vector<std::unique_ptr<TCheckboxElementView>> boxes;
};

TEST_F(ControlViewsTest, WindowsTakeIdsFrom7000AndLieOnTheirCells)
{
    // Both kinds of control draw on one run of ids, so the order of creation matters: the check
    // box made between the two buttons takes 7001 and the second button gets 7002.
    TButtonElementView* first = Button(3, 2, "Один");
    TCheckboxElementView* box = Box(3, 4, "Флаг");
    TButtonElementView* second = Button(3, 6, "Два|строки");
    EXPECT_EQ(first->CommandId, 7000);
    EXPECT_EQ(box->CommandId, 7001);
    EXPECT_EQ(second->CommandId, 7002);
    EXPECT_EQ(GetDlgCtrlID(second->Window->HWnd), 7002);
    // The bar in "Два|строки" parts the caption into lines, which must give the window the
    // multi-line style.
    EXPECT_NE(GetWindowLongA(second->Window->HWnd, GWL_STYLE) & BS_MULTILINE, 0);

    for (TBlankElement* element : std::vector<TBlankElement*>{first, box}) {
        HWND window = element == first ? first->Window->HWnd : box->Window->HWnd;
        const RECT wanted = ButtonRect(*element, viewer->ScreenCellMetrics());
        RECT now{};
        GetWindowRect(window, &now);
        // GetWindowRect answers in screen coordinates while the wanted rectangle lies in the
        // viewer's client area, so both corners are mapped before comparing.
        MapWindowPoints(nullptr, viewer->HWnd, reinterpret_cast<POINT*>(&now), 2);
        EXPECT_EQ(now.left, wanted.left);
        EXPECT_EQ(now.top, wanted.top);
        EXPECT_EQ(now.right, wanted.right);
        EXPECT_EQ(now.bottom, wanted.bottom);
        // A move elsewhere is put back.
        SetWindowPos(window, nullptr, 300, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        Pump();
        GetWindowRect(window, &now);
        MapWindowPoints(nullptr, viewer->HWnd, reinterpret_cast<POINT*>(&now), 2);
        EXPECT_EQ(now.left, wanted.left);
    }
    // A picture makes a button owner-drawn whatever the option says.
    auto pictured = std::make_unique<TButtonElementView>(nullptr, 20, 2, 8, 2);
    pictured->PictureFile.SetText("logo.bmp");
    ASSERT_TRUE(pictured->MakeButtonWindow(*viewer, 0));
    EXPECT_TRUE(pictured->Window->OwnerDrawn);
    // The low four bits hold the button type as one value, not as separate flags, hence the mask
    // and an equality test.
    EXPECT_EQ(GetWindowLongA(pictured->Window->HWnd, GWL_STYLE) & 0x0F, BS_OWNERDRAW);
    buttons.push_back(std::move(pictured));
}

TEST_F(ControlViewsTest, KeysGoToTheViewerAndNeverMoveTheFocus)
{
    TButtonElementView* button = Button(3, 2, "Один");
    TCheckboxElementView* box = Box(3, 4, "Флаг");
    // One key press and the single message it must become. Plain Enter moves on with wParam 0,
    // which tells it from Tab; with Ctrl or Shift it arrives as an ordinary WM_KEYDOWN.
    struct Case {
        unsigned key;
        bool shift, ctrl;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {VK_TAB, false, false, kMsgCellNext, VK_TAB},
        {VK_TAB, true, false, kMsgCellPrevious, VK_TAB},
        {VK_RETURN, false, false, kMsgCellNext, 0},
        {VK_RETURN, false, true, WM_KEYDOWN, VK_RETURN},
        {VK_RETURN, true, false, WM_KEYDOWN, VK_RETURN},
        {VK_ESCAPE, false, false, WM_KEYDOWN, VK_ESCAPE},
        {VK_PRIOR, false, false, WM_KEYDOWN, VK_PRIOR},
        {VK_LEFT, false, false, kMsgCellPrevious, VK_LEFT},
        {VK_UP, false, false, kMsgCellPrevious, VK_UP},
        {VK_RIGHT, false, false, kMsgCellNext, VK_RIGHT},
        {VK_DOWN, false, false, kMsgCellNext, VK_DOWN},
    };
    for (HWND window : {button->Window->HWnd, box->Window->HWnd}) {
        SetFocus(window);
        Pump();
        // Taking the focus reports the control to the viewer, with the element's own address in
        // lParam.
        const auto* current = viewer->Last(kMsgCellCurrent);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->lParam, window == button->Window->HWnd ? reinterpret_cast<LPARAM>(button)
                                                                  : reinterpret_cast<LPARAM>(box));
        for (const Case& c : cases) {
            // Emptied before each key, so that a size of 1 proves one message per key; a leftover
            // would make it 2.
            viewer->Messages.clear();
            Key(c.key, 0, c.shift, c.ctrl);
            ASSERT_EQ(viewer->Messages.size(), 1u) << c.key;
            EXPECT_EQ(viewer->Messages[0].message, c.message) << c.key;
            EXPECT_EQ(viewer->Messages[0].wParam, c.wParam) << c.key;
            EXPECT_EQ(GetFocus(), window) << c.key;
        }
        // Pressed once for each of the two windows, which is why ArchiveOpened must be 2 after the
        // loop.
        Key(VK_F5);
        // Another key is offered to the blank's key events first.
        viewer->Keys.clear();
        Key('A');
        ASSERT_EQ(viewer->Keys.size(), 1u);
        // The event is the key code in decimal: 'A' is 65, so the text is "65".
        EXPECT_EQ(viewer->Keys[0].Event, std::to_string('A'));
    }
    EXPECT_EQ(viewer->ArchiveOpened, 2);
    // Keys was cleared in each pass, so entry 0 comes from the last one, the check box.
    EXPECT_EQ(viewer->Keys[0].Name, "Флаг");
    EXPECT_EQ(viewer->Keys[0].Text, StateText(false));
    // The viewer's own queries pass through to it.
    EXPECT_EQ(SendMessageA(button->Window->HWnd, kMsgCellForward, 0, 0), 666);
    EXPECT_EQ(SendMessageA(box->Window->HWnd, kMsgCellForward, 0, 0), 666);
}

TEST_F(ControlViewsTest, ClicksFireTheElementsEvents)
{
    TButtonElementView* button = Button(3, 2, "Один");
    TCheckboxElementView* box = Box(3, 4, "Флаг");
    SendMessageA(button->Window->HWnd, kMsgButtonClick, 7999, 0);  // another button's id
    EXPECT_TRUE(viewer->Events.empty());
    SendMessageA(button->Window->HWnd, kMsgButtonClick, static_cast<WPARAM>(button->CommandId), 0);
    ASSERT_EQ(viewer->Events.size(), 1u);
    EXPECT_EQ(viewer->Events[0].Event, "НажатиеОдин");
    EXPECT_EQ(viewer->Events[0].Name, "ИмяОдин");
    EXPECT_EQ(viewer->Events[0].Text, "Один");

    // The state text follows the window's mark at the moment it is asked.
    SendMessageA(box->Window->HWnd, BM_SETCHECK, BST_CHECKED, 0);
    // Setting the mark alone does not count as a change; Changed turns true only with the click
    // message below.
    EXPECT_FALSE(box->Changed());
    SendMessageA(box->Window->HWnd, kMsgCheckboxClick, static_cast<WPARAM>(box->CommandId), 0);
    // Events still holds the button's click, so the check box's event is the second one.
    ASSERT_EQ(viewer->Events.size(), 2u);
    EXPECT_EQ(viewer->Events[1].Event, "ИзменениеОпции");
    EXPECT_EQ(viewer->Events[1].Name, "Флаг");
    EXPECT_EQ(viewer->Events[1].Text, StateText(true));
    EXPECT_TRUE(box->Changed());
    EXPECT_TRUE(box->CheckboxState());
}

TEST_F(ControlViewsTest, CheckBoxStateTravelsThroughArchiveRecords)
{
    TCheckboxElementView* box = Box(3, 4, "Флаг");
    auto logical = [](const char* name, bool on) { return TFieldValue::CreateLogical(name, on); };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> values;
        bool expected;
    } cases[] = {
        {"the later of two", {{"Флаг", false}, {"Флаг", true}}, true},
        {"the later of two, unchecked", {{"Флаг", true}, {"Флаг", false}}, false},
        {"another name and case do not count", {{"флаг", true}, {"Флаг2", true}}, false},
        {"none unchecks", {}, false},
    };
    for (const Case& c : cases) {
        // Each case starts checked, so an unchecked result can only come from the exchange itself.
        box->SetCheckboxState(true);
        TArchiveRecord record;
        for (auto [name, on] : c.values)
            record.Values.push_back(logical(name, on));
        // This value has the right name and comes last, so it would win over the logical ones if
        // its kind were ignored.
        record.Values.push_back(TFieldValue::CreateText("Флаг", {}));  // not a logical value
        ASSERT_TRUE(box->ExchangeValue(kExchangeTake, record));
        EXPECT_EQ(box->CheckboxState(), c.expected) << c.what;
        EXPECT_EQ(SendMessageA(box->Window->HWnd, BM_GETCHECK, 0, 0), c.expected ? BST_CHECKED : BST_UNCHECKED);
    }
    // The last case left the box unchecked; the mark is now set on the window alone, without a
    // click, before the value is given.
    SendMessageA(box->Window->HWnd, BM_SETCHECK, BST_CHECKED, 0);
    TArchiveRecord given;
    ASSERT_TRUE(box->ExchangeValue(kExchangeGive, given));
    ASSERT_EQ(given.Values.size(), 1u);
    EXPECT_EQ(given.Values[0]->Kind(), FieldValueLogical);
    EXPECT_EQ(given.Values[0]->Name().Text(), "Флаг");
    EXPECT_EQ(given.Values[0]->Slot(), 1);
    EXPECT_FALSE(box->ExchangeValue(2, given));
}

}  // namespace

namespace {

TEST_F(ControlViewsTest, ArchiveCommandOpensAFocusedFilledBlanksOwnArchive)
{
    TCheckboxElementView* box = Box(3, 4, "Флаг");
    // ChooseBlankArchive takes no argument and goes by the focus: here it lies inside the viewer,
    // so the count rises to 1, and later, on the frame, the count must stay there.
    SetFocus(box->Window->HWnd);
    Pump();
    ChooseBlankArchive();
    Pump();
    EXPECT_EQ(viewer->ArchiveOpened, 1);
    EXPECT_TRUE(BoxTexts().empty());
    // Elsewhere the archive chooser is asked for: without the program's
    // window and blank folders nothing opens, and nobody is asked.
    SetFocus(frame->HWnd);
    ChooseBlankArchive();
    Pump();
    EXPECT_EQ(viewer->ArchiveOpened, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
