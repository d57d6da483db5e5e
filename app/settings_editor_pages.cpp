/*
 * Implements the settings pages for the editor, the folders and the syntax colours, and the rules
 * for which fonts a font dialog offers. The folders and colours pages move their data between
 * controls and transfer buffer in their own TransferAll. UpdateControls on each page brings
 * dependent controls into line with the current choices, and it also runs once the controls are
 * set up or filled. The colours page edits a working Scheme that the preview shares, and the
 * element on show is stored into it before another is shown or the data is read out.
 */
#include "app/settings_editor_pages.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

#include "app/data_folders.h"
#include "app/settings_record.h"
#include "app/shell_options.h"
#include "blanks/dialogs/folder_list_edit.h"
#include "blanks/dialogs/string_list_dialog.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/std_fonts.h"
#include "editors/editor_services.h"
#include "editors/syntax_preview.h"
#include "editors/textpane_binding.h"
#include "ui/color_chooser.h"
#include "ui/dialog_utils.h"

namespace {

enum : uint16_t {
  kTextEditorMenu = 14871,
  kTextBaseCurrent = 14589,
  kTextDbfFolder = 14585,
  kTextBlankFolders = 14587,
  kTextArchiveFolders = 14588,
  // The page's own text.
  kTextFolderListTooLong = 9569,
};

// Message to the colours page: the preview paints again.
constexpr UINT kMsgRepaintPreview = 9857;
constexpr uint16_t kFindPaneItem = 0x01;
constexpr int kEditorOutsideControl = 1;

// Pads with blanks up to the width and never cuts: a text of 30 characters asked for at 42 gains
// 12 blanks, and one of 42 or more passes unchanged.
std::string Padded(uint16_t id, size_t width) {
  std::string text = LoadResString(id).Str();
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Push buttons take "&" for their mnemonic.
std::string ButtonCaption(std::string text) {
  std::replace(text.begin(), text.end(), '~', '&');
  return text;
}

// The list is built from the last text to the first, because a new node is put in front of the
// head; the result has the order of the arguments. A node that cannot be allocated is left out and
// the rest stay linked.
TStringNode* TextList(std::initializer_list<std::string> texts) {
  TStringNode* head = nullptr;
  for (auto it = std::rbegin(texts); it != std::rend(texts); ++it)
    if (TStringNode* node = NewStringNode(ShortStr(*it), head)) head = node;
  return head;
}

}  // namespace

// ------------------------------------------------------------- editors --

bool TEditorPage::BuildControls() {
  Editing = Checks(2, 2, 15020, {14580, 14581, 14582, 14584, 15378});
  Finding = Checks(46, 2, 15172, {15173, 15192, 15260, 15261});
  if (!Editing || !Finding) return false;
  TButtonGroup* compiler = CreateCheckBoxGroup(
      this, 2, 8, TextList({Padded(22177, 42), Padded(22178, 42), Padded(22179, 42), Padded(22231, 42)}),
      Text(15022).c_str(), false);
  if (!compiler || !AddControl(compiler, nullptr)) return false;
  EditorChoice = List(2, 14, 15143, ResTextList({15144, 15145}));
  if (!EditorChoice) return false;
  ControlSetup = AddGridButton(25, 14, 17, 1, ButtonCaption(Text(15146)).c_str(), kCmEditorControlSetup);
  return ControlSetup && AddGridButton(43, 14, 20, 1, ButtonCaption(Text(kTextEditorMenu) + "...").c_str(), kCmEditorMenuOptions);
}

void TEditorPage::SetupControls() {
  TSettingsPage::SetupControls();
  // Without the find control its option is both unticked and disabled, so the page cannot hand
  // back a choice that has nothing behind it.
  if (!FindControlLoaded() && Finding) {
    Finding->SetData(uint16_t(Finding->GetData() & ~kFindPaneItem));
    Finding->EnableItems(kFindPaneItem, false);
  }
  UpdateControls();
}

// The choice falls back to entry 0 before the buttons are judged. The setup button reads the
// selection afterwards, so a missing outside control disables it as well.
void TEditorPage::UpdateControls() {
  if (!HWnd || !EditorChoice) return;
  const bool controlLoaded = EditorControlLoaded();
  if (!controlLoaded && SendMessageA(EditorChoice->HWnd, CB_GETCURSEL, 0, 0) == kEditorOutsideControl)
    SendMessageA(EditorChoice->HWnd, CB_SETCURSEL, 0, 0);
  EnableControl(EditorChoice, controlLoaded);
  EnableControl(ControlSetup, SendMessageA(EditorChoice->HWnd, CB_GETCURSEL, 0, 0) == kEditorOutsideControl);
}

void TEditorPage::OnCommand(TMessage& msg) {
  switch (LOWORD(msg.WParam)) {
    case kCmEditorControlSetup: EditTuneSettings(HWnd); return;
    // The options word in ShellSettings is passed by reference, so confirming the small dialog
    // changes it at once, apart from the settings record.
    case kCmEditorMenuOptions: EditorOptionsDialog(this, ShellSettings.ProgramOptions.EditorOptions); return;
    default: TSettingsPage::OnCommand(msg);
  }
}

namespace {

#pragma pack(push, 1)
// The two words stand in the order in which BuildControls adds the check box group and the single
// check box; keep both in step.
struct TEditorMenuRecord {
  uint16_t SubmenuBits = 0;  // items 0..3: word bits 0x02..0x10
  uint16_t ShowPositions = 0;
};
#pragma pack(pop)

class TEditorOptionsDialog : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  bool BuildControls() override {
    std::string openFile = Text(15174), goToDefinition = Text(15263);
    // Both texts carry a place for what follows them.
    auto filled = [](const std::string& format) {
      // The place "%s" is replaced by three dots and the text after it is kept: "Open %s file"
      // would become "Open ... file". A text without the place gets the dots at its end.
      const size_t at = format.find("%s");
      return at == std::string::npos ? format + "..." : format.substr(0, at) + "..." + format.substr(at + 2);
    };
    TButtonGroup* items = CreateCheckBoxGroup(
        this, 2, 2, TextList({Text(22109), Text(10365), filled(openFile), filled(goToDefinition)}),
        Text(15388).c_str(), false);
    return items && AddControl(items, nullptr) && Check(2, 7, Text(15389)) && AddStandardButtons(sbOk | sbCancel);
  }
};

}  // namespace

