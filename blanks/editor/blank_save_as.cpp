// Save As filters of a blank.
#include "blanks/editor/blank_save_as.h"

#include "blanks/model/blank_texts.h"
#include "blanks/model/format_versions.h"
#include "core/path_names.h"
#include "core/res_text.h"

// Without a block each edition offered yields nine items, blocks 0 to 8: a first-edition blank
// gets 9 + 9 + 1 = 19 items. With block 3 it gets just {1, 3} and {2, 3}, and a blank of the other
// edition only {2, 3}.
std::vector<TSaveAsFilter> SaveAsFilterItems(bool zarevik, int block)
{
    std::vector<TSaveAsFilter> items;
    const auto add = [&](std::uint8_t kind) {
        if (block > 0) {
            items.push_back({kind, static_cast<std::uint8_t>(block)});
            return;
        }
        for (std::uint8_t b = 0; b <= 8; ++b)
            items.push_back({kind, b});
    };
    if (!zarevik)
        add(1);
    add(2);
    if (!zarevik && block == 0)
        items.push_back({0, 0});
    return items;
}

// Keeps the order of the items, so that a position from SaveAsPreselected points at the same entry
// in the dialog.
std::string SaveAsFilterText(const std::vector<TSaveAsFilter>& items)
{
    std::string text;
    for (const TSaveAsFilter& item : items) {
        if (item.Kind == 0) {
            text += LoadResString(kTextAllFiles).View();
            text += '\0';
            text += LoadResString(kTextAllPattern).View();
            text += '\0';
        } else {
            text += (item.Kind == 1 ? FirstEditionBlankFilter(item.Block) : SecondEditionBlankFilter(item.Block)).View();
        }
    }
    return text;
}

// In the 19-item list, a first-edition blank of block 3 is found at index 3, which gives position
// 4.
int SaveAsPreselected(const std::vector<TSaveAsFilter>& items, bool zarevik, int block)
{
    const TSaveAsFilter own{static_cast<std::uint8_t>(zarevik ? 2 : 1), static_cast<std::uint8_t>(block)};
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == own)
            return static_cast<int>(i) + 1;
    return 1;
}

// Both "FORM.TXT" and "FORM" become "FORM.BLW".
std::string WithBlankExtension(const std::string& path)
{
    ShortStr forced;
    ForceFileExt(ShortStr(path), ShortStr("BLW"), forced);
    return forced.Str();
}
