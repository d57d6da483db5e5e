// What the compiler makes of a blank's entries and of the handler
// declarations of record list windows: routine references with their
// checks, declarations parsed, compiled and loaded back, and a blank's
// fields, formulae, events and library compiled into a program file.
#include "builtins_support.h"

#include <cstdio>
#include <fstream>
#include <functional>

#include "core/code_page.h"
#include "core/global_memory_stream.h"
#include "script/compiler/compiler.h"
#include "script/compiler/form_entries.h"
#include "script/compiler/handler_declarations.h"
#include "script/compiler/handler_reference.h"
#include "script/compiler/symbol_table.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"

namespace {

// The routines a blank or a record list names as handlers.
const std::vector<std::string> kHandlerLibrary = {
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Проверка(ПЕРЕМЕННАЯ СТРОКА: s)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отметка(ПЕРЕМЕННАЯ ЛОГИЧЕСКОЕ: b)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Количество(ПЕРЕМЕННАЯ ЧИСЛО: n)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЧИСЛО: НеЛогика(ПЕРЕМЕННАЯ СТРОКА: s)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Два(ПЕРЕМЕННАЯ СТРОКА: s; ПЕРЕМЕННАЯ СТРОКА: t)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: ПоЗначению(СТРОКА: s)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ТИП_РАБ_ТАБЛИЦА ЛОГИЧЕСКОЕ: Команда(ПЕРЕМЕННАЯ СТРОКА: s)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА Событие(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА ЛОГИЧЕСКОЕ: СобытиеФункция(СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА СобытиеДва(СТРОКА: a, b)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПРОЦЕДУРА СобытиеСсылка(ПЕРЕМЕННАЯ СТРОКА: a, b, c)", "КОНЕЦ_ПРОЦЕДУРЫ",
    "ПЕРЕМЕННАЯ ЧИСЛО: Переменная",
};

// A compiler that runs a pass of the test while it compiles.
class TPassCompiler : public TCompiler {
public:
    std::function<bool(TCompiler*)> Pass;
};

// The entries of one blank, handed over as the blank compile service does.
struct BlankEntry {
    // Hand converts this to the code page and passes it as the element's name. For a library entry
    // it is the library itself, as in FEHAND.
    std::string name;
    TElementEntry entry;
};

}  // namespace

// Fixture for tests that compile in the current folder against the library file FEHAND.LVL. It
// owns three things that outlive single helper calls: the current compiler, the heap texts that
// entries point to, and the names of the files to delete. TearDown releases them, so a test can
// copy entries freely and never frees their texts itself.
class FormEntries : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // The setting is global to the process, so it is saved before the next lines overwrite it.
        // Compiled programs then land in the current folder.
        savedFolder_ = CompiledFolderSetting;
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        CompiledFolderSetting.Folder = ShortStr(folder);
        CompiledFolderSetting.Flags = 0;
        Library("FEHAND.LVL", kHandlerLibrary);
    }
    void TearDown() override
    {
        // The callback set by the blank test reads that test's local data through a static
        // pointer, so it must be gone before anything else can compile.
        ScriptServices.CompileBlankCode = nullptr;
        // The compiler goes before the texts, so that nothing it may still hold points to freed
        // memory.
        DisposeObject(compiler_);
        for (HeapStr text : texts_)
            DisposeHeapStr(text);
        // The path is asked for while the test's folder setting is still in force. After the
        // restore on the next line it could name another file.
        DeleteFileA(ProgramFile().c_str());
        CompiledFolderSetting = savedFolder_;
        for (const std::string& file : files_)
            std::remove(file.c_str());
        RegistryTest::TearDown();
    }
    // Writes a library file and notes its name, so that TearDown deletes it. A library written by
    // other means would stay in the folder.
    void Library(const std::string& name, const std::vector<std::string>& lines)
    {
        WriteLibraryFile(name, lines);
        files_.push_back(name);
    }
    // A compiler with the handler library imported, not run.
    TCompiler* Compiler()
    {
        // The previous compiler is disposed of here, so a pointer from an earlier call is dead
        // after the next one.
        DisposeObject(compiler_);
        auto* compiler = new TPassCompiler;
        // Stored before construction is checked, so TearDown disposes of the object even when the
        // check fails. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
        // function that returns a value.
        compiler_ = compiler;
        EXPECT_TRUE(ConstructCompiler(compiler, nullptr, CompilerMain, nullptr));
        // ProgramFile derives its path from the same source name; the two must be changed
        // together.
        SetModuleSourceFile(compiler, "FORM.SRC");
        return compiler;
    }
    std::string ProgramFile()
    {
        ShortStr path;
        GetCompiledProgramPath(ShortStr("FORM.SRC"), path);
        return std::string(path.View());
    }
    // Searches the collected messages for the fixed part of a text. When the text has no %s, find
    // returns npos and substr keeps it whole. Messages pile up, so callers clear them before the
    // step they check, or an older message could satisfy the search.
    bool HasMessageContaining(std::uint16_t id)
    {
        // A formatted text is known by what stands before its argument.
        const std::string known = Text(id).substr(0, Text(id).find("%s"));
        for (const std::string& text : MessageTexts())
            if (text.find(known) != std::string::npos)
                return true;
        return false;
    }
    // Converts UTF-8 to the program's code page and registers the new text for disposal in
    // TearDown. Entries hold only the returned value, so copies of an entry share one text.
    HeapStr Heap(const std::string& utf8)
    {
        texts_.push_back(NewHeapStr(Cp(utf8.c_str())));
        return texts_.back();
    }
    // Builds a field entry whose text names the variable or array element behind it. With an empty
    // routine the handler flag, library and routine keep their defaults; otherwise the routine is
    // looked for in FEHAND.
    TElementEntry Field(std::uint8_t type, std::uint8_t scope, const std::string& text,
                        const std::string& routine = "")
    {
        TElementEntry e;
        e.Kind = ElementField;
        e.Type = type;
        e.Scope = scope;
        e.Text = Heap(text);
        if (!routine.empty()) {
            e.Handler = ElementHasHandler;
            e.Library = Heap("FEHAND");
            e.Routine = Heap(routine);
        }
        return e;
    }
    TElementEntry Formula(const std::string& text)
    {
        TElementEntry e;
        e.Kind = ElementConstant;
        e.Text = Heap(text);
        return e;
    }
    // An empty routine gives an event without a handler, which RefusedEntries expects to be turned
    // down.
    TElementEntry Event(const std::string& routine)
    {
        TElementEntry e;
        e.Kind = ElementEvent;
        e.Text = Heap("ОТКРЫТИЕ");
        if (!routine.empty()) {
            e.Handler = ElementHasHandler;
            e.Library = Heap("FEHAND");
            e.Routine = Heap(routine);
        }
        return e;
    }
    // Passes the entry as raw bytes, so the compiler reads it by the memory layout of
    // TElementEntry. Formulae go through GetElementValue, and fields, events and libraries through
    // PutElementValue. The value and type that come back are dropped; the tests look only at
    // acceptance.
    static bool Hand(TCompiler* compiler, const BlankEntry& e)
    {
        ValueBuffer value;
        ValueType type = TypeNone;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&e.entry);
        const ShortStr name(Cp(e.name.c_str()));
        return e.entry.Kind == ElementConstant ? compiler->GetElementValue(name, bytes, value, type)
                                               : compiler->PutElementValue(name, bytes, value, type);
    }

    TCompiler* compiler_ = nullptr;
    std::vector<HeapStr> texts_;
    TCompiledFolderSetting savedFolder_;
    std::vector<std::string> files_;
};

