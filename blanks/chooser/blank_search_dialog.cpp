// The blank search dialog.
#include "blanks/chooser/blank_search_dialog.h"

#include <commctrl.h>

#include <new>

#include "blanks/chooser/blank_chooser.h"
#include "blanks/list/blank_list_cache.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Lets the user search the cached blanks by mask and sends the chooser to the one picked.
// FindBlankCommand owns the transfer record and the result slot, and the dialog holds references
// to both. The first OK runs Search, which fills Found and the list view row for row; with a row
// selected, OK or a double click moves that entry into Result and closes. UpdateControls empties
// the list when the mask or mode changes, so the next OK searches again.
enum : std::uint16_t {
    kTextFoundColumnSection = 10076,
    kTextFoundColumnFile = 10078,
    kTextColumnTitle = 10081,
    kTextTitle = 10344,
    kTextSearchBy = 10345,
    kTextByTitle = 10346,
    kTextByFileName = 10347,
    kTextText = 10348,
    kTextFoundList = 10349,
    kTextNotFound = 10350,
    kTextAll = 10355,
};

constexpr std::uint8_t kBarRight = 2;

}  // namespace

// "abc" becomes "*abc*", while "abc*" stays as typed and so keeps its own anchoring. A second call
// changes nothing, as the text then has its "*".
void MakeSearchMask(ShortStr& text)
{
    if (text.View().find('*') == std::string_view::npos)
        text = ShortStr("*" + text.Str() + "*");
}

bool CollectFoundBlanks(std::vector<TFoundBlank>& found, const ShortStr& mask, bool byTitle)
{
    // Cleared before the cache check, so a false return leaves no hits from an earlier search.
    found.clear();
    TBlankList* cache = EnsureBlankListCache();
    if (cache == nullptr)
        return false;
    for (const auto& item : *cache) {
        // The stored title holds both variants in one string, so a mask can hit either of them.
        const ShortStr compared(byTitle ? item->Header.Title.Text() : item->FileName);
        if (MatchMaskListCase(compared, mask, true) != 0)
            found.push_back({item->FileName, item->Header.Part.Text(), item->Header.Title.Text()});
    }
    return true;
}

TFindBlankDialog::TFindBlankDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, std::uint8_t barKind, TFindBlankData& data,
                                   std::unique_ptr<TFoundBlank>& result)
    : TDialog(parent, templateName, width, height, title, barKind), Data(data), Result(result)
{
}

bool TFindBlankDialog::BuildControls()
{
    // Controls are added in the field order of TFindBlankData: text, list, mode. Changing one
    // order without the other would break the transfer.
    TextField = new (std::nothrow) TInputField(this, 2, 2, 40, 1, 0x00FF);
    if (TextField == nullptr || !AddControl(TextField, ResText(kTextText).c_str()))
        return false;
    FoundList = new (std::nothrow)
        TListViewField(this, 2, 5, 60, 12, ResTextList({kTextFoundColumnFile, kTextColumnTitle, kTextFoundColumnSection}));
    if (FoundList == nullptr || !AddControl(FoundList, ResText(kTextFoundList).c_str()))
        return false;
    // The button order gives the mode number: the first is 0, by title, which Search tests for.
    ModeGroup = CreateRadioGroup(this, 2, 18, ResTextList({kTextByTitle, kTextByFileName}),
                                 ResText(kTextSearchBy).c_str(), false);
    return ModeGroup != nullptr && AddControl(ModeGroup, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TFindBlankDialog::SetupControls()
{
    TDialog::SetupControls();
    if (FoundList)
        FoundList->AutoSizeColumns();
}

void TFindBlankDialog::UpdateControls()
{
    // Nothing can be compared until the window and its input controls exist.
    if (HWnd == nullptr || TextField == nullptr || ModeGroup == nullptr)
        return;
    const std::uint16_t mode = ModeGroup->GetData();
    ShortStr text = TextField->GetText();
    // Both sides are brought to mask form first, so "abc" against a stored "*abc*" is no change
    // and the hits stay.
    MakeSearchMask(Data.Text);
    MakeSearchMask(text);
    if (mode == Data.Mode && text.View() == Data.Text.View())
        return;
    Data.Mode = mode;
    Data.Text = text;
    // Only the view is emptied; Found keeps its old entries until the next Search. That does no
    // harm because without a selected row CanClose is false and TakeSelection isn't reached.
    FoundList->DeleteAllItems();
}

// A selected row is what tells a picking OK from a searching one.
bool TFindBlankDialog::CanClose() { return FoundList != nullptr && FoundList->SelectedCount() > 0; }

void TFindBlankDialog::TakeSelection()
{
    const int row = FoundList->SelectedItem();
    if (row < 0 || row >= static_cast<int>(Found.size())) {
        Result.reset();
        return;
    }
    // The entry is moved out of Found, leaving its strings unspecified, so this belongs right
    // before closing.
    Result = std::make_unique<TFoundBlank>(std::move(Found[static_cast<std::size_t>(row)]));
}

bool TFindBlankDialog::Search()
{
    ShortStr mask = TextField->GetText();
    MakeSearchMask(mask);
    FoundList->DeleteAllItems();
    const bool collected = CollectFoundBlanks(Found, mask, ModeGroup->GetData() == 0);
    if (collected) {
        for (std::size_t i = 0; i < Found.size(); ++i) {
            // Rows go in by index, so list row i stands for Found[i]; TakeSelection relies on
            // this, and sorting the view alone would pick wrong blanks.
            const int row = FoundList->InsertItem(static_cast<int>(i), ShortStr(Found[i].FileName).Str().c_str());
            FoundList->SetItemText(row, 1, ShortStr(Found[i].Title).Str().c_str());
            FoundList->SetItemText(row, 2, ShortStr(Found[i].Section).Str().c_str());
        }
    }
    FoundList->AutoSizeColumns();
    if (!Found.empty()) {
        // Preselecting the first hit lets a second OK accept it straight away.
        FoundList->SelectItem(0);
        SetFocus(FoundList->HWnd);
    }
    return collected;
}

void TFindBlankDialog::Ok(TMessage& msg)
{
    if (CanClose()) {
        TakeSelection();
        TDialog::Ok(msg);
        return;
    }
    // The dialog stays open: a second OK, or a double click, picks a row.
    Search();
    // Search selects a row whenever it finds something, so no selection here means no hits or no
    // cache.
    if (!CanClose())
        ShowErrorBox(this, ResText(kTextNotFound));
}

bool TFindBlankDialog::Dispatch(TMessage& msg)
{
    if (msg.Message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(msg.LParam);
        if (header && FoundList && header->hwndFrom == FoundList->HWnd && header->code == NM_DBLCLK && CanClose()) {
            TakeSelection();
            TDialog::Ok(msg);
        }
        // Every WM_NOTIFY ends here and doesn't reach TDialog::Dispatch.
        return true;
    }
    return TDialog::Dispatch(msg);
}

void FindBlankCommand(TBlankChooser& chooser)
{
    TFindBlankData data;
    data.Text = LoadResString(kTextAll);
    // Declared out here because the dialog writes through a reference to it and is gone once its
    // run ends.
    std::unique_ptr<TFoundBlank> result;
    auto* dialog =
        TDialog::CreateBuiltDefault<TFindBlankDialog>(&chooser, ResText(kTextTitle).c_str(), kBarRight, data, result);
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, &data) || !result)
        return;
    chooser.GoToBlank(&result->Section, result->Title);
}
