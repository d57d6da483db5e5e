// The blank parameters and archive identifiers dialogs.
#include "blanks/dialogs/blank_params_dialog.h"

#include "blanks/model/blank_header.h"
#include "blanks/model/format_versions.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// Carries a blank header's settings into a TBlankParams record, lets two dialogs edit it, and
// writes the record back into a header. BlankParamsOf and ApplyBlankParams are the two directions
// and share one table of option bits. RunBlankParamsDialog gives the dialog a copy and assigns it
// to the caller's record on OK; the identifiers dialog runs from a button inside it, on a further
// copy. In both dialogs SetupControls fills the windows from the record, and Ok reads them back
// before it hands over to TDialog::Ok.
enum : std::uint16_t {
    kTextTitle = 10038, kTextBlankTitle = 10039, kTextSection = 10040, kTextFileName = 10041,
    kTextArchive = 10042, kTextIdentField = 10043, kTextIdent = 10044, kTextIdentsTitle = 10045,
    kTextMainIdent = 10046, kTextSystemDate = 10047, kTextSystemTime = 10048, kTextMode = 10359,
    kTextInterpreter = 10360, kTextCompiler = 10361, kTextGeneral = 10396, kTextArchiveGroup = 10397,
    kTextHelpGroup = 10398, kTextMore = 10399, kTextHelpFile = 10400, kTextTopic = 10401, kTextOptions = 10429,
    kTextAltTitle = 10431, kTextAltSection = 10432, kTextSetup = 22235,
};
// Caption i belongs to kOptionBits[i] and to bit i of TBlankParams::Options. The two tables must
// keep the same order and length, or a check box would switch another header option.
constexpr std::uint16_t kOptionTexts[] = {10404, 10474, 10430, 10433, 10445, 10446, 10447};
// The header's option bit of each dialog option.
constexpr std::uint32_t kOptionBits[] = {kBlankOptAutorun,     kBlankOptInitValidate,          kBlankOptHidden,
                                         kBlankOptNoPrintFirst, kBlankOptCustomPrintIni,
                                         kBlankOptRecalcOnPrintSettings, kBlankOptUseSimilarLib};
// Masks over the dialog's own option word, not over the header's bits: 1 is table entry 0, and 4
// is 1 << 2, entry 2.
constexpr std::uint16_t kRecalcOnOpen = 1, kCloseAfterRecalc = 4;
constexpr std::uint16_t kTextLength = 255;

// A null control, or one without a window, reads as an empty text. The buffer holds 255 characters
// and the nul, which matches the input limit kTextLength.
std::string WindowText(TWindowBase* control)
{
    char text[256] = {};
    if (control != nullptr && control->HWnd != nullptr)
        GetWindowTextA(control->HWnd, text, sizeof text);
    return text;
}

void SetText(TWindowBase* control, const std::string& text)
{
    if (control != nullptr && control->HWnd != nullptr)
        SetWindowTextA(control->HWnd, text.c_str());
}

TInputField* Input(TDialog* dialog, int column, int line, int width)
{
    return new (std::nothrow) TInputField(dialog, column, line, width, 1, kTextLength);
}

}  // namespace

TBlankParams BlankParamsOf(const TBlankHeader& header, const std::string& fileName)
{
    TBlankParams params;
    // One header text holds both the title and its alternative, and the section is kept the same
    // way. ApplyBlankParams puts the halves together again with JoinTilde.
    SplitAtTilde(header.Title.Text(), params.Title, params.AltTitle);
    SplitAtTilde(header.Part.Text(), params.Section, params.AltSection);
    // Keeps what follows the last path separator or drive colon: "C:\forms\act.blk" gives
    // "act.blk". Without a separator find_last_of answers npos, and npos + 1 wraps to 0, so the
    // whole name is taken.
    params.FileName = fileName.substr(fileName.find_last_of("\\/:") + 1);
    params.Archive = header.Archive.Text();
    params.HelpFile = header.HelpFile;
    params.Topic = header.HelpTopic;
    params.Mode = BlankUsesCompiler(header) ? 1 : 0;
    params.Setup = header.SetupProgram;
    // Packs scattered header bits into consecutive dialog bits: with only entries 0 and 3 set in
    // the header, Options becomes 1 | 8 = 9.
    for (std::size_t i = 0; i < std::size(kOptionBits); ++i)
        if (BlankOption(header, kOptionBits[i]))
            params.Options |= static_cast<std::uint16_t>(1u << i);
    params.MainIdent = header.FirstIdent.Text();
    for (int i = 0; i < 4; ++i)
        params.Idents[i] = header.Idents[i].Text();
    params.IdentFlags = static_cast<std::uint16_t>(header.IdentFlags & 3);
    params.EditionText = EditionText(header).Str();
    return params;
}

