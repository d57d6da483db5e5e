// The field parameters dialog run for real over a field of a blank and
// answered from inside its modal loop: what the kind and the input type
// switch on, the date width, the options that depend on another, the own
// font of an output field, a repeated identifier refused, and the field
// written back on OK.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>

#include "dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "blanks/dialogs/field_params_dialog.h"
#include "blanks/dialogs/library_routine_chooser.h"
#include "blanks/dialogs/source_name_field.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "ui/color_chooser.h"
#include "core/res_text.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

bool Enabled(TWindowBase* control) { return control->HWnd && IsWindowEnabled(control->HWnd); }
bool BarEnabled(TDialog& d, std::uint16_t command)
{
    TDialogButton* button = d.BarButtonWithCommand(command);
    return button && button->HWnd && IsWindowEnabled(button->HWnd);
}
bool ItemEnabled(TFieldParamsDialog& d, int item) { return IsWindowEnabled(d.Options->Items.at(item)->HWnd); }

// A choice as the user makes it: the list changes, the dialog is told.
void Choose(TDialog& d, TComboField* list, int item)
{
    SendMessageA(list->HWnd, CB_SETCURSEL, WPARAM(item), 0);
    SendMessageA(d.HWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list->HWnd), CBN_SELCHANGE), LPARAM(list->HWnd));
    d.UpdateControls();
}

std::string Shown(TWindowBase* control)
{
    char text[256] = {};
    GetWindowTextA(control->HWnd, text, sizeof text);
    return text;
}

class FieldParams : public ::testing::Test {
protected:
    void SetUp() override
    {
        model.Lines.assign(4, TTextLine(""));
        auto add = [&](const char* ident, int y) {
            auto field = std::make_unique<TFieldElement>(&model, 2, y, 5, 1);
            FieldSetSource(*field, ident);
            FieldSetIdent(*field, ident, 0);
            TFieldElement* raw = field.get();
            model.Elements.push_back(std::move(field));
            return raw;
        };
        field = add("Sum", 1);
        add("Other", 2);
    }
    TBlankModel model;
    TFieldElement* field = nullptr;
};

}  // namespace

// Input types switch the height, decimals, source inputs and options;
// output greys declare and type and offers rotation, font and colours;
// a date raises a width of 5 to 8; refresh decides between reload and
// reread. Cancel leaves the field as it was.
TEST_F(FieldParams, TheKindAndInputTypeSwitchTheControls)
{
    struct Case {
        int kind, type;
        bool decl, type_, rotation, height, decimals, source, font;
    } cases[] = {
        {0, kTypeItemString, true, true, false, true, false, false, false},
        {0, kTypeItemNumber, true, true, false, false, true, false, false},
        {0, kTypeItemFunction, true, true, false, false, false, true, false},
        {1, kTypeItemNumber, false, false, true, false, true, false, true},
    };
    std::string width;
    bool reloadOff = false, reloadOn = false, rereadOn = false, goTo = false;
    BoxAnswer boxes;
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
        auto& dialog = static_cast<TFieldParamsDialog&>(d);
        for (const Case& c : cases) {
            Choose(d, dialog.Kind, 0);
            Choose(d, dialog.InputType, c.type);
            Choose(d, dialog.Kind, c.kind);
            const std::string at = std::to_string(c.kind) + "/" + std::to_string(c.type);
            EXPECT_EQ(Enabled(dialog.Decl), c.decl) << at;
            EXPECT_EQ(Enabled(dialog.InputType), c.type_) << at;
            EXPECT_EQ(Enabled(dialog.Rotation), c.rotation) << at;
            EXPECT_EQ(Enabled(dialog.Height), c.height) << at;
            EXPECT_EQ(Enabled(dialog.Decimals), c.decimals) << at;
            EXPECT_EQ(Enabled(dialog.SourceFile), c.source) << at;
            EXPECT_EQ(BarEnabled(d, cmFieldFont), c.font) << at;
            EXPECT_EQ(BarEnabled(d, cmFieldColours), c.font) << at;
            EXPECT_EQ(BarEnabled(d, cmGoToSourceFunction), c.kind == 0 && c.type == kTypeItemFunction) << at;
            if (c.kind == 1)
                EXPECT_EQ(SendMessageA(dialog.InputType->HWnd, CB_GETCURSEL, 0, 0), kTypeItemString);
        }
        Choose(d, dialog.Kind, 0);
        Choose(d, dialog.InputType, kTypeItemFunction);
        dialog.Options->SetData(0);
        d.UpdateControls();
        reloadOff = ItemEnabled(dialog, 5);
        rereadOn = ItemEnabled(dialog, 6);
        dialog.Options->SetData(kFieldOptRefresh);
        d.UpdateControls();
        reloadOn = ItemEnabled(dialog, 5) && !ItemEnabled(dialog, 6);
        // Without a library the go-to request does nothing.
        std::uint16_t command = cmGoToSourceFunction;
        d.OnBarButton(command);
        goTo = IsWindow(d.HWnd) != 0;
        Choose(d, dialog.InputType, kTypeItemDate);
        width = Shown(dialog.Width);
        SaveDialogPictureIfAsked(d.HWnd, "field_params_dialog.bmp");
    });
    bool goToFunction = true;
    LOGFONTA normal{}, bold{};
    bold.lfWeight = FW_BOLD;
    EXPECT_FALSE(EditFieldParameters(nullptr, *field, {"Other"}, normal, bold, goToFunction));
    ASSERT_TRUE(answer.Seen);
    EXPECT_EQ(answer.Title, LoadResString(10049).Str());
    EXPECT_FALSE(goToFunction);
    EXPECT_FALSE(reloadOff);
    EXPECT_TRUE(rereadOn);
    EXPECT_TRUE(reloadOn);
    EXPECT_TRUE(goTo);
    EXPECT_EQ(width, "8");
    EXPECT_EQ(field->Width, 5);
    EXPECT_EQ(field->FieldKind, kFieldInput);
    EXPECT_TRUE(BoxAnswer::Texts().empty());
}

