// The exchange of a blank with its script module: what each phase hands
// over, what comes back into the fields, check boxes and images, the
// access by name, and the kept blocks.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "blanks/code/blank_code_exchange.h"
#include "blanks/code/data_block.h"
#include "blanks/code/formulae_source_lines.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/code_page.h"
#include "script/builtins/builtin_tables.h"
#include "script/compiler/compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_data.h"
#include "script/runtime/script_module.h"
#include "ui/window.h"

namespace {

// A module that records every request and answers from a table of values.
class TRecordingModule : public TScriptContext {
public:
    std::uint8_t RunMode = RunModeInterpreter;
    std::vector<std::string> Calls;  // "put NAME kind" / "get NAME kind" / "eval NAME kind"
    // What the module answers by element name, as type and value. A name without an entry leaves
    // the caller's type and value as they came.
    std::map<std::string, std::pair<ValueType, ValueBuffer>> Answers;
    std::vector<TBlankElementRequest> Requests;
    std::string Refuse;

    std::uint8_t GetRunMode() override { return RunMode; }
    bool PutElementValue(const ShortStr& name, const std::uint8_t* d, ValueBuffer& value, ValueType& type) override
    {
        return Record("put", name, d, value, type);
    }
    bool GetElementValue(const ShortStr& name, const std::uint8_t* d, ValueBuffer& value, ValueType& type) override
    {
        return Record("get", name, d, value, type);
    }
    bool EvaluateElementText(const ShortStr& name, const std::uint8_t* d, ValueBuffer& value, ValueType& type) override
    {
        return Record("eval", name, d, value, type);
    }

private:
    // Common end of the three overrides. The data pointer must lead to a TBlankElementRequest,
    // whose first byte is the kind noted in Calls, as in "put a 1". The request is recorded before
    // the answer is settled, so a refused one is listed too.
    bool Record(const char* op, const ShortStr& name, const std::uint8_t* d, ValueBuffer& value, ValueType& type)
    {
        const auto& request = *reinterpret_cast<const TBlankElementRequest*>(d);
        Calls.push_back(std::string(op) + " " + name.Str() + " " + std::to_string(d[0]));
        Requests.push_back(request);
        // The copy outlives the call, so its pointers to text, library and routine are dropped:
        // what they point to belongs to the caller and may be gone when a test looks.
        Requests.back().Entry.Text = Requests.back().Entry.Library = Requests.back().Entry.Routine = nullptr;
        const auto answer = Answers.find(name.Str());
        if (std::string(op) != "put" && answer != Answers.end()) {
            type = answer->second.first;
            value = answer->second.second;
        }
        return name.Str() != Refuse;
    }
};

// Plays the part of the window that shows the blank: the model is real, while field values and
// check states sit in maps keyed by element address. The references returned by the functions that
// add elements stay good because the model holds the elements by pointer.
class TTestSite : public TBlankCodeSite {
public:
    TBlankModel Model;
    std::string File = "C:\\FORMS\\SALES.BLW";
    std::map<const TBlankElement*, std::pair<ValueType, ValueBuffer>> Values;
    std::map<const TBlankElement*, bool> States;
    std::vector<const TBlankElement*> Outsiders;  // fields that do not take part
    int Refreshes = 0;

    TBlankModel& Blank() override { return Model; }
    std::string BlankFileName() override { return File; }
    void FieldValue(TFieldElement& field, ValueBuffer& value, ValueType& type) override
    {
        const auto found = Values.find(&field);
        if (found != Values.end()) {
            type = found->second.first;
            value = found->second.second;
        }
    }
    void SetFieldValue(TFieldElement& field, const ValueBuffer& value, ValueType type) override
    {
        Values[&field] = {type, value};
    }
    bool FieldTakesPart(const TFieldElement& field) override
    {
        return std::find(Outsiders.begin(), Outsiders.end(), &field) == Outsiders.end();
    }
    bool CheckState(const TCheckboxElement& box) override { return States[&box]; }
    void SetCheckState(TCheckboxElement& box, bool checked) override { States[&box] = checked; }
    void RefreshElement(TBlankElement&) override { ++Refreshes; }

