// The viewing machine over a demo blank file: its views get their controls,
// the archive's last record fills them (a missing archive quietly, a
// damaged one with the message), the stops walk in list order, values are
// collected back, fields are found by key, and compile-only leaves no
// window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "blank_test_support.h"
#include "blanks/archive/blank_archive.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/chart_script_binding.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/settings/blank_user_settings.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/document_program.h"
#include "script/builtins/builtin_tables.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_module.h"
#include "reports/page_setup.h"
#include "reports/page_setup_dialog.h"
#include "reports/print_preview.h"
#include "dialog_answer.h"
#include "tests/ui/window_picture.h"
#include "ui/application_base.h"
#include "ui/hint_window.h"
#include "ui/window.h"

namespace {

// A function-local static, so the list exists from the first call on, and RecordBox, a plain
// function with no fixture at hand, reaches the same list as the tests. The reference lets SetUp
// and the tests clear it. Its size is the number of boxes since the last clear.
std::vector<std::string>& Boxes()
{
    static std::vector<std::string> texts;
    return texts;
}
// The button RecordBox reports as pressed. It outlives a test, so SetUp puts it back to IDOK;
// otherwise the IDNO chosen in one test would answer the boxes of the next.
int answer = IDOK;
// Has the signature and calling convention of MessageBoxA, since it stands in BoxFunction. It
// returns at once, so no modal loop holds up a test run. A null text is kept as "", because a
// std::string must not be built from a null pointer.
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    Boxes().push_back(text ? text : "");
    return answer;
}

