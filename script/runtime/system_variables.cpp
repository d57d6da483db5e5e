/*
 * Reads and sets named values and lists for scripts by sorting each name through a chain of tests,
 * where the first match decides. A leading $ or & sends the name to the run's or the program's
 * variable store, and ^ goes to the office queries. Other value names are trimmed, lower-cased and
 * compared with locale texts or fixed English words, while list names are compared as they stand.
 * Matches end in option bits, in functions of the running module or in the service tables, whose
 * pointers are tested before use. A false answer means that the name is unknown, its service is
 * missing or the request was refused.
 */
#include "script/runtime/system_variables.h"

#include <windows.h>

#include "accounting/user_table.h"
#include "core/clipboard_stream.h"
#include "core/date_text.h"
#include "core/number_display.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/compiler_config.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/name_items.h"
#include "script/runtime/run_context.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_module.h"

namespace {

// Strips spaces and tabs only, so line ends stay. The result is a copy and outlives the text that
// the view pointed to.
std::string Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string Lower(std::string_view text) { return LowerShort(ShortStr(text)).Str(); }

// The name is lower-cased before the comparison; so is the text, since a
// name text may also serve as a keyword written in capitals.
bool IsName(const std::string& name, std::uint16_t textId)
{
    const ShortStr text = LoadResString(textId);
    // An empty text matches nothing; otherwise an empty name would pass for a value whose text is
    // empty. The name must come in already lower-cased, since only the text is folded here.
    return !text.Empty() && name == Lower(text.View());
}

template <class Word>
void SetBit(Word& word, Word bit, bool on)
{
    // The casts bring the int that | and ~ produce back to the width of the word. With word 12 and
    // bit 4, switching off gives 8, and the other bits stay as they were.
    word = on ? Word(word | bit) : Word(word & ~bit);
}

// A logical switch: the flag as a word, or set from the word.
struct TSwitch {
    std::uint16_t NameId;
    // Both are plain function pointers that go to the live option word at each call, so a switch
    // changed elsewhere is seen at once.
    bool (*Get)();
    void (*Set)(bool);
};

// Each row ties a name to one bit of an option word and serves reading and setting alike, so a new
// switch needs only a row here. Set changes its own bit and leaves the neighbours in the shared
// word alone.
const TSwitch Switches[] = {
    {SysOutputPane, [] { return (GeneralOptions() & GeneralOutputToPane) != 0; },
     [](bool on) { SetBit<std::uint16_t>(GeneralOptions(), GeneralOutputToPane, on); }},
    {SysOutputLog, [] { return (GeneralOptions() & GeneralOutputToFindLog) != 0; },
     [](bool on) { SetBit<std::uint16_t>(GeneralOptions(), GeneralOutputToFindLog, on); }},
    {SysTrace, [] { return (ProgramFlags() & ProgramFlagTrace) != 0; },
     [](bool on) { SetBit<std::uint16_t>(ProgramFlags(), ProgramFlagTrace, on); }},
    {SysSqlTrace, [] { return (ProgramFlags() & ProgramFlagSqlTrace) != 0; },
     [](bool on) { SetBit<std::uint16_t>(ProgramFlags(), ProgramFlagSqlTrace, on); }},
    {SysDigitSuffixArrays, [] { return (CompilerConfig.Settings.CodeOptions & CodeDigitSuffixArrays) != 0; },
     [](bool on) { SetBit<std::uint16_t>(CompilerConfig.Settings.CodeOptions, CodeDigitSuffixArrays, on); }},
    {SysGlobalFormVariables, [] { return (CompilerConfig.Settings.CodeOptions & CodeGlobalFormVariables) != 0; },
     [](bool on) { SetBit<std::uint16_t>(CompilerConfig.Settings.CodeOptions, CodeGlobalFormVariables, on); }},
    {SysNumberOption, [] { return (NumberDisplayOptions() & kNumberValueGrouping) != 0; },
     [](bool on) { SetBit<std::uint16_t>(NumberDisplayOptions(), kNumberValueGrouping, on); }},
};

// List names are compared unchanged.
bool IsListName(std::string_view name, std::uint16_t textId)
{
    const ShortStr text = LoadResString(textId);
    return !text.Empty() && name == text.View();
}

// The bits of the blank-list options byte that named values switch.
std::uint8_t BlankListBit(const std::string& name)
{
    if (IsName(name, SysBlankListOption4))
        return 4;
    if (IsName(name, SysBlankListOption8))
        return 8;
    // 0 stands for a name that is neither option, so callers can test the result and then use it
    // directly as the mask.
    return 0;
}

// The working date from a date in the current picture: only with the
// user's right; an empty date lets the working date follow the calendar.
bool SetWorkingDate(const ShortStr& value)
{
    // The right is checked before the value is looked at, so a user without it cannot release a
    // fixed date with an empty text either.
    if (!CurrentUserHasFlag(UserMaySetWorkingDate) || SystemValueServices.StoreWorkingDate == nullptr)
        return false;
    const std::string text = Trimmed(value.View());
    if (text.empty()) {
        ScriptHost.WorkingDateFixed = false;
        return true;
    }
    ShortStr picture;
    GetDatePicture(picture);
    int day = 0, month = 0, year = 0;
    if (!ParseDateByPicture(picture, ShortStr(text), day, month, year))
        return false;
    // A text that parses to all zeros counts as an empty date. This must come before the validity
    // check, so that such a date releases the working date instead of being judged as a calendar
    // day.
    if (day == 0 && month == 0 && year == 0) {
        ScriptHost.WorkingDateFixed = false;
        return true;
    }
    if (!IsValidDate(day, month, year))
        return false;
    // Reached only after every check has passed, so a refused date leaves both the flag and the
    // stored day as they were.
    ScriptHost.WorkingDateFixed = true;
    SystemValueServices.StoreWorkingDate(EncodeDayNumber(day, month, year));
    return true;
}

const TSwitch* FindSwitch(const std::string& name)
{
    // Expects a lower-cased name, as IsName does. The pointer returned leads into the static table
    // and stays valid for the whole run of the program.
    for (const TSwitch& s : Switches)
        if (IsName(name, s.NameId))
            return &s;
    return nullptr;
}

// Splits at commas and trims each part, keeping empty ones: "a, ,b" gives "a", "" and "b". Even an
// empty text gives one empty item, which is why OfficeQuery may read the first item without a size
// check.
std::vector<std::string> Items(std::string_view text)
{
    std::vector<std::string> items;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a further comma the position is npos, and substr then takes the whole rest as
        // the last item.
        items.push_back(Trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

TVariableStore* RunVariableStore(TScriptContext* context)
{
    // The cast gives nullptr for a missing object as well as for one of another type; the store
    // functions below accept that as having no store.
    return dynamic_cast<TVariableStore*>(RunVariablesOf(context));
}

TVariableStore* GlobalVariables()
{
    // Made at the first call and never deleted, so it can still be used while the program shuts
    // down. If memory is short the pointer stays nullptr, and later calls do not try again.
    static TVariableStore* store = new (std::nothrow) TVariableStore;
    return store;
}

void InstallVariableStore()
{
    // The maker returns the base type, so the run state needs no knowledge of TVariableStore;
    // RunVariableStore casts the object back.
    RunStateMakers.VariableStore = []() -> TRootObject* { return new (std::nothrow) TVariableStore; };
}

bool GetTextVar(TVariableStore* store, std::string_view name, std::string& out)
{
    // Cleared first, so a missing store or variable leaves an empty text and not the caller's old
    // one.
    out.clear();
    if (store == nullptr)
        return false;
    const auto found = store->Texts.find(std::string(name));
    if (found == store->Texts.end())
        return false;
    out = found->second;
    return true;
}

void SetTextVar(TVariableStore* store, std::string_view name, std::string_view value)
{
    if (store == nullptr)
        return;
    // An empty text is never kept here, so a variable set to empty afterwards reads as not found
    // and drops out of the name list.
    if (value.empty())
        store->Texts.erase(std::string(name));
    else
        store->Texts[std::string(name)] = std::string(value);
}

void GetTextVarNames(TVariableStore* store, std::vector<std::string>& names)
{
    // Names are appended in the map's byte order; what the caller already has in the vector stays.
    if (store != nullptr)
        for (const auto& item : store->Texts)
            names.push_back(item.first);
}

// Lists and texts are separate maps, so one name can hold a text and a list at the same time
// without either touching the other.
bool GetListVar(TVariableStore* store, std::string_view name, std::vector<std::string>& lines)
{
    if (store == nullptr)
        return false;
    const auto found = store->Lists.find(std::string(name));
    if (found == store->Lists.end())
        return false;
    // Appends to the caller's lines, unlike GetTextVar, which replaces its output.
    lines.insert(lines.end(), found->second.begin(), found->second.end());
    return true;
}

void SetListVar(TVariableStore* store, std::string_view name, std::vector<std::string>& lines)
{
    if (store == nullptr)
        return;
    if (lines.empty())
        store->Lists.erase(std::string(name));
    else
        store->Lists[std::string(name)] = std::move(lines);
    // A vector that was moved from has no promised content, so it is cleared to hand the caller a
    // truly empty one. Without a store the function has already returned and the lines are
    // untouched.
    lines.clear();
}

void GetListVarNames(TVariableStore* store, std::vector<std::string>& names)
{
    if (store != nullptr)
        for (const auto& item : store->Lists)
            names.push_back(item.first);
}

void LogicalWord(bool flag, ShortStr& out)
{
    out = LoadResString(flag ? TextLogicalTrue : TextLogicalFalse);
}

bool ParseLogicalWord(std::string_view text, bool& flag)
{
    // When neither word fits, flag keeps its old value, so callers must look at the result before
    // using it.
    if (text == LoadResString(TextLogicalTrue).View())
        flag = true;
    else if (text == LoadResString(TextLogicalFalse).View())
        flag = false;
    else
        return false;
    return true;
}

bool GetSystemVariable(TScriptContext* context, const ShortStr& name, ShortStr& out)
{
    const std::string_view view = name.View();
    // The prefix is tested on the raw name, before trimming and lower-casing. "$Total" therefore
    // reads "Total" from the run's store, differs from "$total", and a blank in front of the $
    // would keep it from being a variable.
    if (!view.empty() && (view[0] == '$' || view[0] == '&')) {
        std::string value;
        const bool found =
            GetTextVar(view[0] == '$' ? RunVariableStore(context) : GlobalVariables(), view.substr(1), value);
        out.Assign(value);
        return found;
    }
    if (!view.empty() && view[0] == '^')
        return OfficeQuery(view.substr(1), out);
    // The fixed English names below are compared directly with this key, so they must be written
    // in lower case here.
    const std::string key = Lower(Trimmed(view));
    if (IsName(key, SysProgramFile)) {
        ShortStr file;
        GetModuleProgramFile(context, file);
        ExtractNamePart(file, out);
        return true;
    }
    if (IsName(key, SysModuleName)) {
        GetModuleName(context, out);
        return true;
    }
    if (key == "mode") {
        // A missing context is answered like any run mode other than the program's.
        out = (context != nullptr && context->GetRunMode() == RunModeProgram) ? "LVX" : "INTERPRETER";
        return true;
    }
    if (const TSwitch* s = FindSwitch(key)) {
        LogicalWord(s->Get(), out);
        return true;
    }
    if (IsName(key, SysClipboard)) {
        ClipboardGetShort(nullptr, out);
        return true;
    }
    if (key == "last_error") {
        GetLastError(context, out);
        return true;
    }
    const TSystemValueServices& services = SystemValueServices;
    if (IsName(key, SysBlankFile)) {
        ShortStr file;
        if (services.BlankFile == nullptr || !services.BlankFile(context, file))
            return false;
        ExtractNamePart(file, out);
        return true;
    }
    if (IsName(key, SysBlankHeader))
        return services.BlankHeader != nullptr && services.BlankHeader(context, out);
    // A result of 0 lets the search go on to the names below; otherwise the value is the mask for
    // the options byte.
    if (const std::uint8_t bit = BlankListBit(key)) {
        if (services.BlankListOptions == nullptr)
            return false;
        LogicalWord((*services.BlankListOptions & bit) != 0, out);
        return true;
    }
    if (IsName(key, SysCaptionSuffix)) {
        if (services.GetCaptionSuffix == nullptr)
            return false;
        services.GetCaptionSuffix(out);
        return true;
    }
    if (key == "continue_export") {
        bool on = false;
        if (services.GetContinueExport == nullptr || !services.GetContinueExport(context, on))
            return false;
        LogicalWord(on, out);
        return true;
    }
    return false;
}

bool SetSystemVariable(TScriptContext* context, const ShortStr& name, const ShortStr& value)
{
    const std::string_view view = name.View();
    if (!view.empty() && (view[0] == '$' || view[0] == '&')) {
        SetTextVar(view[0] == '$' ? RunVariableStore(context) : GlobalVariables(), view.substr(1), value.View());
        return true;
    }
    const std::string key = Lower(Trimmed(view));
    const TSystemValueServices& services = SystemValueServices;
    if (IsName(key, SysModuleName)) {
        // The module's name is changed even when there is no service to carry it to the viewing
        // title.
        SetModuleName(context, value.View());
        if (services.SetViewingTitle != nullptr)
            services.SetViewingTitle(context, value);
        return true;
    }
    if (const std::uint8_t bit = BlankListBit(key)) {
        bool flag = false;
        // The word is parsed before the byte is touched, so a value that is no logical word
        // changes nothing.
        if (services.BlankListOptions == nullptr || !ParseLogicalWord(value.View(), flag))
            return false;
        const std::uint8_t before = *services.BlankListOptions;
        SetBit<std::uint8_t>(*services.BlankListOptions, bit, flag);
        // Refreshes only on a real change: with the byte at 4, switching on option 4 again leaves
        // 4 and does nothing more, while switching on option 8 gives 12 and refreshes.
        if (*services.BlankListOptions != before && services.RefreshBlankLists != nullptr)
            services.RefreshBlankLists();
        return true;
    }
    if (IsName(key, SysWorkingDate))
        return SetWorkingDate(value);
    if (IsName(key, SysCaptionSuffix)) {
        if (services.SetCaptionSuffix == nullptr)
            return false;
        services.SetCaptionSuffix(value);
        return true;
    }
    if (key == "insert_text") {
        // The service takes a C string, and a view need not end in a zero character, so a copy is
        // made that does.
        const std::string text(value.View());
        return services.InsertText != nullptr && services.InsertText(context, text.c_str());
    }
    if (key == "continue_export") {
        bool flag = false;
        // The order of the conditions matters: flag is filled by the parse before it is passed to
        // the service.
        return services.SetContinueExport != nullptr && ParseLogicalWord(value.View(), flag) &&
               services.SetContinueExport(context, flag);
    }
    if (const TSwitch* s = FindSwitch(key)) {
        bool flag = false;
        if (!ParseLogicalWord(value.View(), flag))
            return false;
        s->Set(flag);
        return true;
    }
    if (IsName(key, SysClipboard))
        return ClipboardPutShort(nullptr, value);
    if (key == "last_error") {
        SetLastError(context, value.View());
        return true;
    }
    // Names that can be read but not set end here too, such as "mode", the program file and the ^
    // queries.
    return false;
}

bool GetSystemList(TScriptContext* context, const ShortStr& name, std::vector<std::string>& lines)
{
    const std::string_view view = name.View();
    // The bare prefixes must be tested before the general case below, which would otherwise take
    // "$" as a list with an empty name and "$$" as a list named "$".
    if (view == "$" || view == "&") {
        GetTextVarNames(view == "$" ? RunVariableStore(context) : GlobalVariables(), lines);
        return true;
    }
    if (view == "$$" || view == "&&") {
        GetListVarNames(view == "$$" ? RunVariableStore(context) : GlobalVariables(), lines);
        return true;
    }
    if (!view.empty() && (view[0] == '$' || view[0] == '&'))
        return GetListVar(view[0] == '$' ? RunVariableStore(context) : GlobalVariables(), view.substr(1), lines);
    // Relies on the six numbers being consecutive and alternating between requisites and
    // definitions. 17443 has offset 3, which gives store 1 and kind 1, the comments of the
    // definitions. Renumbering or reordering them would ask for the wrong texts.
    for (std::uint16_t id = SysRequisiteNames; id <= SysDefinitionValues; ++id)
        if (view == LoadResString(id).View()) {
            if (SystemListServices.StoredTexts == nullptr)
                return false;
            const int offset = id - SysRequisiteNames;
            SystemListServices.StoredTexts(offset % 2, offset / 2, lines);
            return true;
        }
    if (view == LoadResString(SysCommandArguments).View()) {
        if (SystemListServices.CommandArguments == nullptr)
            return false;
        SystemListServices.CommandArguments(lines);
        return true;
    }
    if (IsListName(view, SysPageSettings))
        return SystemListServices.GetPageSettings != nullptr && SystemListServices.GetPageSettings(context, lines);
    // Both names share one service, and the second comparison only picks the scope number, 0 for
    // handlers and 1 for value sources.
    if (IsListName(view, SysHandlerScopeNames) || IsListName(view, SysValueScopeNames))
        return SystemListServices.ScopeVariableNames != nullptr &&
               SystemListServices.ScopeVariableNames(context, IsListName(view, SysHandlerScopeNames) ? 0 : 1, lines);
    if (IsListName(view, SysTableCounts)) {
        std::int64_t counts[3] = {};
        if (SystemListServices.TableCounts == nullptr ||
            !SystemListServices.TableCounts(counts[0], counts[1], counts[2]))
            return false;
        // The labels must stand in the same order as the three counts, since one index serves
        // both; each line has the form label=count.
        const std::uint16_t labels[3] = {TextChartCount, TextJournalCount, TextPostingsCount};
        for (int i = 0; i < 3; ++i)
            lines.push_back(std::string(LoadResString(labels[i]).View()) + "=" + std::to_string(counts[i]));
        return true;
    }
    if (view == "call stack") {
        // Starts with the context itself and climbs through the parents, so the innermost title
        // comes first. Without a context the list is empty but still answered.
        for (TScriptContext* c = context; c != nullptr; c = c->GetParent()) {
            ShortStr title;
            c->GetTitle(title);
            lines.push_back(title.Str());
        }
        return true;
    }
    // A false answer here does not end the search; the name is then tried as a compiled file.
    if (SystemListServices.BlankListNames != nullptr && SystemListServices.BlankListNames(context, name, lines))
        return true;
    // The last resort takes the name for a compiled file and lists its libraries. It stays at the
    // end so that known names are answered without trying to read a file.
    TNameList libraries(10, 10);
    if (!ReadLibraryListOfCompiledFile(name, &libraries))
        return false;
    for (std::int32_t i = 0; i < libraries.Count; ++i)
        lines.emplace_back(libraries.At(i)->View());
    return true;
}

bool SetSystemList(TScriptContext* context, const ShortStr& name, std::vector<std::string>& lines)
{
    const std::string_view view = name.View();
    if (IsListName(view, SysPageSettings))
        return SystemListServices.SetPageSettings != nullptr && SystemListServices.SetPageSettings(context, lines);
    // At least one character must follow the prefix, because "$" and "&" alone stand for the lists
    // of names. The size test also keeps view[0] from being read on an empty name.
    if (view.size() < 2 || (view[0] != '$' && view[0] != '&'))
        return false;
    SetListVar(view[0] == '$' ? RunVariableStore(context) : GlobalVariables(), view.substr(1), lines);
    return true;
}

// All pointers in these three tables start as nullptr through their member initialisers, so each
// use has to test its pointer first.
TOfficeLibrary OfficeLibrary;
TSystemListServices SystemListServices;
TSystemValueServices SystemValueServices;

bool OfficeQuery(std::string_view text, ShortStr& result)
{
    const std::vector<std::string> items = Items(text);
    // Upper-casing makes the query word independent of case, so "detect" works like "DETECT".
    const std::string query = UpperShort(ShortStr(items[0])).Str();
    if (query == "DETECT") {
        if (items.size() < 2 || items[1].empty())
            return false;
        // The library reports a present application with 0. A missing library gives the word for
        // false as a valid answer, not a failed query.
        const bool present = OfficeLibrary.DetectApp != nullptr && OfficeLibrary.DetectApp(items[1].c_str()) == 0;
        LogicalWord(present, result);
        return true;
    }
    if (query == "DEFAULT") {
        static constexpr std::pair<std::string_view, int> kinds[] = {
            {"EXPORTTABLE", 1}, {"FILLTEMPLATE", 2}, {"EXPORTCHART", 3}, {"FILLCHARTTEMPLATE", 4}, {"SPREADSHEET", 5}};
        const std::string kindName = items.size() > 1 ? UpperShort(ShortStr(items[1])).Str() : std::string();
        // Stays 0 when the kind is missing or unknown, and the library is still asked with it.
        // "default, spreadsheet, x" gives kind 5 and the application text "x".
        int kind = 0;
        for (const auto& [word, value] : kinds)
            if (kindName == word)
                kind = value;
        const std::string application = items.size() > 2 ? items[2] : std::string();
        std::string app;
        if (OfficeLibrary.RevealDefaultApp != nullptr && OfficeLibrary.RevealDefaultApp(kind, application.c_str(), app) == 0)
            result.Assign(app);
        return true;
    }
    return false;
}
