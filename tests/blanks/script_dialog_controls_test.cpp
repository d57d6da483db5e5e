// Declared script dialog variables as controls: the control of each kind,
// its place, length and width, the binding both ways, the password and
// read-only styles, button captions with pictures and several lines, the
// button ids in turn, and the inputs whose button calls the variable's
// library routine (typed quotes stay text).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "blank_script_support.h"
#include "blanks/code/script_dialog_controls.h"
#include "core/message_box.h"
#include "script/runtime/routine_descriptor.h"
#include "script/runtime/script_module.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/icon_button.h"
#include "ui/value_fields.h"

namespace {

// Builds dialog controls from script variable descriptors on a real dialog and checks their class,
// place, size, styles, the link back to the variable and the answer of an input's button. The base
// fixture gives each test a fresh dialog; Make turns a descriptor into a control and hands it to
// that dialog, while some tests call the factory directly and dispose of the control themselves.
// The derived fixture adds a library folder, a script module and a message box answered OK, so
// that a button's call runs a real routine.
int WINAPI AnswerOk(HWND, LPCSTR, LPCSTR, UINT) { return IDOK; }

class ScriptDialogControls : public ::testing::Test {
protected:
    void SetUp() override { dialog = TDialog::CreateBuiltDefault(nullptr, "script", bkNone); }
    void TearDown() override { DisposeObject(dialog); }

    // The control made for a variable, added to the dialog (which owns it).
    TWindow* Make(TScriptRoutineDescriptor& variable, bool oneBased = true)
    {
        TWindow* control = CreateScriptDialogControl(dialog, &variable, oneBased);
        // A kind without a control gives null, which must not reach AddControl; the null is passed
        // on so that the caller's ASSERT can stop the test.
        if (control)
            dialog->AddControl(control, nullptr);
        return control;
    }
    // The rectangle of a strip one line high, asked from the dialog itself, so expected places
    // follow its cell size instead of fixed pixels.
    RECT Grid(int column, int line, int width)
    {
        RECT r{};
        dialog->GridRect(column, line, width, 1, false, r);
        return r;
    }

