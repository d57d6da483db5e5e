// Three pages of the settings dialog: the editors page (with its small
// dialog of the editor window menu), the folders page and the syntax
// colours page; and the choice of faces the Docs font offers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/settings_page_base.h"
#include "editors/highlight_scheme.h"

class TButtonGroup;
class TColorChooser;
class TDialogButton;
class TFolderField;
class TSyntaxPreview;
struct TSettingsRecord;

// Commands of the editors page's buttons.
inline constexpr uint16_t kCmEditorControlSetup = 3543;
inline constexpr uint16_t kCmEditorMenuOptions = 3549;

class TEditorPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TButtonGroup* Editing = nullptr;
  TButtonGroup* Finding = nullptr;
  TComboField* EditorChoice = nullptr;
  TDialogButton* ControlSetup = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnCommand(TMessage& msg) override;
};

// The bits of the text-editor option word the dialog edits; true when
// the user confirmed (the word then holds the choice).
bool EditorOptionsDialog(TWindowBase* owner, uint16_t& editorOptions);

// Commands of the folders page's list buttons (blank and archive folders).
inline constexpr uint16_t kCmEditBlankFolders = 3051;
inline constexpr uint16_t kCmEditArchiveFolders = 3052;

class TFoldersPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  static constexpr int kRows = 8;
  TFolderField* Fields[kRows] = {};
  TComboField* Bases[kRows] = {};

  bool BuildControls() override;
  void UpdateControls() override;
  void OnCommand(TMessage& msg) override;
  // The list row's folders in the list editor; a changed list replaces
  // the field's text, which takes the focus.
  void EditFolderList(int row);
  // The folder relative texts start from, by the row's base choice.
  std::string BaseFolderOf(int row);
  // The rows read and write the eight folder entries of the record.
  void TransferAll(int direction) override;
};

// The ten elements of the colour list, in list order, are the highlight
// classes 1 to 10.
inline constexpr int kSyntaxElements = 10;

class TSyntaxColoursPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  THighlightScheme Scheme;  // what the preview paints
  int ShownElement = 0;
  TGridCheckBox* UseHighlight = nullptr;
  TComboField* Elements = nullptr;
  TColorChooser* Chooser = nullptr;
  TButtonGroup* FontBits = nullptr;
  TButtonGroup* DefaultBits = nullptr;
  TSyntaxPreview* Preview = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  bool Dispatch(TMessage& msg) override;
  bool CanClose() override;
  // Reads and writes the highlight word, the shown element and the colour set.
  void TransferAll(int direction) override;

  // The controls' values into the shown element, and an element's record
  // into the controls.
  void StoreShownElement();
  void ShowElement(int element);

 private:
  bool OutsideEditorChosen() const;
  void RepaintPreview();
  uint16_t ShownFontBits = 0, ShownDefaultBits = 0;
  bool ShownHighlight = false;
};

// While bit 0x0001 of the option flags is set (or, while the settings
// dialog runs, its editors page shows it set) the Docs font is chosen
// among fixed-pitch faces only.
bool DocsFontFixedPitchOnly();
// The font dialog's flags for a standard font of the fonts page.
DWORD SettingsFontDialogFlags(int fontIndex);