// Bits 1 to 4 of the word are the four menu items, and bit 0 is stored inverted: set means the
// positions are not shown. 0x2B loads as SubmenuBits 5 and ShowPositions 0; ticking the positions
// box gives 0x2A. Bits above 0x1F are kept, and a cancelled dialog leaves the word alone.
bool EditorOptionsDialog(TWindowBase* owner, uint16_t& editorOptions) {
  auto* dialog = TDialog::CreateBuilt<TEditorOptionsDialog>(owner, 50, 8, LoadResString(15387).Str().c_str(), bkBottom);
  if (!dialog) return false;
  dialog->HelpContext = 759;
  TEditorMenuRecord record;
  record.SubmenuBits = uint16_t((editorOptions >> 1) & 0x0F);
  record.ShowPositions = (editorOptions & 0x01) ? 0 : 1;
  if (!ExecDialogConfirmed(dialog, &record)) return false;
  editorOptions = uint16_t((editorOptions & ~0x1F) | ((record.SubmenuBits & 0x0F) << 1) | (record.ShowPositions ? 0 : 1));
  return true;
}

// ------------------------------------------------------------- folders --

namespace {

struct TFolderRow {
  uint16_t Caption;
  uint16_t ListCommand;  // 0: one folder
};
// The row number is also the index into Fields, Bases and the transfer buffer's entries, so a row
// cannot be moved here alone. Row 0 is treated apart in UpdateControls.
constexpr TFolderRow kFolderRows[TFoldersPage::kRows] = {
    {kTextDbfFolder, 0}, {kTextBlankFolders, kCmEditBlankFolders}, {kTextArchiveFolders, kCmEditArchiveFolders},
    {14751, 0},          {14763, 0},                               {22180, 0},
    {22181, 0},          {15148, 0}};
constexpr int kListButtonColumn = 54;
constexpr int kBaseColumn = 58;
constexpr int kFolderTextLimit = 255;

std::string WithoutMnemonic(std::string text) {
  std::erase(text, '~');
  std::erase(text, '&');
  return text;
}

}  // namespace

