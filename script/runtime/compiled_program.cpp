// The compiled program holder, value objects by type and the object type
// keywords.
#include "script/runtime/compiled_program.h"

#include <windows.h>

#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/script_host.h"
#include "script/compiler/lexer.h"
#include "script/runtime/object_variable.h"

// Routines, module, entries and handlers belong to the holder and go with it, so a pointer got
// from RoutineAt or FindProgramEntry must not be kept longer than the holder.
TCompiledProgram::~TCompiledProgram() noexcept(false)
{
    for (TCompiledRoutine*& routine : Routines)
        DisposeObject(routine);
    DisposeObject(Module);
    DisposeObject(Entries);
    DisposeObject(Handlers);
}

TProgramModule* TCompiledProgram::CreateProgramModule(std::uint32_t codeSize, std::uint32_t localsSize,
                                                      std::uint32_t localArraysSize, std::uint32_t globalsSize,
                                                      std::uint32_t globalArraysSize)
{
    // The global qualifier is needed because the member of the same name hides the free function
    // here.
    return ::CreateProgramModule(this, codeSize, localsSize, localArraysSize, globalsSize, globalArraysSize);
}

TCompiledProgram* CreateProgramFileHolder()
{
    auto* holder = new (std::nothrow) TCompiledProgram;
    if (holder == nullptr)
        return nullptr;
    holder->Entries = new (std::nothrow) TTypedValueList(5, 5);
    holder->Handlers = new (std::nothrow) TTypedValueList(5, 5);
    // Without both lists the reader would have nowhere to put entries or handlers, so the holder
    // is given up whole. The null result for the caller rests on DisposeObject clearing the
    // pointer it is given.
    if (holder->Entries == nullptr || holder->Handlers == nullptr)
        DisposeObject(holder);
    return holder;
}

void SetCompiledProgramVersion(TCompiledProgram* holder, std::string_view text)
{
    if (holder != nullptr)
        holder->FormatVersion = std::string(text);
}

// A null holder and a holder whose version was never set both give empty text, which
// FormatVersionAtLeast counts as the newest format.
void GetCompiledProgramVersion(TCompiledProgram* holder, ShortStr& out)
{
    out = ShortStr(holder ? std::string_view(holder->FormatVersion) : std::string_view());
}

void GetRunFormatVersion(TRunModule* run, ShortStr& out) { GetCompiledProgramVersion(run ? run->Program : nullptr, out); }

bool AddProgramEntry(TTypedValueList* list, std::string_view name, ValueType type, std::uint16_t flags,
                     const std::uint8_t* code, std::uint32_t length)
{
    if (list == nullptr)
        return false;
    auto* entry = new (std::nothrow) TProgramEntry;
    if (entry == nullptr)
        return false;
    // The name is cut before it is stored, so two names that differ only beyond
    // ShortStr::MaxLength count as the same entry.
    entry->Name = NewHeapStr(name.substr(0, ShortStr::MaxLength));
    entry->Type = type;
    entry->Flags = flags;
    // Copying the code may run out of memory. The entry is not in the list yet, so it has to be
    // disposed here.
    try {
        entry->Code.assign(code, code + length);
    } catch (...) {
        DisposeObject(entry);
        return false;
    }
    // Whether the list took the entry is read from its count. An entry without a name is not
    // offered at all and ends in the same disposal; once the count has grown, the list holds the
    // entry.
    const std::int32_t before = list->Count;
    if (entry->Name != nullptr)
        list->AddItem(entry);
    if (list->Count == before) {
        DisposeObject(entry);
        return false;
    }
    return true;
}

TProgramEntry* FindProgramEntry(TTypedValueList* list, std::string_view name)
{
    // The cast is unchecked: it holds only for lists filled through AddProgramEntry, as Entries
    // and Handlers are.
    return list ? static_cast<TProgramEntry*>(list->Find(name)) : nullptr;
}

TCompiledFolderSetting CompiledFolderSetting;

std::uint8_t LoadCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t expectedFlags)
{
    if (holder == nullptr)
        return LoadFailed;
    if (GetFileAttributesA(path.Str().c_str()) == INVALID_FILE_ATTRIBUTES)
        return LoadNoFile;
    return ReadCompiledProgram(holder, path, expectedFlags);
}

ShortStr ProgramLoadFailureText(std::uint8_t result, const ShortStr& path)
{
    // Result 6 (another kind of program) has its own text after the gap.
    static constexpr std::uint16_t texts[] = {22130, 22131, 22132, 22133, 22134, 22137};
    // Results 1 to 6 index the table from 0: result 3 takes 22132 and result 6 takes 22137.
    // Success and unknown results must leave before that.
    if (result < LoadFailed || result > LoadWrongKind)
        return ShortStr();
    ShortStr shown;
    RelativeToCurrentDir(path, shown);
    return LoadResString(texts[result - 1]) + " (" + shown.View() + ")";
}

bool SaveCompiledProgramFile(TCompiledProgram* holder, const ShortStr& path, std::uint32_t flags)
{
    return holder != nullptr && WriteCompiledProgram(holder, path, flags);
}

// An absolute folder is used as it stands. A relative one is put behind a base: folder "CMP" with
// flag bit 0 and the database in "D:\BASE" gives "D:\BASE\CMP". When no base is known, the
// relative folder itself is the answer.
void GetCompiledProgramFolder(ShortStr& path)
{
    path = CompiledFolderSetting.Folder;
    if (IsAbsolutePath(path))
        return;
    ShortStr base;
    // Bit 0 goes before bit 2: with both set the common folder is not asked, even when the
    // database path is empty.
    if (CompiledFolderSetting.Flags & 1)
        base = HostText(ScriptHost.DatabasePath);
    else if ((CompiledFolderSetting.Flags & 4) && CompiledFolderSetting.CommonFolder != nullptr)
        CompiledFolderSetting.CommonFolder(base);
    if (base.Empty())
        return;
    ShortStr folder;
    AddBackslash(base, folder);
    folder.Append(path.View());
    path = folder;
}