// Each test starts from a fresh DEMO.BLW, no archive and no compiled program, with the global
// hooks pointing at the test folder. Whatever SetUp replaces it copies first, and TearDown puts
// the copies back, so a new hook changed here needs both halves.
class ViewingMachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "lv_viewer";
        CreateDirectoryA(folder.c_str(), nullptr);
        path = folder + "\\DEMO.BLW";
        archive = folder + "\\DEMO.BAR";
        // An archive left by an earlier run would fill the fields. Tests that want records call
        // WriteArchive themselves; the others rely on there being none.
        DeleteFileA(archive.c_str());
        savedBox = BoxFunction;
        BoxFunction = &RecordBox;
        Boxes().clear();
        answer = IDOK;
        savedHooks = ViewerHooks;
        archiveFile = archive;
        // Captures nothing and reads the static archiveFile instead. A caller that needs an
        // existing archive gets an empty string when there is none; one that accepts a new file
        // (mayBeNew) gets the path either way.
        ViewerHooks.FindArchiveFile = [](const std::string&, bool mayBeNew) {
            const DWORD attributes = GetFileAttributesA(archiveFile.c_str());
            return attributes == INVALID_FILE_ATTRIBUTES && !mayBeNew ? std::string() : archiveFile;
        };
        // Programs as the program makes them, compiled beside the blank.
        savedPrograms = DocumentProgramHooks;
        InstallDocumentPrograms();
        InstallBlankCodeServices();
        InstallChartObject();
        ASSERT_TRUE(BuiltinsInit());
        savedCompiled = CompiledFolderSetting;
        // Sends compiled programs into the test folder, where the tests look for DEMO.LVX. The old
        // setting is copied on the line before, as TearDown needs it.
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
        compiled = folder + "\\DEMO.LVX";
        // The presence of this file is later taken as proof that a compilation wrote it, so a
        // leftover must be gone before the test begins.
        DeleteFileA(compiled.c_str());
        WriteDemoBlank();
    }
    void TearDown() override
    {
        // Frames go first, while the hooks, services and built-ins they were opened with are still
        // in place. A frame may have closed during the test; its pointer would then dangle, so the
        // stored handle is asked rather than the object.
        for (auto& [frame, handle] : frames)
            if (IsWindow(handle))
                delete frame;
        ViewerHooks = savedHooks;
        DocumentProgramHooks = savedPrograms;
        ScriptServices.CompileBlankCode = nullptr;
        ScriptData.BlankFieldValue = nullptr;
        BuiltinsDone();
        CompiledFolderSetting = savedCompiled;
        BoxFunction = savedBox;
        DeleteFileA(path.c_str());
        DeleteFileA(archive.c_str());
        DeleteFileA(compiled.c_str());
        // The print file has a relative name, so it lies in the current directory and not in the
        // test folder.
        DeleteFileA("LVPRINT.TXT");
    }

    // Number, date, string and account inputs, an output field computed
    // from the number, a button and a check box, with the archive named in
    // the header; the formulae (UTF-8) and header options as given.
    void WriteDemoBlank(const std::vector<const char*>& formulae = {}, const std::vector<std::uint32_t>& options = {},
                        bool compiledProgram = false, bool stops = true)
    {
        TBlankModel model;
        model.Lines.clear();
        // Twelve empty lines, indexes 0 to 11; the two labels below replace indexes 1 and 2. Index
        // 0 stays empty, which the background colour test depends on.
        for (int i = 0; i < 12; ++i)
            model.Lines.emplace_back("");
        model.Header.Archive.SetText("DEMO");
        // The formulae come in as UTF-8 literals and go into the model in code page 1251, like the
        // labels and the button text.
        for (const char* line : formulae)
            model.Formulae.emplace_back(Cp1251(line));
        for (std::uint32_t option : options)
            BlankSetOption(model.Header, option, true);
        BlankSetUsesCompiler(model.Header, compiledProgram);
        model.Lines[1] = TTextLine("\xd1\xf3\xec\xec\xe0:");  // "Сумма:"
        model.Lines[2] = TTextLine("\xc4\xe0\xf2\xe0:");  // "Дата:"
        auto field = [&](const char* name, std::uint8_t type, int y, std::uint8_t kind = kFieldInput) {
            AddDemoField(model, name, type, y, kind);
        };
        field("Sum", kInputNumber, 2);
        field("Day", kInputDate, 3);
        field("Note", kInputString, 4);
        field("Acc", kInputAccount, 5);
        // The name of an output field is its expression: with 12.75 in Sum this field shows
        // "25.50". It gives the tests a value that follows Sum without any formula line of its
        // own.
        field("Sum*2", kInputString, 6, kFieldOutput);
        auto button = std::make_unique<TButtonElement>(&model, 30, 2, 12, 1);
        button->Text.SetText("\xd0\xe0\xf1\xf7\xb8\xf2");  // "Расчёт" in code page 1251
        button->EditorStop = 1;
        model.Elements.push_back(std::move(button));
        
        auto box = std::make_unique<TCheckboxElement>(&model, 30, 4, 12, 1);
        box->Variable.SetText("Flag");
        box->Text.SetText("\xd1\xf0\xee\xf7\xed\xee");  // "Срочно"
        box->EditorStop = 1;
        model.Elements.push_back(std::move(box));
        if (withChart) {
            // A cake chart titled by the editor.
            auto chart = std::make_unique<TChartElement>(&model, 2, 8, 30, 4);
            SetChartVarName(*chart->Chart, "G");
            SetChartTitle(*chart->Chart, Cp1251("Продажи"), kChartTitleMain);
            chart->Chart->Gallery = 5;
            model.Elements.push_back(std::move(chart));
        }
        // Runs after the last element is added, so it takes the stop from the inputs, the button,
        // the check box and the chart alike. A blank without stops has no current element when
        // opened.
        if (!stops)
            for (auto& element : model.Elements)
                element->EditorStop = 0;
        // StoreBinary answers false when it succeeds, hence ASSERT_FALSE. The stream that writes
        // the bytes is a temporary and closes at the end of its statement, so the file is complete
        // before a viewer opens it.
        TByteStream out;
        ASSERT_FALSE(model.StoreBinary(out));
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(out.Bytes().data()), static_cast<std::streamsize>(out.Bytes().size()));
    }
    // Each pair becomes one record of Sum and Flag, with Note fixed to "note"; an account, if
    // given, adds Acc to each record. Day is left out on purpose of no test: no record here
    // carries a date. Records are appended in the order given, so the last pair is the one a
    // viewer fills in.
    void WriteArchive(const std::vector<std::pair<double, bool>>& records, const char* account = nullptr)
    {
        std::unique_ptr<TBlankArchive> file = TBlankArchive::Create(archive);
        ASSERT_NE(file, nullptr);
        for (auto [sum, flag] : records) {
            TArchiveRecord record;
            ValueBuffer number;
            number.SetNumber(sum);
            record.Values.push_back(TFieldValue::CreateNumber("Sum", number.Raw));
            record.Values.push_back(TFieldValue::CreateText("Note", {TTextLine("note")}));
            record.Values.push_back(TFieldValue::CreateLogical("Flag", flag));
            if (account)
                record.Values.push_back(TFieldValue::CreateText("Acc", {TTextLine(account)}));
            ASSERT_TRUE(file->Append(record, true));
        }
    }
    // Returns null when CreateHandle fails. That covers a refused file as well as the runs that
    // are meant to leave no window, so a test expecting null also checks the boxes or files to
    // tell these apart. A frame that did open belongs to the fixture, which deletes it in TearDown
    // if its window still exists.
    TViewFrame* Open(bool compileOnly = false, bool calculateAtOnce = false)
    {
        auto* frame = new TViewFrame(nullptr, path, calculateAtOnce, compileOnly, 5);
        frame->X = 20;
        frame->Y = 20;
        frame->W = 700;
        frame->H = 420;
        if (!frame->CreateHandle()) {
            delete frame;
            return nullptr;
        }
        ShowWindow(frame->HWnd, SW_SHOW);
        // The handle is stored beside the pointer because it can still be tested with IsWindow
        // after the frame object is gone.
        frames.emplace_back(frame, frame->HWnd);
        Pump();
        return frame;
    }
    // Empties the message queue without waiting: PeekMessage returns as soon as nothing is left.
    // Work that the windows post to themselves is done only here, so a test that checks its result
    // must pump first.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // The field of that name.
    static TFieldElementView* FieldOf(TViewingMachine& viewer, const std::string& name)
    {
        // Walks the list in order and returns the first match. The cast passes over buttons, check
        // boxes and charts, and a field without an identifier is skipped before its name is read.
        // The comparison is exact, case included.
        for (const auto& element : viewer.Document.Elements)
            if (auto* field = dynamic_cast<TFieldElementView*>(element.get()); field && field->Ident &&
                                                                            field->Ident->Name == name)
                return field;
        return nullptr;
    }
    // The first element of type T in list order, or null. The demo blank has one button, one check
    // box and at most one chart, so the first is also the only one there.
    template <class T>
    static T* First(TViewingMachine& viewer)
    {
        for (const auto& element : viewer.Document.Elements)
            if (auto* found = dynamic_cast<T*>(element.get()))
                return found;
        return nullptr;
    }
    // Reads the field's stored value, not the text in its cell. The values compared in the tests,
    // such as 12.75 or 16.75, are exact in binary, so plain equality works.
    static long double Number(TFieldElementView* field)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        if (field && field->Value)
            field->Value->GetValue(value, type);
        return value.Number();
    }
    static std::string Shown(TViewingMachine& viewer, const std::string& name)
    {
        TFieldElementView* field = FieldOf(viewer, name);
        return field && field->Display ? field->Display->Text : "<none>";
    }
    // A full calculation deletes the print file of the last run; preparing
    // leaves it.
    static void MakePrintFile() { std::ofstream("LVPRINT.TXT") << "last run"; }
    // Used together with MakePrintFile: the file is made just before opening, and its absence
    // afterwards shows that a full calculation ran. Without making it first the check would prove
    // nothing.
    static bool PrintFileThere() { return GetFileAttributesA("LVPRINT.TXT") != INVALID_FILE_ATTRIBUTES; }
    // Compares addresses, not names, and returns -1 for an element that is not in the list.
    static int IndexOf(TViewingMachine& viewer, const TBlankElement* element)
    {
        for (std::size_t i = 0; i < viewer.Document.Elements.size(); ++i)
            if (viewer.Document.Elements[i].get() == element)
                return static_cast<int>(i);
        return -1;
    }

    std::string folder, path, archive, compiled;
    bool withChart = false;   // WriteDemoBlank adds the chart "G"
    // Static because the hook lambda in SetUp has no access to the fixture object.
    static inline std::string archiveFile;
    TViewerHooks savedHooks;
    TDocumentProgramHooks savedPrograms;
    TCompiledFolderSetting savedCompiled;
    MessageBoxFunction savedBox = nullptr;
    std::vector<std::pair<TViewFrame*, HWND>> frames;
};