bool TFoldersPage::BuildControls() {
  TTextLabel* folderHeading = TTextLabel::Create(this, Text(15147).c_str(), 19, 2);
  TTextLabel* baseHeading = TTextLabel::Create(this, Text(14591).c_str(), kBaseColumn, 2);
  if (!folderHeading || !AddControl(folderHeading, nullptr) || !baseHeading || !AddControl(baseHeading, nullptr))
    return false;
  // The third base is offered only when a common folder is set. The position in the list is the
  // stored base number, so the order here must match the tests in BaseFolderOf.
  const bool common = !Folders.CommonFolder.Empty();
  for (int i = 0; i < kRows; ++i) {
    const int line = 3 + i;
    const std::string caption = WithoutMnemonic(Text(kFolderRows[i].Caption));
    const uint16_t listCommand = kFolderRows[i].ListCommand;
    if (listCommand != 0)
      Fields[i] = new (std::nothrow) TFolderListEdit(this, 19, line, caption);
    else
      Fields[i] = new (std::nothrow) TFolderField(this, 19, line, 34, kFolderTextLimit, caption);
    if (!Fields[i] || !AddControlEx(Fields[i], caption.c_str(), true, 17, false)) return false;
    if (listCommand != 0 && !AddGridButton(kListButtonColumn, line, 2, 1, "...", listCommand)) return false;
    TStringNode* bases = common ? ResTextList({kTextBaseCurrent, 14590, 15368}) : ResTextList({kTextBaseCurrent, 14590});
    Bases[i] = TComboField::CreateDropDownList(this, kBaseColumn, line, bases);
    if (!Bases[i] || !AddControl(Bases[i], nullptr)) return false;
  }
  return true;
}

void TFoldersPage::UpdateControls() {
  if (!HWnd) return;
  // The DBF row keeps its base list; the others only matter for a relative text.
  for (int i = 0; i < kRows; ++i) {
    if (!Fields[i] || !Bases[i]) continue;
    // The field gets its base folder before row 0 is skipped, so that row follows a changed base
    // too.
    Fields[i]->SetBaseFolder(BaseFolderOf(i));
    if (i == 0) continue;
    const ShortStr text = Fields[i]->GetText();
    // A list may mix absolute and relative folders, so its base stays open to choice even if the
    // text begins with a drive. "C:\A" alone disables the base, while "C:\A;B" in a list row keeps
    // it enabled for B.
    const bool list = kFolderRows[i].ListCommand != 0 && text.Str().find(';') != std::string::npos;
    EnableControl(Bases[i], list || !IsAbsolutePath(text));
  }
}

// Base 1 is the database folder, expanded to a full path, and base 2 the common folder. Everything
// else gives the current directory, including a list without a selection, a list without a window,
// and base 2 when no common folder is set.
std::string TFoldersPage::BaseFolderOf(int row) {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  const int base = Bases[row] && Bases[row]->HWnd ? int(SendMessageA(Bases[row]->HWnd, CB_GETCURSEL, 0, 0)) : 0;
  if (base == 1) {
    ShortStr database, full;
    GetDatabasePath(database);
    ExpandPath(database, full);
    return full.Str();
  }
  if (base == 2 && !Folders.CommonFolder.Empty()) return Folders.CommonFolder.Str();
  return current;
}

