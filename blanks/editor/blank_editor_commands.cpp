// The blank editor's commands on the blank as a whole: Save As by edition
// and block, going to a named element, renaming indexed fields, the page
// settings, the new element's kind and the names of pasted elements.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/dialogs/element_dialogs.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_save_as.h"
#include "blanks/editor/element_names.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/field_element.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "reports/page_setup.h"
#include "reports/page_setup_dialog.h"
#include "script/compiler/compiler_settings_dialog.h"

namespace {

constexpr std::uint16_t kTextNotIndexedName = 10436;  // " - имя графы не является индексной переменной"

// Remembered between renamings for this run of the program.
std::uint16_t RenameScope = 0, RenameNumbering = 0;

// The text a go-to request compares with: a field's variable or
// expression, a button's or check box's name.
const std::string* ElementName(const TBlankElement& element)
{
    // The kinds are tried in turn, and an element of any other kind gives null, which the search
    // in GoToElement skips. The pointer leads into the element itself, so it must not outlive the
    // element.
    if (const auto* field = dynamic_cast<const TFieldElement*>(&element))
        return &field->Source;
    if (const auto* button = dynamic_cast<const TButtonElement*>(&element))
        return &button->Name.Text();
    if (const auto* box = dynamic_cast<const TCheckboxElement*>(&element))
        return &box->Variable.Text();
    return nullptr;
}

}  // namespace

// Takes a new name and adapts the header in memory; nothing is written here. A cancelled dialog
// returns before FileName or the header is touched.
bool TBlankEditor::SaveAs()
{
    // The edition and block are read before the dialog because they shape the filter list and its
    // preselected entry, and later decide whether the chosen filter may change the header.
    const bool zarevik = BlankIsZarevik(Blank.Header);
    const int block = BlankBlock(Blank.Header);
    const std::vector<TSaveAsFilter> items = SaveAsFilterItems(zarevik, block);
    int index = SaveAsPreselected(items, zarevik, block);
    const std::string chosen =
        ChooseBlankFile(false, NamePart(FileName), SaveAsFilterText(items), false, index, HWnd, true);
    if (chosen.empty())
        return false;
    FileName = WithBlankExtension(chosen);
    // The filter index counts from 1 and is clamped before it is used: with three items, 0 and 1
    // both give items[0], while 3 and 5 both give items[2].
    const TSaveAsFilter item = items[static_cast<std::size_t>(std::clamp<int>(index, 1, int(items.size())) - 1)];
    // The edition changes in one direction only: a filter of kind 2 turns it on, and no choice
    // here turns it off.
    if (!zarevik && item.Kind == 2)
        BlankSetZarevik(Blank.Header, true);
    // A block is filled in only while the header has none; one already set stays, whatever filter
    // was picked.
    if (block == 0 && item.Block != 0)
        BlankSetBlock(Blank.Header, item.Block);
    HeaderChanged = true;
    Document.Modified = true;
    StatusChanged();
    UpdateCaption();
    return true;
}

bool TBlankEditor::GoToElement(const TFindElementRecord& record)
{
    if (Parent != nullptr && Parent->HWnd != nullptr) {
        // A minimised parent window is restored first, since raising it alone would leave it an
        // icon.
        if (IsIconic(Parent->HWnd))
            ShowWindow(Parent->HWnd, SW_RESTORE);
        BringWindowToTop(Parent->HWnd);
    }
    if (HWnd != nullptr)
        SetFocus(HWnd);
    for (const auto& element : Document.Elements) {
        const std::string* name = ElementName(*element);
        // The match is exact, case included, and the first element in document order wins, so
        // later duplicates are never reached. Only the record's Name is used here.
        if (name != nullptr && *name == record.Name) {
            SetCaret(element->X, element->Y);
            return true;
        }
    }
    return false;
}