TEST_F(ViewingMachineTest, OpensWithControlsAndTheArchivesLastRecord)
{
    // Two records that differ in both Sum and Flag, so the later checks for 12.75 and a ticked box
    // can only pass with the second one.
    WriteArchive({{1.5, false}, {12.75, true}});
    TViewFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    TViewingMachine& viewer = *frame->Viewer();
    EXPECT_EQ(SendMessageA(frame->HWnd, kMsgViewFrameQuery, 0, 0), kViewFrameAnswer);
    EXPECT_EQ(ViewingMachineOfWindow(frame->HWnd), &viewer);
    EXPECT_EQ(SendMessageA(viewer.HWnd, kMsgCellForward, 0, 0), kViewingMachineAnswer);
    // Five fields, the button and the check box; withChart is off, so no chart is added.
    ASSERT_EQ(viewer.Document.Elements.size(), 7u);
    auto* sum = FieldOf(viewer, "Sum");
    auto* note = FieldOf(viewer, "Note");
    auto* output = FieldOf(viewer, "Sum*2");
    auto* button = First<TButtonElementView>(viewer);
    auto* box = First<TCheckboxElementView>(viewer);
    ASSERT_TRUE(sum && note && output && button && box);
    ASSERT_NE(sum->CellEditor, nullptr);
    EXPECT_EQ(output->CellEditor, nullptr);
    EXPECT_NE(output->Display, nullptr);
    EXPECT_GE(button->CommandId, 7000);  // in list order from 7000
    // Adding the two numbers leaves open which element comes first in the list: 7000 + 7001 and
    // 7001 + 7000 both give 14001.
    EXPECT_EQ(button->CommandId + box->CommandId, 7000 + 7001);
    EXPECT_TRUE(Boxes().empty());

    EXPECT_EQ(sum->CellEditor->FirstLine(), "12.75");
    EXPECT_EQ(note->CellEditor->FirstLine(), "note");
    EXPECT_TRUE(box->CheckboxState());
    EXPECT_EQ(viewer.CurrentElement, sum);  // the first stop

    // Collected again: what the fields hold, keyed by the name asked for.
    std::unique_ptr<TArchiveRecord> record = viewer.CollectArchiveRecord("Note");
    ASSERT_NE(record, nullptr);
    // The expected names are built from the viewer's own list rather than from the order in
    // WriteDemoBlank, so the test does not depend on how the elements are sorted. The output field
    // has no stop and therefore no place in the record.
    std::vector<std::string> names, expected;
    for (const auto& value : record->Values)
        names.push_back(value->Name().Text());
    for (const auto& element : viewer.Document.Elements)  // the stops in list order
        if (auto* field = dynamic_cast<TFieldElementView*>(element.get()); field && field->EditorStop)
            expected.push_back(field->FieldName());
        else if (auto* flag = dynamic_cast<TCheckboxElementView*>(element.get()))
            expected.push_back(flag->Variable.Text());
    EXPECT_EQ(names, expected);
    // Sum, Day, Note, Acc and Flag. The button is a stop too but holds no value to collect.
    ASSERT_EQ(names.size(), 5u);
    // Must hold before the cast below: a negative index turned into size_t would become a huge one
    // and read past the end.
    ASSERT_GE(record->KeyIndex, 0);
    EXPECT_EQ(names[static_cast<std::size_t>(record->KeyIndex)], "Note");
    EXPECT_EQ(viewer.CurrentElement, sum);  // the walk restores it

    // Fields by key; stops in list order.
    // The stored identifier carries the name; its number is 0.
    EXPECT_EQ(viewer.FieldIndexFind("Note", 0), note);
    EXPECT_EQ(viewer.FieldIndexFind("Note", 1), nullptr);
    auto at = [&](int i) { return viewer.Document.Elements[static_cast<std::size_t>(i)].get(); };
    // Works out the expected neighbour independently of StopElement: it moves by step until it
    // meets a stop or leaves the list. Starting at -1 with step 1 gives the first stop, starting
    // at size() with step -1 the last, and null means there is none that way.
    auto stopAfter = [&](int i, int step) {
        for (i += step; i >= 0 && i < static_cast<int>(viewer.Document.Elements.size()); i += step)
            if (at(i)->EditorStop)
                return at(i);
        return static_cast<TBlankElement*>(nullptr);
    };
    // As the comparisons show, StopElement takes 0 for the next stop, 1 for the previous, 2 for
    // the first and 3 for the last.
    viewer.CurrentElement = note;
    EXPECT_EQ(viewer.StopElement(0), stopAfter(IndexOf(viewer, note), 1));
    EXPECT_EQ(viewer.StopElement(1), stopAfter(IndexOf(viewer, note), -1));
    EXPECT_EQ(viewer.StopElement(3), stopAfter(static_cast<int>(viewer.Document.Elements.size()), -1));
    viewer.CurrentElement = output;  // no stop, but in the list
    EXPECT_EQ(viewer.StopElement(2), stopAfter(-1, 1));
    // With no current element even the request for the first stop yields null; the walk needs an
    // element of the list to be current.
    viewer.CurrentElement = nullptr;
    EXPECT_EQ(viewer.StopElement(2), nullptr);
}