    // Adds a field whose source serves as its name in the requests, a plain name for an input and
    // a formula for an output. An output field gets the string input type whatever the last
    // argument says.
    TFieldElement& Field(const std::string& source, std::uint8_t kind, std::uint8_t input = kInputNumber)
    {
        auto field = std::make_unique<TFieldElement>(&Model, 1, int(Model.Elements.size()), 10, 1);
        field->Source = source;
        field->FieldKind = kind;
        field->InputType = kind == kFieldOutput ? kInputString : input;
        auto& ref = *field;
        Model.Elements.push_back(std::move(field));
        return ref;
    }
    TCheckboxElement& Checkbox(const std::string& variable)
    {
        auto box = std::make_unique<TCheckboxElement>(&Model, 1, int(Model.Elements.size()), 10, 1);
        box->Variable.SetText(variable);
        auto& ref = *box;
        Model.Elements.push_back(std::move(box));
        return ref;
    }
    TImageElement& Image(const std::string& text)
    {
        auto image = std::make_unique<TImageElement>(&Model, 1, int(Model.Elements.size()));
        // Both names start equal. A value taken back changes the shown one and leaves the stored
        // one, which lets a test tell them apart.
        image->StoredFile = image->ShownFile = text;
        auto& ref = *image;
        Model.Elements.push_back(std::move(image));
        return ref;
    }
    void Chart(const std::string& variable)
    {
        auto chart = std::make_unique<TChartElement>(&Model, 1, int(Model.Elements.size()), 10, 5);
        SetChartVarName(*chart->Chart, variable);
        Model.Elements.push_back(std::move(chart));
    }
};

ValueBuffer Number(long double x)
{
    ValueBuffer v;
    v.SetNumber(x);
    return v;
}

ValueBuffer Text(const std::string& s)
{
    ValueBuffer v;
    v.Text = ShortStr(s);
    return v;
}

class BlankCode : public ::testing::Test {
protected:
    // Root objects may throw from their destructors: held on the heap.
    std::unique_ptr<TRootObject> ownerObject_ = std::make_unique<TRootObject>();
    std::unique_ptr<TRecordingModule> moduleObject_ = std::make_unique<TRecordingModule>();
    TRootObject& owner_ = *ownerObject_;
    TRecordingModule& module_ = *moduleObject_;
    TTestSite site_;
    // Ties the module to the owner. The tests make their bindings on the same owner, which is how
    // a call with the module finds the blank.
    void SetUp() override { SetRunOwner(&module_, &owner_); }
};

}  // namespace

// Requests go out in the order the elements stand, with the blank's same-name library before them
// and its events after them. An event is named with _M: in front, so Click becomes _M:Click. Field
// b does not take part and is left out of phases 0 and 1, but phase 2 asks for it as well.
TEST_F(BlankCode, EachPhaseHandsOverItsRequests)
{
    // This option brings in the library request; the name comes from the site's file, SALES.BLW
    // giving BLANKS\SALES.LVL.
    BlankSetOption(site_.Model.Header, kBlankOptUseSimilarLib, true);
    site_.Field("a", kFieldInput);
    TFieldElement& b = site_.Field("b", kFieldInput);
    site_.Field("a*2", kFieldOutput);
    site_.Checkbox("flag");
    site_.Image("picture");
    site_.Chart("g");
    site_.Model.Events.push_back(std::make_unique<TBlankEvent>("Click"));
    site_.Model.Events.back()->SetHandler("LIB", "OnClick", 0);
    site_.Outsiders.push_back(&b);
    TBlankCodeBinding binding(&owner_, site_);

    const struct { std::uint8_t runMode; int phase; std::vector<std::string> calls; } cases[] = {
        {RunModeInterpreter, 0, {"put BLANKS\\SALES.LVL 5", "put a 1", "put a*2 2", "put flag 1", "put picture 2",
                                 "put g 3", "put _M:Click 4"}},
        // Compiled programs carry their library already.
        {RunModeProgram, 0, {"put a 1", "put a*2 2", "put flag 1", "put picture 2", "put g 3", "put _M:Click 4"}},
        {RunModeInterpreter, 1, {"get a 1", "get a*2 2", "get flag 1", "get picture 2", "get g 3"}},
        // Outputs: every field, the field that does not take part too, no chart.
        // (Evaluated: the module's take-back-outputs operation.)
        {RunModeInterpreter, 2, {"eval a 1", "eval b 1", "eval a*2 2", "eval flag 1", "eval picture 2"}},
    };
    for (const auto& c : cases) {
        module_.RunMode = c.runMode;
        module_.Calls.clear();
        EXPECT_TRUE(CompileBlankCodeMode(&module_, c.phase));
        EXPECT_EQ(module_.Calls, c.calls) << "phase " << c.phase << " run mode " << int(c.runMode);
    }
}