// The reverse of BlankParamsOf, except that FileName and EditionText are not written to the
// header. A caller that lets the user change the file name has to take it from the record itself.
void ApplyBlankParams(const TBlankParams& params, TBlankHeader& header)
{
    header.Title.SetText(JoinTilde(params.Title, params.AltTitle));
    header.Part.SetText(JoinTilde(params.Section, params.AltSection));
    header.Archive.SetText(params.Archive);
    BlankSetHelp(header, params.HelpFile, params.Topic);
    BlankSetUsesCompiler(header, params.Mode == 1);
    BlankSetSetupProgram(header, params.Setup);
    // Hands over each option's state, clear as well as set, so that a box the user unticked
    // reaches the header too. Options 9 passes true for entries 0 and 3 and false for the other
    // five.
    for (std::size_t i = 0; i < std::size(kOptionBits); ++i)
        BlankSetOption(header, kOptionBits[i], (params.Options >> i) & 1);
    header.FirstIdent.SetText(params.MainIdent);
    for (int i = 0; i < 4; ++i)
        header.Idents[i].SetText(params.Idents[i]);
    header.IdentFlags = params.IdentFlags;
}

// Besides building the text this changes the record: the four further identifiers are upper-cased
// in place, while MainIdent stays as typed. With MainIdent "A1", Idents "b", "", "c", "" and flag
// 1 the answer is "A1 | B | C +Д". The flag letters are single bytes of code page 1251.
std::string IdentSummary(TBlankParams& params)
{
    std::string summary = params.MainIdent;
    for (std::string& ident : params.Idents) {
        ident = UpperShort(ShortStr(ident)).Str();
        if (!ident.empty())
            summary += " | " + ident;
    }
    if (params.IdentFlags & 1)
        summary += " +\xC4";  // +Д
    if (params.IdentFlags & 2)
        summary += " +\xD2";  // +Т
    return summary;
}

// ---- the parameters dialog

TBlankParamsDialog::TBlankParamsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                       const char* title, std::uint8_t barKind, TBlankParams& params,
                                       bool fileNameFixed)
    : TDialog(parent, templateName, width, height, title, barKind), Params(params), FileNameFixed(fileNameFixed)
{
}

TBlankParamsDialog* TBlankParamsDialog::Create(TWindowBase* parent, TBlankParams& params, bool fileNameFixed)
{
    return TDialog::CreateBuilt<TBlankParamsDialog>(parent, 70, 28, ResText(kTextTitle).c_str(), bkBottom, params,
                                                    fileNameFixed);
}

