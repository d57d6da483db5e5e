// The field parameters dialog and its use by the field element.
#include "blanks/dialogs/field_params_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "blanks/dialogs/source_name_field.h"
#include "blanks/editor/blank_editor.h"
#include "blanks/model/blank_neighbours.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/model/document_model.h"
#include "blanks/model/field_element.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "ui/color_chooser.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Edits the parameters of a blank's field in a dialog and writes them back to the field.
// EditProperties gathers the fonts and the other fields' identifiers, and EditFieldParameters
// turns the field into a record, runs the dialog and applies the record after OK. Font, colours
// and the go-to-function wish do not travel in the record: the dialog writes them through pointers
// to the caller's variables, which are read once the dialog has ended. While it is open,
// UpdateControls derives from the kind and input type which controls are usable.
enum : std::uint16_t {
    kTextTitle = 10049,
    kTextVariable = 10050,
    kTextComment = 10051,
    kTextInput = 10052,
    kTextOutput = 10053,
    kTextKind = 10054,
    kTextString = 10055,
    kTextNumber = 10056,
    kTextDate = 10057,
    kTextAccount = 10058,
    kTextInputType = 10059,
    kTextDecimals = 10060,
    kTextLines = 10061,
    kTextCharacters = 10062,
    kTextOptions = 10064,
    kTextDbf = 10315,
    kTextFunction = 10316,
    kTextAnyDecimals = 10317,
    kTextMore = 10319,
    kTextFile = 10320,
    kTextName = 10321,
    kTextManual = 10384,
    kTextRotation = 10391,
    kTextIdent = 10427,
    kTextIdentUsed = 10428,
    kTextDeclare = 10450,
    kTextDeclDefault = 10451,
    kTextDeclLocal = 10452,
    kTextDeclCommon = 10453,
    kTextTime = 10456,
    kTextColours = 10475,
    kTextFont = 15097,
    kTextGoToFunction = 15262,
    kTextNameGroup = 22232,
    kTextLayoutGroup = 22233,
    kTextResultType = 22234,
};
constexpr std::int16_t kHelpContext = 2012;
// 255 characters are what a record text can hold, since its length sits in a single byte.
constexpr std::uint16_t kTextLength = 0x00FF;
constexpr int kMaxSize = 250;
// Text, number, date, time, account, database file, function.
constexpr std::uint16_t kTypeMasks[] = {1, 198, 192, 64, 200, 144, 176};

// Each node is put in front of the list so far, so the list is reversed at the end to restore the
// given order. A node that can't be created is skipped and the rest of the list is kept.
TStringNode* LiteralList(std::initializer_list<const char*> texts)
{
    TListNode* list = nullptr;
    for (const char* text : texts)
        if (TStringNode* node = NewStringNode(ShortStr(text), list))
            list = node;
    return static_cast<TStringNode*>(ListReverse(list));
}

// Gives -1 both for a list without a window and for one with nothing selected (CB_ERR), so callers
// need a single test.
int Selected(TComboField* list)
{
    return list && list->HWnd ? int(SendMessageA(list->HWnd, CB_GETCURSEL, 0, 0)) : -1;
}

// CB_SETCURSEL sends no selection-change notification, so UpdateControls can call this without
// setting off another update.
void Select(TComboField* list, int item)
{
    if (list && list->HWnd)
        SendMessageA(list->HWnd, CB_SETCURSEL, WPARAM(item), 0);
}

