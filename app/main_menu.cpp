// The main menu description, the menu bar, the toolbar and the status bar.
#include "app/main_menu.h"
#include "app/guide.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/main_window.h"
#include "app/application_services.h"
#include "app/legal_reference.h"
#include "app/office_detection.h"
#include "app/shell_services.h"
#include "app/user_menu_nodes.h"
#include "core/app_ini.h"
#include "core/reporting_program.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/window_base.h"

namespace {

// A node's flags also carry its accelerator: the key code in the low 16 bits and these modifiers
// in the next 8. Ctrl+A is 0x080041.
constexpr uint32_t kAlt = 0x10u << 16, kCtrl = 0x08u << 16, kShift = 0x04u << 16;
// Short forms for the tables below. E asks for an entry in the main window's enable rules, M marks
// that entry for the main window, and D adds "..." to the text.
constexpr uint32_t E = kNodeEnableRule, M = kNodeMainEnables, D = kNodeEllipsis;

// The key makes the accelerator, while the shortcut text is merely shown beside the item; the two
// are given separately and must be kept in step. A literal shortcut wins over a resource id.
TMenuNode Item(uint16_t command, uint16_t text, uint16_t hint, int16_t help, uint32_t flags = 0,
               uint32_t key = 0, uint16_t shortcutId = 0, const char* shortcut = nullptr) {
  TMenuNode node;
  node.Command = command;
  node.TextId = text;
  node.HintId = hint;
  node.HelpId = help;
  node.Flags = flags | key;
  if (shortcut)
    node.ShortcutText = shortcut;
  else if (shortcutId)
    node.ShortcutText = LoadResString(shortcutId).Str();
  return node;
}

// Takes help before hint, the other way round from Item. The command keeps its default, and
// BuildPopup tells popups from items by a command of 0.
TMenuNode Popup(uint16_t text, int16_t help, uint16_t hint, std::vector<TMenuNode> children) {
  TMenuNode node;
  node.TextId = text;
  node.HintId = hint;
  node.HelpId = help;
  node.Children = std::move(children);
  return node;
}

// A node without command, text id or caption is what BuildPopup draws as a dividing line.
TMenuNode Separator() { return TMenuNode(); }

// The recent-sources popup starts with its eleven places 21620 to 21630;
// the recent list fills it once the menu bar exists.
std::vector<TMenuNode> RecentSourceSlots() {
  std::vector<TMenuNode> slots;
  for (uint16_t command = 21620; command <= 21630; ++command) slots.push_back(Item(command, 15283, 15282, 3501));
  return slots;
}

struct TGeneralRow {
  uint16_t Command;
  const char* Bitmap;
  uint16_t HintId;
};

constexpr TGeneralRow kGeneralToolbar[] = {
    {117, "SORT_ACS", 0},    {118, "SORT_DES", 0},  {130, "CHANGE", 13203},   {131, "ADD", 13204},
    {901, "HELP", 13212},    {904, "HELPMOUSE", 0}, {24320, "CUT", 13200},    {24321, "COPY", 13201},
    {24322, "PASTE", 13202}, {24323, "DELETE", 13205}, {24325, "UNDO", 0},   {24326, "FIND", 13206},
    {24327, "REPLACE", 13207}, {24330, "OPEN", 13209}, {24333, "DISKETTE", 13208}, {65310, "PRINT", 13210},
    {65312, "PREVIEW", 13211},
};

// Marks the transparent pixels in both image lists. MakePaleGrey leaves this colour alone, so the
// greyed strip is masked by the same value.
constexpr COLORREF kToolbarTransparent = RGB(255, 0, 255);

// The pale grey of a pixel of a disabled button's picture, magenta kept as
// the transparent colour. The control's own disabled look shades every
// opaque pixel alike, which turns a picture on a filled square into a grey
// square; this copy keeps the drawing readable.
void MakePaleGrey(RGBQUAD& pixel) {
  if (pixel.rgbRed == 255 && pixel.rgbGreen == 0 && pixel.rgbBlue == 255) return;
  // Brightness 0..255 mapped onto 96..255: white stays white, the drawing
  // turns a middle grey.
  const int brightness = (pixel.rgbRed * 30 + pixel.rgbGreen * 59 + pixel.rgbBlue * 11) / 100;
  // Black becomes 96 and white stays 255; a brightness of 128 gives 96 + 79 = 175. The three
  // weights above add up to 100, so the result cannot exceed a byte.
  const BYTE light = BYTE(96 + brightness * 159 / 255);
  pixel.rgbRed = pixel.rgbGreen = pixel.rgbBlue = light;
}

BITMAPINFO TopDownPixelsInfo(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height means that the top row comes first, so row y of a picture is also row y in
  // memory. At 32 bits a pixel the rows need no padding.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The toolbar's pictures side by side in one strip per image list: each
// list takes the whole strip in one call, where a picture at a time cost
// a masking, a grey copy and a growth of each list per button (about
// 100 ms of every start under Wine).
class TToolbarStrips {
 public:
  TToolbarStrips(HIMAGELIST images, HIMAGELIST greyed, int size)
      : Images(images), Greyed(greyed), Size(size), Screen(GetDC(nullptr)) {}
  // The image lists belong to the caller; only the screen's device context is given back here.
  ~TToolbarStrips() { ReleaseDC(nullptr, Screen); }

  // Adds a picture; index gets its place in the lists (-1 when it could
  // not be added) at the latest when the strip it went into is added.
  void Add(HBITMAP picture, int& index) {
    const size_t block = size_t(Size) * size_t(Size);
    // Pending holds the square pictures one after another. It grows by one block first, and the
    // picture is read into that last block.
    Pending.resize(Pending.size() + block);
    BITMAPINFO info = TopDownPixelsInfo(Size, Size);
    if (GetDIBits(Screen, picture, 0, UINT(Size), Pending.data() + Pending.size() - block, &info, DIB_RGB_COLORS) ==
        Size) {
      // The address is kept until Flush, so the caller's variable must not move before then.
      PendingIndexes.push_back(&index);
      return;
    }
    // Pixels that cannot be read: the picture goes in as it is, greyed too.
    Pending.resize(Pending.size() - block);
    // The pictures gathered so far go in first, which keeps the lists in the order of the Add
    // calls.
    Flush();
    index = ImageList_AddMasked(Images, picture, kToolbarTransparent);
    // The greyed list must get a picture whenever the other does, because a button uses one index
    // for both lists.
    ImageList_AddMasked(Greyed, picture, kToolbarTransparent);
  }

  // Adds the pictures gathered so far to both lists.
  void Flush() {
    const int count = int(PendingIndexes.size());
    if (count == 0) return;
    const int width = Size * count;
    // Each picture's rows side by side.
    std::vector<RGBQUAD> strip(Pending.size());
    // Copies from one block per picture to one wide row across the pictures. With Size 20 and five
    // pictures, row 3 of picture 2 moves from (2 * 20 + 3) * 20 = 860 to 3 * 100 + 2 * 20 = 340.
    for (int picture = 0; picture < count; ++picture)
      for (int y = 0; y < Size; ++y)
        std::copy_n(Pending.begin() + (ptrdiff_t(picture) * Size + y) * Size, Size,
                    strip.begin() + ptrdiff_t(y) * width + ptrdiff_t(picture) * Size);
    const int first = AddStrip(Images, strip, width);
    // Greys the strip in place, so the coloured list must have taken it before this.
    for (RGBQUAD& pixel : strip) MakePaleGrey(pixel);
    AddStrip(Greyed, strip, width);
    // The strip's pictures have consecutive indexes: with first 4, picture 2 gets 6. If the strip
    // could not be added, its buttons all get -1.
    for (int picture = 0; picture < count; ++picture) *PendingIndexes[size_t(picture)] = first < 0 ? -1 : first + picture;
    Pending.clear();
    PendingIndexes.clear();
  }

 private:
  int AddStrip(HIMAGELIST list, const std::vector<RGBQUAD>& strip, int width) {
    BITMAPINFO info = TopDownPixelsInfo(width, Size);
    HBITMAP bitmap = CreateDIBitmap(Screen, &info.bmiHeader, CBM_INIT, strip.data(), &info, DIB_RGB_COLORS);
    if (!bitmap) return -1;
    // The list divides the strip by its own image width and keeps copies, so the bitmap can be
    // deleted right away. The answer is the index of the first picture.
    const int first = ImageList_AddMasked(list, bitmap, kToolbarTransparent);
    DeleteObject(bitmap);
    return first;
  }

  HIMAGELIST Images;
  HIMAGELIST Greyed;
  int Size;
  HDC Screen;
  std::vector<RGBQUAD> Pending;
  std::vector<int*> PendingIndexes;
};

const TGeneralRow* GeneralRow(uint16_t command) {
  for (const TGeneralRow& row : kGeneralToolbar)
    if (row.Command == command) return &row;
  return nullptr;
}

}  // namespace

// Empty for a command that has no row in the table.
std::string GeneralToolbarBitmap(uint16_t command) {
  const TGeneralRow* row = GeneralRow(command);
  return row ? row->Bitmap : "";
}

// The answer 0 covers both a command without a row and a row without a hint.
uint16_t GeneralToolbarHint(uint16_t command) {
  const TGeneralRow* row = GeneralRow(command);
  return row ? row->HintId : 0;
}

// The office items of the Files popup, each only when its program is
// there; the XML export of tables always.
std::vector<TMenuNode> OfficeMenuItems() {
  std::vector<TMenuNode> items = {Separator()};
  if (IsExcelAvailable()) items.push_back(Item(50018, 15108, 15109, 2038, E));
  if (IsWordAvailable()) items.push_back(Item(50017, 15098, 15099, 2037, E));
  if (IsOOCalcAvailable()) items.push_back(Item(50020, 15199, 15200, 2040, E));
  if (IsOOWriterAvailable()) items.push_back(Item(50023, 15337, 15338, 2048, E));
  items.push_back(Item(50021, 15307, 15309, 2045, E | D));
  if (XmlOutputProgramExists()) items.push_back(Item(50022, 15308, 15310, 2046, D));
  // The framed text for the outside balance program, when it is in use.
  if (ReportingProgramEnabled()) items.push_back(Item(50019, 15114, 15115, 2039, E));
  return items;
}

// Describes the whole menu as a tree of nodes and creates no Windows menu yet; BuildMenuHandle
// does that from the result. The loading and detecting calls stand first because the nodes are
// chosen by what they found.
std::vector<TMenuNode> MainMenuBuild() {
  LoadMenuLayout();
  LoadUserMenus();
  DetectOfficeApps();
  ReadReportingProgramSettings();
  // The Help popup's legal reference items and the toolbar's button depend
  // on whether the link is there: it is settled before they are made.
  SettleLegalReferenceOnce();
  // Collects the accelerators of the user's own items in the application object. The list is
  // emptied first, so building the menu again does not double them. Without an application it
  // stays null.
  std::vector<TAccelKey>* userKeys = nullptr;
  if (TAccountingApp* app = AccountingApp()) {
    userKeys = &app->ExtraKeyList;
    userKeys->clear();
  }
  auto userNodes = [&](const TUserMenu& entries, bool withSeparator, std::vector<TMenuNode>& into) {
    std::vector<TMenuNode> nodes = MenuItemNodes(entries, kUserItemHint, kUserItemHelp, userKeys);
    // Leaving before the separator is added keeps an empty user menu from leaving a stray line.
    if (nodes.empty()) return;
    if (withSeparator) into.push_back(Separator());
    into.insert(into.end(), nodes.begin(), nodes.end());
  };
  std::vector<TMenuNode> operations = {
      Item(12101, 14023, 14024, 400), Item(12102, 14025, 14026, 405, D, kCtrl | 'A', 14027), Separator(),
      Item(117, 14030, 14031, 0, E), Item(118, 14032, 14033, 0, E)};
  ShortStr privateIni;
  if (TAccountingApp* app = AccountingApp()) app->PrivateIniPath(privateIni);
  // The item is shown unless the setting turns it off: a missing file or a missing key both count
  // as on.
  if (privateIni.Empty() || IniReadBool(privateIni, "Menu", "MoveProv", true))
    operations.push_back(Item(12105, 14826, 14827, 3101, D));
  operations.push_back(Item(12104, 14028, 14029, 401, D));
  userNodes(UserMenus().User, true, operations);

  std::vector<TMenuNode> edit = {
      Item(24320, 14036, 14037, 201, E, kShift | VK_DELETE, 14195),
      Item(24321, 14038, 14039, 202, E, kCtrl | VK_INSERT, 14196),
      Item(24322, 14040, 14041, 203, E, kShift | VK_INSERT, 14197), Separator(),
      Item(130, 14042, 14043, 204, E, VK_F4, 14191), Item(131, 14046, 14047, 205, E, VK_F7, 14192),
      Item(24323, 14044, 14045, 206, E, VK_F8, 14193), Separator(),
      Item(24326, 14050, 14051, 3201, E | D, kCtrl | 'F', 14202),
      Item(172, 15158, 15159, 3204, E | D, kCtrl | kShift | 'F', 15323),
      Item(24327, 14052, 14053, 3202, E | D, kCtrl | 'H', 14203), Separator(), Item(170, 15076, 15138, 3203, E),
      Separator(), Item(50011, 14056, 14057, 2014, E, VK_F9, 14194)};

  std::vector<TMenuNode> documents = {Item(12302, 14060, 14061, 501, D), Separator(), Item(12303, 14062, 14063, 502, D)};
  for (TMenuNode& node : FavouritesNodes()) documents.push_back(std::move(node));

  std::vector<TMenuNode> reports = {
      Item(12401, 14066, 14067, 601), Item(12402, 14068, 14069, 602), Item(12420, 14070, 14071, 603, D), Separator(),
      Item(12430, 14072, 14073, 604, D), Item(12440, 14074, 14075, 605, D), Item(12460, 14078, 14079, 606, D),
      Item(12465, 14080, 14081, 607, D), Item(12450, 14076, 14077, 608, D), Separator(),
      Item(12470, 14082, 14083, 617, D), Separator(), Item(12495, 14087, 14088, 2009, D), Separator(),
      Item(12490, 14084, 14086, 410, D, kCtrl | 'L', 14085), Item(12480, 14604, 14607, 1001, D, kCtrl | 'R', 14605)};

  std::vector<TMenuNode> setup = {
      Item(13502, 14092, 14093, 701), Item(13501, 14094, 14095, 702), Separator()};
  // The list already ends in a separator, so none is asked for here.
  userNodes(UserMenus().Developer, false, setup);
  setup.insert(setup.end(), {
      Popup(14096, 703, 14097, {Item(13530, 15151, 15153, 703, D), Item(13531, 15152, 15154, 703, D)}),
      Item(13540, 14098, 14099, 704, D), Item(13545, 14752, 14753, 3501, D),
      Popup(14941, 4002, 14942,
            {Item(13597, 14943, 14944, 4000, D), Separator(), Item(13610, 15326, 15327, 4002),
             Item(13611, 15328, 15329, 4002), Separator(), Item(13599, 14974, 14975, 4002),
             Item(13600, 14976, 14977, 4002), Item(13601, 15123, 15124, 4002), Separator(),
             Item(13602, 15136, 15137, 4002), Item(13617, 15384, 15385, 4002), Item(13612, 15359, 15360, 4002),
             Separator(), Item(13613, 15361, 15362, 4002, D), Item(13614, 15363, 15364, 4002, D), Separator(),
             Item(13604, 15268, 15269, 4002), Item(13603, 15265, 15266, 4002), Item(13609, 15284, 15285, 4002)}),
      Popup(15281, 3501, 15282, RecentSourceSlots()), Separator(),
      Item(13560, 14102, 14103, 705), Item(13550, 14100, 14101, 706), Separator(), Item(13565, 14082, 14104, 707),
      Separator(), Item(13595, 14087, 14089, 2004), Separator(), Item(14581, 14855, 14856, 3500, D)});

  bool altAccel = CommandSwitches.AltAccel;
  std::vector<TMenuNode> files = {
      Popup(16000, 2017, 14132,
            {Item(190, 16001, 16002, 2018, D), Item(191, 16003, 16004, 2020, D), Item(198, 16059, 16060, 2036, D),
             Separator(), Item(194, 16009, 16010, 2030), Item(195, 16011, 16012, 2031), Separator(),
             Item(192, 16007, 16008, 2032), Item(193, 16005, 16006, 2033), Item(196, 16013, 16014, 2034),
             Item(197, 16052, 16053, 2035)}),
      Item(24330, 14133, 14134, 801, E | D),
      // With "ALTACCEL" saving is Ctrl+S (shown with the Cyrillic Es) and
      // Ctrl+C copies; otherwise Ctrl+C saves.
      altAccel ? Item(24333, 14135, 14136, 802, E, kCtrl | 'S', 0, "Ctrl+\xD1")
               : Item(24333, 14135, 14136, 802, E, kCtrl | 'C', 14201),
      Item(24334, 14137, 14138, 803, E | D), Item(65314, 15332, 15333, 2047, E | M, kAlt | 'S', 0, "Alt+S"),
      Item(150, 14141, 14142, 406, E | D), Item(151, 14143, 14144, 805, E | D), Item(24329, 14139, 14140, 806, E),
      Separator(),
      Popup(15218, 2041, 15219,
            {Item(181, 15220, 15221, 2042, E | M | D), Item(182, 15222, 15223, 2043, E | M | D),
             Item(183, 15224, 15225, 2044, E | M | D)}),
      Separator(),
      // The office items go here.
      Separator(),
      Item(65310, 14145, 14146, 807, E | D, VK_F3, 14190), Item(65312, 14147, 14148, 564, E),
      Item(65311, 14149, 14150, 432, D), Separator(), Item(15720, 14151, 14152, 1008, D), Separator(),
      Item(24341, 14153, 14154, 811, 0, kAlt | 'X', 14204)};
  // The office items follow the backup popup and its separator.
  const auto backup =
      std::find_if(files.begin(), files.end(), [](const TMenuNode& node) { return node.TextId == 15218; });
  const std::vector<TMenuNode> office = OfficeMenuItems();
  // Relies on popup 15218 being in the list with at least one node behind it, since the search
  // result is used as it is. The insertion makes backup invalid, so it must not be used
  // afterwards.
  files.insert(backup + 2, office.begin(), office.end());

  std::vector<TMenuNode> window = {
      Item(24336, 14157, 14159, 1201), Item(24337, 14158, 14160, 1201), Item(24338, 14161, 14162, 1201),
      Item(24339, 14163, 14164, 1201), Item(24335, 14165, 14166, 1201), Separator(), Item(201, 14167, 14168, 1201, E),
      Separator(),
      Popup(15396, 0, 15397,
            {Item(16005, 15398, 15399, 0, 0, kShift | kAlt | 'D', 0, "Shift+Alt+D"),
             Item(16006, 15400, 15401, 0, 0, kShift | kAlt | 'F', 0, "Shift+Alt+F")})};

  std::vector<TMenuNode> help = {Item(901, 14175, 14176, -3, 0, VK_F1, 14187),
                                 Item(902, 14177, 14178, 100, 0, kShift | VK_F1, 14188),
                                 Item(904, 14179, 14180, 1202)};
  LocateDocsFolder();
  if (GuideExists()) help.push_back(Item(13608, 15277, 15278, 2047, 0, kAlt | VK_F1, 0, "Alt+F1"));
  userNodes(UserMenus().Help, true, help);
  help.insert(help.end(), {Separator(), Item(16001, 14181, 14182, 1205, D), Item(16002, 14183, 14184, 1305, D),
                           Separator()});
  bool legal = LegalReferenceConfigured();
  // With the link there the item has no enable rule and so stays enabled; without it the rule
  // decides. The look-up item below has a rule in both cases.
  help.push_back(Item(50015, 14898, 14899, 4210, legal ? 0 : E));
  help.push_back(Item(50016, 14896, 14897, 4211, E));
  // A configured program brings its own names for the two commands.
  for (bool context : {false, true}) {
    ShortStr caption;
    LegalRefCaption(context, caption);
    // Counts from the end, so this loop must directly follow the two push_back calls: 50015 is
    // second to last and 50016 last. An empty configured name leaves the caption empty, and
    // BuildPopup then uses the text id.
    help[help.size() - (context ? 1 : 2)].Caption = caption.Str();
  }
  bool news = InfoFileExists("news.txt"), version = InfoFileExists("version.txt");
  // One separator serves both files and is left out when neither exists.
  if (news || version) help.push_back(Separator());
  if (news) help.push_back(Item(13605, 15270, 15271, 1405, D));
  if (version) help.push_back(Item(13606, 15272, 15273, 1405, D));
  help.push_back(Separator());
  if (FindDealerFile()) help.push_back(Item(13607, 15274, 15275, 1405, D));
  help.push_back(Item(16003, 14185, 14186, 1405, D));

  // The order here is the order on the menu bar, from left to right.
  std::vector<TMenuNode> top = {Popup(14021, 3100, 14022, operations), Popup(14034, 3200, 14035, edit),
          Popup(14058, 3300, 14059, documents),  Popup(14064, 3400, 14065, reports),
          Popup(14090, 3500, 14091, setup),      Popup(14131, 3600, 14132, files),
          Popup(14155, 0, 14156, window),        Popup(14173, 0, 14174, help)};
  // Comes last because it is given the complete tree.
  ApplyMenuLayoutToNodes(top, userKeys);
  return top;
}

namespace {

// Fills the menu and, in the same walk, the toolbar, the hint list, the enable rules and the
// accelerators. It changes the nodes: the ellipsis and rule flags are cleared once used, so a
// second walk over the same tree would add neither dots nor rules.
void BuildPopup(TMainWindow& main, HMENU menu, std::vector<TMenuNode>& nodes, std::vector<TAccelKey>* keys) {
  for (TMenuNode& node : nodes) {
    bool button = false;
    if (node.Command != 0 && node.TextId == 0 && node.Caption.find_first_not_of('-') == std::string::npos) {
      // A caption that is empty or only dashes shows as a separator.
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else if (node.Command != 0) {
      std::string text = node.Caption.empty() ? LoadResString(node.TextId).Str() : node.Caption;
      if (node.Flags & kNodeEllipsis) {
        text += "...";
        node.Flags &= ~kNodeEllipsis;
      }
      // The tab moves the shortcut into the menu's right-hand column; an item reads like
      // "Find...\tCtrl+F" before it is added.
      if (!node.ShortcutText.empty()) text += "\t" + node.ShortcutText;
      ShortStr converted = TildeToAmpersand(ShortStr(text));
      AppendMenuA(menu, MF_STRING, node.Command, converted.Str().c_str());
      if (main.Toolbar) {
        // Whether an item gets a button depends on its command having a bitmap name, and the
        // buttons follow the order of the menu.
        std::string bitmap = ToolbarBitmapName(node.Command);
        if (!bitmap.empty()) {
          ShortStr label = LoadResString(ToolbarHintId(node.Command));
          label.CutAt(63);
          main.Toolbar->AddButton(node.Command, bitmap, node.HintId, label.Str());
          button = true;
        }
      }
    } else {
      // Runs for popups as well as for plain separators, so the buttons of a popup form a group of
      // their own. Doubled separators are dropped by TToolbar::AddSeparator.
      if (main.Toolbar) main.Toolbar->AddSeparator();
      if (node.TextId != 0 || !node.Caption.empty()) {
        HMENU sub = CreatePopupMenu();
        // The items of a submenu add their hints, rules and keys to the same lists as those of the
        // bar.
        BuildPopup(main, sub, node.Children, keys);
        std::string text = node.Caption.empty() ? LoadResString(node.TextId).Str() : node.Caption;
        // Once appended, the submenu belongs to its parent and is destroyed together with it.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), TildeToAmpersand(ShortStr(text)).Str().c_str());
      } else {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      }
    }
    // Popups are left out because they have no command, as are items whose hint resource is empty.
    if (node.HintId != 0 && node.Command != 0 && !LoadResString(node.HintId).Empty())
      main.HintList.push_back({node.Command, node.HintId, node.HelpId});
    if (node.Flags & kNodeEnableRule) {
      // The toolbar bit is set only if this walk really queued a button for the item.
      uint8_t flags = uint8_t((button ? TMainWindow::kRuleToolbar : 0) |
                              ((node.Flags & kNodeMainEnables) ? TMainWindow::kRuleMainWindow : 0));
      main.EnableRules.push_back({node.Command, flags});
      node.Flags &= ~(kNodeEnableRule | kNodeMainEnables);
    }
    // The mask leaves the modifiers and the key code, so an item without an accelerator adds
    // nothing. 0x080046 splits into modifier 0x08 and key 0x46, which is Ctrl+F.
    if (keys && node.Command != 0 && (node.Flags & 0x00FFFFFF) != 0)
      keys->push_back(TAccelKey::Of(uint16_t((node.Flags >> 16) & 0xFF), uint16_t(node.Flags & 0xFFFF), node.Command));
  }
}

}  // namespace

void BuildPopupItems(TMainWindow& main, HMENU menu, std::vector<TMenuNode>& nodes) {
  // Items added later have no toolbar buttons.
  TToolbar* toolbar = main.Toolbar;
  // BuildPopup queues buttons only while this pointer is set, so it is taken away for the call and
  // put back afterwards. The null key list likewise keeps accelerators from being added.
  main.Toolbar = nullptr;
  BuildPopup(main, menu, nodes, nullptr);
  main.Toolbar = toolbar;
}

// Turns the node tree into the menu bar. The toolbar is only queued up on the way, so its Create
// has to follow this call.
HMENU BuildMenuHandle(TMainWindow& main, std::vector<TMenuNode>& nodes, std::vector<TAccelKey>* keys) {
  if (keys) {
    // Second keys for cut, copy and paste, whose items show Shift+Del, Ctrl+Ins and Shift+Ins.
    // Ctrl+C is added just with ALTACCEL, because otherwise it is the accelerator for saving.
    keys->push_back(TAccelKey::Of(kKeyCtrl, 'X', 24320));
    if (CommandSwitches.AltAccel) keys->push_back(TAccelKey::Of(kKeyCtrl, 'C', 24321));
    keys->push_back(TAccelKey::Of(kKeyCtrl, 'V', 24322));
  }
  HMENU bar = CreateMenu();
  BuildPopup(main, bar, nodes, keys);
  // The walk appends hints in menu order, so the sorting by command has to wait until the whole
  // tree is done.
  std::sort(main.HintList.begin(), main.HintList.end(),
            [](const TMainWindow::THint& a, const TMainWindow::THint& b) { return a.Command < b.Command; });
  return bar;
}

// ----------------------------------------------------------------- toolbar --

TToolbar::TToolbar(HWND parent, uint16_t style) : Parent(parent), Style(style) {}

// The window goes first because it still uses the image lists. A toolbar control does not free
// lists given to it, so that is done here.
TToolbar::~TToolbar() {
  if (Window) DestroyWindow(Window);
  if (Images) ImageList_Destroy(Images);
  if (DisabledImages) ImageList_Destroy(DisabledImages);
}

// Queues the button; the control gets it in Create. A command of 0 would be taken for a separator
// there.
void TToolbar::AddButton(uint16_t command, const std::string& bitmap, uint16_t hintId, const std::string& text) {
  Items.push_back({command, bitmap, hintId, text});
}

// Hands the picture over to the toolbar: Create copies it at the button size and deletes it.
void TToolbar::AddBitmapButton(uint16_t command, HBITMAP picture, const std::string& tooltip,
                               const std::string& text) {
  Item item{command, "", 0, text};
  item.Picture = picture;
  Items.push_back(item);
  // Kept apart from Items, which Create empties, because tooltips are asked for as long as the
  // window lives.
  if (!tooltip.empty()) Tooltips[command] = tooltip;
}

// An empty answer makes OnNotify ask the parent window for the text.
std::string TToolbar::HintText(uint16_t command) const {
  auto it = Tooltips.find(command);
  return it == Tooltips.end() ? std::string() : it->second;
}

void TToolbar::AddSeparator() {
  if ((Style & kToolbarFlat) && (Style & kToolbarTextLabels)) return;
  // Runs of separators shrink to one, as when a popup ends and the next begins without a button
  // between them.
  if (!Items.empty() && Items.back().Command == 0) return;
  Items.push_back(Item{});
}

// Makes the control and turns the queued items into buttons. The pictures must be in the image
// lists before the buttons are handed over, because a button carries its picture's index.
bool TToolbar::Create() {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_TOOLTIPS | CCS_TOP;
  if (Style & kToolbarFlat) style |= TBSTYLE_FLAT;
  Window = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, style, 0, 0, 200, 33, Parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kToolbarControlId)), ProgramInstance(), nullptr);
  if (!Window) return false;
  int size = 20;
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Below 120 dpi the pictures stay at 20 pixels; 120 dpi gives 25 and 144 dpi gives 30.
  if (dpi >= 120) size = MulDiv(20, dpi, 96);
  // The control has to know the structure's size before buttons are added. The bitmap size, too,
  // is set ahead of them.
  SendMessageA(Window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  const bool labels = (Style & kToolbarTextLabels) != 0;
  SendMessageA(Window, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, size));
  SendMessageA(Window, TB_SETBUTTONSIZE, 0, MAKELPARAM(labels ? 2 * size : size, size));
  SendMessageA(Window, TB_SETMAXTEXTROWS, 1, 0);
  // Counts the items that are not separators, so the image lists start large enough to take the
  // pictures without growing.
  const auto pictures = int(std::count_if(Items.begin(), Items.end(), [](const Item& item) { return item.Command; }));
  Images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, pictures, 4);
  DisabledImages = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, pictures, 4);
  std::vector<TBBUTTON> buttons;
  buttons.reserve(Items.size());  // the strips keep pointers to the buttons' picture indexes
  {
    TToolbarStrips strips(Images, DisabledImages, size);
    for (const Item& item : Items) {
      TBBUTTON button{};
      if (item.Command == 0) {
        button.fsStyle = BTNS_SEP;
        buttons.push_back(button);
        continue;
      }
      // With text labels a button without a short text is left out.
      if (labels && item.Text.empty()) continue;
      HBITMAP bitmap = item.Picture ? item.Picture
                                    : static_cast<HBITMAP>(LoadImageA(ProgramInstance(), item.Bitmap.c_str(),
                                                                      IMAGE_BITMAP, 0, 0, 0));
      if (!bitmap) continue;  // a missing picture leaves its button out
      HBITMAP scaled = nullptr;
      // A picture handed in may have any size and is always copied to the button size; one from
      // the resources is copied only when that size is not 20.
      if (size != 20 || item.Picture) scaled = static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, size, size, 0));
      // Goes into the vector before the picture is added, so that strips.Add keeps the address of
      // the stored button and not of the local one.
      buttons.push_back(button);
      TBBUTTON& added = buttons.back();
      strips.Add(scaled ? scaled : bitmap, added.iBitmap);
      if (scaled) DeleteObject(scaled);
      // Also deletes a picture handed in through AddBitmapButton. By now its pixels have been
      // copied, or the image lists hold it.
      DeleteObject(bitmap);
      added.idCommand = item.Command;
      added.fsState = TBSTATE_ENABLED;
      added.fsStyle = BTNS_BUTTON;
      added.iString = -1;
      // The control expects a list of strings closed by a second zero: one is appended here and
      // c_str supplies the other.
      if (labels)
        added.iString = SendMessageA(Window, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>((item.Text + '\0').c_str()));
    }
    // Fills in the picture indexes still outstanding. It must come before TB_ADDBUTTONSA, which
    // copies the structures as they are then.
    strips.Flush();
  }
  SendMessageA(Window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(Images));
  SendMessageA(Window, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(DisabledImages));
  if (!buttons.empty()) SendMessageA(Window, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // Sets the smallest and the largest button width, 20 and 40 pixels at the ordinary size.
  SendMessageA(Window, TB_SETBUTTONWIDTH, 0, MAKELPARAM(size, 2 * size));
  SendMessageA(Window, TB_AUTOSIZE, 0, 0);
  // The bitmaps in the items are deleted by now, so the queue must not be used again.
  Items.clear();
  return true;
}

