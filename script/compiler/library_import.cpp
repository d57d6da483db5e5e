// Library import at compile time.
#include "script/compiler/library_import.h"

#include <algorithm>
#include <memory>

#include "core/buf_file_stream.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "script/compiler/builtin_descriptors.h"
#include "script/compiler/compiler.h"
#include "script/compiler/constants.h"
#include "script/compiler/expression_compiler.h"
#include "script/compiler/lexer.h"
#include "script/compiler/compiled_library.h"
#include "script/compiler/script_library.h"
#include "script/compiler/statement_compiler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_messages.h"

namespace {

// The word "or" in the list of expected declaration keywords.
constexpr std::uint16_t TextOrInList = 14647;
constexpr std::size_t MaxSourceLines = 0xFFFF;

void Error(TCompiler* compiler, std::string_view text) { ReportCompileError(compiler, ShortStr(text)); }

// ImportLibrary and ReadLibrary both turn a library name into its path here. The result must be
// the same text each time, because it is compared with the stored paths and is the key of the
// shared line store.
std::string LibrarySourcePath(std::string_view name)
{
    ShortStr path;
    GetLibrarySourcePath(ShortStr(name), path);
    return std::string(path.View());
}

// With LVCFirst the compiled library beside the source wins; without it
// the source, and the compiled library only when the source is missing.
bool ChooseLibraryFile(const std::string& path, bool lvcFirst, ShortStr& file)
{
    ShortStr compiled, source;
    ForceFileExt(ShortStr(path), "LVC", compiled);
    ForceFileExt(ShortStr(path), "LVL", source);
    // With LVCFirst the source candidate is the name forced to the LVL extension. Without it the
    // path is tested exactly as given, whatever its extension.
    if (lvcFirst)
        file = FileExistsShort(compiled) ? compiled : source;
    else
        file = FileExistsShort(ShortStr(path)) ? ShortStr(path) : compiled;
    // Each branch tests only its preferred file, so the fallback may be missing too. This last
    // test covers both cases.
    return FileExistsShort(file);
}

// Every line of the file (source as text, compiled library through its
// reader), at most 255 characters each.
bool ReadLibraryLines(const ShortStr& file, bool cp866, std::vector<std::string>& lines)
{
    std::unique_ptr<TSourceReader> reader = OpenSourceReader(file, FileModeRead | FileFlagNoRetry, cp866);
    if (!reader)
        return false;
    ShortStr line;
    while (!reader->AtEnd() && reader->ReadLine(line))
        lines.emplace_back(line.View());
    return true;
}

}  // namespace

// True when the line, after leading spaces and tabs, begins with the keyword as a whole word. The
// comparison is exact, including letter case. A keyword that ends the line counts, since there is
// no following character to test; otherwise IsWordEnd must accept the next one, so a longer word
// that merely begins with the keyword does not match. On an empty or blank line the compared part
// is empty.
bool LineStartsWithKeyword(std::string_view line, std::uint16_t keyword)
{
    const ShortStr word = LoadResString(keyword);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (line.substr(i, word.View().size()) != word.View())
        return false;
    const std::size_t after = i + word.View().size();
    return after >= line.size() || IsWordEnd(line[after]);
}

namespace {

// Reads one library's declarations into its own table and the importer's.
class TLibraryCompiler : public TCompiler {
public:
    // Option bits of the library file, copied into each routine symbol. Here 0x40 refuses blocks,
    // and 0x20 and 0x10 decide between a warning and an error for a line that is no declaration.
    std::uint32_t LibraryOptions = 0;
    // Bits passed on from ReadLibrary: 4 makes ImportList pass over its line, and 8 lets
    // unrecognised lines through without consulting LibraryOptions.
    int Mode = 0;
    // Written into every symbol as its Source. It equals the key of this library's text in
    // Shared->LibraryLines, so a symbol's line number can be matched to its text.
    std::string Path;
    std::vector<TSymbolEntry*> Declared;  // entries shown in both tables

