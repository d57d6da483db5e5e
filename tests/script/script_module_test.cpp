// The module base: lines, positions, message completion, nesting, element
// values and RunModule.
#include "script_test_support.h"

#include "script/compiler/lexer.h"
#include "script/compiler/script_library_scan.h"
#include "script/runtime/run_context.h"

class ScriptModuleTest : public ScriptTest {};

TEST_F(ScriptModuleTest, LinesAndPositions)
{
    TScriptModule* empty = Module();
    ShortStr line = "stale";
    EXPECT_EQ(empty->LineCount(), 0);
    // A line that does not exist makes ReadLine fail and empty its output, so a caller cannot
    // mistake the old text for a line.
    EXPECT_FALSE(empty->ReadLine(line, 255, 0, 1));
    EXPECT_TRUE(line.Empty());

    TScriptModule* module = Module({"first", "second"});
    EXPECT_EQ(module->LineCount(), 2);
    EXPECT_TRUE(module->ReadLine(line, 3, 0, 2));
    EXPECT_EQ(line.Str(), "sec");
    // Setting the position also loads that line into the global SourceLine, which the lexer reads.
    EXPECT_TRUE(module->SetPosition(2, 4));
    EXPECT_EQ(SourceLine.Str(), "second");
    std::int32_t l = 0, c = 0;
    module->GetPosition(l, c);
    EXPECT_EQ(l, 2);
    EXPECT_EQ(c, 4);
    EXPECT_FALSE(module->SetPosition(3, 1));
    EXPECT_TRUE(SourceLine.Empty());
}

TEST_F(ScriptModuleTest, MessagesCarryFileAndPositionOrDeclarationName)
{
    TScriptModule* module = Module();
    SetModuleSourceFile(module, "C:\\BLANKS\\SALES.BLW");
    AssignHeapStr(module->DeclarationName, "TOTAL");
    SourceLineNo = 0;
    SourceColumn = 12;
    ReportCompileError(module, "bad");
    SourceLineNo = 27;
    SourceColumn = 3;
    ReportRuntimeError(module, "worse");
    const auto& messages = ScriptMessages().Messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->FileView(), "C:\\BLANKS\\SALES.BLW;TOTAL");
    EXPECT_EQ(messages[0]->Column, 12);
    EXPECT_EQ(messages[1]->FileView(), "C:\\BLANKS\\SALES.BLW");
    EXPECT_EQ(messages[1]->Line, 27);
}

TEST_F(ScriptModuleTest, NestedModulesShareTheRunAndOwnTheirLines)
{
    TScriptModule* outer = Module();
    // The child takes over its parent's run state, stop block and global variables as the same
    // pointers, while its source lines are its own. It was not made by Module(), so the fixture
    // does not free it and the test must.
    TScriptModule* library = CreateScriptModule(nullptr, "LIB", ModuleKindLibrary, outer);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->RunState, outer->RunState);
    EXPECT_EQ(library->StopBlock, outer->StopBlock);
    EXPECT_EQ(library->GlobalVariables, outer->GlobalVariables);
    EXPECT_NE(library->SourceLines, outer->SourceLines);
    // The last error is shared by the run: set through the child it is read through the parent,
    // and cleared through the parent it is empty for the child.
    SetLastError(library, "failed");
    ShortStr error;
    GetLastError(outer, error);
    EXPECT_EQ(error.Str(), "failed");
    SetLastError(outer, "");
    GetLastError(library, error);
    EXPECT_TRUE(error.Empty());
    DisposeObject(library);
    EXPECT_NE(outer->RunState, nullptr);  // the parent's parts survive its child

    // Without a parent the module has to create its own run state, and it counts as the outermost
    // one.
    TScriptModule* alone = CreateScriptModule(nullptr, "LONE", ModuleKindLibrary, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(alone->IsOutermost());
    EXPECT_NE(alone->RunState, nullptr);
    DisposeObject(alone);
}

TEST_F(ScriptModuleTest, FieldNamesMustStartLikeIdentifiers)
{
    TScriptModule* module = Module();
    // The path to the element has a single step, a field access, so the name is checked as a field
    // name.
    const std::uint8_t field[1] = {ElementField};
    ValueBuffer value;
    ValueType type = TypeNumber;
    // The name fails on its first character, and the first message quotes just that "1". One bad
    // name yields two messages, a runtime error followed by a compile error, and the order matters
    // to the checks below.
    EXPECT_FALSE(module->PutElementValue("1abc", field, value, type));
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], FormatShort1(LoadResString(22190), "1").Str());
    EXPECT_EQ(texts[1], Text(22227));
    EXPECT_EQ(ScriptMessages().Messages[0]->Severity, SeverityRuntimeError);
    EXPECT_EQ(ScriptMessages().Messages[1]->Severity, SeverityCompileError);
}

namespace {

// Kept outside the variable because the module owns that object; the count can be read whatever
// happens to it.
int FinishCalls = 0;

class CountingVariable : public TTypedValue {
public:
    bool Finish() override
    {
        ++FinishCalls;
        return true;
    }
};

// Takes the place of the line runner: it reports one error and fails, so the test sees what
// RunModule does after a failure.
bool FailingRun(TScriptModule* module)
{
    ReportRuntimeError(module, "run failed");
    return false;
}

}  // namespace

