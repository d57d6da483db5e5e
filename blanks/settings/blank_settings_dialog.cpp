// The user settings dialog of a blank.
#include "blanks/settings/blank_settings_dialog.h"

#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/blank_neighbours.h"
#include "core/file_swap.h"
#include "core/message_box.h"

#include <cstdlib>

#include "blanks/model/blank_header.h"
#include "blanks/settings/blank_user_settings.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "reports/page_setup_dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/log_font.h"

namespace {

// Lets a user edit the main font and print settings kept for one blank. SetupControls loads
// working copies from the settings file, the buttons change those copies, and UpdateControls
// brings the texts and button states into line with them. Ok writes the copies to the file or
// clears the entries that have no copy. Deleting everything happens in RunBlankUserSettings once
// the dialog has ended, and EditBlankUserSettings first reads the header that the dialog needs
// from the blank file.
enum : std::uint16_t {
    kTextTitle = 10459,
    kTextMainFont = 10460,
    kTextReplace = 10461,
    kTextChoose = 10462,
    kTextPrintSettings = 10463,
    kTextChange = 10464,
    kTextDelete = 10465,
    kTextDeleteAll = 10466,
    kTextFontNotSet = 10467,
    kTextFontNotChosen = 10468,
    kTextPrintNotSet = 10469,
    kTextPrintForbidden = 10470,
};
constexpr std::int16_t kHelpContext = 4105;
// " жирный", " курсив"
constexpr const char* kBoldWord = " \xE6\xE8\xF0\xED\xFB\xE9";
constexpr const char* kItalicWord = " \xEA\xF3\xF0\xF1\xE8\xE2";

std::string Text(std::uint16_t id) { return std::string(LoadResString(id).View()); }

bool RunFontDialog(HWND owner, LOGFONTA& font)
{
    return ChooseFontDialog(owner, CF_SCREENFONTS | CF_PRINTERFONTS | (FixedPitchFontsOnly() ? CF_FIXEDPITCHONLY : 0),
                            font);
}

// The copy is bounded by the header's field alone, so that field must not be longer than
// TLogFont16Bytes.
LOGFONTA HeaderFont(const TBlankHeader& header)
{
    LOGFONTA font{};
    TLogFont16Bytes bytes{};
    std::copy(header.Font.begin(), header.Font.end(), bytes.begin());
    LogFont16ToLogFont(LogFont16FromBytes(bytes), font);
    return font;
}

}  // namespace

// Called through a pointer so that the chooser can be replaced; ChooseFont treats null like a
// cancelled dialog.
bool (*BlankSettingsFontChooser)(HWND owner, LOGFONTA& font) = &RunFontDialog;

// lfHeight may be negative, hence the absolute value, and adding 48, half of 96, rounds to the
// nearest point. A height of -16 gives (16 * 72 + 48) / 96 = 12 points, and -13 gives 984 / 96 =
// 10.
std::string FontDescriptionText(const LOGFONTA& font)
{
    std::string text = font.lfFaceName;
    // Heights are kept for 96 dots per inch.
    const long points = (std::labs(font.lfHeight) * 72 + 48) / 96;
    text += ", " + std::to_string(points);
    if (font.lfWeight >= FW_BOLD)
        text += kBoldWord;
    if (font.lfItalic)
        text += kItalicWord;
    return text;
}

// Header is held by reference, so the caller's header must outlive the dialog. Allowed is worked
// out once here and does not follow later changes of the header.
TBlankUserSettingsDialog::TBlankUserSettingsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                                   const char* title, std::uint8_t barKind, const TBlankHeader& header,
                                                   std::string blankFile)
    : TDialog(parent, templateName, width, height, title, barKind), Header(header), BlankFile(std::move(blankFile)),
      Allowed(BlankOption(header, kBlankOptCustomPrintIni))
{
    HelpContext = kHelpContext;
}

TBlankUserSettingsDialog* TBlankUserSettingsDialog::Create(TWindowBase* parent, const TBlankHeader& header,
                                                           const std::string& blankFile)
{
    const std::string file = BlankSettingsFile(blankFile);
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // shown.
    const std::string title = Text(kTextTitle) + " - " + file.substr(file.find_last_of('\\') + 1);
    return TDialog::CreateBuilt<TBlankUserSettingsDialog>(parent, 72, 8, title.c_str(), bkBottom, header, blankFile);
}

