// Version texts, edition names and blank file filters.
#include "blanks/model/format_versions.h"

#include <string>

#include "blanks/model/blank_texts.h"
#include "core/res_text.h"

namespace {

// Turns a blank's version index, edition and block number into display texts and file dialog
// filter entries. An unknown version or edition gives a placeholder text instead of a failure.
// Both filter methods share one helper, which adds the block name to the title. Block names come
// through a function pointer, the only changeable state here, and stay empty until it is set.
constexpr const char* kVersionTexts[128] = {
    "8.612", "8.613", "8.614", "8.615", "8.616", "8.617", "8.618", "8.700",
    "8.701", "8.702", "8.703", "8.704", "8.705", "8.706", "8.707", "8.708",
    "8.709", "8.710", "8.711", "8.712", "8.713", "8.714", "8.715", "8.716",
    "8.718", "8.719", "8.720", "8.800", "8.801", "8.802", "8.803", "8.804",
    "8.805", "8.806", "8.807", "8.808", "8.809", "8.810", "8.811", "8.812",
    "8.813", "8.814", "8.815", "8.816", "8.817", "8.818", "8.819", "8.820",
    "8.821", "8.822", "8.823", "8.824", "8.825", "8.826", "8.827", "8.828",
    "8.829", "8.831", "8.832", "8.833", "8.834", "8.836", "8.837", "8.838",
    "8.839", "8.840", "8.841", "8.842", "8.843", "8.844", "8.845", "8.847",
    "8.848", "8.849", "8.850", "8.851", "8.852", "8.853", "8.854", "8.855",
    "8.856", "8.857", "8.858", "8.859", "8.860", "8.861", "8.862", "8.863",
    "8.864", "8.865", "8.866", "8.867", "8.868", "8.869", "8.870", "8.871",
    "8.872", "8.873", "8.874", "8.875", "8.876", "8.877", "8.878", "8.879",
    "8.880", "8.881", "8.882", "8.883", "8.884", "8.885", "8.886", "8.887",
    "8.888", "8.889", "8.890", "8.891", "8.892", "8.893", "8.894", "8.896",
    "8.897", "8.898", "8.899", "8.8101", "8.8102", "8.8103", "8.8104", "8.8105",
};

// The second edition's name is not a table text.
constexpr const char* kSecondEditionName = "\xC7\xC0\xD0\xC5\xC2\xC8\xCA";  // ЗАРЕВИК
// "Бланки ЗАРЕВИК"
constexpr const char* kSecondEditionFilterTitle = "\xC1\xEB\xE0\xED\xEA\xE8 \xC7\xC0\xD0\xC5\xC2\xC8\xCA";

ShortStr FilterEntry(ShortStr title, int block)
{
    if (block != 0) {
        title += ": ";
        title += BlockName(block).View();
    }
    // Both halves must end in a nul, since Windows reads filters as pairs of nul-terminated
    // strings. The extra nul that closes a whole filter list is not added here.
    std::string entry(title.View());
    entry += '\0';
    entry += LoadResString(kTextBlankPattern).View();
    entry += '\0';
    return ShortStr(entry);
}

}  // namespace

BlockNameLookup BlockNameSource = nullptr;

ShortStr FormatVersionText(int index)
{
    // The texts cannot be computed from the index, because numbers are skipped: index 23 is 8.716
    // and index 24 is 8.718. The bound must equal the table size; 127 gives 8.8105, 128 gives
    // ver=128.
    if (index >= 0 && index < 128)
        return ShortStr(kVersionTexts[index]);
    return ShortStr("ver=" + std::to_string(index));
}

ShortStr EditionName(int edition)
{
    if (edition == kEditionFirst)
        return LoadResString(kTextEditionFirst);
    if (edition == kEditionSecond)
        return ShortStr(kSecondEditionName);
    return ShortStr("?");
}

ShortStr EditionVersionText(int edition, int index)
{
    ShortStr text = EditionName(edition);
    // Index 0 has a table text (8.612), yet here it yields the bare edition name.
    if (index != 0) {
        text += " (";
        text += FormatVersionText(index).View();
        text += ")";
    }
    return text;
}

ShortStr BlockName(int block)
{
    if (block == 0 || BlockNameSource == nullptr)
        return ShortStr();
    return BlockNameSource(block);
}

ShortStr FirstEditionBlankFilter(int block)
{
    return FilterEntry(LoadResString(kTextFirstEditionBlanks), block);
}

ShortStr SecondEditionBlankFilter(int block)
{
    return FilterEntry(ShortStr(kSecondEditionFilterTitle), block);
}