void TFoldersPage::EditFolderList(int row) {
  TInputField* field = Fields[row];
  if (!field || !field->HWnd) return;
  std::string list = field->GetText().Str();
  const std::string before = list;
  // A cancelled edit and one that ends with the same text both leave the field untouched.
  if (!EditSemicolonList(this, WithoutMnemonic(Text(kFolderRows[row].Caption)), list) || list == before) return;
  // The setting holds 255 characters: a longer list is refused whole, not cut.
  if (list.size() > size_t(kFolderTextLimit)) {
    ShowErrorBox(this, Text(kTextFolderListTooLong));
    return;
  }
  field->SetText(ShortStr(list));
  SetFocus(field->HWnd);
  // The edit may have added or removed a semicolon, which decides whether the base list is
  // enabled.
  UpdateControls();
}

void TFoldersPage::OnCommand(TMessage& msg) {
  const uint16_t command = LOWORD(msg.WParam);
  // Rows with command 0 have no list button; the test for 0 keeps a command of 0 from matching
  // them.
  for (int i = 0; i < kRows; ++i)
    if (kFolderRows[i].ListCommand != 0 && kFolderRows[i].ListCommand == command) {
      EditFolderList(i);
      return;
    }
  TSettingsPage::OnCommand(msg);
}

void TFoldersPage::TransferAll(int direction) {
  if (!TransferBuffer) return;
  auto* entries = static_cast<TFolderEntry*>(TransferBuffer);
  for (int i = 0; i < kRows; ++i) {
    if (Fields[i]) Fields[i]->TransferData(entries[i].Text, direction);
    if (!Bases[i]) continue;
    // A stored base outside 0 to 2 is reset in the buffer itself, so the list is never asked to
    // select an entry beyond the three known bases.
    if (direction == tdSetData && entries[i].Base > 2) entries[i].Base = 0;
    Bases[i]->TransferData(&entries[i].Base, direction);
  }
  // Both the texts and the bases must be in place first, since the enabling depends on the two
  // together.
  if (direction == tdSetData) UpdateControls();
}

// ------------------------------------------------------- syntax colours --

bool TSyntaxColoursPage::BuildControls() {
  // List row n edits Scheme.Styles[n + 1]; the texts must keep the order of the styles, and style
  // 0 is not reached from this page.
  Elements = TComboField::CreateListBox(
      this, 2, 2, 9, ResTextList({10156, 10157, 10158, 10159, 10160, 10161, 10162, 10351, 10405, 10406}));
  if (!Elements || !AddControl(Elements, Text(10154).c_str())) return false;
  Chooser = new (std::nothrow) TColorChooser(this, 7, 23, 2, 30);
  if (!Chooser || !AddControl(Chooser, Text(10163).c_str())) return false;
  FontBits = Checks(55, 2, 10164, {10167, 10166, 10165});
  DefaultBits = Checks(55, 7, 10168, {10170, 10169});
  UseHighlight = Check(2, 12, Text(10153));
  if (!FontBits || !DefaultBits || !UseHighlight) return false;
  // The sample stands below the element list (lines 2 to 10) and the
  // highlighting box: at line 9 it would cover the list's last lines.
  Preview = new (std::nothrow) TSyntaxPreview(this, &Scheme, "stxPreviewSample", 2, 14, 4, 74);
  return Preview && AddControl(Preview, Text(10185).c_str());
}

// Reads the record of the running settings dialog, so a choice not yet stored counts. Outside such
// a run the answer is false.
bool TSyntaxColoursPage::OutsideEditorChosen() const {
  return SettingsRecord && SettingsRecord->Editor.OwnEditorOff != 0 && EditorControlLoaded();
}