TEST_F(FormEntries, HandlerReferencesCheckTheRoutine)
{
    // Each row gives the object type the routine must be bound to, the type of its one
    // by-reference parameter, and the expected message, with 0 for acceptance. Отметка takes a
    // logical value, so it passes with TypeLogical and fails with TypeString. Команда is bound to
    // a work table, so it passes only with TypeWorkTable, while the unbound Проверка fails with
    // it.
    const struct { const char* routine; ValueType object, parameter; std::uint16_t error; } cases[] = {
        {"Проверка", TypeNone, TypeString, 0},
        {"Отметка", TypeNone, TypeLogical, 0},
        {"Количество", TypeNone, TypeNumber, 0},
        {"Команда", TypeWorkTable, TypeString, 0},
        {"Отметка", TypeNone, TypeString, TextHandlerParameterKind},
        {"ПоЗначению", TypeNone, TypeString, TextHandlerParameterKind},
        {"НеЛогика", TypeNone, TypeString, TextHandlerNotLogical},
        {"Два", TypeNone, TypeString, TextHandlerParameterCount},
        {"Команда", TypeScriptTable, TypeString, TextNotBoundRoutineTail},
        {"Команда", TypeNone, TypeString, 22042},
        {"Проверка", TypeWorkTable, TypeString, TextNotBoundRoutineTail},
        {"Переменная", TypeNone, TypeString, 22041},
        {"Нет", TypeNone, TypeString, 22044},
    };
    for (const auto& c : cases) {
        ClearScriptMessages();
        // A new compiler for each row restarts the numbering of routines, which is why an accepted
        // reference always gives the number 0.
        TCompiler* compiler = Compiler();
        CodeBytes code;
        const bool ok = CompileHandlerRoutineReference(compiler, code, "FEHAND", c.object, c.parameter, Cp(c.routine));
        EXPECT_EQ(ok, c.error == 0) << c.routine;
        if (c.error == 0) {
            EXPECT_EQ(code, (CodeBytes {0, 0})) << c.routine;  // the first routine numbered
        } else {
            EXPECT_TRUE(code.empty());
            EXPECT_TRUE(HasMessageContaining(c.error)) << c.routine << " " << ::testing::PrintToString(MessageTexts());
        }
    }
    // An event handler must be a procedure with three strings passed by value. Проверка breaks
    // more than one of these rules; the test asks only that the message about its being a function
    // is among those given.
    const struct { const char* routine; std::uint16_t error; } events[] = {
        {"Событие", 0},
        {"СобытиеФункция", TextEventNotProcedure},
        {"СобытиеДва", TextEventParameterCount},
        {"СобытиеСсылка", TextEventParameterKind},
        {"Проверка", TextEventNotProcedure},
    };
    for (const auto& c : events) {
        ClearScriptMessages();
        CodeBytes code;
        EXPECT_EQ(CompileTextHandlerReference(Compiler(), code, "FEHAND", Cp(c.routine)), c.error == 0) << c.routine;
        EXPECT_EQ(code.size(), c.error == 0 ? 2u : 0u);
        if (c.error != 0) {
            EXPECT_TRUE(HasMessageContaining(c.error)) << c.routine;
        }
    }
    // Two references number two routines once each.
    TCompiler* compiler = Compiler();
    // Each reference appends a two-byte number, low byte first. The three calls give 0, 1 and 0
    // again, because the repeated Проверка reuses its number: bytes 0 0, 1 0, 0 0.
    CodeBytes code;
    ASSERT_TRUE(CompileHandlerRoutineReference(compiler, code, "FEHAND", TypeNone, TypeString, Cp("Проверка")));
    ASSERT_TRUE(CompileHandlerRoutineReference(compiler, code, "FEHAND", TypeNone, TypeLogical, Cp("Отметка")));
    ASSERT_TRUE(CompileHandlerRoutineReference(compiler, code, "FEHAND", TypeNone, TypeString, Cp("Проверка")));
    EXPECT_EQ(code, (CodeBytes {0, 0, 1, 0, 0, 0}));
}