    TDialog* dialog = nullptr;
};

TEST_F(ScriptDialogControls, EachKindMakesItsControlAndInputsAreBoundBothWays)
{
    struct Case {
        std::uint8_t kind;
        bool (*isKind)(TWindow*);
        bool bound;
    };
    // The casts also accept derived classes, so row 0 proves no more than "some TInputField",
    // while the later rows name their own class. Kinds 4 and 7, the check box and the button, are
    // the two that must not come out bound.
    const Case cases[] = {
        {0, [](TWindow* w) { return dynamic_cast<TInputField*>(w) != nullptr; }, true},
        {1, [](TWindow* w) { return dynamic_cast<TStringValueField*>(w) != nullptr; }, true},
        {2, [](TWindow* w) { return dynamic_cast<TNumericValueField*>(w) != nullptr; }, true},
        {3, [](TWindow* w) { return dynamic_cast<TDateValueField*>(w) != nullptr; }, true},
        {4, [](TWindow* w) { return dynamic_cast<TGridCheckBox*>(w) != nullptr; }, false},
        {5, [](TWindow* w) { return dynamic_cast<TLibCheckedField*>(w) != nullptr; }, true},
        {6, [](TWindow* w) { return dynamic_cast<TRecordSelectField*>(w) != nullptr; }, true},
        {7, [](TWindow* w) { return dynamic_cast<TMultiLineButton*>(w) != nullptr; }, false},
        {8, [](TWindow* w) { return dynamic_cast<TTimeValueField*>(w) != nullptr; }, true},
    };
    for (const Case& c : cases) {
        TScriptRoutineDescriptor variable;
        variable.Name = "V";
        variable.Caption = "Caption";
        variable.Kind = c.kind;
        variable.Column = 2;
        variable.Line = 3;
        variable.Length = 12;
        variable.Width = 255;
        TWindow* control = Make(variable);
        // The kind is printed as an int because std::uint8_t would be streamed as a character.
        ASSERT_NE(control, nullptr) << int(c.kind);
        EXPECT_TRUE(c.isKind(control)) << int(c.kind);
        EXPECT_EQ(variable.Control, control) << int(c.kind);
        auto* input = dynamic_cast<TInputField*>(control);
        // For a control that is no TInputField the cast gives null and the && stops before Link is
        // read, so the result is a plain false to compare with bound.
        EXPECT_EQ(input != nullptr && input->Link == &variable, c.bound) << int(c.kind);
    }
    // 9 is the first number after the table's last kind and 200 lies far beyond it. Both must give
    // null and leave Control null, so a refused variable never points at a control.
    for (std::uint8_t kind : {9, 200}) {
        TScriptRoutineDescriptor variable;
        variable.Kind = kind;
        EXPECT_EQ(CreateScriptDialogControl(dialog, &variable, true), nullptr);
        EXPECT_EQ(variable.Control, nullptr);
    }
    EXPECT_EQ(CreateScriptDialogControl(dialog, nullptr, true), nullptr);
}

TEST_F(ScriptDialogControls, PlaceWidthAndStyles)
{
    TScriptRoutineDescriptor narrow;
    narrow.Column = 5;
    narrow.Line = 4;
    narrow.Length = 20;
    narrow.Width = 8;
    narrow.Flags = kDescriptorReadOnly | kDescriptorPassword;
    auto* field = dynamic_cast<TInputField*>(Make(narrow, false));
    ASSERT_NE(field, nullptr);
    // Zero-based places move one column and line up.
    TInputField same(dialog, 4, 3, 8, 1, 20);
    EXPECT_EQ(field->X, same.X);
    EXPECT_EQ(field->Y, same.Y);
    EXPECT_EQ(field->W, same.W);
    EXPECT_EQ(field->MaxLen(), 20);
    EXPECT_TRUE(field->Options & ifReadOnly);
    // Window styles can be read from a real window alone, so the dialog is created before
    // GetWindowLongA uses field->HWnd. The Options check above needs no window.
    ASSERT_TRUE(dialog->CreateHandle());
    const LONG style = GetWindowLongA(field->HWnd, GWL_STYLE);
    EXPECT_TRUE(style & ES_PASSWORD);
    EXPECT_TRUE(style & ES_READONLY);

    // Free width (255) and a width not below the length show the length;
    // a length beyond a short text keeps to 255 characters.
    for (std::int32_t width : {255, 30}) {
        TScriptRoutineDescriptor wide;
        wide.Length = 20;
        wide.Width = width;
        auto* f = dynamic_cast<TInputField*>(CreateScriptDialogControl(dialog, &wide, true));
        ASSERT_NE(f, nullptr);
        // The first field shows 8 characters and this one must show its whole length of 20, hence
        // 12 character widths more, for width 255 as well as for 30.
        EXPECT_EQ(f->W, field->W + 12 * dialog->CharWidth) << width;
        // This control came straight from the factory and was not given to AddControl, so the test
        // disposes of it.
        DisposeObject(f);
    }
    TScriptRoutineDescriptor huge;
    huge.Length = 300;
    huge.Flags = kDescriptorReadOnly;
    auto* f = dynamic_cast<TInputField*>(CreateScriptDialogControl(dialog, &huge, true));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->MaxLen(), 255);
    EXPECT_TRUE(f->Options & ifReadOnly);
    DisposeObject(f);
}