namespace {

// Joins folder and name, forces the extension, then expands and upper-cases: "pay" in
// "D:\BASE\CMP" becomes "D:\BASE\CMP\PAY.LVX". With no folder set, the name alone is expanded.
void InCompiledFolder(const ShortStr& name, ShortStr& path)
{
    ShortStr folder;
    GetCompiledProgramFolder(folder);
    ShortStr joined;
    if (folder.Empty())
        joined = name;
    else {
        AddBackslash(folder, joined);
        joined.Append(name.View());
    }
    ShortStr withExtension;
    ForceFileExt(joined, "LVX", withExtension);
    ShortStr full;
    ExpandPath(withExtension, full);
    path = UpperShort(full);
}

}  // namespace

// Only the name part of the source counts, so two sources of the same name in different folders
// share one compiled file.
void GetCompiledProgramPath(const ShortStr& sourceFile, ShortStr& path)
{
    ShortStr folder, name, extension;
    SplitPathParts(sourceFile, folder, 255, name, 255, extension, 255);
    InCompiledFolder(name, path);
}

void GetCompiledProgramPathFor(const ShortStr& name, ShortStr& path)
{
    if (!IsAbsolutePath(name)) {
        // A relative name is joined whole, so a folder part inside it is kept, unlike in
        // GetCompiledProgramPath.
        InCompiledFolder(name, path);
        return;
    }
    ShortStr withExtension, full;
    ForceFileExt(name, "LVX", withExtension);
    ExpandPath(withExtension, full);
    path = UpperShort(full);
}

TTypedValue* CreateValueObject(std::string_view name, ValueType type)
{
    if (IsObjectType(type))
        return CreateVariableForType(name, type);
    return TTypedValue::Create(name, type);
}

TObjectVariable* CreateVariableForType(std::string_view name, ValueType type)
{
    // This check also keeps the type within the object types before it indexes the table of
    // makers.
    if (!IsObjectType(type) || type == TypeNoDeclaration)
        return nullptr;
    // A registered maker has the last word: when it returns nullptr, the base object below is not
    // tried instead.
    if (ObjectTypeServices.Make[type] != nullptr)
        return ObjectTypeServices.Make[type](name);
    // The types made on the base with their own properties.
    switch (type) {
    case TypePosting:
    case TypePostingFilter:
    case TypeFont:
    case TypeAccountFilter:
        return CreateObjectVariable(name, type);
    default:
        return nullptr;
    }
}

bool MatchKeywordText(std::string_view text, std::uint16_t textId)
{
    // Empty text is refused first, otherwise it would match a text resource that is itself empty.
    return !text.empty() && LoadResString(textId).View() == text;
}

namespace {

struct ObjectKeyword {
    std::uint16_t TextId;
    ValueType Type;
};
// The table is tried from the top and the first match wins, so the order of the rows matters.
// Types 8 to 20 appear except 15, which no keyword can name.
constexpr ObjectKeyword ObjectKeywords[] = {
    {17138, 8}, {17139, 10}, {17140, 9},  {17141, 11}, {17142, 12},  {17143, 13},
    {10294, 14}, {23500, 16}, {22198, 17}, {22236, 18}, {17293, 19}, {17314, 20},
};

}  // namespace

bool AcceptObjectTypeKeyword(TScriptContext* module, ValueType& type)
{
    for (const ObjectKeyword& keyword : ObjectKeywords) {
        // A keyword whose text resource is empty is passed over and never offered to the lexer.
        if (!LoadResString(keyword.TextId).Empty() && AcceptKeyword(module, keyword.TextId)) {
            type = keyword.Type;
            return true;
        }
    }
    type = TypeNone;
    return false;
}

namespace {

// Finds the name in the given list and then makes, resets or refuses the object. A new object
// belongs to the list once the count has grown; before that it is disposed here.
TObjectVariable* DeclareObjectVariableIn(TScriptModule* module, TTypedValueList* list, std::string_view name,
                                         ValueType type)
{
    if (module == nullptr || list == nullptr)
        return nullptr;
    TTypedValue* existing = list->Find(name);
    if (existing == nullptr) {
        TObjectVariable* object = CreateVariableForType(name, type);
        if (object == nullptr)
            return nullptr;
        const std::int32_t before = list->Count;
        list->AddItem(object);
        if (list->Count == before) {
            DisposeObject(object);
            return nullptr;
        }
        return object;
    }
    auto* object = dynamic_cast<TObjectVariable*>(existing);
    // Both tests are needed: the item must be an object variable and must also carry the very type
    // declared.
    if (object == nullptr || existing->Type != type) {
        ReportUnexpectedToken(module);
        return nullptr;
    }
    // When clearing fails, the caller gets nullptr without an error having been reported here.
    return object->Clear() ? object : nullptr;
}

}  // namespace

TObjectVariable* DeclareObjectVariable(TScriptModule* module, std::string_view name, ValueType type)
{
    return DeclareObjectVariableIn(module, module ? module->OwnVariables : nullptr, name, type);
}

TObjectVariable* DeclareGlobalObjectVariable(TScriptModule* module, std::string_view name, ValueType type)
{
    return DeclareObjectVariableIn(module, module ? module->GlobalVariables : nullptr, name, type);
}
