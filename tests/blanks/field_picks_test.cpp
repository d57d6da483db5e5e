// The pick actions of a filled blank's cells on the real viewer: F2 in a
// number cell runs the calculator and its answer becomes the cell's value;
// F2 in a function cell calls the field's library routine, whose answer
// replaces the value only when the routine says so.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "script/runtime/script_module.h"
#include "ui/field_services.h"

namespace {

std::vector<std::string> boxes;
// Answers IDOK at once, so an unexpected message is recorded instead of blocking the test in a
// modal box.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    boxes.push_back(text ? text : "");
    return IDOK;
}

std::string calculatorSaw;

class FieldPicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_unique<TScriptLibraryFolder>("lv_field_picks");
        ASSERT_TRUE(library->Ready);
        // Both routines change their by-reference argument, but the first returns true after
        // appending "!" and the second returns false after setting another text. Only the returned
        // value tells the viewer whether to take the change.
        TScriptLibraryFolder::Write("PICKS", {"ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Дополнить(ПЕРЕМЕННАЯ СТРОКА: v)",
                                              "  v = v + \"!\"", "  Дополнить = ИСТИНА", "КОНЕЦ_ПРОЦЕДУРЫ",
                                              "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отказ(ПЕРЕМЕННАЯ СТРОКА: v)",
                                              "  v = \"нет\"", "  Отказ = ЛОЖЬ", "КОНЕЦ_ПРОЦЕДУРЫ"});
        path = TScriptLibraryFolder::Folder() + "\\PICKS.BLW";
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        boxes.clear();
        savedHooks = ViewerHooks;
        // Reports success without calculating, so cell values come from the typing and picks
        // alone.
        ViewerHooks.CalculateBlank = [](TViewingMachine&, bool) { return true; };
        savedFields = FieldHelpers;
        calculatorSaw.clear();
        // Keeps the text it was handed, so a test can see what the cell passed, then answers
        // through the same parameter.
        FieldHelpers.OpenCalculatorForField = [](TWindowBase*, ShortStr& text, int) {
            calculatorSaw = text.Str();
            text = ShortStr("42.5");
            return true;
        };
        program = CreateScriptModule(nullptr, "PICKS", ModuleKindProgram, nullptr);
        ASSERT_NE(program, nullptr);
        program->InterpreterModule = true;

        TBlankModel model;
        model.Lines.assign(10, TTextLine(""));
        AddDemoField(model, "Sum", kInputNumber, 2);
        AddDemoField(model, "Note", kInputFunction, 4);
        AddDemoField(model, "Kept", kInputFunction, 6);
        for (auto& element : model.Elements) {
            auto* field = dynamic_cast<TFieldElement*>(element.get());
            if (field == nullptr || field->InputType != kInputFunction)
                continue;
            // Only function fields get a routine: "Note" the accepting one, "Kept" the declining
            // one.
            field->Library = "PICKS";
            field->Function = Cp(field->Source == "Note" ? "Дополнить" : "Отказ");
        }
        // The viewer reads the blank from this file, so the model must be complete before it is
        // stored.
        StoreBlankFile(model, path);
    }
    // Frames go first, while the program they use and the replaced hooks are still in place; the
    // program is disposed of before its library folder, and the hooks are restored last.
    void TearDown() override
    {
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle)) {
                frame->Viewer()->Calculating = false;
                delete frame;
            }
        DisposeObject(program);
        library.reset();
        FieldHelpers = savedFields;
        ViewerHooks = savedHooks;
        BoxFunction = savedBox;
    }
    TViewingMachine& Open()
    {
        TViewingMachine& viewer = OpenViewer(path, frames);
        viewer.UseProgram(program, false);
        return viewer;
    }
    // Returns null when no field has the name, so tests assert the result before using it.
    static TFieldElementView* FieldOf(TViewingMachine& viewer, const std::string& name)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* field = AsFieldView(element.get()); field && field->FieldName() == name)
                return field;
        return nullptr;
    }
    static void Type(TFieldElementView& field, const char* text)
    {
        SendMessageA(field.CellEditor->HWnd, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
    }
    // The key is posted and then pumped, so it passes through the message loop as a real key press
    // would, and its handling is over on return.
    static void F2(TFieldElementView& field)
    {
        SetFocus(field.CellEditor->HWnd);
        PostMessageA(field.CellEditor->HWnd, WM_KEYDOWN, VK_F2, 1);
        PumpMessages();
    }
    static std::string ValueText(TFieldElementView& field)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        field.Value->GetValue(value, type);
        // Numbers are printed with six decimals, so 42.5 reads "42.500000"; this also shows that
        // the value is a number and not text.
        return type == TypeNumber ? std::to_string(double(value.Number())) : value.Text.Str();
    }

    std::unique_ptr<TScriptLibraryFolder> library;
    std::string path;
    TScriptModule* program = nullptr;
    TViewerHooks savedHooks;
    FieldServices savedFields;
    MessageBoxFunction savedBox = nullptr;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
};

TEST_F(FieldPicksTest, F2InANumberCellTakesTheCalculatorsAnswer)
{
    TViewingMachine& viewer = Open();
    TFieldElementView* sum = FieldOf(viewer, "Sum");
    ASSERT_TRUE(sum && sum->CellEditor);
    Type(*sum, "2+3");
    F2(*sum);
    // The calculator receives the expression as typed, not its result.
    EXPECT_EQ(calculatorSaw, "2+3");
    EXPECT_EQ(sum->CellEditor->FirstLine(), "42.5");
    EXPECT_EQ(ValueText(*sum), "42.500000");
    EXPECT_TRUE(sum->Changed());

    // A calculator closed without an answer leaves the cell.
    FieldHelpers.OpenCalculatorForField = [](TWindowBase*, ShortStr&, int) { return false; };
    F2(*sum);
    EXPECT_EQ(sum->CellEditor->FirstLine(), "42.5");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FieldPicksTest, F2InAFunctionCellCallsItsRoutine)
{
    TViewingMachine& viewer = Open();
    TFieldElementView* note = FieldOf(viewer, "Note");
    TFieldElementView* kept = FieldOf(viewer, "Kept");
    ASSERT_TRUE(note && note->CellEditor && kept && kept->CellEditor);
    Type(*note, "abc");
    F2(*note);
    // The routine got "abc" and appended "!", and both the editor and the value must show it.
    EXPECT_EQ(note->CellEditor->FirstLine(), "abc!");
    EXPECT_EQ(ValueText(*note), "abc!");
    EXPECT_TRUE(note->Changed());
    EXPECT_FALSE(viewer.Busy);

    // A routine that declines changes nothing, whatever it set.
    Type(*kept, "own");
    F2(*kept);
    EXPECT_EQ(kept->CellEditor->FirstLine(), "own");
    // The value is "own" too, so the typed text is kept even though the pick was declined.
    EXPECT_EQ(ValueText(*kept), "own");

    // Without a program no routine runs.
    viewer.UseProgram(nullptr, false);
    // Had the routine run again, the cell would read "abc!!".
    F2(*note);
    EXPECT_EQ(note->CellEditor->FirstLine(), "abc!");
    // The streamed text is evaluated only on failure, when the vector has a first entry to show.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
