// The page setup dialog.
#include "reports/page_setup_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "reports/printer_settings.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

// Runs the dialog over a page setup record and writes the result back on confirmation. Margins,
// scale and the high half of the flags travel through a packed transfer record, whose field order
// must match the order in which the controls are added. The low half of the flags has no control:
// it lives in a working copy that the printer setup may change while the dialog is open.
// RunPageSetupDialog joins the two halves at the end.
std::function<void(TDialog&)> PageSetupDialogShownHook;

namespace {

constexpr uint16_t kTextTitle = 13003;
constexpr uint16_t kTextMargins = 13004;
constexpr uint16_t kTextLeft = 13005, kTextRight = 13006, kTextTop = 13007, kTextBottom = 13008;
constexpr uint16_t kTextPrinter = 13009, kTextPrinterButton = 13010, kTextScale = 13011;
constexpr uint16_t kTextShow = 13036;
constexpr int kMostMargin = 150, kMostScale = 999;

std::string Text(uint16_t id) { return std::string(LoadResString(id).View()); }

// The transfer holds a length byte and then the characters without a terminator. The cut keeps the
// copy inside Printer: a description of 60 characters loses its last 10.
void PutDescription(TPageSetupTransfer& transfer, const ShortStr& text) {
  const std::string_view view = text.View().substr(0, kPrinterDescriptionLength);
  transfer.PrinterLength = static_cast<uint8_t>(view.size());
  std::memcpy(transfer.Printer, view.data(), view.size());
}

}  // namespace

// Working is kept as a reference, so the record passed in must outlive the dialog;
// RunPageSetupDialog uses a local that does.
TPageSetupDialog::TPageSetupDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                   const char* title, uint8_t barKind, TPageSetup& working, bool pagesOnly)
    : TDialog(parent, templateName, width, height, title, barKind), Working(working), PagesOnly(pagesOnly) {
  HelpContext = kHelpPageSetup;
}

bool TPageSetupDialog::BuildControls() {
  PrinterField = TDisplayField::Create(this, "", 2, 2, kPrinterDescriptionLength);
  if (!PrinterField || !AddControl(PrinterField, Text(kTextPrinter).c_str())) return false;
  struct Place {
    int column, line;
    uint16_t label;
  } places[] = {{10, 6, kTextTop}, {4, 8, kTextLeft}, {16, 8, kTextRight}, {10, 10, kTextBottom}};
  // The table's order sets both the index in Margins and the place in the transfer record, so it
  // must stay top, left, right, bottom wherever the fields stand on screen.
  for (int i = 0; i < 4; ++i) {
    Margins[i] = TNumberField::CreateRanged(this, places[i].column, places[i].line, 3, 0, kMostMargin, false);
    if (!Margins[i] || !AddControl(Margins[i], Text(places[i].label).c_str())) return false;
  }
  auto* frame = TGroupFrame::Create(this, Text(kTextMargins).c_str(), 2, 4, 23, 9);
  if (!frame || !AddControl(frame, nullptr)) return false;
  ScaleField = TNumberField::CreateRanged(this, 10, 14, 3, 0, kMostScale, false);
  if (!ScaleField || !AddControl(ScaleField, Text(kTextScale).c_str())) return false;
  ShowFlagsGroup = CreateCheckBoxGroup(this, 29, 6,
                                       ResTextList({13034, 13035, 15024, 15025, 15071, 15080, 15081, 15082}),
                                       Text(kTextShow).c_str(), false);
  if (!ShowFlagsGroup || !AddControl(ShowFlagsGroup, nullptr)) return false;
  return AddStandardButtons(sbOk | sbCancel) &&
         AddBarButton(Text(kTextPrinterButton).c_str(), kCommandPrinterSetup, 0) != nullptr;
}

void TPageSetupDialog::SetupControls() {
  TDialog::SetupControls();
  UpdateControls();
  // Called last, so the hook finds the controls set up and enabled.
  if (PageSetupDialogShownHook) PageSetupDialogShownHook(*this);
}

void TPageSetupDialog::UpdateControls() {
  TDialog::UpdateControls();
  if (!ShowFlagsGroup) return;
  // The mask 0xFFFE leaves out bit 0, the page number box, which stays usable when only page
  // numbers are offered.
  if (PagesOnly) ShowFlagsGroup->EnableItems(0xFFFE, false);
  else EnableControl(ShowFlagsGroup, true);
}

void TPageSetupDialog::OnBarButton(uint16_t& command) {
  TDialog::OnBarButton(command);
  if (command != kCommandPrinterSetup) return;
  if (PrinterSettings().SetupDialog(HWnd, &Working)) {
    const std::string description(PrinterSettings().Description().View().substr(0, kPrinterDescriptionLength));
    PrinterField->SetText(description.c_str());
  }
  // Cleared whether or not the printer setup was confirmed, so the caller no longer sees the
  // command.
  command = 0;
}

bool RunPageSetupDialog(TWindowBase* owner, TPageSetup& record, bool pagesOnly) {
  const std::string title = Text(kTextTitle);
  TPageSetup working = record;
  auto* dialog = TDialog::CreateBuiltDefault<TPageSetupDialog>(owner, title.c_str(), bkRight, working, pagesOnly);
  if (!dialog) return false;
  TPageSetupTransfer transfer;
  PutDescription(transfer, PrinterSettings().Description());
  transfer.Top = record.Top, transfer.Left = record.Left, transfer.Right = record.Right;
  transfer.Bottom = record.Bottom, transfer.Scale = record.Scale;
  transfer.ShowFlags = static_cast<uint16_t>(record.Flags >> 16);
  // Leaving here drops the working copy as well, and with it an orientation chosen in the printer
  // setup.
  if (!ExecDialogConfirmed(dialog, &transfer)) return false;
  record.Top = transfer.Top, record.Left = transfer.Left, record.Right = transfer.Right;
  record.Bottom = transfer.Bottom, record.Scale = transfer.Scale;
  // Check boxes give the high half, the working copy the low one: ShowFlags 3 with landscape makes
  // 0x00030001.
  record.Flags = (static_cast<uint32_t>(transfer.ShowFlags) << 16) | (working.Flags & 0xFFFF);
  return true;
}