TEST_F(ScriptDialogControls, ButtonCaptionsIconsAndLines)
{
    struct Case {
        std::string caption;
        std::string icon;
        bool above;
        std::string rest;
        int width;
        bool split;
    };
    // The width is the longest caption line plus 4: "ab|cde" has lines of 2 and 3 characters and
    // gives 7, and an empty rest gives 4. In "*^logo.bmp*Save" the stars enclose the picture's
    // name and the ^ puts it above the text, leaving "Save". Without a closing star the whole
    // remainder is the name; without a star at the start there is no picture.
    const Case cases[] = {
        {Cp("Печать"), "", false, Cp("Печать"), 10, false},
        {"ab|cde", "", false, "ab\rcde", 7, true},
        {"*^logo.bmp*Save", "logo.bmp", true, "Save", 8, false},
        {"*save.ico*", "save.ico", false, "", 4, false},
        {"*logo|x", "logo|x", false, "", 4, false},
        {"a*b*", "", false, "a*b*", 8, false},
    };
    for (const Case& c : cases) {
        std::string caption = c.caption, icon;
        // Starts as true so that a false answer proves the parser wrote it.
        bool above = true;
        // The picture is taken off before the caption is split, so the bar in "*logo|x" stays part
        // of the name and makes no second line.
        ParseButtonIcon(caption, icon, above);
        EXPECT_EQ(icon, c.icon) << c.caption;
        EXPECT_EQ(above, c.above) << c.caption;
        int width = 0;
        // The caption is changed in place, each bar becoming a carriage return, so it can be
        // compared with rest only after this call.
        EXPECT_EQ(SplitButtonCaption(caption, width), c.split) << c.caption;
        EXPECT_EQ(caption, c.rest) << c.caption;
        EXPECT_EQ(width, c.width) << c.caption;
    }

    // A plain caption of several lines is one button line per caption line;
    // a picture comes from the images folder.
    TScriptRoutineDescriptor lines;
    lines.Kind = kDialogButton;
    lines.Column = 3;
    lines.Line = 2;
    lines.Caption = "ab|cde";
    auto* button = dynamic_cast<TMultiLineButton*>(Make(lines, false));
    ASSERT_NE(button, nullptr);
    // No Width is set on the descriptor: the 7 comes from the caption, 3 characters of "cde" plus
    // 4.
    const RECT grid = Grid(3, 2, 7);
    EXPECT_EQ(button->X, grid.left);
    EXPECT_EQ(button->W, grid.right - grid.left);
    EXPECT_EQ(button->H, 2 * dialog->CharHeight);
    // Ids come from a counter shared by all script buttons, so the exact value depends on what ran
    // before and just the range is checked.
    EXPECT_GE(button->Id(), 21100u);
    EXPECT_LE(button->Id(), 22100u);

    ScriptDialogImagePath = [](const ShortStr& name, ShortStr& out) { out = ShortStr("C:\\IMAGES\\" + name.Str()); };
    TScriptRoutineDescriptor pictured;
    pictured.Kind = kDialogButton;
    pictured.Caption = "*^logo.bmp*Save";
    auto* iconButton = dynamic_cast<TIconButton*>(Make(pictured));
    // The hook is global and is needed only while the button is made. It is cleared before the
    // ASSERT, which could leave the test early.
    ScriptDialogImagePath = nullptr;
    ASSERT_NE(iconButton, nullptr);
    EXPECT_EQ(iconButton->Image->FileName.Str(), "C:\\IMAGES\\logo.bmp");
    EXPECT_TRUE(iconButton->Vertical);
    EXPECT_EQ(iconButton->Title, "Save");
}

TEST_F(ScriptDialogControls, ButtonIdsGoRoundFrom21100To22100)
{
    std::int32_t id = NextScriptButtonId();
    ASSERT_GE(id, 21100);
    // The counter's start depends on earlier buttons, so it is first walked to its last id, which
    // takes at most 1000 steps.
    while (id != 22100)
        id = NextScriptButtonId();
    EXPECT_EQ(NextScriptButtonId(), 21100);
    EXPECT_EQ(NextScriptButtonId(), 21101);
    // 1001 ids in turn: the one after a full round is the same again.
    const std::int32_t first = NextScriptButtonId();
    // Here first is 21102. The 1000 ids passed over are 21103 to 22100, which makes 998, then
    // 21100 and 21101, so the next one is 21102 again.
    for (int i = 0; i < 1000; ++i)
        NextScriptButtonId();
    EXPECT_EQ(NextScriptButtonId(), first);
}