    // The body of this destructor runs before that of the base class, so Symbols can still be
    // used. Each view leaves the table before it is disposed, which keeps the table free of
    // dangling entries. The symbols live on in the importer's table.
    ~TLibraryCompiler() noexcept(false) override
    {
        for (TSymbolEntry* entry : Declared) {
            Symbols->Remove(entry);
            DisposeObject(entry);
        }
    }

    bool Scan();

private:
    bool NameIsFree(std::string_view name);
    bool Enter(std::uint8_t kind, TSymbol* symbol, bool ownTable);
    bool VariableDeclaration();
    bool ConstantDeclaration();
    bool RoutineDeclaration();
    bool ImportList();
    bool SkipToLineStartingWith(std::initializer_list<std::uint16_t> ends, bool routineBody);
    bool UnrecognisedLine();
    void NextLine() { SourceColumn = std::uint8_t(SourceLine.Length() + 1); }
};

// Looks in both tables, because a name may be known to only one of them. The clash is reported
// here, so a caller has only to return false.
bool TLibraryCompiler::NameIsFree(std::string_view name)
{
    TSymbolEntry* existing = nullptr;
    std::int32_t index = 0;
    if (FindSymbol(Symbols, name, existing, index) || FindSymbol(Importer->Symbols, name, existing, index)) {
        ReportSymbolClash(this, name, existing);
        return false;
    }
    return true;
}

// Enters the symbol into the importer's table (which owns it) and, for
// the library's own later declarations, into this table too.
bool TLibraryCompiler::Enter(std::uint8_t kind, TSymbol* symbol, bool ownTable)
{
    symbol->Source = Path;
    symbol->Line = SourceLineNo;
    if (!NameIsFree(symbol->Name)) {
        delete symbol;
        return false;
    }
    if (!DeclareSymbol(Importer, kind, symbol))
        return false;
    if (!ownTable)
        return true;
    auto* view = new (std::nothrow) TSymbolEntry(kind, symbol, false);
    if (view == nullptr)
        return false;
    TSymbolEntry* existing = nullptr;
    std::int32_t index = 0;
    // NameIsFree has already shown that the name is absent. The search is repeated for the index
    // alone, the place where the new entry is to be inserted.
    FindSymbol(Symbols, symbol->Name, existing, index);
    Symbols->InsertAt(index, view);
    Declared.push_back(view);
    return true;
}

// Accepts three forms: a type, a colon and a name; a name followed by "!" or "[]" for an array;
// and a name, "=" and an expression. The type must be tried first, since the other two forms start
// with an identifier.
bool TLibraryCompiler::VariableDeclaration()
{
    ValueType type = TypeNone;
    if (ReadTypeKeyword(this, type) || AcceptObjectTypeKeyword(this, type)) {
        ShortStr name;
        if (!ExpectChar(this, ':') || !ReadIdentifier(this, name, ShortNameLimit))
            return false;
        auto* symbol = new TInitializedVariableSymbol;
        symbol->Name = std::string(name.View());
        symbol->Type = type;
        // The slot is the counter's value before it is raised: with 5 variables so far, this one
        // gets slot 5 and the counter becomes 6. The counter is in the shared state, so numbering
        // runs on across libraries. Arrays are numbered by a counter of their own.
        symbol->Slot = Shared->GlobalVariableCount;
        if (!Enter(SymbolGlobalVariable, symbol, true))
            return false;
        ++Shared->GlobalVariableCount;
        return true;
    }
    ShortStr name;
    if (!ReadIdentifier(this, name, ShortNameLimit))
        return false;
    if (AcceptChar(this, '!') || (AcceptChar(this, '[') && ExpectChar(this, ']'))) {
        auto* symbol = new TVariableSymbol;
        symbol->Name = std::string(name.View());
        symbol->Type = TypeArray;
        symbol->Slot = Shared->GlobalArrayCount;
        // With false the array is entered in the importer's table only, not in this library's own.
        // A second declaration of the name is still caught, because NameIsFree searches both
        // tables.
        if (!Enter(SymbolGlobalArray, symbol, false))
            return false;
        ++Shared->GlobalArrayCount;
        return true;
    }
    if (!ExpectChar(this, '='))
        return false;
    // The initial value stays on its line.
    LinesContinue = false;
    CodeBytes code;
    ValueType found = TypeNone;
    const bool ok = CompileExpression(this, code, found);
    // Restored before the result is looked at, so that a failed expression cannot leave the
    // scanner confined to one line.
    LinesContinue = true;
    if (!ok)
        return false;
    auto* symbol = new TInitializedVariableSymbol;
    symbol->Name = std::string(name.View());
    // The variable has no declared type in this form; it takes the type the expression was found
    // to have. The expression is kept as code in the symbol and not evaluated here.
    symbol->Type = found;
    symbol->Slot = Shared->GlobalVariableCount;
    symbol->HasInitialCode = true;
    symbol->InitialCode = std::move(code);
    if (!Enter(SymbolGlobalVariable, symbol, true))
        return false;
    ++Shared->GlobalVariableCount;
    return true;
}

// Unlike a variable's initial value, a constant's value is read as a single constant token and
// stored in the symbol as a value, not as code.
bool TLibraryCompiler::ConstantDeclaration()
{
    ShortStr name;
    if (!ReadIdentifier(this, name, ShortNameLimit) || !ExpectChar(this, '='))
        return false;
    LinesContinue = false;
    // The class name in front is required: inside this class the bare name means the method. The
    // flag is on only while the token is read and is cleared before the result is tested, so a
    // failure does not leave it set.
    TScriptModule::ConstantDeclaration = true;
    ValueBuffer value;
    ValueType type = TypeNone;
    const bool ok = ReadConstantToken(this, value, type);
    TScriptModule::ConstantDeclaration = false;
    LinesContinue = true;
    if (!ok)
        return false;
    auto* symbol = new TConstantSymbol;
    symbol->Name = std::string(name.View());
    symbol->Type = type;
    symbol->Value = value;
    return Enter(SymbolConstant, symbol, true);
}

// Reads the header, declares the routine in the importer's table and passes over the body without
// compiling it. The symbol keeps the source path, the declaration line and the place where the
// body starts.
bool TLibraryCompiler::RoutineDeclaration()
{
    // Taken before the header is read, because a parameter list may run over several lines and
    // move SourceLineNo on.
    const std::uint16_t declarationLine = SourceLineNo;
    AcceptKeyword(this, KeywordKeepBody);
    ValueType objectType = TypeNone;
    AcceptObjectTypeKeyword(this, objectType);
    ValueType resultType = TypeNone;
    if (ReadTypeKeyword(this, resultType) && !ExpectChar(this, ':'))
        return false;
    ShortStr nameText;
    if (!ReadIdentifier(this, nameText, ShortNameLimit))
        return false;
    const std::string name(nameText.View());
    TSymbolEntry* existing = nullptr;
    std::int32_t index = 0;
    if (FindSymbol(Importer->Symbols, name, existing, index)) {
        auto* builtin = existing->Kind == SymbolBuiltin ? static_cast<TBuiltinSymbol*>(existing->Symbol) : nullptr;
        TTextList* overridden = Importer->OverriddenBuiltins();
        // Only a built-in marked redefinable may be replaced, only by a routine without an object
        // type, and only if the importer keeps a list of overridden names. Any other existing name
        // is a clash. The Kind test above has to come before the cast to TBuiltinSymbol.
        if (builtin != nullptr && (builtin->Builtin->Kind & BuiltinRedefinable) != 0 && objectType == TypeNone &&
            overridden != nullptr) {
            AddTextIfAbsent(overridden, name);
            // The built-in has to go from both tables, or the old meaning would still be found in
            // one of them. A table without the name yields null and is skipped.
            for (TSymbolTable* table : {Importer->Symbols, Symbols})
                if (TSymbolEntry* gone = DetachSymbol(table, name))
                    DisposeObject(gone);
        } else {
            ReportSymbolClash(this, name, existing);
            return false;
        }
    }
    auto* routine = new TRoutineSymbol;
    routine->Name = name;
    routine->ObjectType = objectType;
    routine->Type = resultType;
    routine->LibraryOptions = LibraryOptions;
    routine->Source = Path;
    routine->Line = declarationLine;
    // Declared before the parameters are read. The importer's table holds the symbol from here on,
    // so the error returns below do not delete it, and the parameters are added through the same
    // pointer.
    if (!DeclareSymbol(Importer, objectType != TypeNone ? SymbolBoundRoutine : SymbolRoutine, routine))
        return false;
    if (AcceptChar(this, '(')) {
        do {
            const bool byReference = AcceptKeyword(this, KeywordVariable);
            ValueType type = TypeNone;
            if (!ReadTypeKeyword(this, type) && !AcceptObjectTypeKeyword(this, type)) {
                ReportCompileError(this, LoadResString(TextParameterTypeExpected));
                return false;
            }
            if (!ExpectChar(this, ':'))
                return false;
            // Names separated by commas share one type and one by-reference mark; a semicolon
            // starts a new group with its own. A group of two names followed by a group of one
            // gives three entries in Parameters.
            do {
                ShortStr parameter;
                if (!ReadIdentifier(this, parameter, ShortNameLimit))
                    return false;
                routine->Parameters.push_back({std::string(parameter.View()), type, byReference});
            } while (AcceptChar(this, ','));
        } while (AcceptChar(this, ';'));
        if (!ExpectChar(this, ')'))
            return false;
    }
    routine->BodyLines = std::uint16_t(SourceLineNo - declarationLine);
    routine->BodyColumn = SourceColumn;
    // The body is passed over up to the routine's end keyword.
    const std::int32_t count = LineCount();
    // The end keyword may follow the header directly on its line. Columns count from 1, hence the
    // subtraction.
    if (LineStartsWithKeyword(SourceLine.View().substr(SourceColumn - 1), KeywordEndRoutine)) {
        NextLine();
        return true;
    }
    for (std::int32_t line = SourceLineNo + 1; line <= count; ++line) {
        ShortStr text;
        if (!ReadLine(text, ShortStr::MaxLength, 0, line))
            return false;
        // Text, number and column are moved on together, so an error reported below refers to the
        // line being looked at.
        SourceLine = text;
        SourceLineNo = std::uint16_t(line);
        SourceColumn = 1;
        if (LineStartsWithKeyword(text.View(), KeywordEndRoutine))
            break;
        // Declarations are not allowed inside a body, so one of these keywords at the start of a
        // line stops the import. Only line starts are tested, so the same word further along a
        // line does no harm.
        const std::uint16_t misplaced = LineStartsWithKeyword(text.View(), KeywordConstant)   ? TextConstantInRoutine
                                        : LineStartsWithKeyword(text.View(), KeywordVariable) ? TextVariableInRoutine
                                        : LineStartsWithKeyword(text.View(), KeywordRoutine)  ? TextRoutineInRoutine
                                                                                          : 0;
        if (misplaced != 0) {
            ReportCompileError(this, LoadResString(misplaced));
            return false;
        }
    }
    NextLine();
    return true;
}

// Each listed library is imported into this library's importer, not into this library. Names from
// nested libraries therefore land in the same table as the names declared here.
bool TLibraryCompiler::ImportList()
{
    if ((Mode & 4) != 0) {
        NextLine();
        return true;
    }
    bool ok = ExpectChar(this, '(');
    while (ok) {
        ValueBuffer name;
        ValueType type = TypeNone;
        bool unterminated = false;
        ok = ReadStringLiteral(this, name, type, unterminated);
        if (!ok) {
            // The missing quote is reported here only when the failure was not an unterminated
            // literal.
            if (!unterminated)
                ReportExpectedText(this, "\"");
            break;
        }
        ok = ImportLibrary(Importer, name.Text.View(), ImportFromLibrary);
        if (!ok || !AcceptChar(this, ','))
            break;
    }
    ok = ok && ExpectChar(this, ')');
    // Added after whatever error stopped the list, to name the construct in which it happened.
    if (!ok)
        Error(this, ResText(TextConstructFailed) + " " + ResText(KeywordImportList));
    return ok;
}

// The checks run from strongest to weakest: the strict compiler option refuses the line, mode bit
// 8 accepts it silently, then option 0x20 warns and 0x10 refuses. With both bits set, 0x30, the
// line only gets a warning. With neither, it is passed over.
bool TLibraryCompiler::UnrecognisedLine()
{
    const std::string text = ResText(TextExpected) + " " + ResText(KeywordRoutine) + ", " + ResText(KeywordVariable) + " " +
                             ResText(TextOrInList) + " " + ResText(KeywordConstant);
    if ((OptionFlags & CompilerStrictLibraries) != 0) {
        Error(this, text);
        return false;
    }
    if ((Mode & 8) == 0) {
        if ((LibraryOptions & 0x20) != 0) {
            ReportWarning(this, ShortStr(ResText(TextFreeLineInLibrary) + " " +
                                         std::string(SourceLine.View().substr(SourceColumn - 1))));
        } else if ((LibraryOptions & 0x10) != 0) {
            Error(this, text);
            return false;
        }
    }
    NextLine();
    return true;
}

// Runs through the library from top to bottom and hands each declaration to its method.
// AcceptKeyword has consumed the keyword by then, so the methods start reading after it. A library
// without lines is valid and declares nothing.
bool TLibraryCompiler::Scan()
{
    const std::int32_t count = LineCount();
    if (count < 1)
        return true;
    // The first line is loaded by hand, with its number and column, because the loop starts by
    // skipping blanks from the current position.
    SourceLineNo = 1;
    SourceColumn = 1;
    LinesContinue = true;
    if (!ReadLine(SourceLine, ShortStr::MaxLength, 0, 1))
        return false;
    for (;;) {
        bool atEnd = false;
        if (!SkipBlanksToEnd(this, atEnd))
            return false;
        if (atEnd)
            return true;
        bool ok = true;
        if (AcceptKeyword(this, KeywordVariable)) {
            ok = VariableDeclaration();
        } else if (AcceptKeyword(this, KeywordConstant)) {
            ok = ConstantDeclaration();
        } else if (AcceptKeyword(this, KeywordRoutine)) {
            ok = RoutineDeclaration();
        } else if (AcceptKeyword(this, KeywordImportList)) {
            ok = ImportList();
        } else if (AcceptKeyword(this, KeywordBlockStart) || AcceptKeyword(this, KeywordBlockStart2)) {
            if ((LibraryOptions & 0x40) != 0) {
                ReportCompileError(this, LoadResString(TextBlocksRefused));
                return false;
            }
            // The lines of a block are not compiled on import. They are read only to find the one
            // that starts with the section end keyword.
            for (std::int32_t line = SourceLineNo + 1; line <= count; ++line) {
                if (!ReadLine(SourceLine, ShortStr::MaxLength, 0, line))
                    return false;
                SourceLineNo = std::uint16_t(line);
                SourceColumn = 1;
                if (LineStartsWithKeyword(SourceLine.View(), KeywordSectionEnd))
                    break;
            }
            NextLine();
        } else {
            ok = UnrecognisedLine();
        }
        if (!ok)
            return false;
    }
}

}  // namespace

