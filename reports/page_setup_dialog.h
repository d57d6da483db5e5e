// The dialog that edits a page setup record: margins, scale, the eight show
// flags, and the choice of the printer (command 3001).
#pragma once

#include <cstdint>
#include <functional>

#include "reports/page_setup.h"
#include "ui/dialog.h"

class TDisplayField;
class TNumberField;
class TButtonGroup;

inline constexpr uint16_t kCommandPrinterSetup = 3001;
inline constexpr int16_t kHelpPageSetup = 432;
inline constexpr int kPrinterDescriptionLength = 50;

#pragma pack(push, 1)
// The controls' transfer record, in control order.
struct TPageSetupTransfer {
  uint8_t PrinterLength = 0;
  char Printer[kPrinterDescriptionLength] = {};
  uint16_t Top = 0, Left = 0, Right = 0, Bottom = 0, Scale = 0;
  uint16_t ShowFlags = 0;  // bits 16..23 of the record's flag word
};
#pragma pack(pop)

class TPageSetupDialog : public TDialog {
 public:
  TPageSetupDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   uint8_t barKind, TPageSetup& working, bool pagesOnly);

  // A copy of the edited record: the printer setup's orientation lands
  // here and reaches the record on OK only.
  TPageSetup& Working;
  bool PagesOnly;
  TDisplayField* PrinterField = nullptr;
  TNumberField* Margins[4] = {};  // top, left, right, bottom
  TNumberField* ScaleField = nullptr;
  TButtonGroup* ShowFlagsGroup = nullptr;

  bool BuildControls() override;
  void SetupControls() override;
  void UpdateControls() override;
  void OnBarButton(uint16_t& command) override;
};

// True when the user pressed OK; the record is changed then only.
bool RunPageSetupDialog(TWindowBase* owner, TPageSetup& record, bool pagesOnly);

// Called once the dialog shows (tests drive it from there).
extern std::function<void(TDialog&)> PageSetupDialogShownHook;
