// TBlankUserSettingsDialog: the user's own main font and print settings of
// one blank, kept in its settings file (blank_user_settings.h). Print
// settings may be kept only when the blank's header allows it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "reports/page_setup.h"
#include "ui/dialog.h"

class TBlankHeader;
class TDisplayField;
class TGridCheckBox;

enum : std::uint16_t {
    cmChooseOwnFont = 777,
    cmChangePrintSettings = 778,
    cmDeletePrintSettings = 779,
    cmDeleteAllSettings = 780,
};

class TBlankUserSettingsDialog : public TDialog {
public:
    TBlankUserSettingsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                             std::uint8_t barKind, const TBlankHeader& header, std::string blankFile);
    static TBlankUserSettingsDialog* Create(TWindowBase* parent, const TBlankHeader& header,
                                            const std::string& blankFile);

    const TBlankHeader& Header;
    std::string BlankFile;
    bool Allowed = false;
    std::uint16_t OwnFont = 0;  // the check box's data
    std::optional<LOGFONTA> Font;
    std::optional<TPageSetup> PrintSettings;

    TGridCheckBox* OwnFontBox = nullptr;
    TDisplayField* FontField = nullptr;
    TDisplayField* PrintField = nullptr;

    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;
    void Ok(TMessage& msg) override;

    // The font dialog over the working font (or the header's); true on OK.
    bool ChooseFont();
    void ChangePrintSettings();
    // Drops the print settings held (the file loses them only on OK).
    void DeletePrintSettings();
    std::string FontText() const;
    std::string PrintText() const;
};

// Runs the dialog: IDOK, IDCANCEL or cmDeleteAllSettings.
int RunBlankUserSettings(TWindowBase* parent, const TBlankHeader& header, const std::string& blankFile);
// The chooser's command: the dialog over the header read from the blank
// file; a blank that cannot be read says why and answers IDCANCEL.
int EditBlankUserSettings(TWindowBase* parent, const std::string& blankFile);
// The user's words for a font: face, size in points, bold, italic.
std::string FontDescriptionText(const LOGFONTA& font);
// The font dialog of the settings; tests put their own here.
extern bool (*BlankSettingsFontChooser)(HWND owner, LOGFONTA& font);
