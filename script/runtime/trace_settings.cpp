// Program-wide diagnostics settings record and its reading from [Trace].
#include "script/runtime/trace_settings.h"

#include "core/app_ini.h"
#include "core/text_ops.h"

std::unique_ptr<TTraceSettings> TraceSettingsRecord;

void DiagnosticsUnitInit() { TraceSettingsRecord.reset(); }

namespace {

// The marker an unset exclusion key reads as.
constexpr char ExclusionDefault[] = "#.#";

// Splits one comma-separated value into names and adds each to the sorted list; names that are
// blank after trimming are passed over.
void AddExcludedNames(TSortedNameList& list, const ShortStr& value)
{
    const CharSet comma(",");
    const int count = CountWords(value, comma);
    for (int n = 1; n <= count; ++n) {
        int position = 0;
        ShortStr word;
        GetWordN(n, value, comma, position, word);
        word = TrimShort(word);
        if (word.Empty())
            continue;
        std::int32_t index = 0;
        // Besides detecting a name already listed, the search supplies the index at which a new
        // one keeps the list sorted.
        if (FindText(&list, word.View(), index))
            continue;
        if (TNameItem* item = CreateNameItem(word.View())) {
            const std::int32_t before = list.Count;
            list.InsertAt(index, item);
            // An unchanged count means the list did not take the item, so it still belongs to this
            // function and has to be disposed of here.
            if (list.Count == before)
                DisposeObject(item);
        }
    }
}

}  // namespace

std::unique_ptr<TTraceSettings> ReadTraceSettings(const ShortStr& ini)
{
    std::unique_ptr<TTraceSettings> s(new (std::nothrow) TTraceSettings);
    if (!s)
        return s;
    const ShortStr section("Trace");
    // Without an INI name the record keeps its member defaults, and Excluded stays null, so users
    // of the list must check it.
    if (ini.Empty())
        return s;
    s->FileName = IniReadString(ini, section, "FileName", "trace.log");
    s->Oem = IniReadBool(ini, section, "OEM", true);
    s->InputParams = IniReadBool(ini, section, "InputParams", true);
    s->RetVal = IniReadBool(ini, section, "RetVal", true);
    s->Duration = IniReadBool(ini, section, "Duration", true);
    s->Indent = IniReadBool(ini, section, "Indent", true);
    s->Account = IniReadBool(ini, section, "Account", true);
    s->AddRM = IniReadBool(ini, section, "AddRM", true);
    s->Recompile = IniReadBool(ini, section, "Recompile", true);
    s->SqlAtDb = IniReadBool(ini, section, "SQLAtDb", false);
    s->SqlLog = IniReadString(ini, section, "SQLLog", "sql.log");
    s->NetBase = IniReadBool(ini, section, "NetBase", false);
    s->NetBaseLog = IniReadString(ini, section, "NetBaseLog", "netbase.log");
    s->Excluded.reset(new (std::nothrow) TSortedNameList(5, 5));
    if (s->Excluded) {
        for (int n = 1; n <= 99; ++n) {
            // Builds the key with two digits and a closing zero, 7 of the 8 bytes: n = 7 gives
            // "Excl07".
            char key[8];
            key[0] = 'E', key[1] = 'x', key[2] = 'c', key[3] = 'l';
            key[4] = char('0' + n / 10), key[5] = char('0' + n % 10), key[6] = 0;
            const ShortStr value = IniReadString(ini, section, key, ExclusionDefault);
            // Numbers may have gaps, so an unset key is skipped and does not end the loop.
            if (value == ExclusionDefault)
                continue;
            AddExcludedNames(*s->Excluded, value);
        }
    }
    return s;
}

// The record stays the owner of the result, and DiagnosticsUnitInit invalidates the pointer. If
// making the record failed, the next call tries again.
TTraceSettings* TraceSettings()
{
    if (!TraceSettingsRecord)
        TraceSettingsRecord = ReadTraceSettings(GetAppPrivateIniName());
    return TraceSettingsRecord.get();
}