// Creates and adds the controls group by group and gives up with false at the first one that
// fails. The later methods use Topic, Mode, Options, Edition and Summary without a null test in
// most places, so they rely on this having succeeded.
bool TBlankParamsDialog::BuildControls()
{
    const auto frame = [this](std::uint16_t caption, int column, int line, int width, int lines) {
        TGroupFrame* made = TGroupFrame::Create(this, ResText(caption).c_str(), column, line, width, lines);
        return made != nullptr && AddControl(made, nullptr);
    };
    // The index is the slot in Inputs, and the text tables in SetupControls and Ok list their
    // strings in the same order. UpdateControls also picks slot 4 (file name) and slot 6 (help
    // file) by number, so a new input must not shift them.
    const auto input = [this](int index, int column, int line, int width, const std::string& caption) {
        Inputs[index] = Input(this, column, line, width);
        return Inputs[index] != nullptr && AddControl(Inputs[index], caption.c_str());
    };
    if (!frame(kTextGeneral, 2, 1, 68, 12) || !input(0, 4, 3, 62, ResText(kTextBlankTitle)) ||
        !input(1, 4, 5, 62, ResText(kTextAltTitle)) || !input(2, 4, 7, 62, ResText(kTextSection)) ||
        !input(3, 4, 9, 62, ResText(kTextAltSection)) || !input(4, 4, 11, 30, ResText(kTextFileName)))
        return false;
    Edition = TDisplayField::Create(this, "", 38, 11, 28);
    if (Edition == nullptr || !AddControl(Edition, nullptr) || !frame(kTextArchiveGroup, 2, 12, 68, 6) ||
        !input(5, 4, 14, 30, ResText(kTextArchive)) ||
        AddGridButton(47, 14, 10, 1, ResText(kTextIdent).c_str(), kCmArchiveIdents) == nullptr)
        return false;
    Summary = TDisplayField::Create(this, "", 4, 16, 50);
    if (Summary == nullptr || !AddControl(Summary, ResText(kTextIdentField).c_str()) ||
        !frame(kTextHelpGroup, 2, 17, 27, 6) || !input(6, 4, 19, 21, ResText(kTextHelpFile)))
        return false;
    Topic = TNumberField::CreateRanged(this, 4, 21, 5, 0, 32000, false);
    if (Topic == nullptr || !AddControl(Topic, ResText(kTextTopic).c_str()) || !frame(kTextMore, 2, 22, 27, 6))
        return false;
    // The list position is the value of Params.Mode: item 0 interpreter, item 1 compiler.
    Mode = TComboField::CreateDropDownList(this, 4, 24, ResTextList({kTextInterpreter, kTextCompiler}));
    if (Mode == nullptr || !AddControl(Mode, ResText(kTextMode).c_str()) || !input(7, 4, 26, 21, ResText(kTextSetup)))
        return false;
    Options = CreateCheckBoxGroup(this, 30, 18,
                                  ResTextList({kOptionTexts[0], kOptionTexts[1], kOptionTexts[2], kOptionTexts[3],
                                               kOptionTexts[4], kOptionTexts[5], kOptionTexts[6]}),
                                  ResText(kTextOptions).c_str(), false);
    return Options != nullptr && AddControl(Options, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TBlankParamsDialog::SetupControls()
{
    TDialog::SetupControls();
    const std::string* texts[] = {&Params.Title,    &Params.AltTitle, &Params.Section,  &Params.AltSection,
                                  &Params.FileName, &Params.Archive,  &Params.HelpFile, &Params.Setup};
    // Slot i receives texts[i]; this order must stay equal to the table in Ok, or a text would
    // come back into another member.
    for (int i = 0; i < 8; ++i)
        SetText(Inputs[i], *texts[i]);
    Topic->SetData(&Params.Topic);
    if (Mode->HWnd != nullptr)
        SendMessageA(Mode->HWnd, CB_SETCURSEL, Params.Mode == 1 ? 1 : 0, 0);
    Options->SetData(Params.Options);
    Edition->SetText(Params.EditionText.c_str());
    // This call already upper-cases the further identifiers in Params, before the user has edited
    // anything.
    Summary->SetText(IdentSummary(Params).c_str());
    UpdateControls();
}

void TBlankParamsDialog::UpdateControls()
{
    TDialog::UpdateControls();
    // The rules below start from the state of the check boxes, so nothing is done until that group
    // has a window.
    if (Options == nullptr || Options->HWnd == nullptr)
        return;
    EnableControl(Inputs[4], !FileNameFixed);
    std::uint16_t options = Options->GetData();
    // Closing after recalculation makes sense only with recalculation on opening, so its tick is
    // dropped when the other is missing: 6 becomes 2, while 5 stays 5. The item is then greyed
    // until bit 0 is set again.
    if ((options & kRecalcOnOpen) == 0 && (options & kCloseAfterRecalc) != 0) {
        options = static_cast<std::uint16_t>(options & ~kCloseAfterRecalc);
        Options->SetData(options);
    }
    Options->EnableItems(kCloseAfterRecalc, (options & kRecalcOnOpen) != 0);
    const std::string help = WindowText(Inputs[6]);
    // A help file text that begins with "*" disables the topic number; an empty text leaves it
    // enabled.
    EnableControl(Topic, help.empty() || help[0] != '*');
}

void TBlankParamsDialog::OnBarButton(std::uint16_t& command)
{
    if (command != kCmArchiveIdents) {
        TDialog::OnBarButton(command);
        return;
    }
    // The identifiers dialog writes into its record in its own Ok, so it gets a copy and this
    // dialog's Params change only after confirmation.
    TBlankParams edited = Params;
    auto* dialog = TDialog::CreateBuilt<TArchiveIdentsDialog>(this, 34, 9, ResText(kTextIdentsTitle).c_str(), bkBottom,
                                                              edited);
    if (dialog != nullptr && ExecDialogConfirmed(dialog, nullptr)) {
        // Only the identifiers and their flags come back. They land in the working copy of
        // RunBlankParamsDialog, so cancelling the outer dialog afterwards still drops them.
        Params.MainIdent = edited.MainIdent;
        for (int i = 0; i < 4; ++i)
            Params.Idents[i] = edited.Idents[i];
        Params.IdentFlags = edited.IdentFlags;
        Summary->SetText(IdentSummary(Params).c_str());
    }
}

void TBlankParamsDialog::Ok(TMessage& msg)
{
    // Applies the option rule once more before the boxes are read below, so the record cannot
    // receive bit 2 without bit 0.
    UpdateControls();
    std::string* texts[] = {&Params.Title,    &Params.AltTitle, &Params.Section,  &Params.AltSection,
                            &Params.FileName, &Params.Archive,  &Params.HelpFile, &Params.Setup};
    for (int i = 0; i < 8; ++i)
        *texts[i] = WindowText(Inputs[i]);
    Topic->GetData(&Params.Topic);
    // Anything but item 1 counts as interpreter, including CB_ERR when nothing is selected.
    if (Mode->HWnd != nullptr)
        Params.Mode = SendMessageA(Mode->HWnd, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
    Params.Options = Options->GetData();
    TDialog::Ok(msg);
}

bool RunBlankParamsDialog(TWindowBase* parent, TBlankParams& params, bool fileNameFixed)
{
    // The dialog keeps a reference to this copy, which therefore has to live until the dialog has
    // ended. The caller's record is assigned only on OK, and a dialog that could not be built
    // counts as cancelled.
    TBlankParams edited = params;
    TBlankParamsDialog* dialog = TBlankParamsDialog::Create(parent, edited, fileNameFixed);
    if (dialog == nullptr || !ExecDialogConfirmed(dialog, nullptr))
        return false;
    params = edited;
    return true;
}

// ---- the archive identifiers dialog

TArchiveIdentsDialog::TArchiveIdentsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                           const char* title, std::uint8_t barKind, TBlankParams& params)
    : TDialog(parent, templateName, width, height, title, barKind), Params(params)
{
}

bool TArchiveIdentsDialog::BuildControls()
{
    // Row 0 is the main identifier; the captions "2" to "5" stand for Idents[0] to Idents[3], so
    // the caption number is the array index plus 2.
    const struct {
        int column, line, width;
        std::string caption;
    } places[] = {{2, 2, 30, ResText(kTextMainIdent)}, {2, 4, 13, "2"}, {19, 4, 13, "3"}, {2, 6, 13, "4"},
                  {19, 6, 13, "5"}};
    for (int i = 0; i < 5; ++i) {
        Inputs[i] = Input(this, places[i].column, places[i].line, places[i].width);
        if (Inputs[i] == nullptr || !AddControl(Inputs[i], places[i].caption.c_str()))
            return false;
    }
    // The blanks widen the boxes.
    const std::string pad(17, ' ');
    // The order of the two nodes sets the flag bits: the first box is bit 0 (system date), the
    // second bit 1 (system time), as IdentFlags has them.
    auto* items = NewStringNode(ShortStr(ResText(kTextSystemDate) + pad), nullptr);
    if (items != nullptr)
        items->Next = NewStringNode(ShortStr(ResText(kTextSystemTime) + pad), nullptr);
    Flags = CreateCheckBoxGroup(this, 3, 8, items, nullptr, false);
    return Flags != nullptr && AddControl(Flags, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TArchiveIdentsDialog::SetupControls()
{
    TDialog::SetupControls();
    SetText(Inputs[0], Params.MainIdent);
    // Inputs[0] is the main identifier, so the further ones are shifted by one: Idents[3] goes to
    // Inputs[4].
    for (int i = 0; i < 4; ++i)
        SetText(Inputs[i + 1], Params.Idents[i]);
    Flags->SetData(Params.IdentFlags);
}

// Takes the texts exactly as typed, empty ones included. The upper-casing happens when the
// parameters dialog calls IdentSummary after this one was confirmed.
void TArchiveIdentsDialog::Ok(TMessage& msg)
{
    Params.MainIdent = WindowText(Inputs[0]);
    for (int i = 0; i < 4; ++i)
        Params.Idents[i] = WindowText(Inputs[i + 1]);
    Params.IdentFlags = Flags->GetData();
    TDialog::Ok(msg);
}