int TToolbar::ButtonCount() const { return Window ? int(SendMessageA(Window, TB_BUTTONCOUNT, 0, 0)) : 0; }

void TToolbar::EnableButton(uint16_t command, bool on) {
  if (Window) SendMessageA(Window, TB_ENABLEBUTTON, command, MAKELPARAM(on ? TRUE : FALSE, 0));
}

int TToolbar::Height() {
  // Before the window exists the answer is the height Create asks for.
  if (!Window) return 33;
  SendMessageA(Window, TB_AUTOSIZE, 0, 0);
  RECT rect{};
  GetWindowRect(Window, &rect);
  // Converts both corners from screen to parent coordinates, so the result is where the toolbar
  // ends inside the parent and not merely its own height.
  MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect.bottom;
}

bool TToolbar::OnNotify(NMHDR* header) {
  if (!header || header->code != TTN_NEEDTEXTA) return false;
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  UINT_PTR id = header->idFrom;
  // With this flag idFrom is a window handle, and the command has to be taken from that control's
  // id.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  // The hint message carries no length, so its handler must keep within these 256 bytes. The
  // zeroes also end an own tooltip cut at 255 characters.
  char text[256] = {};
  std::string own = HintText(uint16_t(id));
  if (!own.empty())
    std::strncpy(text, own.c_str(), sizeof text - 1);
  else
    SendMessageA(Parent, kMsgHintText, id, reinterpret_cast<LPARAM>(text));
  if (!text[0]) return false;
  std::strncpy(info->szText, text, sizeof info->szText - 1);
  // strncpy writes no closing zero when it cuts a text, and szText is shorter than the buffer
  // above.
  info->szText[sizeof info->szText - 1] = 0;
  return true;
}

// The hint pane comes first and is present even when its text is empty; the application's lines
// follow, aligned to the right.
std::vector<TStatusPane> MainStatusPanes() {
  std::vector<TStatusPane> panes;
  TMainWindow* main = AccountingApp() ? AccountingApp()->MainFrame() : nullptr;
  std::string hint;
  // A hint is asked for only while a menu command is selected in the main window.
  if (main && main->SelectedCommand) {
    char text[256] = {};
    SendMessageA(main->HWnd, kMsgHintText, main->SelectedCommand, reinterpret_cast<LPARAM>(text));
    // Takes at most 63 characters of the hint.
    hint.assign(text, std::min<size_t>(std::strlen(text), 63));
  }
  panes.push_back({hint, 50});
  // Each new line was put in front: the first stands rightmost.
  if (TAccountingApp* app = AccountingApp())
    for (const std::string& line : app->StatusInfoLines()) panes.push_back({line, spAtRight});
  return panes;
}
