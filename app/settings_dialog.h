// The settings dialog: the program's options on thirteen tabbed pages over
// the settings record, and the run that fills the record, shows the dialog
// and stores what the pages changed.
#pragma once

#include <cstdint>

#include "ui/dialog.h"

class TTabPageList;
struct TCompilerSettings;
struct TSettingsRecord;

inline constexpr int kSettingsPageCount = 13;
// Set by the menu and hook pages when their tables were edited.
extern bool UserMenusChanged;
extern bool AppHooksChanged;

class TSettingsDialog : public TDialog {
 public:
  TSettingsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                  uint8_t barKind, TSettingsRecord* record, int firstPage);

  TTabPageList* Pages = nullptr;
  TSettingsRecord* Record = nullptr;
  int FirstPage = 0;

  bool Dispatch(TMessage& msg) override;
  void SetupControls() override;
  void TransferAll(int direction) override;
  void OnCommand(TMessage& msg) override;
  bool BuildControls() override;
  bool CanCancel() override;
  void OnHelpCommand() override;
  void OnHelpContextQuery(TMessage& msg) override;

  // The help of the page shown.
  void FollowPageHelp();
};

// Which pages the current user may edit: bit i for page i + 1.
uint16_t EnabledSettingsPages();

// Runs the dialog from the page index given; compiler: the compiler's
// option record whose code bits page 3 shows (nil: shown, not kept). True
// when settings were stored.
bool RunSettingsDialog(int startPage, TCompilerSettings* compiler);