// A box that is missing or has no window yet counts as unchecked.
bool Checked(TWindowBase* box)
{
    return box && box->HWnd && SendMessageA(box->HWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Compares the whole structure byte by byte: a different height, weight or face name alone makes
// two fonts differ.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool RunFontDialog(HWND owner, LOGFONTA& font)
{
    return ChooseFontDialog(owner, CF_SCREENFONTS | CF_PRINTERFONTS | (FixedPitchFontsOnly() ? CF_FIXEDPITCHONLY : 0),
                            font);
}

// Field input types by dialog item, and back.
constexpr std::uint8_t kInputTypeOfItem[] = {kInputString, kInputNumber, kInputDate, kInputTime,
                                            kInputAccount, kInputDbf,    kInputFunction};

// Searches the item table backwards from type to item, so both directions share one table. A type
// not in it shows as a string.
std::uint16_t ItemOfInputType(std::uint8_t type)
{
    for (std::uint16_t item = 0; item < std::size(kInputTypeOfItem); ++item)
        if (kInputTypeOfItem[item] == type)
            return item;
    return kTypeItemString;
}

// Copies no more than the smaller of the two sizes; bytes beyond that stay zero.
TFieldFont FontBytes(const LOGFONTA& font)
{
    TFieldFont bytes{};
    std::memcpy(bytes.data(), &font, std::min(sizeof font, bytes.size()));
    return bytes;
}

LOGFONTA FontOfBytes(const TFieldFont& bytes)
{
    LOGFONTA font{};
    std::memcpy(&font, bytes.data(), std::min(sizeof font, bytes.size()));
    return font;
}

}  // namespace

// Called through a pointer so that another chooser can be installed; ChooseOwnFont does nothing
// while it is null.
bool (*FieldFontChooser)(HWND owner, LOGFONTA& font) = &RunFontDialog;

// The program's colour chooser: the common colour dialog with the custom
// colours kept for the run.
bool (*FieldColourChooser)(HWND owner, COLORREF& colour) = &PickColor;

// The colours are set after the controls were built, so the samples first get them in
// UpdateControls and not in BuildControls.
TFieldColoursDialog* TFieldColoursDialog::Create(TWindowBase* parent, COLORREF text, COLORREF back)
{
    auto* dialog = TDialog::CreateBuilt<TFieldColoursDialog>(parent, 64, 6, LoadResString(10476).Str().c_str(), bkBottom);
    if (dialog == nullptr)
        return nullptr;
    dialog->HelpContext = 4106;
    dialog->TextColour = text;
    dialog->BackColour = back;
    return dialog;
}

// The two check boxes are the controls that carry data, which is why EditColours passes a record
// of just two words. Samples and colour labels are for display and get their colours from the
// members.
bool TFieldColoursDialog::BuildControls()
{
    const std::string choose = LoadResString(10462).Str();
    TextBox = TGridCheckBox::Create(this, LoadResString(10477).Str().c_str(), 2, 2);
    BackBox = TGridCheckBox::Create(this, LoadResString(10478).Str().c_str(), 2, 4);
    TextSample = new TColorSample(this, 1, 3, 2, 26);
    BackSample = new TColorSample(this, 1, 3, 4, 26);
    TextName = new TRgbLabel(this, 2, 30);
    BackName = new TRgbLabel(this, 4, 30);
    return TextBox && BackBox && AddControl(TextBox, nullptr) && AddControl(BackBox, nullptr) &&
           AddControlEx(TextSample, nullptr, false, 0, false) && AddControlEx(BackSample, nullptr, false, 0, false) &&
           AddControlEx(TextName, nullptr, false, 0, false) && AddControlEx(BackName, nullptr, false, 0, false) &&
           AddGridButton(52, 2, 10, 1, choose.c_str(), cmChooseTextColour) &&
           AddGridButton(52, 4, 10, 1, choose.c_str(), cmChooseBackColour) && AddStandardButtons(sbOk | sbCancel);
}

void TFieldColoursDialog::SetupControls()
{
    TDialog::SetupControls();
    UpdateControls();
}

// Does nothing until the check boxes have windows. The colour members keep their values while a
// box is unchecked, so checking it again brings the former colour back.
void TFieldColoursDialog::UpdateControls()
{
    if (HWnd == nullptr || TextBox == nullptr || TextBox->HWnd == nullptr)
        return;
    const bool text = Checked(TextBox), back = Checked(BackBox);
    TextSample->SetColor(TextColour);
    BackSample->SetColor(BackColour);
    TextName->SetColor(TextColour);
    BackName->SetColor(BackColour);
    // a disabled sample shows its hatch instead of the colour
    EnableWindow(TextSample->HWnd, text);
    EnableWindow(BackSample->HWnd, back);
    ShowWindow(TextName->HWnd, text ? SW_SHOWNA : SW_HIDE);
    ShowWindow(BackName->HWnd, back ? SW_SHOWNA : SW_HIDE);
    if (TDialogButton* button = BarButtonWithCommand(cmChooseTextColour))
        EnableControl(button, text);
    if (TDialogButton* button = BarButtonWithCommand(cmChooseBackColour))
        EnableControl(button, back);
}

void TFieldColoursDialog::OnBarButton(std::uint16_t& command)
{
    if (command != cmChooseTextColour && command != cmChooseBackColour)
        return TDialog::OnBarButton(command);
    COLORREF& colour = command == cmChooseTextColour ? TextColour : BackColour;
    COLORREF* out = command == cmChooseTextColour ? TextOut : BackOut;
    // The chosen colour goes to the caller's variable at once, before OK. EditColours therefore
    // passes temporary copies and takes them over when the dialog is confirmed.
    if (FieldColourChooser && FieldColourChooser(HWnd, colour) && out)
        *out = colour;
    UpdateControls();
    command = 0;
}

// Stores a text with its length in the first byte and the characters after it: "AB" becomes 2,
// 'A', 'B'. Longer texts are cut at 255 characters, and no terminating zero is written.
void SetRecordText(char (&field)[256], const std::string& text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    field[0] = static_cast<char>(length);
    std::memcpy(field + 1, text.data(), length);
}

std::string RecordText(const char (&field)[256])
{
    // The length byte must be read as unsigned: 200 in a signed char would be -56 and turn into a
    // huge string size.
    return std::string(field + 1, static_cast<unsigned char>(field[0]));
}

// Tells which controls a field may use, one bit each: 1 height, 2 decimals, 4 null padding, 8 last
// level and comment as title, 16 source file, name and manual input, 32 refresh options, 64 no
// validation, 128 button always. A number has 198 = 128 + 64 + 4 + 2. An output field has the
// decimals alone, whatever its input type; an unknown item is treated as a string.
std::uint16_t FieldControlMask(bool output, std::uint16_t inputTypeItem)
{
    if (output)
        return 2;
    return inputTypeItem < std::size(kTypeMasks) ? kTypeMasks[inputTypeItem] : kTypeMasks[0];
}

TFieldParamsDialog* TFieldParamsDialog::Create(TWindowBase* parent, const LOGFONTA& own, const LOGFONTA& normal,
                                               const LOGFONTA& bold)
{
    auto* dialog = TDialog::CreateBuilt<TFieldParamsDialog>(parent, 96, 19, ResText(kTextTitle).c_str(), bkBottom);
    if (dialog == nullptr)
        return nullptr;
    dialog->HelpContext = kHelpContext;
    dialog->OwnFont = own;
    dialog->NormalFont = normal;
    dialog->BoldFont = bold;
    // Needs all three fonts in place, so it comes after the assignments.
    dialog->ComputeFontFlags();
    return dialog;
}

// Sorts the field's font into three cases: bold, normal, or special when it equals neither. If the
// normal and bold fonts are the same, bold wins. Must run again whenever OwnFont changes.
void TFieldParamsDialog::ComputeFontFlags()
{
    BoldOwnFont = SameFont(OwnFont, BoldFont);
    SpecialFont = !BoldOwnFont && !SameFont(OwnFont, NormalFont);
}

bool TFieldParamsDialog::BuildControls()
{
    // A null control gives false here, so a failed creation above is noticed when the control is
    // added. Caption 0 means a control without one.
    auto add = [this](TWindow* control, std::uint16_t caption) {
        return control != nullptr && AddControl(control, caption ? ResText(caption).c_str() : nullptr);
    };
    auto frame = [this](std::uint16_t caption, int column, int line, int width, int lines) {
        TGroupFrame* group = TGroupFrame::Create(this, ResText(caption).c_str(), column, line, width, lines);
        return group != nullptr && AddControl(group, nullptr);
    };
    Variable = new (std::nothrow) TInputField(this, 2, 3, 32, 1, kTextLength);
    Decl = TComboField::CreateDropDownList(this, 38, 3, ResTextList({kTextDeclDefault, kTextDeclLocal, kTextDeclCommon}));
    Comment = new (std::nothrow) TInputField(this, 2, 5, 48, 1, kTextLength);
    Ident = new (std::nothrow) TInputField(this, 2, 7, 32, 1, kTextLength);
    Kind = TComboField::CreateDropDownList(this, 2, 10, ResTextList({kTextInput, kTextOutput}));
    InputType = TComboField::CreateDropDownList(
        this, 2, 12, ResTextList({kTextString, kTextNumber, kTextDate, kTextTime, kTextAccount, kTextDbf, kTextFunction}));
    Width = TNumberField::CreateRanged(this, 22, 10, 12, 0, kMaxSize, false, TNumberField::Width::Bits32);
    Height = TNumberField::CreateRanged(this, 22, 12, 12, 0, kMaxSize, false, TNumberField::Width::Bits32);
    Rotation = TComboField::CreateDropDownList(this, 2, 14, LiteralList({"0", "90", "180", "270"}));
    TListNode* decimals = LiteralList({"0", "1", "2", "3", "4", "5", "6"});
    // The resource text goes in front of the digits, so item 0 means any number of decimals and
    // item n means n - 1. FillRecord and ApplyRecord rely on this shift.
    Decimals = TComboField::CreateDropDownList(this, 19, 14, NewResStringNode(kTextAnyDecimals, decimals));
    SourceFile = new (std::nothrow) TSourceNameField(this, skFile, 58, 3, 11);
    SourceName = new (std::nothrow) TSourceNameField(this, skFunction, 76, 3, 11);
    ResultType = TComboField::CreateDropDownList(this, 58, 5, ResTextList({kTextString, kTextNumber, kTextDate}));
    Manual = TGridCheckBox::Create(this, ResText(kTextManual).c_str(), 78, 5);
    // The position of a check box is its bit in the options word, so this order must agree with
    // the kFieldOpt masks and with the array in FillRecord.
    Options = CreateCheckBoxGroup(this, 57, 7,
                                  ResTextList({10063, 10065, 10066, 10318, 15096, 10390, 10395, 10435, 10457, 10471}),
                                  ResText(kTextOptions).c_str(), false);
    // The controls are added in the order in which FillRecord sets the record's fields. The chain
    // stops at the first failure and makes the whole build fail.
    return frame(kTextNameGroup, 1, 1, 54, 8) && add(Variable, kTextVariable) && add(Decl, kTextDeclare) &&
           add(Comment, kTextComment) && add(Ident, kTextIdent) && frame(kTextLayoutGroup, 1, 8, 40, 8) &&
           add(Kind, kTextKind) && add(InputType, kTextInputType) && add(Width, kTextCharacters) &&
           add(Height, kTextLines) && add(Rotation, kTextRotation) && add(Decimals, kTextDecimals) &&
           frame(kTextMore, 57, 1, 38, 6) && add(SourceFile, kTextFile) && add(SourceName, kTextName) &&
           add(ResultType, kTextResultType) && add(Manual, 0) && add(Options, 0) &&
           AddStandardButtons(sbOk | sbCancel) && AddBarButton(ResText(kTextFont).c_str(), cmFieldFont, 0) &&
           AddBarButton(ResText(kTextColours).c_str(), cmFieldColours, 0) &&
           AddBarButton(ResText(kTextGoToFunction).c_str(), cmGoToSourceFunction, 0);
}

void TFieldParamsDialog::SetupControls()
{
    TDialog::SetupControls();
    UpdateControls();
}

// Recomputes the state of the controls from the current selections, so it can run after any
// change. The kind comes first, as it may reset the input type that the later steps depend on.
void TFieldParamsDialog::UpdateControls()
{
    if (HWnd == nullptr || Kind == nullptr || Kind->HWnd == nullptr)
        return;
    const bool output = Selected(Kind) == 1;
    EnableBarButton(cmFieldFont, output);
    EnableBarButton(cmFieldColours, output);
    EnableControl(Decl, !output);
    EnableControl(InputType, !output);
    EnableControl(Rotation, output);
    // An output field has no input type of its own. Going back to string here agrees with
    // FillRecord and ApplyRecord, which also use string for outputs.
    if (output && Selected(InputType) != kTypeItemString)
        Select(InputType, kTypeItemString);
    const int type = std::max(Selected(InputType), 0);
    if (!output) {
        // The full range returns first, so that a field which was a date a moment ago loses the
        // minimum of eight.
        Width->SetRange(0, kMaxSize);
        // A date or time needs eight characters, unless the user is typing
        // the width.
        if ((type == kTypeItemDate || type == kTypeItemTime) && GetFocus() != Width->HWnd) {
            long double width = 0;
            // A width of 5 becomes 8 and the lower limit rises to 8; a width of 10 is left alone
            // and the range stays 0 to 250.
            if (!Width->GetValue(width) || width < 8) {
                Width->SetRange(8, kMaxSize);
                Width->SetValue(8);
            }
        }
    }
    EnableBarButton(cmGoToSourceFunction, !output && type == kTypeItemFunction);
    const std::uint16_t mask = FieldControlMask(output, std::uint16_t(type));
    EnableControl(Height, (mask & 1) != 0);
    EnableControl(Decimals, (mask & 2) != 0);
    EnableControl(SourceFile, (mask & 16) != 0);
    EnableControl(SourceName, (mask & 16) != 0);
    EnableControl(Manual, (mask & 16) != 0);
    // Manual input is stored as the opposite of read-only. Checking the box for types without a
    // source keeps a former function field from staying read-only with no way to change it here.
    if ((mask & 16) == 0 && Manual->HWnd)
        SendMessageA(Manual->HWnd, BM_SETCHECK, BST_CHECKED, 0);
    // Both bits 16 and 32 are required, which of the types only a function has (176 = 128 + 32 +
    // 16); a database file has 144 and no result type.
    EnableControl(ResultType, (mask & 48) == 48);
    const std::uint16_t options = Options->GetData();
    const bool refresh = (options & kFieldOptRefresh) != 0;
    const int result = Selected(ResultType);
    SourceFile->SetSourcePicker(nullptr, (mask & 32) != 0, result);
    // The name field also gets the file field, as a name is looked up within the chosen file.
    SourceName->SetSourcePicker(SourceFile, (mask & 32) != 0, result);
    // All ten options are disabled first and the permitted ones enabled afterwards, so nothing
    // remains usable from the previous type.
    Options->EnableItems(0x3FF, false);
    std::uint16_t on = kFieldOptPrinted;
    if (mask & 4) on |= kFieldOptNullPad;
    if (mask & 8) on |= kFieldOptLastLevel | kFieldOptCommentAsTitle;
    // Reload goes with a checked refresh option and reread with an unchecked one, so just one of
    // the two is enabled at a time.
    if (mask & 32) on |= kFieldOptRefresh | (refresh ? kFieldOptReload : kFieldOptReread);
    // Besides the types with bit 64, a function may skip validation if its value can be typed in
    // and its result is a number (1) or a date (2).
    if ((mask & 64) || ((mask & 48) == 48 && Checked(Manual) && (result == 1 || result == 2)))
        on |= kFieldOptNoValidation;
    if (mask & 128) on |= kFieldOptButtonAlways;
    // A special font is neither the normal nor the bold one, so the bold option would have no
    // meaning for it.
    if (!SpecialFont) on |= kFieldOptBold;
    Options->EnableItems(on, true);
}

void TFieldParamsDialog::ChooseOwnFont()
{
    // The bold option may have been changed since OwnFont was set, so unless the font is special
    // the check box decides where the chooser starts.
    LOGFONTA font = SpecialFont ? OwnFont : (Options->GetData() & kFieldOptBold) ? BoldFont : NormalFont;
    if (FieldFontChooser == nullptr || !FieldFontChooser(HWnd, font))
        return;
    OwnFont = font;
    if (ChosenFont)
        *ChosenFont = font;
    ComputeFontFlags();
    const std::uint16_t options = Options->GetData();
    // Keeps the check box in step with the chosen font: the bold font sets the bit, and any other
    // font, a special one included, clears it.
    Options->SetData(BoldOwnFont ? options | kFieldOptBold : options & ~kFieldOptBold);
    UpdateControls();
}

void TFieldParamsDialog::EditColours()
{
    // The colour dialog writes into these copies, so cancelling it leaves the members unchanged.
    COLORREF text = TextColour, back = BackColour;
    TFieldColoursDialog* dialog = TFieldColoursDialog::Create(this, text, back);
    if (dialog == nullptr)
        return;
    dialog->TextOut = &text;
    dialog->BackOut = &back;
    std::uint16_t flags[2] = {std::uint16_t(TextColourSet), std::uint16_t(BackColourSet)};
    if (!ExecDialogConfirmed(dialog, flags))
        return;
    TextColourSet = flags[0] != 0;
    BackColourSet = flags[1] != 0;
    // A colour picked and then unchecked is dropped, and the member keeps its earlier value for
    // the next time the dialog opens.
    if (TextColourSet)
        TextColour = text;
    if (BackColourSet)
        BackColour = back;
    if (ColoursOut)
        *ColoursOut = {TextColour, BackColour, TextColourSet, BackColourSet};
}

void TFieldParamsDialog::OnBarButton(std::uint16_t& command)
{
    switch (command) {
    case cmFieldFont:
        // The kind is tested here as well, so the command has no effect on an input field. Setting
        // the command to 0 marks it as handled.
        if (Selected(Kind) == 1)
            ChooseOwnFont();
        command = 0;
        return;
    case cmFieldColours:
        if (Selected(Kind) == 1)
            EditColours();
        command = 0;
        return;
    case cmGoToSourceFunction:
        // Cleared first, so a failed attempt leaves no old wish behind. The flag is set just for a
        // function field with a file name, and EditFieldParameters clears it again unless the
        // dialog ends with IDOK.
        if (GoToFunction)
            *GoToFunction = false;
        if (Selected(InputType) == kTypeItemFunction && SourceFile->HWnd && GetWindowTextLengthA(SourceFile->HWnd) > 0) {
            if (GoToFunction)
                *GoToFunction = true;
            CloseDialog();
        }
        command = 0;
        return;
    default: TDialog::OnBarButton(command); return;
    }
}

// Refuses an identifier that another field has, ignoring case: "abc" collides with "ABC".
// OtherIdents must hold upper-case names for this. An empty identifier may occur in several
// fields. On a collision the base method isn't called, so the dialog stays open with the focus on
// the identifier.
void TFieldParamsDialog::Ok(TMessage& msg)
{
    char text[256] = {};
    GetWindowTextA(Ident->HWnd, text, sizeof text);
    const std::string ident = UpperShort(ShortStr(text)).Str();
    if (!ident.empty() && std::find(OtherIdents.begin(), OtherIdents.end(), ident) != OtherIdents.end()) {
        SetFocus(Ident->HWnd);
        ShowErrorBox(this, std::string(text) + ResText(kTextIdentUsed));
        return;
    }
    TDialog::Ok(msg);
}

// ---------------------------------------------------------------- the field

namespace {

// Translates the field into list items and bits, replacing values the controls can't show: an
// orientation of 4 or more becomes 0.
void FillRecord(const TFieldElement& field, TFieldParamsRecord& record)
{
    SetRecordText(record.Variable, field.Source);
    record.Decl = std::uint16_t(FieldDecl(field));
    SetRecordText(record.Comment, field.Comment.Text());
    SetRecordText(record.Ident, field.Ident ? field.Ident->Name : std::string());
    record.Kind = field.FieldKind == kFieldOutput ? 1 : 0;
    record.InputType = record.Kind ? kTypeItemString : ItemOfInputType(field.InputType);
    record.Width = field.Width;
    record.Height = field.Height;
    record.Rotation = field.Orientation < 4 ? field.Orientation : 0;
    // Two decimals become item 3; -1, 7 and other values outside 0 to 6 become item 0, any number.
    record.Decimals = field.DecPlaces >= 0 && field.DecPlaces <= 6 ? std::uint16_t(field.DecPlaces + 1) : 0;
    SetRecordText(record.SourceFile, field.Library);
    SetRecordText(record.SourceName, field.Function);
    record.ResultType = std::uint16_t(FieldParamType(field));
    record.Manual = FieldReadOnly(field) ? 0 : 1;
    // The index in this array is the option's bit: the first entry gives 1, the third 4, the tenth
    // 512.
    const bool options[] = {FieldIsPrinted(field),   FieldLastLevel(field),     FieldIsBold(field),
                            FieldNullPad(field),     FieldRefresh(field),       FieldReload(field),
                            FieldReread(field),      FieldNoValidation(field),  FieldCommentAsTitle(field),
                            FieldButtonAlways(field)};
    record.Options = 0;
    for (std::size_t bit = 0; bit < std::size(options); ++bit)
        if (options[bit])
            record.Options |= std::uint16_t(1u << bit);
}

// The reverse of FillRecord. Values outside their range are brought back into it, so the field
// stays valid whatever the record holds.
void ApplyRecord(TFieldElement& field, const TFieldParamsRecord& record)
{
    FieldSetSource(field, RecordText(record.Variable));
    FieldSetDecl(field, record.Decl);
    FieldSetComment(field, RecordText(record.Comment));
    // The identifier's number is kept when its name changes; a field that had none passes 0.
    FieldSetIdent(field, RecordText(record.Ident), field.Ident ? field.Ident->Number : 0);
    field.FieldKind = record.Kind == 1 ? kFieldOutput : kFieldInput;
    field.InputType = record.Kind == 1 || record.InputType >= std::size(kInputTypeOfItem)
                          ? kInputString
                          : kInputTypeOfItem[record.InputType];
    // The dialog accepts 0 for width and height, but the field gets at least 1.
    field.Width = std::clamp<std::int32_t>(record.Width, 1, kMaxSize);
    field.Height = std::clamp<std::int32_t>(record.Height, 1, kMaxSize);
    field.Orientation = std::uint8_t(record.Rotation < 4 ? record.Rotation : 0);
    // Item 0 becomes -1 and item 3 becomes 2 decimals; an item above 7 is treated like item 0.
    field.DecPlaces = std::int16_t(record.Decimals <= 7 ? int(record.Decimals) - 1 : -1);
    field.Library = RecordText(record.SourceFile);
    field.Function = RecordText(record.SourceName);
    FieldSetParamType(field, record.ResultType <= 2 ? record.ResultType : 0);
    FieldSetReadOnly(field, record.Manual == 0);
    FieldSetPrinted(field, record.Options & kFieldOptPrinted);
    FieldSetLastLevel(field, record.Options & kFieldOptLastLevel);
    FieldSetBold(field, record.Options & kFieldOptBold);
    FieldSetNullPad(field, record.Options & kFieldOptNullPad);
    FieldSetRefresh(field, record.Options & kFieldOptRefresh);
    FieldSetReload(field, record.Options & kFieldOptReload);
    FieldSetReread(field, record.Options & kFieldOptReread);
    FieldSetNoValidation(field, record.Options & kFieldOptNoValidation);
    FieldSetCommentAsTitle(field, record.Options & kFieldOptCommentAsTitle);
    FieldSetButtonAlways(field, record.Options & kFieldOptButtonAlways);
    // The decimals now come from the user: a later load keeps them.
    FieldSetDecimalsExplicit(field, true);
    NormaliseField(field, true);
}

}  // namespace

bool EditFieldParameters(TWindowBase* parent, TFieldElement& field, const std::vector<std::string>& otherIdents,
                         const LOGFONTA& normal, const LOGFONTA& bold, bool& goToFunction)
{
    goToFunction = false;
    // A font stored in the field goes before its bold flag, and the flag before the normal font.
    LOGFONTA own = field.Font ? FontOfBytes(*field.Font) : FieldIsBold(field) ? bold : normal;
    TFieldParamsDialog* dialog = TFieldParamsDialog::Create(parent, own, normal, bold);
    if (dialog == nullptr)
        return false;
    // The dialog keeps pointers to local variables, which is possible because it runs and ends
    // within this function.
    dialog->ChosenFont = &own;
    dialog->GoToFunction = &goToFunction;
    // A field without colours starts from the system's, so the samples have something to show. The
    // separate flags keep these defaults from being stored as if they had been chosen.
    TFieldParamsDialog::TColours colours{field.TextColor ? COLORREF(*field.TextColor) : GetSysColor(COLOR_WINDOWTEXT),
                                         field.BackColor ? COLORREF(*field.BackColor) : GetSysColor(COLOR_BTNFACE),
                                         field.TextColor.has_value(), field.BackColor.has_value()};
    dialog->TextColour = colours.Text;
    dialog->BackColour = colours.Back;
    dialog->TextColourSet = colours.TextSet;
    dialog->BackColourSet = colours.BackSet;
    dialog->ColoursOut = &colours;
    // Upper case, since Ok compares them with the typed identifier in upper case.
    for (const std::string& ident : otherIdents)
        dialog->OtherIdents.push_back(UpperShort(ShortStr(ident)).Str());
    TFieldParamsRecord record;
    FillRecord(field, record);
    // Fonts and colours chosen before a cancel exist just in the locals, so returning here leaves
    // the field untouched.
    if (ExecDialogWithData(dialog, &record) != IDOK) {
        goToFunction = false;
        return false;
    }
    ApplyRecord(field, record);
    // Only an output field keeps a font of its own.
    const bool boldField = FieldIsBold(field);
    // The bold flag has to be read after ApplyRecord, which may just have changed it. An input
    // field gets the bold or normal font by that flag, even if a special one was chosen earlier.
    FieldSetFont(field, FontBytes(field.FieldKind == kFieldOutput ? own : boldField ? bold : normal),
                 FontBytes(normal), FontBytes(bold));
    // So do its colours.
    const bool output = field.FieldKind == kFieldOutput;
    FieldSetTextColor(field, output && colours.TextSet ? std::optional<std::uint32_t>(colours.Text) : std::nullopt);
    FieldSetBackColor(field, output && colours.BackSet ? std::optional<std::uint32_t>(colours.Back) : std::nullopt);
    return true;
}

// Gives false without touching repaint or the modified mark when the dialog is cancelled.
bool TFieldElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    std::vector<std::string> others;
    if (auto* document = dynamic_cast<TDocumentModel*>(Owner))
        for (const auto& element : document->Elements)
            if (auto* field = dynamic_cast<const TFieldElement*>(element.get()); field && field != this && field->Ident)
                others.push_back(field->Ident->Name);
    // The document font is the fallback; within the editor its own font takes over, so that bold
    // and special are judged against what the editor uses.
    LOGFONTA normal = DefaultStdFontRec(sfDocs);
    if (auto* editor = dynamic_cast<TUniversalEditor*>(parent))
        normal = editor->Font;
    // Differs from the normal font in weight alone, so a bold font of another size or face counts
    // as special.
    LOGFONTA bold = normal;
    bold.lfWeight = FW_BOLD;
    bool goToFunction = false;
    if (!EditFieldParameters(parent, *this, others, normal, bold, goToFunction))
        return false;
    // The field as it is now: the caller applies this rectangle (and paints
    // what a smaller field no longer covers).
    repaint = Bounds();
    if (Owner != nullptr)
        Owner->SetModified(true);
    // Comes after the field was updated, so the library and function just entered are the ones
    // opened.
    if (goToFunction && BlankEditorHooks.OpenLibraryFunction)
        BlankEditorHooks.OpenLibraryFunction(Library, Function);
    return true;
}