bool TBlankUserSettingsDialog::BuildControls()
{
    auto* fontFrame = TGroupFrame::Create(this, Text(kTextMainFont).c_str(), 1, 1, 70, 4);
    OwnFontBox = TGridCheckBox::Create(this, Text(kTextReplace).c_str(), 2, 2);
    FontField = TDisplayField::Create(this, "", 2, 3, 53);
    auto* printFrame = TGroupFrame::Create(this, Text(kTextPrintSettings).c_str(), 1, 5, 70, 3);
    PrintField = TDisplayField::Create(this, "", 2, 6, 40);
    // The pointers are tested before any of them is added, and the chain stops at the first
    // failure, which makes the build answer false.
    return fontFrame && OwnFontBox && FontField && printFrame && PrintField && AddControl(fontFrame, nullptr) &&
           AddControl(OwnFontBox, nullptr) && AddControl(FontField, nullptr) &&
           AddGridButton(58, 3, 12, 1, Text(kTextChoose).c_str(), cmChooseOwnFont) != nullptr &&
           AddControl(printFrame, nullptr) && AddControl(PrintField, nullptr) &&
           AddGridButton(44, 6, 13, 1, Text(kTextChange).c_str(), cmChangePrintSettings) != nullptr &&
           AddGridButton(58, 6, 12, 1, Text(kTextDelete).c_str(), cmDeletePrintSettings) != nullptr &&
           AddStandardButtons(sbOk | sbCancel) &&
           AddBarButton(Text(kTextDeleteAll).c_str(), cmDeleteAllSettings, dbEndsDialog) != nullptr;
}

void TBlankUserSettingsDialog::SetupControls()
{
    LOGFONTA font{};
    // A font in the file is what ticks the box: there is no separate entry for the tick.
    if (LoadBlankMainFont(BlankFile, font)) {
        OwnFont = 1;
        Font = font;
    }
    TPageSetup setup{};
    if (Allowed && LoadBlankPrintSettings(BlankFile, setup))
        PrintSettings = setup;
    TDialog::SetupControls();
    // The box must be set before UpdateControls, which reads it back into OwnFont; otherwise the
    // loaded 1 would be replaced by the state of the untouched box.
    SetCheckDataWord(OwnFontBox, OwnFont);
    UpdateControls();
}

std::string TBlankUserSettingsDialog::FontText() const
{
    // Clearing the tick does not drop Font, so ticking the box again brings the earlier choice
    // back.
    if (!OwnFont)
        return Text(kTextFontNotSet);
    return Font ? FontDescriptionText(*Font) : Text(kTextFontNotChosen);
}

std::string TBlankUserSettingsDialog::PrintText() const
{
    if (!Allowed)
        return Text(kTextPrintForbidden);
    return PrintSettings ? PageSetupDescribe(*PrintSettings).Str() : Text(kTextPrintNotSet);
}

void TBlankUserSettingsDialog::UpdateControls()
{
    TDialog::UpdateControls();
    // Without the box's window there is nothing to read, and OwnFont keeps its value.
    if (OwnFontBox == nullptr || OwnFontBox->HWnd == nullptr)
        return;
    GetCheckDataWord(OwnFontBox, OwnFont);
    FontField->SetText(FontText().c_str());
    PrintField->SetText(PrintText().c_str());
    // The buttons are found by command because BuildControls keeps no pointers to them.
    const auto enable = [this](std::uint16_t command, bool on) {
        for (int i = 0; ButtonList != nullptr && i < ButtonList->Count; ++i)
            if (auto* button = static_cast<TDialogButton*>(ButtonList->Items[i]); button->Command == command)
                EnableControl(button, on);
    };
    enable(cmChooseOwnFont, OwnFont != 0);
    enable(cmChangePrintSettings, Allowed);
    enable(cmDeletePrintSettings, Allowed && PrintSettings.has_value());
    // Judged by the working copies, not by whether a settings file exists.
    enable(cmDeleteAllSettings, OwnFont != 0 || PrintSettings.has_value());
}