// Finds and reads the library's file, registers it in the shared state and scans it with a
// temporary compiler that declares into the importer. Most failures after a specific message also
// end in a fatal error naming the library.
bool ReadLibrary(TCompiler* compiler, std::string_view name, int mode)
{
    auto failed = [&] {
        ReportFatalError(compiler, ShortStr(ResText(TextLibraryFailed) + " " + std::string(name)));
        return false;
    };
    std::string path = LibrarySourcePath(name);
    const std::uint32_t options = GetLibraryFileOptions(ShortStr(path));
    if ((options & 4) != 0) {
        Error(compiler, ResText(TextLibraryLabel) + " " + path + " " + ResText(TextLibraryNotImportable));
        return false;
    }
    std::vector<std::string> lines;
    ShortStr file;
    if (!ChooseLibraryFile(path, (compiler->OptionFlags & CompilerLvcFirst) != 0, file) ||
        !ReadLibraryLines(file, (options & LibraryOptionCp1251) == 0, lines)) {
        ReportFatalError(compiler, ShortStr(ResText(TextLibraryNotOpened) + " " + std::string(name)));
        return false;
    }
    // Tested after the file has been read, so a library that cannot be opened is reported even
    // when nested imports are skipped. A skipped library is not registered in Shared->Libraries.
    if ((mode & 1) != 0 && (compiler->OptionFlags & CompilerSkipNestedImports) != 0)
        return true;
    // Line numbers are 16-bit: a longer text cannot be scanned.
    if (lines.size() > MaxSourceLines)
        return failed();

    // The library is scanned in the middle of the importer's own text, so the lexer's position has
    // to be put back afterwards. There is no return between saving and restoring; failures are
    // carried in ok.
    TLexerState saved;
    SaveLexerState(saved);
    TCompileShared* shared = compiler->Shared;
    TLibraryReference reference;
    reference.Path = path;
    reference.PathNoExtension = path.substr(0, path.rfind('.') == std::string::npos ? path.size() : path.rfind('.'));
    // Numbers follow the order in which libraries are read, while the list itself is sorted by
    // path without extension. Position in the list and Number are therefore unrelated.
    reference.Number = shared->LibraryCounter++;
    reference.Options = options;
    auto at = std::upper_bound(shared->Libraries.begin(), shared->Libraries.end(), reference,
                               [](auto& a, auto& b) { return a.PathNoExtension < b.PathNoExtension; });
    // Registered before the scan on purpose: if two libraries import each other, the inner import
    // finds the first one already listed and does not read it again, so the recursion ends.
    shared->Libraries.insert(at, reference);
    // Routine symbols hold only positions, not text. The lines are kept here under the path and
    // outlast the temporary compiler.
    shared->LibraryLines[path] = lines;

    auto* library = new (std::nothrow) TLibraryCompiler;
    bool ok = library != nullptr && ConstructCompiler(library, GetRunOwner(compiler), CompilerLibrary, compiler);
    if (ok) {
        library->Path = path;
        library->LibraryOptions = options;
        library->Mode = mode;
        SetModuleSourceFile(library, path);
        const std::size_t slash = path.find_last_of("\\/:");
        // The module is named after the file alone: "libs\math.lvl" gives "math.lvl". A path
        // without a separator is used whole.
        SetModuleName(library, slash == std::string::npos ? path : path.substr(slash + 1));
        // Once a line cannot be added, ok stays false, the remaining lines are not added and the
        // scan does not start.
        for (const std::string& line : lines)
            ok = ok && library->AddLine(std::string_view(line).substr(0, ShortStr::MaxLength));
        ok = ok && library->Scan();
    }
    DisposeObject(library);
    RestoreLexerState(saved);
    return ok || failed();
}

// A library already registered is not read a second time, so importing it again succeeds without
// declaring its names twice. Paths are compared as exact text.
bool ImportLibrary(TCompiler* compiler, std::string_view name, int mode)
{
    const std::string path = LibrarySourcePath(name);
    for (const TLibraryReference& library : compiler->Shared->Libraries) {
        if (library.Path != path)
            continue;
        if ((mode & 1) != 0 && (library.Options & 2) != 0) {
            Error(compiler, ResText(TextLibraryLabel) + " " + path + " " + ResText(TextNestedImportNote) + " " +
                                ResText(KeywordImportList) + ".");
            return false;
        }
        return true;
    }
    return ReadLibrary(compiler, name, mode);
}
