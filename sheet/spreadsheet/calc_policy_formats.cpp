// The Calc back end: number formats of the current cell and of areas,
// merging, alignment, colours, fonts and borders of areas, and the page
// setup of the document's "Default" page style.
#include <stdexcept>

#include "sheet/spreadsheet/calc_policy.h"
#include "sheet/spreadsheet/export_error.h"

namespace tblx {
namespace {

// The bit that marks a format defined by the user.
constexpr int kUserDefinedType = 1;

otk::Locale DocumentLocale() { return {}; }
otk::Locale EnglishLocale() { return otk::Locale(L"en", L"US", L""); }

// The suite's type asked for the standard format of each content type.
struct StandardFormat {
  int contentType;
  short suiteType;
};
// Integers and doubles share type 16 and so get the same standard key. The timestamp's 6 is the
// date bit 2 and the time bit 4 together.
constexpr StandardFormat kStandardFormats[] = {
    {kContentText, 256},      {kContentDouble, 16}, {kContentInt, 16},       {kContentDate, 2},
    {kContentTime, 4},        {kContentTimestamp, 6}, {kContentBool, 1024},
};

// Style 0 leaves the side as it was; any other style is a solid line of
// the weight's width.
void MakeBorderLine(const ss_border& entry, otk::BorderLine& line, bool& valid) {
  if (entry.style == 0) {
    // The flag tells the suite to skip this side when the border is set, so the line's other
    // fields need no values.
    valid = false;
    return;
  }
  valid = true;
  // A COLORREF holds red in its lowest byte and the suite wants it in the highest of three, so
  // pure red goes from 0x0000FF to 0xFF0000.
  line.Color = static_cast<int>(otk::ColorRefToRgb(entry.color));
  // An inner width and a distance of 0 leave just the outer line, which draws a single line rather
  // than a double one.
  line.InnerLineWidth = 0;
  line.OuterLineWidth = static_cast<short>(otk::BorderLineWidth(entry.weight));
  line.LineDistance = 0;
}

}  // namespace

int FormatTypeToContentType(int type) {
  // The user bit is masked off first, so a user's date format of type 3 is matched as 2. The
  // remaining bits must match a case as a whole: 6 is a timestamp, not a date or a time, and a
  // combination not listed gives kContentNone.
  switch (type & ~kUserDefinedType) {
    case 256:
      return kContentText;
    case 8:
    case 16:
    case 32:
    case 64:
    case 128:
      return kContentDouble;
    case 2:
      return kContentDate;
    case 4:
      return kContentTime;
    case 6:
      return kContentTimestamp;
    case 1024:
      return kContentBool;
    default:
      return kContentNone;
  }
}

// The area methods below share this frame. False means there was no sheet or range and change did
// not run; an exception thrown by change passes on to the caller.
template <typename Change>
bool OOoCalcSpreadSheetPolicy::WithArea(int x, int y, int cx, int cy, Change&& change) {
  otk::SheetCellRange range = AreaRange(x, y, cx, cy);
  if (!range.IsValid()) return false;
  change(range);
  return true;
}

void OOoCalcSpreadSheetPolicy::BuildStandardFormatKeys() {
  if (standardFormatKeys_) return;
  auto map = std::make_unique<KeyMap>();
  for (const StandardFormat& entry : kStandardFormats)
    map->emplace(entry.contentType, session_->StandardFormatKey(entry.suiteType));
  // Stored once complete, so a failing key query leaves the member null and the next call starts
  // over.
  standardFormatKeys_ = std::move(map);
}

// Gives the key for a format text, or the standard key of the content type when the text is empty.
// A text the document does not know yet is added to it, so a call can change the document's list
// of formats.
int OOoCalcSpreadSheetPolicy::FindOrAddFormatKey(int contentType, const std::wstring& text, bool local) {
  if (text.empty()) {
    BuildStandardFormatKeys();
    // No type and no text means key 0, the key that GetCellFormat reports as kContentNone.
    if (contentType == kContentNone) return 0;
    auto found = standardFormatKeys_->find(contentType);
    // Content types outside the table, such as a formula, have no standard format and are refused.
    return found == standardFormatKeys_->end() ? -1 : found->second;
  }
  otk::NumberFormats formats = session_->Document().getNumberFormats();
  int key;
  if (local) {
    // The text is looked up first, so a format the document already has keeps its key and is not
    // added twice.
    key = formats.queryKey(text, DocumentLocale());
    if (key < 0) key = formats.addNew(text, DocumentLocale());
  } else {
    // Taken in en-US notation, kept in the document's.
    key = formats.addNewConverted(text, EnglishLocale(), DocumentLocale());
  }
  // The type is checked on the finished key, because only the suite can tell what a text means:
  // "0.00" asked for as a date turns out to be a number format and gives -1. A format added just
  // before stays in the document even when it is refused here. If the format's properties cannot
  // be fetched, the key is returned unchecked.
  if (key >= 0) {
    otk::NumberFormatProperties format = formats.getByKey(key);
    if (format.IsValid() && FormatTypeToContentType(otk::GetTypeProperty(format)) != contentType) return -1;
  }
  return key;
}

bool OOoCalcSpreadSheetPolicy::GetCellFormat(int* contentType, std::wstring* text, bool local) {
  if (!currentCell_.IsValid()) return false;
  const int key = otk::GetIntProperty(currentCell_, L"NumberFormat");
  otk::NumberFormats formats = session_->Document().getNumberFormats();
  otk::NumberFormatProperties format = formats.getByKey(key);
  // Both outputs are still untouched at this point. The content type set below is that of the
  // number format, not of what the cell holds, so a text cell with a date format yields a date.
  if (!format.IsValid()) return false;
  *contentType = key == 0 ? kContentNone : FormatTypeToContentType(otk::GetTypeProperty(format));
  std::wstring formatString = otk::GetStringProperty(format, L"FormatString");
  // The English text is obtained by adding the converted format and reading its text back, so even
  // this read can add a format to the document. The locales go in the opposite order to
  // FindOrAddFormatKey: a German TT.MM.JJJJ comes back as DD.MM.YYYY. If the converted format
  // cannot be fetched, the local text is returned.
  if (!local) {
    otk::NumberFormatProperties english =
        formats.getByKey(formats.addNewConverted(formatString, DocumentLocale(), EnglishLocale()));
    if (english.IsValid()) formatString = otk::GetStringProperty(english, L"FormatString");
  }
  *text = formatString;
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetCellFormat(int contentType, const std::wstring& text, bool local) {
  if (!currentCell_.IsValid()) return false;
  const int key = FindOrAddFormatKey(contentType, text, local);
  // A refused format gives false here and leaves the cell's format alone, while SetRangeFormat
  // throws for the same case.
  if (key < 0) return false;
  otk::SetIntProperty(currentCell_, L"NumberFormat", key);
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetRangeFormat(int x, int y, int cx, int cy, int contentType,
                                              const std::wstring& text, bool local) {
  return WithArea(x, y, cx, cy, [&](const otk::SheetCellRange& range) {
    // The key is looked up inside the change, so without a sheet or range no format is added to
    // the document.
    const int key = FindOrAddFormatKey(contentType, text, local);
    // False from WithArea already means that there is no range, so a refused format is told apart
    // by an exception.
    if (key < 0) throw std::runtime_error("invalid format");
    otk::SetIntProperty(range, L"NumberFormat", key);
  });
}

bool OOoCalcSpreadSheetPolicy::MergeCells(int x, int y, int cx, int cy) {
  return WithArea(x, y, cx, cy, [](const otk::SheetCellRange& range) { range.merge(); });
}

bool OOoCalcSpreadSheetPolicy::SetAlignment(int x, int y, int cx, int cy, const ss_alignment& alignment) {
  return WithArea(x, y, cx, cy, [&](const otk::SheetCellRange& range) {
    // 0 means that the caller has no wish for this direction, and the range keeps the alignment it
    // had.
    if (alignment.horizontal != 0) SetHoriJustify(range, alignment.horizontal);
    if (alignment.vertical != 0) SetVertJustify(range, alignment.vertical);
    // Wrapping is switched on here, never off.
    if (alignment.flags & 1) otk::SetBoolProperty(range, L"IsTextWrapped", true);
  });
}

bool OOoCalcSpreadSheetPolicy::SetColors(int x, int y, int cx, int cy, const ss_colors& colors) {
  return WithArea(x, y, cx, cy, [&](const otk::SheetCellRange& range) {
    // Each colour is written only when its flag is set, so the text colour can change while the
    // background stays, and the other way round.
    if (colors.flags & kColorBackground)
      otk::SetIntProperty(range, L"CellBackColor", static_cast<int>(otk::ColorRefToRgb(colors.background)));
    if (colors.flags & kColorText)
      otk::SetIntProperty(range, L"CharColor", static_cast<int>(otk::ColorRefToRgb(colors.text)));
  });
}

bool OOoCalcSpreadSheetPolicy::SetFont(int x, int y, int cx, int cy, const ss_font& font) {
  return WithArea(x, y, cx, cy, [&](const otk::SheetCellRange& range) {
    otk::SetStringProperty(range, L"CharFontName", font.face ? font.face : L"");
    otk::SetDoubleProperty(range, L"CharHeight", font.height);
    // Every attribute is written on each call, unlike in SetColors and SetAlignment, so a false
    // flag takes bold, italic, underline or strikeout away from the range.
    otk::SetDoubleProperty(range, L"CharWeight", font.bold ? 150.0 : 100.0);
    otk::SetIntProperty(range, L"CharPosture", font.italic ? 2 : 0);
    otk::SetShortProperty(range, L"CharUnderline", font.underline ? 1 : 0);
    otk::SetShortProperty(range, L"CharStrikeout", font.strikeout ? 1 : 0);
    otk::SetShortProperty(range, L"CharFontCharSet", static_cast<short>(font.charset & 0xFFFF));
  });
}

bool OOoCalcSpreadSheetPolicy::SetBorders(int x, int y, int cx, int cy, const ss_borders& borders) {
  return WithArea(x, y, cx, cy, [&](const otk::SheetCellRange& range) {
    // The border is read, changed and written back as a whole, because it is one structured
    // property. held keeps the suite's object alive while ReadTableBorder works on its raw
    // pointer.
    otk::DispatchRef held;
    otk::GetObjectProperty(range, L"TableBorder", held);
    otk::TableBorder border = otk::ReadTableBorder(range.getServiceManager(), held.get());
    MakeBorderLine(borders.left, border.LeftLine, border.IsLeftLineValid);
    MakeBorderLine(borders.top, border.TopLine, border.IsTopLineValid);
    MakeBorderLine(borders.right, border.RightLine, border.IsRightLineValid);
    MakeBorderLine(borders.bottom, border.BottomLine, border.IsBottomLineValid);
    // The inside lines run between the cells of the area: the horizontal one between its rows, the
    // vertical one between its columns.
    MakeBorderLine(borders.insideHorizontal, border.HorizontalLine, border.IsHorizontalLineValid);
    MakeBorderLine(borders.insideVertical, border.VerticalLine, border.IsVerticalLineValid);
    // The edits above changed a local copy, so a new struct must be made and set for them to reach
    // the sheet.
    otk::DispatchRef written = otk::MakeTableBorderStruct(range.getServiceManager(), border);
    otk::SetObjectProperty(range, L"TableBorder", written.get());
  });
}

otk::TablePageStyle OOoCalcSpreadSheetPolicy::DefaultPageStyle() const {
  otk::TablePageStyle style = session_->PageStyle(L"Default");
  // The page setters call this first, so without the style they throw before any property is
  // written. The settings belong to the style and thus apply to every sheet that uses it.
  if (!style.IsValid()) throw std::runtime_error("default page style not found");
  return style;
}

bool OOoCalcSpreadSheetPolicy::SetPageScale(double percent) {
  // The fraction is cut off, not rounded: 87.9 becomes 87.
  otk::SetShortProperty(DefaultPageStyle(), L"PageScale", static_cast<short>(static_cast<int>(percent)));
  return true;
}

// Landscape also swaps a portrait page's sizes; portrait only clears the flag.
bool OOoCalcSpreadSheetPolicy::SetOrientation(uint8_t landscape) {
  otk::TablePageStyle style = DefaultPageStyle();
  otk::SetBoolProperty(style, L"IsLandscape", landscape != 0);
  if (!landscape) return true;
  // The flag alone does not turn the paper, so the sizes are swapped too: 21000 by 29700 becomes
  // 29700 by 21000. A page already wider than high is left as it is, so a second call does not
  // swap it back.
  const int width = otk::GetIntProperty(style, L"Width");
  const int height = otk::GetIntProperty(style, L"Height");
  if (width < height) {
    otk::SetIntProperty(style, L"Width", height);
    otk::SetIntProperty(style, L"Height", width);
  }
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetMargins(const ss_margins& margins) {
  otk::TablePageStyle style = DefaultPageStyle();
  // Margins come in centimetres and are stored in hundredths of a millimetre, so 1.5 becomes 1500.
  // All four are written on each call.
  otk::SetIntProperty(style, L"LeftMargin", otk::CentimetresToHmm(margins.left));
  otk::SetIntProperty(style, L"TopMargin", otk::CentimetresToHmm(margins.top));
  otk::SetIntProperty(style, L"RightMargin", otk::CentimetresToHmm(margins.right));
  otk::SetIntProperty(style, L"BottomMargin", otk::CentimetresToHmm(margins.bottom));
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetFitToPages(const ss_fit_to_pages& fit) {
  otk::TablePageStyle style = DefaultPageStyle();
  // Counts below 1 become 0, which leaves that direction free: wide 1 and tall 0 fit the width to
  // one page and let the height take as many as it needs.
  auto pages = [](int32_t count) { return static_cast<short>(count < 1 ? 0 : count); };
  otk::SetShortProperty(style, L"ScaleToPagesX", pages(fit.wide));
  otk::SetShortProperty(style, L"ScaleToPagesY", pages(fit.tall));
  return true;
}

bool OOoCalcSpreadSheetPolicy::SetPrintTitles(const ss_print_titles& titles) {
  RequireDocument();
  otk::Spreadsheet sheet = session_->CurrentSheet();
  if (!sheet.IsValid()) throw std::runtime_error("no current sheet");
  // The suite's range address carries the sheet's index, so this relies on FollowCurrentSheet
  // having kept the session's index right after sheets were inserted or removed.
  const short index = static_cast<short>(session_->CurrentIndex());
  // A start and a count become an inclusive range: x 0 and cx 2 repeat columns 0 to 1. A negative
  // start or a count below 1 leaves the column titles as they were, and the row titles follow the
  // same rule on their own.
  if (titles.x >= 0 && titles.cx > 0)
    sheet.setTitleColumns({index, titles.x, 0, titles.x + titles.cx - 1, 0});
  if (titles.y >= 0 && titles.cy > 0)
    sheet.setTitleRows({index, 0, titles.y, 0, titles.y + titles.cy - 1});
  return true;
}

}  // namespace tblx