TEST_F(ViewingMachineTest, MissingArchiveIsQuietADamagedOneIsReported)
{
    // This frame stays open while the damaged archive is tried below. The box count is checked
    // before and after, so the single box can only come from the second opening.
    TViewFrame* quiet = Open();
    ASSERT_NE(quiet, nullptr);
    EXPECT_TRUE(Boxes().empty());
    TFieldElementView* sum = FieldOf(*quiet->Viewer(), "Sum");
    ASSERT_NE(sum, nullptr);
    ValueBuffer value;
    ValueType type = TypeNone;
    sum->Value->GetValue(value, type);
    EXPECT_EQ(value.Number(), 0.0L);

    std::ofstream(archive, std::ios::binary | std::ios::trunc) << "X";  // one byte: neither layout
    TViewFrame* damaged = Open();
    ASSERT_NE(damaged, nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    // rfind with position 0 can match only at the very start, so the result 0 means that the
    // message begins with the resource text. What follows that text is left open.
    EXPECT_EQ(Boxes()[0].rfind(std::string(LoadResString(10203).View()), 0), 0u) << Boxes()[0];
}

// A blank file that cannot be opened opens no viewer; the file's own error
// says why.
TEST_F(ViewingMachineTest, ABlankThatCannotBeOpenedIsToldByItsFileError)
{
    path = folder + "\\NOSUCH.BLW";
    // Makes sure the name is really free, whatever an earlier run left in the folder. The file's
    // own error must name the file, which is what the search in the box text checks.
    DeleteFileA(path.c_str());
    EXPECT_EQ(Open(), nullptr);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("NOSUCH.BLW"), std::string::npos) << Boxes()[0];
}