// Another field's identifier, in any case, is refused with its message;
// the field's own is taken, and OK writes the dialog back into the field.
TEST_F(FieldParams, ARepeatedIdentifierIsRefusedAndOkWritesTheField)
{
    BoxAnswer boxes;
    LOGFONTA normal{}, bold{};
    bold.lfWeight = FW_BOLD;
    bool goToFunction = false;
    // A field read from an old record: its decimals were not set by hand.
    FieldSetDecimalsExplicit(*field, false);
    {
        DialogAnswer answer(IDOK, [](TDialog& d) {
            auto& dialog = static_cast<TFieldParamsDialog&>(d);
            SetWindowTextA(dialog.Ident->HWnd, "other");
        });
        EXPECT_FALSE(EditFieldParameters(nullptr, *field, {"Other"}, normal, bold, goToFunction));
    }
    ASSERT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(BoxAnswer::Texts()[0], "other" + LoadResString(10428).Str());
    EXPECT_EQ(field->Ident->Name, "Sum");
    EXPECT_FALSE(FieldDecimalsExplicit(*field));

    // The own identifier in another case, an output field of 12 characters
    // with its own (bold) font chosen.
    auto saved = FieldFontChooser;
    FieldFontChooser = [](HWND, LOGFONTA& font) {
        font = LOGFONTA{};
        font.lfWeight = FW_BOLD;
        return true;
    };
    auto savedColours = FieldColourChooser;
    FieldColourChooser = [](HWND, COLORREF& colour) {
        colour = RGB(200, 10, 20);
        return true;
    };
    bool boldOn = false, chooseGreyed = false, sampleGreyed = false;
    std::string colourShown;
    COLORREF sampleColour = 0;
    std::pair<bool, bool> samplesEnabled;
    {
        DialogAnswer answer(IDOK, [&](TDialog& d) {
            auto& dialog = static_cast<TFieldParamsDialog&>(d);
            SetWindowTextA(dialog.Ident->HWnd, "SUM");
            SetWindowTextA(dialog.Variable->HWnd, "a+b");
            Choose(d, dialog.Kind, 1);
            SetWindowTextA(dialog.Width->HWnd, "12");
            std::uint16_t command = cmFieldFont;
            d.OnBarButton(command);
            boldOn = (dialog.Options->GetData() & kFieldOptBold) != 0;
            // The text colour ticked and chosen; the background left.
            DialogAnswer colours(IDOK, [&](TDialog& c) {
                auto& coloursDialog = static_cast<TFieldColoursDialog&>(c);
                chooseGreyed = !IsWindowEnabled(c.BarButtonWithCommand(cmChooseTextColour)->HWnd);
                sampleGreyed = !IsWindowEnabled(coloursDialog.TextSample->HWnd);
                SendMessageA(coloursDialog.TextBox->HWnd, BM_SETCHECK, BST_CHECKED, 0);
                c.UpdateControls();
                std::uint16_t choose = cmChooseTextColour;
                c.OnBarButton(choose);
                colourShown = Shown(coloursDialog.TextName);
                sampleColour = coloursDialog.TextSample->Color;
                samplesEnabled = {IsWindowEnabled(coloursDialog.TextSample->HWnd) != FALSE,
                                  IsWindowEnabled(coloursDialog.BackSample->HWnd) != FALSE};
            });
            command = cmFieldColours;
            d.OnBarButton(command);
        });
        EXPECT_TRUE(EditFieldParameters(nullptr, *field, {"Other"}, normal, bold, goToFunction));
    }
    FieldFontChooser = saved;
    FieldColourChooser = savedColours;
    EXPECT_TRUE(chooseGreyed);
    EXPECT_EQ(colourShown, "RGB: 200, 10, 20");
    EXPECT_TRUE(sampleGreyed) << "no colour ticked, no sample live";
    EXPECT_EQ(sampleColour, RGB(200, 10, 20));
    EXPECT_EQ(samplesEnabled, std::make_pair(true, false)) << "a sample is live only while its box is ticked";
    EXPECT_EQ(field->TextColor, std::optional<std::uint32_t>(RGB(200, 10, 20)));
    EXPECT_FALSE(field->BackColor.has_value());
    EXPECT_TRUE(boldOn);
    EXPECT_EQ(BoxAnswer::Texts().size(), 1u);
    EXPECT_EQ(field->Ident->Name, "SUM");
    EXPECT_EQ(field->Source, "a+b");
    EXPECT_EQ(field->FieldKind, kFieldOutput);
    EXPECT_EQ(field->Width, 12);
    EXPECT_TRUE(FieldIsBold(*field));
    EXPECT_FALSE(field->Font.has_value());  // the bold font is no font of its own
    EXPECT_TRUE(FieldDecimalsExplicit(*field));   // kept as given from now on
}