void TBlankEditor::RenameFields()
{
    if (!FieldSelected())
        return;
    auto* current = static_cast<TFieldElement*>(CurrentElement);
    TIndexedName parts;
    // A number of zero or less counts as not indexed, both here and for each target below.
    if (!ParseIndexedName(current->Source, parts) || parts.Number <= 0) {
        ShowInfoBox(this, current->Source + LoadResString(kTextNotIndexedName).View());
        return;
    }
    TRenameFieldsRecord record;
    record.Scope = RenameScope;
    record.ChangeName = 0;
    // The dialog record holds the name as a length byte followed by the characters, so a base
    // longer than 255 is cut to fit.
    const std::size_t length = std::min<std::size_t>(parts.Base.size(), 255);
    record.NewName[0] = static_cast<char>(length);
    std::memcpy(record.NewName + 1, parts.Base.data(), length);
    record.ChangeIndex = 1;
    record.IndexKind = RenameNumbering;
    record.IndexValue = parts.Number;
    if (!RunRenameFieldsDialog(this, record))
        return;
    // The choices are remembered once the dialog is accepted, even if neither change was ticked; a
    // cancelled dialog leaves the earlier ones.
    RenameScope = record.Scope;
    RenameNumbering = record.IndexKind;
    if (!record.ChangeName && !record.ChangeIndex)
        return;
    // The length byte has to be read as unsigned: where char is signed, a length of 200 would read
    // as -56 and become a huge size.
    const std::string newName(record.NewName + 1, static_cast<unsigned char>(record.NewName[0]));
    // The current field goes first and so takes the starting number; the others follow in document
    // order, not by their place on the page.
    std::vector<TFieldElement*> targets{current};
    for (const auto& element : Document.Elements) {
        auto* field = dynamic_cast<TFieldElement*>(element.get());
        if (field == nullptr || field == current)
            continue;
        const bool sameRow = field->Y == current->Y && field->Height == current->Height;
        const bool sameColumn = field->X == current->X && field->Width == current->Width;
        // Scope 1 takes the column, meaning the same X and width; any other value takes the row,
        // meaning the same Y and height. A field that lines up but differs in size is left out.
        if (record.Scope == 1 ? sameColumn : sameRow)
            targets.push_back(field);
    }
    std::int32_t value = record.IndexValue;
    for (TFieldElement* field : targets) {
        TIndexedName own;
        // A field without a usable index is passed over before the counter moves, so it leaves no
        // gap in the numbering.
        if (!ParseIndexedName(field->Source, own) || own.Number <= 0)
            continue;
        if (record.ChangeName)
            own.Base = newName;
        if (record.ChangeIndex) {
            own.Number = value;
            // With a start of 5 and three indexed targets, kind 1 gives 5, 6 and 7; any other kind
            // gives all three 5.
            if (record.IndexKind == 1)
                ++value;
        }
        FieldSetSource(*field, BuildIndexedName(own));
    }
    SetModified(true);
    if (HWnd != nullptr)
        RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void TBlankEditor::EditPageSettings()
{
    TPageSetup setup = PageSetupFromBytes(Blank.Header.PageSetup);
    const TPageSetup before = setup;
    // The copy taken before the dialog lets an OK without changes leave the blank unmodified.
    if (!RunPageSetupDialog(this, setup, true) || PageSetupEqual(setup, before))
        return;
    Blank.Header.PageSetup = PageSetupToBytes(setup);
    SetModified(true);
    // Called after the header has the new bytes, so an override that reads the header sees the new
    // settings.
    PageSettingsChanged(false);
}

bool TBlankEditor::EditHeader()
{
    // The dialog edits a copy, so cancelling leaves the header alone. OK marks the blank modified
    // even when no value was changed.
    TBlankParams params = BlankParamsOf(Blank.Header, FileName);
    if (!RunBlankParamsDialog(this, params, true))
        return false;
    ApplyBlankParams(params, Blank.Header);
    HeaderChanged = true;
    SetModified(true);
    UpdateCaption();
    return true;
}

void TBlankEditor::EditCompilerSettings()
{
    const TCompileOptionWords words = BlankCompileOptions(Blank.Header);
    TCompilerSettings settings;
    settings.CodeOptions = words.Words[0];
    settings.CodeBufferCapacity = words.Words[1];
    settings.ParameterBlockSize = words.Words[2];
    // A read-only editor returns before the dialog opens. The leading :: selects the free
    // function; without it the name would find this member, which takes no arguments.
    if (ReadOnly || !::EditCompilerSettings(this, settings))
        return;
    // The words go back in the order they were read: options, buffer capacity, parameter block
    // size.
    BlankSetCompileOptions(Blank.Header,
                           TCompileOptionWords{{settings.CodeOptions, settings.CodeBufferCapacity,
                                                settings.ParameterBlockSize}});
    SetModified(true);
}

int TBlankEditor::ChooseNewElementKind()
{
    // A new element can be chosen only where the caret stands on none; otherwise the answer is -1
    // and no dialog is shown.
    if (CurrentElement != nullptr)
        return -1;
    return ::ChooseNewElementKind(this, false);
}

std::unique_ptr<TPasteAdjuster> TBlankEditor::CreatePasteAdjuster()
{
    return std::make_unique<TPasteNameAdjuster>(Document);
}