TEST_F(ScriptModuleTest, RunModuleFinishesEvenAFailedRunAndClearsTheStopBlock)
{
    TScriptModule* module = Module({"x"});
    auto* variable = new CountingVariable;
    variable->Name = NewHeapStr("v");
    module->OwnVariables->AddItem(variable);
    // Set beforehand, so the 0 expected after the run proves that RunModule cleared it.
    module->StopBlock[0] = 1;
    ReportNote(module, "earlier run");
    // RunModule reaches the line runner through this table. SetUp assigns a new table for each
    // test, so the failing runner does not outlive this one.
    ScriptServices.RunModuleLines = FailingRun;
    FinishCalls = 0;
    EXPECT_FALSE(RunModule(module));
    // Finish must be called exactly once although the run failed; a variable that closes something
    // in Finish relies on that.
    EXPECT_EQ(FinishCalls, 1);
    EXPECT_EQ(module->StopBlock[0], 0);
    ASSERT_EQ(MessageTexts(), std::vector<std::string>{"run failed"});  // the earlier run's note is gone
}

TEST_F(ScriptModuleTest, NamedObjectsReplaceAndDetach)
{
    TScriptModule* module = Module();
    TRootObject* borrowed = new TRootObject;
    EXPECT_TRUE(AddNamedObject(module, "x", borrowed, NamedObjectBorrowed));
    // The same name replaces the entry, so the count stays at 1. A borrowed object is let go
    // without being deleted, which is why the test can delete it at the end.
    EXPECT_TRUE(AddNamedObject(module, "x", new TRootObject, NamedObjectRequired));
    EXPECT_EQ(module->NamedObjects->Count, 1);
    // The required kind refuses a null object.
    EXPECT_FALSE(AddNamedObject(module, "y", nullptr, NamedObjectRequired));
    delete borrowed;  // detached, not freed, by the replacement
}

TEST_F(ScriptModuleTest, RoutinesAreFoundByNameAndLibraryMask)
{
    TScriptModule* module = Module();
    // Three routines share one name and differ only in their library mask, so a search by name
    // alone could not tell them apart.
    TRoutineEntry* first = TRoutineEntry::Create("Calc", TypeNumber, 0x1);
    TRoutineEntry* second = TRoutineEntry::Create("Calc", TypeNumber, 0x4);
    TRoutineEntry* plain = TRoutineEntry::Create("Calc", TypeNumber, 0);
    module->GlobalRoutines->AddItem(first);
    module->GlobalRoutines->AddItem(second);
    module->GlobalRoutines->AddItem(plain);
    EXPECT_EQ(module->GlobalRoutines->Count, 3);
    // None of them is a library routine.
    EXPECT_TRUE(ForEachLibraryRoutine(module, 2));
    EXPECT_EQ(module->OwnRoutines->Count, 0);
    module->OwnRoutines->AddItem(second);
    module->OwnRoutines->AddItem(plain);

    // A plain module searches with mask 0.
    TRoutineEntry* found = nullptr;
    std::int32_t index = 0;
    ASSERT_TRUE(FindRoutine(module, "Calc", found, index));
    // The entry with mask 0x4 comes first in the list but does not match mask 0, so the search
    // goes on to the plain one.
    EXPECT_EQ(found, plain);
    // Names are compared with case: "calc" is not "Calc".
    EXPECT_FALSE(FindRoutine(module, "calc", found, index));

    // A library module tries its library's mask first.
    TRoutineEntry* library = TRoutineEntry::Create("LIB", TypeNone, 0x4);
    module->Kind = ModuleKindLibrary;
    module->LibraryDescriptor = library;
    // The library's mask 0x4 selects the second entry. After it becomes 0x10 no entry matches, and
    // the search falls back to mask 0 and finds the plain one.
    ASSERT_TRUE(FindRoutine(module, "Calc", found, index));
    EXPECT_EQ(found, second);
    library->LibraryMask = 0x10;
    ASSERT_TRUE(FindRoutine(module, "Calc", found, index));
    EXPECT_EQ(found, plain);
    // The module must stop pointing at the descriptor before the descriptor is disposed, or
    // TearDown would free a module that holds a dangling pointer.
    module->Kind = ModuleKindProgram;
    module->LibraryDescriptor = nullptr;
    DisposeObject(library);
}

// A library number sees the routines of its own library and of the
// libraries that it imported, each once.
TEST_F(ScriptModuleTest, LibraryRoutinesVisibleToALibraryNumber)
{
    TScriptModule* module = Module();
    // Adds a routine to the global list and returns it, so a search result can be compared by
    // pointer. The importers are the numbers of the libraries that imported it.
    const auto routine = [&](const char* name, std::int32_t library, std::vector<std::int32_t> importers) {
        auto* r = new TLibraryRoutine;
        r->Name = NewHeapStr(name);
        TypedValueSetType(*r, TypeNumber);
        r->LibraryNumber = library;
        r->Importers = std::move(importers);
        module->GlobalRoutines->AddItem(r);
        return r;
    };
    TLibraryRoutine* own = routine("Own", 2, {});
    TLibraryRoutine* imported = routine("Imported", 0, {2});
    // Library 1 owns this one and only library 3 imports it, so library 2 must not see it.
    routine("Foreign", 1, {3});
    routine("Other", 3, {});
    ASSERT_TRUE(ForEachLibraryRoutine(module, 2));
    // The second pass repeats the first on purpose. Both visible routines are already in the
    // module's own list, so the count must stay at 2 and not become 4.
    ASSERT_TRUE(ForEachLibraryRoutine(module, 2));
    ASSERT_EQ(module->OwnRoutines->Count, 2);
    TRoutineEntry* found = nullptr;
    std::int32_t index = 0;
    ASSERT_TRUE(FindRoutine(module, "Own", found, index));
    EXPECT_EQ(found, own);
    ASSERT_TRUE(FindRoutine(module, "Imported", found, index));
    EXPECT_EQ(found, imported);
    EXPECT_FALSE(FindRoutine(module, "Foreign", found, index));
}