void TSyntaxColoursPage::TransferAll(int direction) {
  if (!TransferBuffer) return;
  auto& data = *static_cast<TSyntaxColourSettings*>(TransferBuffer);
  if (direction == tdSetData) {
    // The highlight flag is kept beside the packed colours, so it is set after unpacking, which
    // replaces the whole Scheme.
    Scheme = SchemeFromBytes(data.ColourSet);
    Scheme.UseHighlight = data.Highlight != 0;
    ShownElement = data.ShownElement < kSyntaxElements ? data.ShownElement : 0;
    if (UseHighlight && UseHighlight->HWnd)
      SendMessageA(UseHighlight->HWnd, BM_SETCHECK, Scheme.UseHighlight ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowElement(ShownElement);
  } else if (direction == tdGetData) {
    // Edits to the element on show may still be only in the controls; they go into Scheme before
    // it is packed.
    StoreShownElement();
    Scheme.UseHighlight = Checked(UseHighlight);
    data.Highlight = Scheme.UseHighlight ? 1 : 0;
    data.ShownElement = uint16_t(ShownElement);
    SchemeToBytes(Scheme, data.ColourSet);
  }
}

void TSyntaxColoursPage::SetupControls() {
  TSettingsPage::SetupControls();
  ShowElement(ShownElement);
  ShownHighlight = !Checked(UseHighlight);  // the first update applies the rule
  UpdateControls();
}

// Copies the controls into the style of ShownElement, so it must run while that index still names
// the element the controls show. The default marks are taken from the chooser, not from the
// DefaultBits boxes; a change in the boxes has to reach the chooser first.
void TSyntaxColoursPage::StoreShownElement() {
  if (!Chooser || !FontBits || !DefaultBits) return;
  THighlightStyle& style = Scheme.Styles[size_t(ShownElement + 1)];
  // The choice starts from the stored colours, so a colour that GetColors does not write keeps its
  // value.
  TColorChoice choice{style.TextColor, style.Background, 0, 0};
  Chooser->GetColors(choice);
  style.TextColor = choice.Text;
  style.Background = choice.Back;
  style.DefaultText = Chooser->NoText;
  style.DefaultBackground = Chooser->NoBack;
  const uint16_t font = FontBits->GetData();
  style.Bold = (font & 0x01) != 0;
  style.Italic = (font & 0x02) != 0;
  style.Underline = (font & 0x04) != 0;
}

// An index out of range shows element 0. ShownElement is set even while the controls are missing,
// so a later call can show it.
void TSyntaxColoursPage::ShowElement(int element) {
  if (element < 0 || element >= kSyntaxElements) element = 0;
  ShownElement = element;
  if (!Chooser || !FontBits || !DefaultBits || !Elements) return;
  const THighlightStyle& style = Scheme.Styles[size_t(element + 1)];
  Chooser->SetColors(TColorChoice{style.TextColor, style.Background, uint8_t(style.DefaultText),
                                  uint8_t(style.DefaultBackground)});
  // These copies let UpdateControls tell a user's click from values loaded here. A bold and
  // underlined style gives 0x05.
  ShownFontBits = uint16_t((style.Bold ? 0x01 : 0) | (style.Italic ? 0x02 : 0) | (style.Underline ? 0x04 : 0));
  ShownDefaultBits = uint16_t((style.DefaultText ? 0x01 : 0) | (style.DefaultBackground ? 0x02 : 0));
  FontBits->SetData(ShownFontBits);
  DefaultBits->SetData(ShownDefaultBits);
  if (Elements->HWnd && SendMessageA(Elements->HWnd, LB_GETCURSEL, 0, 0) != element)
    SendMessageA(Elements->HWnd, LB_SETCURSEL, WPARAM(element), 0);
}

void TSyntaxColoursPage::RepaintPreview() {
  if (Preview && Preview->HWnd) InvalidateRect(Preview->HWnd, nullptr, TRUE);
}

void TSyntaxColoursPage::UpdateControls() {
  if (!HWnd || !Elements || !Elements->HWnd) return;
  const LRESULT selected = SendMessageA(Elements->HWnd, LB_GETCURSEL, 0, 0);
  // No selection is reported as a negative value and ignored. The old element is stored before
  // ShowElement moves the index; the other way round, its colours would land in the newly chosen
  // style.
  if (selected >= 0 && selected != ShownElement) {
    StoreShownElement();
    ShowElement(int(selected));
    RepaintPreview();
  }
  const bool highlight = Checked(UseHighlight);
  if (highlight != ShownHighlight) {
    ShownHighlight = highlight;
    Scheme.UseHighlight = highlight;
    // Sent to the page itself, where Dispatch turns it into a repaint of the preview.
    SendMessageA(HWnd, kMsgRepaintPreview, 0, 0);
  }
  const bool outside = OutsideEditorChosen();
  EnableControl(UseHighlight, !outside);
  EnableControl(Preview, !outside);
  // The element controls need highlighting switched on and the program's own editor in use; the
  // highlighting box and the preview depend on the editor alone.
  const bool editing = highlight && !outside;
  for (TWindowBase* control : {static_cast<TWindowBase*>(Elements), static_cast<TWindowBase*>(Chooser),
                               static_cast<TWindowBase*>(FontBits), static_cast<TWindowBase*>(DefaultBits)})
    EnableControl(control, editing);
  const uint16_t font = FontBits->GetData();
  if (font != ShownFontBits) {
    ShownFontBits = font;
    StoreShownElement();
    RepaintPreview();
  }
  const uint16_t defaults = DefaultBits->GetData();
  if (defaults != ShownDefaultBits) {
    ShownDefaultBits = defaults;
    // The marks go to the chooser before the store, because StoreShownElement reads them there.
    // The chooser is then redrawn to show them.
    Chooser->NoText = (defaults & 0x01) != 0;
    Chooser->NoBack = (defaults & 0x02) != 0;
    if (Chooser->HWnd) InvalidateRect(Chooser->HWnd, nullptr, TRUE);
    StoreShownElement();
    RepaintPreview();
  }
}

bool TSyntaxColoursPage::Dispatch(TMessage& msg) {
  if (msg.Message == kMsgRepaintPreview) {
    RepaintPreview();
    msg.Result = 0;
    return true;
  }
  if (msg.Message == kMsgColorChoiceChanged && Chooser && reinterpret_cast<TColorChooser*>(msg.LParam) == Chooser) {
    // The chooser's marks decide the default bits.
    ShownDefaultBits = uint16_t(((msg.WParam & 0x01) ? 0x01 : 0) | ((msg.WParam & 0x100) ? 0x02 : 0));
    // ShownDefaultBits already holds the new value, so the next UpdateControls does not take this
    // for a click on the boxes. Marks 0x01 and 0x100 become bits 0x01 and 0x02: a WParam of 0x101
    // ticks both boxes.
    if (DefaultBits) DefaultBits->SetData(ShownDefaultBits);
    StoreShownElement();
    RepaintPreview();
    msg.Result = 0;
    return true;
  }
  return TSettingsPage::Dispatch(msg);
}

bool TSyntaxColoursPage::CanClose() {
  // Stored before the base class is asked, so Scheme is up to date whatever the answer.
  StoreShownElement();
  return TSettingsPage::CanClose();
}

// ------------------------------------------------------------- fonts --

bool DocsFontFixedPitchOnly() {
  // While the settings dialog runs, the record's bit decides, so an edited but unsaved choice
  // already counts. Otherwise the stored program options do.
  if (SettingsRecord) return (SettingsRecord->Editor.Bits0 & 0x04) != 0;
  return (ShellSettings.ProgramOptions.OptionFlags & kOptionFixedPitchFonts) != 0;
}

DWORD SettingsFontDialogFlags(int fontIndex) {
  // Indexes from 0 to sfHints get screen fonts only, and this test comes first, so they never
  // reach the wider ranges below. The documents font and the others up to 9 may also use printer
  // fonts; an index that fits no case gives 0.
  if (fontIndex >= 0 && fontIndex <= sfHints) return CF_SCREENFONTS;
  if (fontIndex == sfDocs) return CF_BOTH | (DocsFontFixedPitchOnly() ? CF_FIXEDPITCHONLY : 0);
  return fontIndex > 0 && fontIndex <= 9 ? CF_BOTH : 0;
}