TEST_F(FormEntries, HandlerDeclarationsParsedCompiledAndLoadedBack)
{
    // Five declarations, of which four are kept. Both cases of Д stand for the insert handler, and
    // Wide is the one that is dropped.
    const std::string list = Cp("Д: (\"FEHAND\", \"Проверка\"), д: (\"FEHAND\", \"Проверка\"), "
                                "Wide: (\"FEHAND\", \"Проверка\"), Жирный: (\"FEHAND\", \"Отметка\"), "
                                "Ф: (\"FEHAND\", \"Команда\")");
    // Direct execution keeps the names; the Latin word is dropped.
    TScriptModule* module = Module();
    SetLexerText(ShortStr(list));
    TListHandlers direct;
    // One call parses one declaration, and the comma accepted in the condition leads to the next,
    // so the loop ends at the first declaration without a comma after it.
    do
        ASSERT_TRUE(ParseHandlerDecl(module, direct)) << ::testing::PrintToString(MessageTexts());
    while (AcceptChar(module, ','));
    ASSERT_EQ(direct.size(), 4u);
    EXPECT_EQ(direct[0]->Kind, HandlerInsert);
    EXPECT_EQ(direct[1]->Kind, HandlerInsert);
    EXPECT_EQ(direct[2]->Kind, HandlerMark);
    // Direct execution keeps the written word in the name, whereas handlers loaded from a compiled
    // block are named by the number of their kind.
    EXPECT_EQ(direct[3]->Name, Cp("_Handler_Ф"));
    EXPECT_EQ(direct[3]->Routine, Cp("Команда"));
    // With two handlers of one kind the search returns the first.
    EXPECT_EQ(FindListHandler(direct, HandlerInsert), direct[0].get());

    // A compile keeps the references, and the block loads back.
    TCompiler* compiler = Compiler();
    // The first loop has used up the lexer text, so it is set again for the compiler.
    SetLexerText(ShortStr(list));
    std::vector<std::uint8_t> block;
    std::uint8_t count = 0;
    // The list's object type is a work table, which Команда needs for Ф. The unbound routines of
    // the insert and mark handlers are accepted all the same.
    do
        ASSERT_TRUE(CompileHandlerDecl(compiler, block, count, TypeWorkTable)) << ::testing::PrintToString(MessageTexts());
    while (AcceptChar(compiler, ','));
    EXPECT_EQ(count, 4);
    // The number of handlers goes in front of their data as one byte, which is the layout
    // LoadHandlers takes back.
    block.insert(block.begin(), count);
    std::unique_ptr<TGlobalMemoryStream> stream(TGlobalMemoryStream::Init(64, 64));
    stream->Write(block.data(), static_cast<std::uint16_t>(block.size()));
    // Writing left the position at the end, and loading starts from the current position.
    stream->Seek(0);
    TListHandlers loaded;
    ASSERT_TRUE(LoadHandlers(*stream, compiler, loaded));
    ASSERT_EQ(loaded.size(), 4u);
    const std::uint8_t kinds[] = {HandlerInsert, HandlerInsert, HandlerMark, HandlerCommand1};
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i]->Kind, kinds[i]);
        EXPECT_EQ(loaded[i]->Name, "_Handler_" + std::to_string(kinds[i]));
        EXPECT_EQ(loaded[i]->CompiledCall.size(), 2u);
    }
    EXPECT_EQ(loaded[0]->CompiledCall, loaded[1]->CompiledCall);  // one routine, one number

    // Syntax and reference errors; a dropped word's routine must still exist.
    const struct { const char* text; std::uint16_t error; } bad[] = {
        {"Д (\"FEHAND\", \"Проверка\")", TextExpected},
        {"Д: \"FEHAND\", \"Проверка\")", TextExpected},
        {"Д: (\"FEHAND\", 5)", TextUnexpectedToken},
        {"Д: (\"FEHAND\", \"Проверка\"", TextExpected},
        {"W: (\"FEHAND\", \"Нет\")", 22044},
        {"Ж: (\"FEHAND\", \"Проверка\")", TextHandlerParameterKind},
        {"С: (\"FEHAND\", \"Проверка\")", TextNotBoundRoutineTail},
    };
    for (const auto& c : bad) {
        ClearScriptMessages();
        TCompiler* again = Compiler();
        SetLexerText(ShortStr(Cp(c.text)));
        std::vector<std::uint8_t> none;
        std::uint8_t noCount = 0;
        EXPECT_FALSE(CompileHandlerDecl(again, none, noCount, TypeWorkTable)) << c.text;
        EXPECT_TRUE(HasMessageContaining(c.error)) << c.text << " " << ::testing::PrintToString(MessageTexts());
        // A refused declaration must not be counted, since the count is written in front of the
        // block.
        EXPECT_EQ(noCount, 0);
    }
}