namespace {

std::string PickerStart, PickerLibrary, PickerPattern;
std::uint32_t PickerKind = 0;
std::string PickedFile;

bool PickLibraryFile(TWindowBase*, std::string& path)
{
    PickerStart = path;
    if (PickedFile.empty())
        return false;
    path = PickedFile;
    return true;
}

bool PickRoutine(TWindowBase*, const std::string& library, std::uint32_t options, TLibraryRoutineInfo& info,
                 std::uint16_t, const std::string& pattern)
{
    PickerLibrary = library;
    PickerKind = options;
    PickerPattern = pattern;
    info.Name = "CheckSum";
    return true;
}

}  // namespace

// The source pickers of a function input: the file picker starts from the
// typed name as a library path and shows the chosen file as a library name
// (a cancelled one keeps the text); the function picker lists the routines
// of that library with the result type's signature. A DBF input's pickers
// do nothing.
TEST_F(FieldParams, TheSourcePickersFillTheLibraryAndFunction)
{
    const auto savedFile = LibrarySourceFileChooser;
    const auto savedRoutine = ChooseLibraryRoutine;
    LibrarySourceFileChooser = &PickLibraryFile;
    ChooseLibraryRoutine = &PickRoutine;
    std::string cancelled, file, function, dbf;
    DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
        auto& dialog = static_cast<TFieldParamsDialog&>(d);
        Choose(d, dialog.Kind, 0);
        Choose(d, dialog.InputType, kTypeItemFunction);
        Choose(d, dialog.ResultType, 1);
        SaveDialogPictureIfAsked(d.HWnd, "field_params_pickers.bmp");
        dialog.SourceFile->SetText(ShortStr("calc"));
        PickedFile.clear();
        dialog.SourceFile->RunButton();
        cancelled = Shown(dialog.SourceFile);
        PickedFile = "C:\\Other\\tools.lvl";
        dialog.SourceFile->RunButton();
        file = Shown(dialog.SourceFile);
        dialog.SourceName->RunButton();
        function = Shown(dialog.SourceName);
        Choose(d, dialog.InputType, kTypeItemDbf);
        dialog.SourceName->SetText(ShortStr("FIELD"));
        dialog.SourceName->RunButton();
        dbf = Shown(dialog.SourceName);
    });
    bool goToFunction = false;
    LOGFONTA normal{}, bold{};
    EditFieldParameters(nullptr, *field, {"Other"}, normal, bold, goToFunction);
    LibrarySourceFileChooser = savedFile;
    ChooseLibraryRoutine = savedRoutine;
    ASSERT_TRUE(answer.Seen);
    EXPECT_NE(PickerStart.find("CALC.LVL"), std::string::npos) << PickerStart;
    EXPECT_EQ(cancelled, "calc");
    EXPECT_EQ(file, "C:\\OTHER\\TOOLS.LVL");
    EXPECT_EQ(PickerLibrary, "C:\\OTHER\\TOOLS.LVL");
    EXPECT_EQ(PickerKind, 0x02C90004u);
    EXPECT_EQ(PickerPattern, "V");
    EXPECT_EQ(function, "CheckSum");
    EXPECT_EQ(dbf, "FIELD");
}