// Checks how the entry is filled: the date field passes its own type, the function and database
// fields pass as strings, and an event has no type. In the table, declaration is compared with
// Entry.Handler and access with Entry.Scope, where the 2 given to FieldSetDecl turns up again.
TEST_F(BlankCode, RequestsCarryTypeDeclarationAndAccess)
{
    TFieldElement& date = site_.Field("d", kFieldInput, kInputDate);
    FieldSetDecl(date, 2);
    TFieldElement& call = site_.Field("f", kFieldInput, kInputFunction);
    call.Library = "LIB";
    call.Function = "Pick";
    site_.Field("base", kFieldInput, kInputDbf);
    site_.Model.Events.push_back(std::make_unique<TBlankEvent>("Open"));
    TBlankCodeBinding binding(&owner_, site_);
    ASSERT_TRUE(CompileBlankCode(&module_));
    ASSERT_EQ(module_.Requests.size(), 4u);
    const struct { std::uint8_t kind, type, declaration, access; } expected[] = {
        {1, TypeDate, 1, 2}, {1, TypeString, 2, 0}, {1, TypeString, 3, 0}, {4, TypeNone, 2, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        const TElementEntry& e = module_.Requests[i].Entry;
        EXPECT_EQ(e.Kind, expected[i].kind) << i;
        EXPECT_EQ(e.Type, expected[i].type) << i;
        EXPECT_EQ(e.Handler, expected[i].declaration) << i;
        EXPECT_EQ(e.Scope, expected[i].access) << i;
    }
}

// Two runs over the same elements and answers. In compiler mode nothing may change; in interpreter
// mode the answers reach the elements, except the field that does not take part, which keeps 7
// though the module answers 99.
TEST_F(BlankCode, TakenBackValuesReachTheElements)
{
    TFieldElement& sum = site_.Field("sum", kFieldInput);
    TFieldElement& kept = site_.Field("kept", kFieldInput);
    TFieldElement& total = site_.Field("sum*3", kFieldOutput);
    total.DecPlaces = 2;
    TCheckboxElement& flag = site_.Checkbox("flag");
    TImageElement& image = site_.Image("picture");
    site_.Outsiders.push_back(&kept);
    site_.Values[&kept] = {TypeNumber, Number(7)};
    module_.Answers["sum"] = {TypeNumber, Number(12.5L)};
    module_.Answers["kept"] = {TypeNumber, Number(99)};
    module_.Answers["sum*3"] = {TypeNumber, Number(37.5L)};
    ValueBuffer on;
    on.SetLogical(true);
    module_.Answers["flag"] = {TypeLogical, on};
    module_.Answers["picture"] = {TypeString, Text("LOGO.BMP")};
    TBlankCodeBinding binding(&owner_, site_);

    module_.RunMode = RunModeCompiler;   // the compiler changes no value
    ASSERT_TRUE(CompileBlankCodeNoLib(&module_));
    EXPECT_EQ(site_.Values.count(&sum), 0u);
    EXPECT_FALSE(site_.States[&flag]);

    module_.RunMode = RunModeInterpreter;
    ASSERT_TRUE(CompileBlankCodeNoLib(&module_));
    EXPECT_EQ(site_.Values[&sum].second.Number(), 12.5L);
    EXPECT_EQ(site_.Values[&kept].second.Number(), 7.0L);   // assigned from outside: kept
    EXPECT_EQ(site_.Values[&total].first, TypeString);
    // An output field takes the answer as text with its own number of decimals: 37.5 with two
    // places becomes 37.50.
    EXPECT_EQ(site_.Values[&total].second.Text.Str(), "37.50");
    EXPECT_TRUE(site_.States[&flag]);
    EXPECT_EQ(image.ShownFile, "LOGO.BMP");
    EXPECT_EQ(image.StoredFile, "picture");
    EXPECT_GE(site_.Refreshes, 5);
}

// The refused request for a is in Calls as well, and b must still follow it although the result is
// already settled as false.
TEST_F(BlankCode, AFailedRequestFailsThePhaseButTheRestStillGo)
{
    site_.Field("a", kFieldInput);
    site_.Field("b", kFieldInput);
    module_.Refuse = "a";
    TBlankCodeBinding binding(&owner_, site_);
    EXPECT_FALSE(CompileBlankCode(&module_));
    EXPECT_EQ(module_.Calls, (std::vector<std::string>{"put a 1", "put b 1"}));
}

// No binding is made, so the module leads to no blank. Compiling then succeeds with nothing to do,
// while access by name answers false.
TEST_F(BlankCode, WithoutABlankNothingHappens)
{
    site_.Field("a", kFieldInput);
    EXPECT_TRUE(CompileBlankCodeMode(&module_, 0));
    EXPECT_TRUE(module_.Calls.empty());
    ValueBuffer value;
    ValueType type = TypeNone;
    EXPECT_FALSE(ElementValueOf(&module_, "a", value, type));
    EXPECT_FALSE(SetElementValue(&module_, "a", value, TypeNumber));
}

// Writing by name goes to whichever element bears the name: a field's value, a box's state or an
// image's shown file. The output field stores text, so 3.6 with no decimals becomes 4.
TEST_F(BlankCode, ElementsByName)
{
    TFieldElement& sum = site_.Field("Sum", kFieldInput);
    TFieldElement& shown = site_.Field("Shown", kFieldOutput);
    shown.DecPlaces = 0;
    TCheckboxElement& flag = site_.Checkbox("Flag");
    TImageElement& image = site_.Image("Pic");
    TBlankCodeBinding binding(&owner_, site_);

    EXPECT_TRUE(SetElementValue(&module_, "Sum", Number(4.25L), TypeNumber));
    EXPECT_EQ(site_.Values[&sum].second.Number(), 4.25L);
    EXPECT_TRUE(SetElementValue(&module_, "Shown", Number(3.6L), TypeNumber));
    EXPECT_EQ(site_.Values[&shown].second.Text.Str(), "4");
    ValueBuffer on;
    on.SetLogical(true);
    EXPECT_TRUE(SetElementValue(&module_, "Flag", on, TypeLogical));
    EXPECT_TRUE(site_.States[&flag]);
    EXPECT_TRUE(SetElementValue(&module_, "Pic", Text("A.BMP"), TypeString));
    EXPECT_EQ(image.ShownFile, "A.BMP");

    ValueBuffer value;
    ValueType type = TypeNone;
    ASSERT_TRUE(ElementValueOf(&module_, "Sum", value, type));
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(value.Number(), 4.25L);
    ASSERT_TRUE(ElementValueOf(&module_, "Flag", value, type));
    EXPECT_EQ(type, TypeLogical);
    EXPECT_TRUE(value.Logical());
    // Names are case-sensitive; no match changes nothing.
    value = Text("unchanged");
    type = TypeString;
    // The result is true even though no element is called "sum". A false from this function is
    // what a module without a blank gets, so callers cannot use the result to detect a missing
    // name.
    ASSERT_TRUE(ElementValueOf(&module_, "sum", value, type));
    EXPECT_EQ(type, TypeString);
    EXPECT_EQ(value.Text.Str(), "unchanged");
    // Scripts see the same fields through the installed access.
    InstallBlankCodeServices();
    EXPECT_TRUE(ScriptData.BlankFieldValue(&module_, "Sum", value, type, false));
    EXPECT_EQ(value.Number(), 4.25L);
    // The installed access does report a missing name, unlike ElementValueOf.
    EXPECT_FALSE(ScriptData.BlankFieldValue(&module_, "None", value, type, false));
    // Both hooks are global, so they are cleared to keep later tests from calling into a blank
    // that is gone.
    ScriptData.BlankFieldValue = nullptr;
    ScriptServices.CompileBlankCode = nullptr;
}

TEST(BlankCodeNames, SameNameLibrary)
{
    const struct { const char* file; const char* library; } cases[] = {
        {"C:\\FORMS\\SALES.BLW", "BLANKS\\SALES.LVL"},
        {"D:/x/Sales.blw", "BLANKS\\Sales.LVL"},
        {"SALES", "BLANKS\\SALES.LVL"},
        {"C:\\a.b\\NAME.X.BLW", "BLANKS\\NAME.X.LVL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameNameLibraryName(c.file).Str(), c.library) << c.file;
}

// A line that holds the opening or closing keyword becomes empty and is not removed, so the lines
// after it keep their places. The closing word matches in any case, with leading spaces and a
// trailing comment, but it must be the whole word at the start: КОНЕЦ_ЕСЛИ, Конецх and a КОНЕЦ
// after other text stay. Six lines give six, and a closing КОНЕЦ is added after them.
TEST(BlankCodeNames, FormulaeLinesBlankTheSectionsKeywordsOnly)
{
    TBlankEditor editor(nullptr, "C:\\FORMS\\SALES.BLW");
    editor.Blank.Formulae.clear();
    for (const char* line : {"ВЫЧИСЛИТЬ", "a = 1;", "  конец  // the end", "КОНЕЦ_ЕСЛИ", "Конецх = 2", "x = 1 КОНЕЦ"})
        editor.Blank.Formulae.emplace_back(Cp1251(line));
    std::vector<std::string> lines{"kept"};
    ASSERT_TRUE(FormulaeSourceLines(&editor, lines));
    const std::vector<std::string> expected = {"kept", "", "a = 1;", "", Cp1251("КОНЕЦ_ЕСЛИ"), Cp1251("Конецх = 2"),
                                               Cp1251("x = 1 КОНЕЦ"), Cp1251("КОНЕЦ")};
    EXPECT_EQ(lines, expected);
    // A window without an editor has no lines: the list stays as it was.
    TWindow plain(nullptr, "plain");
    lines = {"kept"};
    EXPECT_FALSE(FormulaeSourceLines(&plain, lines));
    EXPECT_FALSE(FormulaeSourceLines(nullptr, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"kept"});
}

// Blocks come from Create and DataBlockCopy as plain pointers, and the caller hands each one to
// DataBlockDestroy. A copy has its own buffer, a null block copies to null, and a block made from
// null data starts out zeroed.
TEST(DataBlock, CreateCopyDestroy)
{
    const char bytes[] = "abcd";
    TDataBlock* block = TDataBlock::Create(6, bytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Size, 6);
    EXPECT_EQ(std::memcmp(block->Data.get(), "abcd\0", 5), 0);
    TDataBlock* copy = DataBlockCopy(block);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Data.get(), block->Data.get());
    EXPECT_EQ(std::memcmp(copy->Data.get(), block->Data.get(), 6), 0);
    EXPECT_EQ(DataBlockCopy(nullptr), nullptr);
    TDataBlock* zeroed = TDataBlock::Create(3, nullptr);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed->Data[2], 0);
    DataBlockDestroy(block);
    DataBlockDestroy(copy);
    DataBlockDestroy(zeroed);
}

// Follows a blank from its fields and events through a real compiler run to the program file on
// disk, then loads that file and looks for what the blank contributed. It works in the current
// folder and changes global settings, hence the clean-up at the end.
TEST(BlankCodeCompile, ABlanksCodeReachesTheCompiledProgram)
{
    ASSERT_TRUE(BuiltinsInit());
    const TCompiledFolderSetting savedFolder = CompiledFolderSetting;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    CompiledFolderSetting.Folder = ShortStr(folder);
    CompiledFolderSetting.Flags = 0;
    // The blank's own library, which its click handler comes from.
    CreateDirectoryA("BLANKS", nullptr);
    {
        // The block closes the stream, so the library is complete on disk before the compiler
        // reads it.
        std::ofstream out("BLANKS\\SALES.LVL", std::ios::binary);
        for (const char* line : {"ПРОЦЕДУРА Нажатие(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ"}) {
            std::string text = Cp1251(line);
            // The library text is stored in the DOS code page, while the handler name below is
            // given in 1251. The stream is binary, so the line ends are written out in full.
            AnsiToOemBytes(text.data(), text.size());
            out << text << "\r\n";
        }
    }
    TTestSite site;
    BlankSetOption(site.Model.Header, kBlankOptUseSimilarLib, true);
    TFieldElement& sum = site.Field("Sum", kFieldInput);
    FieldSetDecl(sum, 2);
    site.Field("Sum*2", kFieldOutput);
    site.Model.Events.push_back(std::make_unique<TBlankEvent>("Click"));
    site.Model.Events.back()->SetHandler("BLANKS\\SALES", Cp1251("Нажатие"), 0);

    auto owner = std::make_unique<TRootObject>();
    TBlankCodeBinding binding(owner.get(), site);
    // Installs the hooks through which the compiler asks for the blank's code; without them it
    // would have the added lines alone.
    InstallBlankCodeServices();
    TCompiler* compiler = CreateCompiler(owner.get());
    ASSERT_NE(compiler, nullptr);
    // No file of this name is written here: the source comes from AddLine, and the name later
    // leads to the compiled program's path.
    SetModuleSourceFile(compiler, "BLANKCODE.SRC");
    SetCompilerSourceMode(compiler, true);
    // Sum is not declared in this text; the compiler knows it from the blank's field.
    compiler->AddLine("x = Sum + 1");
    compiler->AddLine(Cp1251("КОНЕЦ"));
    const bool compiled = compiler->Run();
    // The compiler is disposed of and the hooks are cleared before the result is checked, because
    // a failed ASSERT leaves the test at once.
    DisposeObject(compiler);
    ScriptServices.CompileBlankCode = nullptr;
    ScriptData.BlankFieldValue = nullptr;
    ASSERT_TRUE(compiled);

    ShortStr path;
    GetCompiledProgramPath(ShortStr("BLANKCODE.SRC"), path);
    TCompiledProgram* program = CreateProgramFileHolder();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(LoadCompiledProgram(program, path, 0), LoadOk);
    // The input field and the event must be entries with code of their own; the output field Sum*2
    // is looked up among the handlers instead.
    for (const char* entry : {"Sum", "_M:Click"}) {
        TProgramEntry* found = FindProgramEntry(program->Entries, entry);
        ASSERT_NE(found, nullptr) << entry;
        EXPECT_FALSE(found->Code.empty()) << entry;
    }
    EXPECT_NE(FindProgramEntry(program->Handlers, "Sum*2"), nullptr);
    DisposeObject(program);
    DeleteFileA(path.Str().c_str());
    DeleteFileA("BLANKS\\SALES.LVL");
    RemoveDirectoryA("BLANKS");
    CompiledFolderSetting = savedFolder;
    BuiltinsDone();
}