TEST_F(FormEntries, ABlanksEntriesCompileIntoTheProgramFile)
{
    TElementEntry library;
    library.Kind = ElementLibrary;
    // Only Поле2 and the event name a routine, so the finished program is expected to hold two
    // routines, Проверка and Событие, although the entries are handed over twice. The library
    // comes first because the later entries refer to its routines.
    const std::vector<BlankEntry> blank = {
        {"FEHAND", library},
        {"Поле1", Field(TypeNumber, ElementScopeLocal, "Сумма")},
        {"Поле2", Field(TypeString, ElementScopeGlobal, "Имя", "Проверка")},
        {"Поле3", Field(TypeNumber, ElementScopeGlobal, "м!1")},
        {"Ф1", Formula("м!1")},
        {"Ф2", Formula("м!Сумма")},
        {"Ф3", Formula("м[1+1]")},
        {"Ф4", Formula("м[2]")},
        {"Ф1", Formula("Сумма * 2")},   // a second formula of one name
        {"Открытие", Event("Событие")},
    };
    // The lambda below captures nothing and reaches the test's data through these statics. They
    // are assigned separately from their declaration, so that a repeated run of the test in one
    // process starts afresh.
    static const std::vector<BlankEntry>* handed;
    static int passes;
    handed = &blank;
    passes = 0;
    ScriptServices.CompileBlankCode = [](TScriptContext* module, int mode) {
        ++passes;
        auto* compiler = AsCompiler(module);
        // Library entries are handed over only when mode is 0, the others in every pass. The first
        // refused entry ends the pass with a failure.
        for (const BlankEntry& e : *handed)
            if ((mode == 0 || e.entry.Kind != ElementLibrary) && !Hand(compiler, e))
                return false;
        return true;
    };
    TCompiler* compiler = Compiler();
    SetCompilerSourceMode(compiler, true);
    SetCompilerOptions(compiler, 5);
    // The source declares neither Сумма nor м. Both names must come from the blank's fields, so
    // this line compiles only if the entries have been taken in.
    compiler->AddLine(Cp("x = Сумма + м!1"));
    compiler->AddLine(Text(17073));
    ASSERT_TRUE(compiler->Run()) << ::testing::PrintToString(MessageTexts());
    EXPECT_EQ(passes, 2);

    TSymbolEntry* symbol = nullptr;
    std::int32_t index = 0;
    ASSERT_TRUE(FindSymbol(compiler->Symbols, Cp("Имя"), symbol, index));
    EXPECT_EQ(symbol->Kind, SymbolGlobalVariable);
    EXPECT_EQ(symbol->Symbol->Type, TypeString);
    ASSERT_TRUE(FindSymbol(compiler->Symbols, Cp("Сумма"), symbol, index));
    EXPECT_EQ(symbol->Kind, SymbolLocalVariable);
    // The field's text was м!1, an element; what it declares is the whole array м.
    ASSERT_TRUE(FindSymbol(compiler->Symbols, Cp("м"), symbol, index));
    EXPECT_EQ(symbol->Kind, SymbolGlobalArray);

    TCompiledProgram* loaded = CreateProgramFileHolder();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(LoadCompiledProgram(loaded, ShortStr(ProgramFile()), 0), LoadOk);
    // Fields keep their value type in the program file, while an event has none.
    const struct { const char* name; ValueType type; } entries[] = {
        {"Поле1", TypeNumber}, {"Поле2", TypeString}, {"Поле3", TypeNumber}, {"Открытие", TypeNone}};
    for (const auto& e : entries) {
        TProgramEntry* entry = FindProgramEntry(loaded->Entries, Cp(e.name));
        ASSERT_NE(entry, nullptr) << e.name;
        EXPECT_EQ(entry->Type, e.type) << e.name;
        EXPECT_FALSE(entry->Code.empty());
    }
    // The flag marks a formula that is just an array element with a fixed key: м!1 and м[2] have
    // it, the computed м[1+1] does not. Ф1 was given twice, and the flag shows that the entry
    // found is the first, м!1, and not Сумма * 2.
    const struct { const char* name; std::uint16_t flags; } formulae[] = {
        {"Ф1", FormulaConstantElement}, {"Ф2", 0}, {"Ф3", 0}, {"Ф4", FormulaConstantElement}};
    for (const auto& f : formulae) {
        // Formulae are stored among the handlers, apart from the fields and events looked up
        // above.
        TProgramEntry* handler = FindProgramEntry(loaded->Handlers, Cp(f.name));
        ASSERT_NE(handler, nullptr) << f.name;
        EXPECT_EQ(handler->Flags, f.flags) << f.name;
    }
    // The handler routines were compiled into the program.
    EXPECT_EQ(loaded->Routines.size(), 2u);
    DisposeObject(loaded);
}