// The inputs whose button asks the variable's library routine.
class LibraryCheckedInputs : public ScriptDialogControls {
protected:
    void SetUp() override
    {
        ScriptDialogControls::SetUp();
        library = std::make_unique<TScriptLibraryFolder>("lv_dialog_controls");
        ASSERT_TRUE(library->Ready);
        savedBox = BoxFunction;
        // A real message box would wait for a user and hang the test.
        BoxFunction = &AnswerOk;
        // The routine changes its argument in place, putting it between < and >, and answers false
        // just for "нет": "12" becomes "<12>" with true.
        TScriptLibraryFolder::Write("CHECKS", {
                                                  "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Код(ПЕРЕМЕННАЯ СТРОКА: v)",
                                                  "  v = \"<\" + v + \">\"",
                                                  "  Код = v <> \"<нет>\"",
                                                  "КОНЕЦ_ПРОЦЕДУРЫ",
                                              });
        module = CreateScriptModule(nullptr, "TEST", ModuleKindProgram, nullptr);
        ASSERT_NE(module, nullptr);
        module->InterpreterModule = true;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the module, the library folder, the box
        // function and last the dialog.
        DisposeObject(module);
        library.reset();
        BoxFunction = savedBox;
        ScriptDialogControls::TearDown();
    }
    // Returned by value, so the caller must keep it in a named variable before calling Make: the
    // control's Link holds that variable's address.
    TScriptRoutineDescriptor Variable(std::uint8_t kind)
    {
        TScriptRoutineDescriptor variable;
        variable.Name = "V";
        variable.Kind = kind;
        variable.Length = 60;
        variable.Width = 255;
        variable.Library = "CHECKS";
        variable.Routine = Cp("Код");
        variable.RunContext = module;
        return variable;
    }

    std::unique_ptr<TScriptLibraryFolder> library;
    TScriptModule* module = nullptr;
    MessageBoxFunction savedBox = nullptr;
};

TEST_F(LibraryCheckedInputs, TrueAnswerReplacesTheTextAndTypedQuotesStayText)
{
    struct Case {
        std::string typed;
        bool taken;
        std::string after;
    };
    // The third text would close a string literal and call the routine again if it were pasted raw
    // into an expression; it must come back merely wrapped, like "12". After a refusal the typed
    // text stays, so that row's last field is not used.
    const Case cases[] = {
        {"12", true, "<12>"},
        {Cp("нет"), false, ""},
        {Cp("a\") + Код(x) + (\""), true, "<a\") + Код(x) + (\">"},
        {"\"", true, "<\">"},
    };
    for (std::uint8_t kind : {kDialogLibraryChecked, kDialogRecordSelect}) {
        TScriptRoutineDescriptor variable = Variable(kind);
        auto* field = dynamic_cast<TInputField*>(Make(variable));
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->HasButton());
        for (const Case& c : cases) {
            ShortStr text(c.typed);
            EXPECT_EQ(field->ButtonAction(text), c.taken) << int(kind) << " " << c.typed;
            // The expected text is converted to the code page here, whereas typed was already
            // converted in the table.
            EXPECT_EQ(text.Str(), c.taken ? Cp(c.after.c_str()) : c.typed) << int(kind) << " " << c.typed;
        }
        // The record selection runs with the dialog as the run's owner.
        EXPECT_EQ(module->RunOwner, nullptr);
    }
}

TEST_F(LibraryCheckedInputs, WithoutABoundVariableOrWithABadRoutineNothingRuns)
{
    // Built by hand and not from a descriptor, this field has a button but no linked variable, so
    // there is no routine to call and the text must stay as it was.
    TLibCheckedField loose(dialog, 1, 1, 10, std::uint16_t(40 | ifDropButton));
    ShortStr text("x");
    EXPECT_FALSE(loose.ButtonAction(text));
    EXPECT_EQ(text.Str(), "x");

    TScriptRoutineDescriptor variable = Variable(kDialogLibraryChecked);
    // An expression instead of a plain routine name must be refused, with the text unchanged.
    variable.Routine = "Код(1)+Код";
    auto* field = dynamic_cast<TLibCheckedField*>(Make(variable));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->CheckText(text));
    EXPECT_EQ(text.Str(), "x");
}

}  // namespace