TEST_F(ViewingMachineTest, DuplicateKeysFindTheFirstAndCompileOnlyLeavesNoWindow)
{
    TViewFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    TViewingMachine& viewer = *frame->Viewer();
    auto* day = FieldOf(viewer, "Day");
    auto* note = FieldOf(viewer, "Note");
    ASSERT_TRUE(day && note);

    // The index keeps the first element in list order for a key, so Day has to precede Note for
    // the expectation below to mean anything.
    ASSERT_LT(IndexOf(viewer, day), IndexOf(viewer, note));
    FieldSetIdent(*note, "Day", 0);
    // The index was built when the blank was opened and knows nothing of the new identifier until
    // it is rebuilt. The rebuild also notes the second "Day" with number 0 in DuplicateKeys.
    viewer.RebuildFieldIndex(false);
    EXPECT_EQ(viewer.FieldIndexFind("Day", 0), day);
    ASSERT_EQ(viewer.DuplicateKeys.size(), 1u);
    EXPECT_EQ(viewer.DuplicateKeys[0].rfind("Day #0", 0), 0u);

    // Compiling only: no window is ever made.
    EXPECT_EQ(Open(true), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ViewingMachineTest, OpeningPreparesOrCalculatesTheBlank)
{
    WriteArchive({{12.75, false}});
    // Each case gives the way of opening and what must follow from it. A prepared blank keeps the
    // archive's 12.75 but still shows Sum*2 as "25.50"; a calculated one has run the formula once,
    // so 13.75 and "27.50". Without stops the sum starts from 0 and ends at 1.
    const struct {
        const char* name;
        bool stops, atOnce;
        std::vector<std::uint32_t> options;
        bool calculated;
        long double sum;
        const char* output;  // Sum*2
    } cases[] = {
        {"an input first: prepared", true, false, {}, false, 12.75L, "25.50"},
        {"asked to calculate", true, true, {}, true, 13.75L, "27.50"},
        {"autorun", true, false, {kBlankOptAutorun}, true, 13.75L, "27.50"},
        {"hidden alone", true, false, {kBlankOptHidden}, false, 12.75L, "25.50"},
        // Without stops nothing takes the archive's values.
        {"no stops", false, false, {}, true, 1.0L, "2.00"},
    };
    for (const auto& c : cases) {
        WriteDemoBlank({"ВЫЧИСЛИТЬ", "Sum = Sum + 1", "конец"}, c.options, false, c.stops);
        // Made anew for each case, since a calculated case deletes it and the next would otherwise
        // find it missing for the wrong reason.
        MakePrintFile();
        TViewFrame* frame = Open(false, c.atOnce);
        ASSERT_NE(frame, nullptr) << c.name;
        TViewingMachine& viewer = *frame->Viewer();
        EXPECT_NE(viewer.Program(), nullptr) << c.name;
        EXPECT_EQ(viewer.Calculated, c.calculated) << c.name;
        EXPECT_EQ(PrintFileThere(), !c.calculated) << c.name;
        EXPECT_EQ(Number(FieldOf(viewer, "Sum")), c.sum) << c.name;
        EXPECT_EQ(Shown(viewer, "Sum*2"), c.output) << c.name;
    }
    // Boxes()[0] is evaluated only if the expectation fails, that is, when there is at least one
    // text. On an empty list the streamed part is not reached.
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(ViewingMachineTest, FormulaeReadOtherFieldsThroughBuiltIns)
{
    WriteArchive({{12.75, false}});  // Note: "note"
    // The same blank is run directly and then through a compiled program, and both must give the
    // same values.
    for (bool compiledProgram : {false, true}) {
        DeleteFileA(compiled.c_str());
        // Traced for the record: ДЛИНА("note") is 4, so Sum becomes 12.75 + 4 = 16.75 and Sum*2
        // shows "33.50". The sum is taken before the second line turns Note into "note!"; the
        // other way round the length would be 5.
        WriteDemoBlank({"Sum = Sum + ДЛИНА(Note)", "Note = Note + \"!\""}, {}, compiledProgram);
        TViewFrame* frame = Open(false, true);
        ASSERT_NE(frame, nullptr) << compiledProgram;
        TViewingMachine& viewer = *frame->Viewer();
        EXPECT_TRUE(viewer.Calculated) << compiledProgram;
        EXPECT_EQ(Number(FieldOf(viewer, "Sum")), 16.75L) << compiledProgram;
        EXPECT_EQ(Shown(viewer, "Sum*2"), "33.50") << compiledProgram;
        EXPECT_EQ(FieldOf(viewer, "Note")->CellEditor->FirstLine(), "note!") << compiledProgram;
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

// The chart element's variable is its own chart: the formulae's values and
// the title they set reach the element, which keeps what the editor gave
// it; compiled and run directly alike.
TEST_F(ViewingMachineTest, FormulaeFillTheChartElementsOwnChart)
{
    // Has to be set before WriteDemoBlank is called. The blank SetUp wrote has no chart, and the
    // loop below overwrites it.
    withChart = true;
    for (bool compiledProgram : {false, true}) {
        DeleteFileA(compiled.c_str());
        // The second argument picks the series, counted from 0, and without it the value goes to
        // series 0. So 5 and 7 land in the first series and 3 in the second, giving {{5, 7}, {3}}.
        WriteDemoBlank({"G.добавить_значение(5)", "G.добавить_значение(7)", "G.добавить_значение(3, 1)",
                        "G.нижний_заголовок = \"Месяцы\""},
                       {}, compiledProgram);
        TViewFrame* frame = Open(false, true);
        ASSERT_NE(frame, nullptr) << compiledProgram;
        TViewingMachine& viewer = *frame->Viewer();
        EXPECT_TRUE(viewer.Calculated) << compiledProgram;
        auto* element = First<TChartElement>(viewer);
        ASSERT_TRUE(element && element->Chart) << compiledProgram;
        const TChartVariable& chart = *element->Chart;
        EXPECT_EQ(chart.Series, (std::vector<std::vector<float>>{{5, 7}, {3}})) << compiledProgram;
        // The formulae set only the bottom title. The main title and the gallery come from the
        // stored element, so they show that running the program did not replace the chart with a
        // new one.
        EXPECT_EQ(ChartTitle(chart, kChartTitleMain), Cp1251("Продажи")) << compiledProgram;
        EXPECT_EQ(ChartTitle(chart, kChartTitleBottom), Cp1251("Месяцы")) << compiledProgram;
        EXPECT_EQ(chart.Gallery, 5) << compiledProgram;
        EXPECT_EQ(ChartElementVariable(element), "G") << compiledProgram;
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
}

TEST_F(ViewingMachineTest, MutatedBlanksOpenOrAreRefusedAndNeverCrash)
{
    WriteArchive({{12.75, true}});
    WriteDemoBlank({"Sum = Sum + ДЛИНА(Note)", "Note = Note + \"!\""});
    std::string original;
    {
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(original.empty());
    // A fixed seed gives the same random numbers on each run, so a failing round can be repeated.
    // The bytes are changed from the intact original every time; the damage does not add up.
    std::mt19937 random(46);
    int opened = 0;
    for (int i = 0; i < 200; ++i) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << MutateBytes(original, random);
        // Even rounds ask for a calculation and odd ones only prepare, so damaged formulae are
        // both run and merely loaded.
        TViewFrame* frame = Open(false, i % 2 == 0);
        if (frame) {
            ++opened;
            // The record itself is not looked at. The call sends the walk over the fields through
            // whatever elements the damaged file produced.
            frame->Viewer()->CollectArchiveRecord("Sum");
            delete frames.back().first;  // closed at once: so many windows would pile up
            // The entry must go together with the frame. Windows may give the same handle value to
            // a later window, and TearDown would then take the deleted frame for a living one.
            frames.pop_back();
        }
    }
    // Guards the test itself: if every changed file were refused, the loop would pass without
    // having exercised an open viewer.
    EXPECT_GT(opened, 0);
}

TEST_F(ViewingMachineTest, TheEditorsCompileCommandWritesTheProgramUnseen)
{
    WriteDemoBlank({"Sum = Sum + 1"}, {}, true);
    TApplicationBase application("viewer");
    TWindow place(nullptr, "place");
    place.Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(place.CreateHandle());
    auto* editorFrame = new TBlankEditorFrame(&place, path);
    ASSERT_TRUE(editorFrame->CreateHandle());
    // With false the command only compiles. The answer is voOpened although no viewer window
    // remains, so the two checks below look at the program file and at the windows instead.
    EXPECT_EQ(OpenViewerForEditor(*editorFrame->BlankEditor(), false), voOpened);
    EXPECT_NE(GetFileAttributesA(compiled.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FindWindowExA(nullptr, nullptr, "LVTVIEWFRAMEEX", nullptr), nullptr);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
    // Deleted before place goes out of scope at the end of the test, since place is its parent
    // window.
    delete editorFrame;
}

// Filling from the editor twice: the second time the open viewer of the
// blank comes up instead of another one.
TEST_F(ViewingMachineTest, TheEditorsFillCommandBringsUpTheOpenViewerOfItsBlank)
{
    WriteDemoBlank({"Sum = Sum + 1"});
    TApplicationBase application("viewer");
    TWindow place(nullptr, "place");
    place.Style = WS_OVERLAPPEDWINDOW;
    ASSERT_TRUE(place.CreateHandle());
    auto* editorFrame = new TBlankEditorFrame(&place, path);
    ASSERT_TRUE(editorFrame->CreateHandle());
    // Goes through the top-level windows of the viewer's class, each search continuing after the
    // window found before. The cast keeps only windows whose object is a TViewFrame.
    auto viewers = [] {
        std::vector<TWindowBase*> found;
        for (HWND window = FindWindowExA(nullptr, nullptr, "LVTVIEWFRAMEEX", nullptr); window;
             window = FindWindowExA(nullptr, window, "LVTVIEWFRAMEEX", nullptr))
            if (auto* frame = dynamic_cast<TViewFrame*>(WindowObjectFromHandle(window)))
                found.push_back(frame);
        return found;
    };
    EXPECT_EQ(OpenViewerForEditor(*editorFrame->BlankEditor(), true), voOpened);
    ASSERT_EQ(viewers().size(), 1u);
    EXPECT_EQ(OpenViewerForEditor(*editorFrame->BlankEditor(), true), voActivated);
    EXPECT_EQ(viewers().size(), 1u);
    // These viewers were opened by the editor's command and not by Open, so TearDown does not know
    // them. The list is complete before the first delete, so closing windows does not disturb the
    // search.
    for (TWindowBase* frame : viewers())
        delete frame;
    delete editorFrame;
}

TEST_F(ViewingMachineTest, AutorunHiddenBlankRunsAndLeavesNoWindow)
{
    // Hidden alone still opens a window, as the cases of the opening test show; only together with
    // autorun does the blank run and leave none.
    WriteDemoBlank({"Sum = 1"}, {kBlankOptAutorun, kBlankOptHidden});
    MakePrintFile();
    // Null could also mean a failed opening. The deleted print file and the empty box list
    // together rule that out.
    EXPECT_EQ(Open(), nullptr);
    EXPECT_FALSE(PrintFileThere());  // it ran in full
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ViewingMachineTest, InvalidInputsKeepAValidatedBlankPrepared)
{
    const struct {
        const char* account;
        bool calculated;
        // The valid case first: an invalid cell left behind complains when
        // the next frame takes the focus.
    } cases[] = {{nullptr, true}, {"99.99", false}};  // no chart: every account is unknown
    for (const auto& c : cases) {
        DeleteFileA(archive.c_str());
        WriteArchive({{12.75, false}}, c.account);
        // The option has the inputs checked before the calculation. With account "99.99" the check
        // fails, so the calculation asked for in Open does not run: Sum stays 12.75 and the print
        // file survives. Without an account the blank calculates to 13.75.
        WriteDemoBlank({"Sum = Sum + 1"}, {kBlankOptInitValidate});
        Boxes().clear();
        MakePrintFile();
        TViewFrame* frame = Open(false, true);
        ASSERT_NE(frame, nullptr);
        TViewingMachine& viewer = *frame->Viewer();
        EXPECT_EQ(viewer.Calculated, c.calculated);
        EXPECT_EQ(PrintFileThere(), !c.calculated);
        EXPECT_EQ(Number(FieldOf(viewer, "Sum")), c.calculated ? 13.75L : 12.75L);
        if (c.calculated) {
            EXPECT_TRUE(Boxes().empty());
        } else {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0], LoadResString(10380).Str());
        }
    }
}

TEST_F(ViewingMachineTest, CompiledBlankIsCompiledWhenMissingAndRuns)
{
    WriteArchive({{12.75, false}});
    WriteDemoBlank({"Sum = Sum + 1"}, {}, true);
    // Compiling only: the program file, no window, no program.
    EXPECT_EQ(Open(true), nullptr);
    EXPECT_NE(GetFileAttributesA(compiled.c_str()), INVALID_FILE_ATTRIBUTES);
    // The first round finds the program file left by the compile-only run, the second has it
    // deleted and must produce it again. The result is the same either way.
    for (bool missing : {false, true}) {
        if (missing)
            DeleteFileA(compiled.c_str());
        TViewFrame* frame = Open(false, true);
        ASSERT_NE(frame, nullptr) << missing;
        TViewingMachine& viewer = *frame->Viewer();
        EXPECT_TRUE(viewer.Calculated) << missing;
        EXPECT_EQ(Number(FieldOf(viewer, "Sum")), 13.75L) << missing;
        EXPECT_EQ(Shown(viewer, "Sum*2"), "27.50") << missing;
        EXPECT_NE(GetFileAttributesA(compiled.c_str()), INVALID_FILE_ATTRIBUTES) << missing;
    }
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0];

    // Formulae that do not compile: no program, no viewer, no program file.
    DeleteFileA(compiled.c_str());
    // Two equals signs cannot be parsed. The program file was deleted just before, so its absence
    // at the end shows that a failed compilation writes none.
    WriteDemoBlank({"Sum = = 1"}, {}, true);
    EXPECT_EQ(Open(false, true), nullptr);
    EXPECT_EQ(GetFileAttributesA(compiled.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ViewingMachineTest, TheUsersFontAndPrintSettingsComeFromTheBlanksConf)
{
    CreateDirectoryA("BLANKS", nullptr);
    // The settings file belongs to the blank's path, and the save and load calls below are given
    // that same path. The directory has to exist before anything is saved into it.
    const std::string conf = BlankSettingsFile(path);
    LOGFONTA arial{};
    // A negative lfHeight asks for a character height of 16 units rather than a cell height.
    arial.lfHeight = -16;
    arial.lfWeight = FW_BOLD;
    arial.lfCharSet = RUSSIAN_CHARSET;
    lstrcpyA(arial.lfFaceName, "Arial");
    TPageSetup own{};
    own.Left = 25;
    own.Top = 15;
    own.Scale = 80;
    const struct {
        const char* name;
        bool ownPrint;    // the header allows the user's print settings
        bool brokenConf;  // a font text the reader refuses
    } cases[] = {{"allowed", true, false}, {"not allowed", false, false}, {"broken", true, true}};
    for (const auto& c : cases) {
        DeleteFileA(conf.c_str());
        if (c.brokenConf) {
            // Both sections are unusable: the font has letters where numbers belong, and the
            // margin is a word. The viewer must then fall back for the font and for the print
            // settings.
            std::ofstream(conf) << "[Fonts]\nMainFont=Arial,x,y\n[PrintSettings]\nFieldL=oops\n";
        } else {
            SaveBlankMainFont(path, arial);
            SaveBlankPrintSettings(path, own);
        }
        WriteDemoBlank({}, c.ownPrint ? std::vector<std::uint32_t>{kBlankOptCustomPrintIni}
                                      : std::vector<std::uint32_t>{});
        // An untouched model. WriteDemoBlank sets no page setup, so the header of a new model
        // tells which scale to expect when the user's settings do not apply.
        TBlankModel stored;
        TViewFrame* frame = Open();
        ASSERT_NE(frame, nullptr) << c.name;
        TViewingMachine& viewer = *frame->Viewer();
        const TPageSetup setup = PageSetupFromBytes(viewer.Blank.Header.PageSetup);
        // From here to the end of the loop body this flag hides the page setup of the same name
        // declared above; the saves earlier in the loop still use the page setup.
        const bool own = c.ownPrint && !c.brokenConf;
        EXPECT_EQ(setup.Left, own ? 25 : TPageSetup{}.Left) << c.name;
        EXPECT_EQ(setup.Scale, own ? 80 : PageSetupFromBytes(stored.Header.PageSetup).Scale) << c.name;
        // The header option governs only the print settings. In the case "not allowed" the font is
        // still the user's Arial, while margin and scale stay the blank's.
        EXPECT_EQ(std::string(viewer.Font.lfFaceName) == "Arial", !c.brokenConf) << c.name;
        TFieldElementView* sum = FieldOf(viewer, "Sum");
        ASSERT_TRUE(sum && sum->CellEditor);
        EXPECT_EQ(std::string(sum->CellEditor->Font.lfFaceName), std::string(viewer.Font.lfFaceName)) << c.name;
        // A recalculation reads the blank again: the user's own come back.
        viewer.Recalculate(true);
        EXPECT_EQ(std::string(viewer.Font.lfFaceName) == "Arial", !c.brokenConf) << c.name << ", recalculated";
        EXPECT_EQ(PageSetupFromBytes(viewer.Blank.Header.PageSetup).Left, own ? 25 : TPageSetup{}.Left)
            << c.name << ", recalculated";
        EXPECT_EQ(std::string(sum->CellEditor->Font.lfFaceName), std::string(viewer.Font.lfFaceName)) << c.name;
    }
    DeleteFileA(conf.c_str());
    // Succeeds only on an empty directory, so a BLANKS folder holding other files is left as it
    // was.
    RemoveDirectoryA("BLANKS");
    EXPECT_TRUE(Boxes().empty());
}

// The page setup changed from the preview's button becomes the blank's and
// the user's own; a blank that recalculates on print settings tells the
// user a recalculation is needed.
TEST_F(ViewingMachineTest, PageSettingsChangedInThePreviewReachTheBlank)
{
    CreateDirectoryA("BLANKS", nullptr);
    const std::string conf = BlankSettingsFile(path);
    DeleteFileA(conf.c_str());
    // The first option lets the user's own print settings count, the second makes a changed page
    // setup call for a recalculation. The test needs both: one for the saved margin, the other for
    // the message.
    WriteDemoBlank({}, {kBlankOptCustomPrintIni, kBlankOptRecalcOnPrintSettings});
    TViewFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    TViewingMachine& viewer = *frame->Viewer();
    viewer.PrintPreview();
    const HWND preview = FindWindowA("LvPrintPrevFrame", nullptr);
    ASSERT_NE(preview, nullptr);
    {
        // Has to exist before the command is sent, because SendMessage does not return until the
        // command has been handled, dialog included. Within this block the name hides the file's
        // own answer variable.
        DialogAnswer answer(IDOK, [](TDialog& dialog) {
            auto* setup = dynamic_cast<TPageSetupDialog*>(&dialog);
            ASSERT_NE(setup, nullptr);
            // Margins[1] is the left margin, as the checks of Left below confirm. The failed
            // assertion above would leave only this lambda, so Seen is checked separately after
            // the command.
            SetWindowTextA(setup->Margins[1]->HWnd, "33");
        });
        SendMessageA(preview, WM_COMMAND, cmPreviewSetup, 0);
        EXPECT_TRUE(answer.Seen);
    }
    DestroyWindow(preview);
    Pump();
    EXPECT_EQ(PageSetupFromBytes(viewer.Blank.Header.PageSetup).Left, 33);
    TPageSetup saved{};
    EXPECT_TRUE(LoadBlankPrintSettings(path, saved));
    EXPECT_EQ(saved.Left, 33);
    // Comparing the whole list demands exactly one box with exactly this text, so a second message
    // or a repeated one fails as well.
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadResString(10448).Str()});
    DeleteFileA(conf.c_str());
    RemoveDirectoryA("BLANKS");
}

TEST_F(ViewingMachineTest, ASavedSourceMarksTheViewerAndReopensIt)
{
    TApplicationBase application("viewer");  // frames open through the program's window opener
    TWindow place(nullptr, "place");
    place.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    place.W = 760;
    place.H = 480;
    ASSERT_TRUE(place.CreateHandle());
    // Opened as the program does it, under a parent window, and not through Open. The fixture
    // therefore does not track this frame or its successors, and the test deletes or closes them
    // itself.
    TViewFrame* frame = CreateForViewing(&place, false, path);
    ASSERT_NE(frame, nullptr);
    TViewingMachine* viewer = frame->Viewer();
    // The first path has the blank's file name in another folder, the second another name in the
    // same folder. Only the first marks the viewer, so the file name decides and the folder does
    // not.
    const std::string elsewhere = "D:\\OTHER\\DEMO.BLW", other = folder + "\\OTHER.BLW";
    SendMessageA(frame->HWnd, WM_COMMAND, cmBlankFileWritten, reinterpret_cast<LPARAM>(other.c_str()));
    EXPECT_FALSE(viewer->SourceChanged);
    SendMessageA(frame->HWnd, WM_COMMAND, cmBlankFileWritten, reinterpret_cast<LPARAM>(elsewhere.c_str()));
    EXPECT_TRUE(viewer->SourceChanged);
    const std::vector<TStatusPane> panes = frame->StatusPanes();
    ASSERT_FALSE(panes.empty());
    EXPECT_EQ(panes[0].Text, LoadResString(10127).Str());

    // Asked when the viewer gains the focus: No keeps this viewer
    // (unmarked), whose current cell takes the focus; asked again, nothing
    // is asked.
    answer = IDNO;
    SetFocus(viewer->HWnd);
    Pump();
    ASSERT_EQ(Boxes().size(), 1u);
    auto* current = AsFieldView(viewer->CurrentElement);
    ASSERT_TRUE(current && current->CellEditor);
    EXPECT_EQ(GetFocus(), current->CellEditor->HWnd);
    EXPECT_NE(Boxes()[0].find(LoadResString(10130).Str()), std::string::npos) << Boxes()[0];
    EXPECT_FALSE(viewer->SourceChanged);
    // Sent directly, past the focus change, to show that the unmarked viewer has nothing to ask:
    // the answer is 0 and the box count stays at 1.
    EXPECT_EQ(SendMessageA(viewer->HWnd, kMsgAskReloadChanged, 0, 0), 0);
    EXPECT_EQ(Boxes().size(), 1u);

    // The editor activated the viewer of a changed file: a new frame reads
    // the file again and the old one closes.
    WriteDemoBlank({"Note = \"new\""}, {}, false, false);
    // Kept because the frame is gone once the viewer has been reopened; only the handle can then
    // be asked.
    const HWND old = frame->HWnd;
    SendMessageA(frame->HWnd, WM_COMMAND, cmBlankViewerActivated, reinterpret_cast<LPARAM>(path.c_str()));
    // The old frame closes through the message queue, so several rounds may be needed. The limit
    // of 50 makes a frame that stays open fail the check below instead of hanging the test.
    for (int i = 0; i < 50 && IsWindow(old); ++i)
        Pump();
    EXPECT_FALSE(IsWindow(old));
    TViewFrame* reopened = nullptr;
    // Looks for a viewer window that answers with a viewing machine and takes the machine's parent
    // as its frame. The old window is already known to be gone, so the one found is the new one.
    for (HWND window = FindWindowExA(nullptr, nullptr, "LVTVIEWFRAMEEX", nullptr); window && !reopened;
         window = FindWindowExA(nullptr, window, "LVTVIEWFRAMEEX", nullptr))
        if (TViewingMachine* found = ViewingMachineOfWindow(window))
            reopened = static_cast<TViewFrame*>(found->Parent);
    ASSERT_NE(reopened, nullptr);
    TFieldElementView* note = FieldOf(*reopened->Viewer(), "Note");
    ASSERT_TRUE(note && note->CellEditor);
    EXPECT_EQ(note->CellEditor->FirstLine(), "new");  // calculated at once: no stops
    EXPECT_EQ(Boxes().size(), 1u);

    // Command 24323 opens the blank anew while an element is current.
    EXPECT_FALSE(reopened->Viewer()->CommandEnabled(24323));  // no stops here
    // Leaves no viewer open, so the search further down can find only the frame that the command
    // brings up.
    delete reopened;
    WriteDemoBlank();
    TViewFrame* filled = CreateForViewing(&place, false, path);
    ASSERT_NE(filled, nullptr);
    // The command works only with a current element. WriteDemoBlank was called with its defaults,
    // so this blank has stops and its first one is current.
    ASSERT_NE(filled->Viewer()->CurrentElement, nullptr);
    const HWND before = filled->HWnd;
    SendMessageA(filled->Viewer()->HWnd, WM_COMMAND, 24323, 0);
    for (int i = 0; i < 50 && IsWindow(before); ++i)
        Pump();
    EXPECT_FALSE(IsWindow(before));
    TViewFrame* third = nullptr;
    for (HWND window = FindWindowExA(nullptr, nullptr, "LVTVIEWFRAMEEX", nullptr); window && !third;
         window = FindWindowExA(nullptr, window, "LVTVIEWFRAMEEX", nullptr))
        if (TViewingMachine* found = ViewingMachineOfWindow(window))
            third = static_cast<TViewFrame*>(found->Parent);
    ASSERT_NE(third, nullptr);
    TFieldElementView* sum = FieldOf(*third->Viewer(), "Sum");
    EXPECT_TRUE(sum && sum->CellEditor);
    delete third;
}

}  // namespace

namespace {

// The blank's own text is drawn on the button face, as a form on the
// screen, not on the window colour of a text being edited.
TEST_F(ViewingMachineTest, TheBlanksTextLiesOnTheButtonFace)
{
    TViewFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    TViewingMachine& viewer = *frame->Viewer();
    // RDW_UPDATENOW has the windows painted before the call returns. Without it GetPixel could
    // read what lay on the screen before.
    RedrawWindow(frame->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    // The first line is empty; the second begins with its label.
    const POINT empty = viewer.PixelsOfTextPos(3, 1);
    HDC dc = GetDC(viewer.HWnd);
    // One pixel in from the corner, so the sample lies inside the character cell and not on its
    // edge.
    const COLORREF background = GetPixel(dc, empty.x + 1, empty.y + 1);
    ReleaseDC(viewer.HWnd, dc);
    EXPECT_EQ(background, GetSysColor(COLOR_BTNFACE));
}

}  // namespace

// The hover hint shows the comment of the element under the mouse when the
// second is over; a move onto the viewer's own text drops it, and so does
// a mouse that left the element before the second was over.
TEST_F(ViewingMachineTest, HoverHintFollowsTheMouse)
{
    TViewFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    TViewingMachine& viewer = *frame->Viewer();
    TFieldElementView* note = FieldOf(viewer, "Note");
    ASSERT_TRUE(note && note->CellEditor);
    // Set after opening, on the element itself: the hint reads the comment from there when it is
    // shown. The demo blank stores none.
    note->Comment.SetText("first|second");
    const HWND cell = note->CellEditor->HWnd;
    // The hint window may exist while hidden, so finding it is not enough; it must be visible too.
    auto hintShown = [] {
        const HWND hint = FindWindowA(kHintWindowClass, nullptr);
        return hint != nullptr && IsWindowVisible(hint);
    };
    // Puts the real cursor in the middle of a character cell, half a column and half a line in
    // from its corner, so rounding cannot place it on a neighbour. The position is turned into
    // screen coordinates because SetCursorPos expects those.
    auto pointAt = [&](int column, int line) {
        POINT at = viewer.PixelsOfTextPos(column, line);
        at.x += viewer.ColumnWidth / 2;
        at.y += viewer.TextHeight / 2;
        ClientToScreen(viewer.HWnd, &at);
        SetCursorPos(at.x, at.y);
    };
    // Only the first case may show the hint. In the second the viewer hears of the move off the
    // field; in the third it hears nothing, and only the cursor's position tells that the mouse
    // has left.
    struct Case {
        bool leaveByMove, mouseStays, shown;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        pointAt(note->X + 1, note->Y);
        // The messages are sent by hand and the queue is not pumped inside the loop, so what the
        // windows are told does not depend on when the system reports the cursor's moves.
        SendMessageA(cell, WM_MOUSEMOVE, 0, 0);
        if (c.leaveByMove)
            SendMessageA(viewer.HWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        if (!c.mouseStays)
            pointAt(1, 1);
        // Stands for the second being over, so the test does not have to wait for the real timer.
        SendMessageA(viewer.HWnd, WM_TIMER, 666, 0);
        EXPECT_EQ(hintShown(), c.shown) << c.leaveByMove << c.mouseStays;
        // Moving over the viewer's own text removes a hint that is showing, which the next line
        // checks, and gives the next case a clean start.
        SendMessageA(viewer.HWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
        EXPECT_FALSE(hintShown());
    }
}