TEST_F(FormEntries, RefusedEntries)
{
    // An error of 0 means that the entry is accepted, and 0xFFFF that it is refused without the
    // message being checked. A field may share the name of the library's variable Переменная, but
    // not that of its routine Проверка, with or without an element key.
    const struct { BlankEntry entry; std::uint16_t error; } cases[] = {
        {{"П", Field(TypeNumber, ElementScopeGlobal, "1abc")}, TextBadFieldName},
        {{"П", Field(TypeNumber, ElementScopeGlobal, "f.x")}, TextBadFieldName},
        {{"П", Field(TypeNumber, ElementScopeGlobal, "Переменная")}, 0},   // the library's global
        {{"П", Field(TypeNumber, ElementScopeGlobal, "Проверка")}, TextBadFieldName},
        {{"П", Field(TypeNumber, ElementScopeGlobal, "Проверка!1")}, TextBadFieldName},
        {{"П", Field(TypeString, ElementScopeLocal, "Имя", "Количество")}, TextHandlerParameterKind},
        {{"С", Event("")}, TextEmptyElement},
        {{"С", Event("Проверка")}, TextEventNotProcedure},
        {{"  ", Formula("1")}, TextEmptyElement},
        {{"Ф", Formula("1 +")}, 0xFFFF},
    };
    for (const auto& c : cases) {
        ClearScriptMessages();
        TCompiler* compiler = Compiler();
        TElementEntry library;
        library.Kind = ElementLibrary;
        // The library goes in first, so that its names are known when the entry under test is
        // checked against them.
        ASSERT_TRUE(Hand(compiler, {"FEHAND", library}));
        EXPECT_EQ(Hand(compiler, c.entry), c.error == 0) << c.entry.name << " " << int(c.error);
        if (c.error != 0 && c.error != 0xFFFF) {
            EXPECT_TRUE(HasMessageContaining(c.error)) << int(c.error) << " " << ::testing::PrintToString(MessageTexts());
        }
    }
}