bool TBlankUserSettingsDialog::ChooseFont()
{
    if (!OwnFont)
        return false;
    // The chooser works on a local copy, so cancelling leaves Font as it was, still empty if
    // nothing was chosen.
    LOGFONTA font = Font ? *Font : HeaderFont(Header);
    if (BlankSettingsFontChooser == nullptr || !BlankSettingsFontChooser(HWnd, font))
        return false;
    Font = font;
    UpdateControls();
    return true;
}

void TBlankUserSettingsDialog::ChangePrintSettings()
{
    if (!Allowed)
        return;
    // With no settings of the user's own, editing starts from the page setup in the blank's
    // header.
    TPageSetup setup = PrintSettings ? *PrintSettings : PageSetupFromBytes(Header.PageSetup);
    if (RunPageSetupDialog(this, setup, true))
        PrintSettings = setup;
    UpdateControls();
}

void TBlankUserSettingsDialog::DeletePrintSettings()
{
    // A blank that keeps no user print settings ignores the command.
    if (!Allowed)
        return;
    PrintSettings.reset();
    UpdateControls();
}

void TBlankUserSettingsDialog::OnBarButton(std::uint16_t& command)
{
    switch (command) {
    case cmChooseOwnFont: ChooseFont(); break;
    case cmChangePrintSettings: ChangePrintSettings(); break;
    case cmDeletePrintSettings: DeletePrintSettings(); break;
    default: TDialog::OnBarButton(command); break;
    }
}

void TBlankUserSettingsDialog::Ok(TMessage& msg)
{
    GetCheckDataWord(OwnFontBox, OwnFont);
    // A ticked box without a font opens the chooser here. ChooseFont fills Font when it succeeds,
    // so the save below finds it.
    if (OwnFont && !Font && !ChooseFont())
        return;  // the font is still to be chosen: the dialog stays
    if (OwnFont && Font)
        SaveBlankMainFont(BlankFile, *Font);
    else
        ClearBlankMainFont(BlankFile);
    // When Allowed is false, SetupControls and ChangePrintSettings leave PrintSettings empty, so
    // OK erases the print section from the file.
    if (PrintSettings)
        SaveBlankPrintSettings(BlankFile, *PrintSettings);
    else
        ClearBlankPrintSettings(BlankFile);
    TDialog::Ok(msg);
}

int RunBlankUserSettings(TWindowBase* parent, const TBlankHeader& header, const std::string& blankFile)
{
    TBlankUserSettingsDialog* dialog = TBlankUserSettingsDialog::Create(parent, header, blankFile);
    if (dialog == nullptr)
        return IDCANCEL;
    // A dialog object can exist without being ready to run; it still has to be disposed of here.
    if (dialog->Status != wsReady) {
        DisposeObject(dialog);
        return IDCANCEL;
    }
    const int result = ExecDialogWithData(dialog, nullptr);
    // The file name is built from blankFile again, not taken from the dialog. A failed deletion,
    // for instance when there is no file, does not change the result.
    if (result == cmDeleteAllSettings)
        DeleteFileA(BlankSettingsFile(blankFile).c_str());
    DisposeObject(dialog);
    return result;
}

int EditBlankUserSettings(TWindowBase* parent, const std::string& blankFile)
{
    std::vector<std::uint8_t> bytes;
    // The model must stay alive until RunBlankUserSettings returns, since the dialog refers to its
    // header.
    TBlankModel blank;
    bool read = ReadWholeFile(blankFile, bytes);
    if (read) {
        TByteStream stream(bytes);
        read = blank.LoadBinary(stream, true) == 0;
    }
    if (!read) {
        // No bytes means there was nothing to parse, so the general failure text is used;
        // otherwise the model gives its own reason.
        ShowErrorBox(parent, bytes.empty() ? BlankLoadFailureText(nullptr) : blank.FailureText());
        return IDCANCEL;
    }
    return RunBlankUserSettings(parent, blank.Header, blankFile);
}
