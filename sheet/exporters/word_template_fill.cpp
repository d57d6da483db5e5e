// The Word exporter's template fill: simple tags replaced in the main text
// by Word's find-and-replace, table rows copied through the clipboard and
// filled at their column tags, pictures exchanged for image files.
#include <vector>

#include "sheet/exporters/dispatch_members.h"
#include "sheet/exporters/export_texts.h"
#include "sheet/exporters/word_calls.h"
#include "sheet/exporters/word_exporter.h"
#include "sheet/tasks/number_text.h"
#include "sheet/tasks/subst.h"
#include "sheet/tasks/task.h"
#include "sheet/tasks/temp_clipboard.h"

namespace tblx {

namespace {

constexpr int32_t kWithinTable = 12, kWrapStop = 0, kWrapContinue = 1, kReplaceAll = 2, kCollapseEnd = 0;
constexpr int32_t kPictureInline = 3, kLinkedPictureInline = 4, kPictureShape = 13;
// Word takes at most 255 characters as a replacement; a long value is built
// up in pieces that leave room for the tag behind them.
constexpr size_t kReplaceLimit = 250;
// Stands in for a tag too long to leave room for a piece: private-use
// characters that no document text holds.
const wchar_t kLongTagMarker[] = L"\xE000\xE001\xE002";

// True is -1, the value of VARIANT_TRUE, but carried in a VT_I2 instead of a VT_BOOL.
Variant VFlag(bool value) { return otk::VI2(value ? -1 : 0); }

float ReadSingle(IDispatch* object, const wchar_t* name) { return WordGetAs(object, name, VT_R4).fltVal; }

// An answer of another type is converted in place; one that does not convert counts as false and
// is not raised.
bool ReadBool(IDispatch* object, const wchar_t* name, std::initializer_list<Variant> args) {
  Variant value = WordCall(object, name, kGet, args);
  if (value.vt != VT_BOOL && FAILED(VariantChangeType(&value, &value, 0, VT_BOOL))) return false;
  return value.boolVal != VARIANT_FALSE;
}

// The object a call answered, or null when it answered none.
DispatchRef ObjectOrNull(const Variant& value) {
  // The Variant keeps its reference and frees it at its own end, so the result takes a second one
  // with Share; Adopt would leave two owners for a single reference.
  if (value.vt != VT_DISPATCH || !value.pdispVal) return DispatchRef();
  return DispatchRef::Share(value.pdispVal);
}

DispatchRef ItemAt(const DispatchRef& collection, int index) {
  return WordCallObject(collection.get(), L"Item", {otk::VI4(index)});
}

// "#n" of a picture name: n when it reads.
bool PictureNumber(const std::wstring& name, int& n) {
  // Says only that a number was read. Whether n lies within a collection is for the caller to
  // check.
  return !name.empty() && name[0] == L'#' && ParseIntLenient(name.substr(1), n);
}

}  // namespace

// The search stays inside the range it is given, because wrapping is set to stop. FillTableRows
// depends on that: replacing a column tag in one row must not touch the same tag in other rows.
void WordExporter::ReplaceAll(const DispatchRef& range, const std::wstring& tag, const std::wstring& text) {
  DispatchRef find = WordGetObject(range.get(), L"Find");
  // Drops formatting conditions left by earlier searches, here for the text looked for and on the
  // next line for the replacement.
  WordCall(find.get(), L"ClearFormatting", kMethod);
  WordCall(WordGetObject(find.get(), L"Replacement").get(), L"ClearFormatting", kMethod);
  // Execute takes its arguments by position: text, match case on, whole word, wildcards,
  // sounds-like and word forms off, forward on, then wrap, format, replacement and replace mode.
  WordCall(find.get(), L"Execute", kMethod,
           {otk::VStr(tag), VFlag(true), VFlag(false), VFlag(false), VFlag(false), VFlag(false), VFlag(true),
            otk::VI4(kWrapStop), VFlag(false), otk::VStr(text), otk::VI4(kReplaceAll)});
}

void WordExporter::ReplaceText(const DispatchRef& range, const std::wstring& tag, const std::wstring& value) {
  // An empty tag names nothing to replace.
  if (tag.empty()) return;
  if (value.size() <= kReplaceLimit) return ReplaceAll(range, tag, value);
  if (tag.size() >= kReplaceLimit) {
    // No room for a piece beside the tag: the tag gives way to a short
    // marker first, which then takes the pieces.
    ReplaceAll(range, tag, kLongTagMarker);
    // The marker has three characters, well under the limit, so this second call takes the
    // piecewise road with 247 characters a piece and goes no deeper.
    return ReplaceText(range, kLongTagMarker, value);
  }
  // With a tag of 10 characters a piece holds 240. A value of 600 goes in as 240, 240 and a last
  // 120; one of 480 as 240 and a last 240, because the loop runs only while more than a whole
  // piece is left.
  const size_t piece = kReplaceLimit - tag.size();
  size_t done = 0;
  // Writing the tag back behind each piece marks where the next piece belongs. Each pass replaces
  // all occurrences, so several places with the same tag grow in step.
  for (; value.size() - done > piece; done += piece) ReplaceAll(range, tag, value.substr(done, piece) + tag);
  // The last piece (maybe a whole one) takes the tag away.
  ReplaceAll(range, tag, value.substr(done));
}

// A successful Execute moves the searched range onto the match, so the caller's own range is
// changed and handed back as the result. The two missing arguments at the end make it a plain
// search that replaces nothing.
DispatchRef WordExporter::FindTag(const DispatchRef& range, const std::wstring& tag) {
  DispatchRef find = WordGetObject(range.get(), L"Find");
  WordCall(find.get(), L"ClearFormatting", kMethod);
  Variant found = WordCall(find.get(), L"Execute", kMethod,
                           {otk::VStr(tag), VFlag(true), VFlag(false), VFlag(false), VFlag(false), VFlag(false),
                            VFlag(true), otk::VI4(kWrapContinue), VFlag(false), VMissing(), VMissing()});
  if (found.vt != VT_BOOL && FAILED(VariantChangeType(&found, &found, 0, VT_BOOL))) return DispatchRef();
  return found.boolVal != VARIANT_FALSE ? range : DispatchRef();
}

DispatchRef WordExporter::Content() const { return WordGetObject(document_.get(), L"Content"); }

// Simple tags go first, then tables, then pictures, and saving comes last because it may close the
// document and quit Word. With a null set the template is just opened and saved.
void WordExporter::FillTemplate(IFillDocTask& task) {
  DocumentFromTemplate(task.TemplatePath());
  status_.SetText(kFillingText);
  // Spans the whole fill, since FillTableRows copies its rows through the clipboard.
  ClipboardGuard clipboard;
  ISubstSet* set = task.SubstSet();
  const int total = set ? SubstSetStepCount(*set) : 0;
  int done = 0;
  std::vector<const ISubst*> pictures;
  for (int i = 0; set && i < set->SimpleCount(); ++i) {
    const ISubst* item = set->Simple(i);
    // A leading "@" marks a picture. It is put off until text and tables are done, but its
    // progress step is counted here already.
    if (item && !item->TagText().empty() && item->TagText()[0] == L'@') {
      pictures.push_back(item);
    } else if (item) {
      // Content() is fetched anew for each tag, so every search starts from the whole main text
      // and not from a range an earlier search has moved.
      ReplaceText(Content(), item->TagText(), item->Value());
    }
    ++done;
    // The 64-bit product keeps 100 * done from overflowing, and a total of 0 reports 100 instead
    // of dividing by it.
    status_.SetPosition(total > 0 ? static_cast<int>(100LL * done / total) : 100);
  }
  for (int j = 0; set && j < set->TableCount(); ++j)
    if (const ITableSubst* table = set->Table(j)) FillTableRows(*table, done, total);
  if (!pictures.empty()) {
    status_.SetText(kPicturesText);
    // Takes the "@" off: "@#2" becomes "#2", the second picture, and "@Logo" becomes the shape
    // name "Logo".
    for (const ISubst* item : pictures) ReplacePicture(item->TagText().substr(1), item->Value());
  }
  // Row filling leaves a table row selected; setting both ends to 0 leaves a bare cursor at the
  // start of the document.
  DispatchRef selection = WordGetObject(application_.get(), L"Selection");
  WordPut(selection.get(), L"Start", otk::VI4(0));
  WordPut(selection.get(), L"End", otk::VI4(0));
  SaveAndClose(task.Options());
}

// Works on Word's selection: the tag's row is selected, copied while its column tags are still
// unfilled, and then serves as the first record itself. Three records mean two pastes. A table
// that is skipped still advances done by rows times columns, so the progress does not fall behind.
void WordExporter::FillTableRows(const ITableSubst& table, int& done, int total) {
  const int rows = table.RowCount(), columns = table.ColumnCount();
  auto advance = [&](int steps) {
    done += steps;
    status_.SetPosition(total > 0 ? static_cast<int>(100LL * done / total) : 100);
  };
  const std::wstring& tag = table.TagText();
  DispatchRef found = tag.empty() ? DispatchRef() : FindTag(Content(), tag);
  if (!found) return advance(rows * columns);
  WordCall(found.get(), L"Select", kMethod);
  DispatchRef selection = WordGetObject(application_.get(), L"Selection");
  // A table tag outside a table stays where it is.
  if (!ReadBool(selection.get(), L"Information", {otk::VI4(kWithinTable)})) return advance(rows * columns);
  // Must come before the row is copied, or every pasted row would carry the table's tag.
  ReplaceText(found, tag, std::wstring());
  WordCall(selection.get(), L"SelectRow", kMethod);
  if (rows == 0) {
    // No records means no row: the template row goes away. There are no steps to count, as rows
    // times columns is 0.
    WordCall(selection.get(), L"Delete", kMethod, {VMissing(), VMissing()});
    return;
  }
  WordCall(selection.get(), L"Copy", kMethod);
  for (int r = 0; r < rows; ++r) {
    if (r > 0) {
      // A copy of the template row goes below the rows filled so far.
      WordCall(selection.get(), L"SelectRow", kMethod);
      WordCall(selection.get(), L"Collapse", kMethod, {otk::VI4(kCollapseEnd)});
      DispatchRef range = WordGetObject(selection.get(), L"Range");
      WordCall(range.get(), L"Paste", kMethod);
      // The selection has to move to the pasted row, because the column loop below works on
      // whichever row is selected.
      WordCall(range.get(), L"Select", kMethod);
    }
    for (int c = 0; c < columns; ++c) {
      if (const std::wstring* name = table.ColumnName(c)) {
        WordCall(selection.get(), L"SelectRow", kMethod);
        DispatchRef rowRange = WordGetObject(selection.get(), L"Range");
        const SubstCellValue* cell = table.Cell(r, *name);
        // A record without a value for the column empties the tag, so no placeholder is left in
        // the output.
        ReplaceText(rowRange, *name, cell ? cell->value : std::wstring());
        // Keeps the selection in this row for the SelectRow of the next column or the next record.
        WordCall(rowRange.get(), L"Select", kMethod);
      }
      advance(1);
    }
  }
}

// Finds the old picture, remembers its size and place, deletes it and adds the new one there. When
// no picture matches, the document is left as it is.
void WordExporter::ReplacePicture(const std::wstring& name, const std::wstring& imagePath) {
  int n = 0;
  const bool numbered = PictureNumber(name, n);
  DispatchRef inlineShapes = WordGetObject(document_.get(), L"InlineShapes");
  const int inlineCount = WordGetInt(inlineShapes.get(), L"Count");
  DispatchRef target;
  if (numbered && n >= 1 && n <= inlineCount) {
    for (int i = 1, seen = 0; i <= inlineCount && !target; ++i) {
      DispatchRef shape = ItemAt(inlineShapes, i);
      const int32_t type = WordGetInt(shape.get(), L"Type");
      if ((type == kPictureInline || type == kLinkedPictureInline) && ++seen == n) target = shape;
    }
  }
  if (target) {
    // Size, scale and range are read before Delete, since a deleted shape can no longer answer.
    // The range then tells AddPicture where to insert.
    const float width = ReadSingle(target.get(), L"Width"), height = ReadSingle(target.get(), L"Height");
    const float scaleWidth = ReadSingle(target.get(), L"ScaleWidth");
    const float scaleHeight = ReadSingle(target.get(), L"ScaleHeight");
    DispatchRef range = WordGetObject(target.get(), L"Range");
    WordCall(target.get(), L"Select", kMethod);
    WordCall(target.get(), L"Delete", kMethod);
    // The false and true after the path mean not linked but stored in the document, so the output
    // does not depend on the image file afterwards.
    DispatchRef added = ObjectOrNull(WordCall(inlineShapes.get(), L"AddPicture", kMethod,
                                              {otk::VStr(imagePath), otk::VBool(false), otk::VBool(true),
                                               otk::VObj(range.get())}));
    if (!added) return;
    WordPut(added.get(), L"Width", VR4(width));
    WordPut(added.get(), L"Height", VR4(height));
    if (scaleWidth > 0) WordPut(added.get(), L"ScaleWidth", VR4(scaleWidth));
    if (scaleHeight > 0) WordPut(added.get(), L"ScaleHeight", VR4(scaleHeight));
    return;
  }
  // Reached when no inline picture matched. Counting starts over here: with one inline and three
  // floating pictures, "#2" means the second floating one, not the first.
  DispatchRef shapes = WordGetObject(document_.get(), L"Shapes");
  const int count = WordGetInt(shapes.get(), L"Count");
  if (!name.empty() && name[0] == L'#') {
    // A "#" name that has no usable number ends here; it is not tried as a shape name.
    if (!numbered || n < 1 || n > count) return;
    for (int i = 1, seen = 0; i <= count && !target; ++i) {
      DispatchRef shape = ItemAt(shapes, i);
      if (WordGetInt(shape.get(), L"Type") == kPictureShape && ++seen == n) target = shape;
    }
  } else {
    for (int i = 1; i <= count && !target; ++i) {
      DispatchRef shape = ItemAt(shapes, i);
      if (WordGetInt(shape.get(), L"Type") == kPictureShape && WordGetText(shape.get(), L"Name") == name) target = shape;
    }
  }
  if (!target) return;
  // Placement first, then the wrap: the new picture takes the old one's place.
  static const wchar_t* const kPlace[] = {L"Left", L"Top", L"Width", L"Height", L"Name",
                                          L"RelativeHorizontalPosition", L"RelativeVerticalPosition"};
  static const wchar_t* const kWrap[] = {L"Type", L"Side", L"DistanceTop", L"DistanceBottom", L"DistanceLeft",
                                         L"DistanceRight"};
  std::vector<Variant> place, wrap;
  // Read in the order of kPlace, whose first four members are passed to AddPicture as left, top,
  // width and height. Reordering that list would break the call below.
  for (const wchar_t* member : kPlace) place.push_back(WordCall(target.get(), member, kGet));
  // Taken before the old picture is deleted, so that the new one hangs on the same anchor.
  DispatchRef anchor = WordGetObject(target.get(), L"Anchor");
  DispatchRef oldWrap = WordGetObject(target.get(), L"WrapFormat");
  for (const wchar_t* member : kWrap) wrap.push_back(WordCall(oldWrap.get(), member, kGet));
  // AddPicture gets its measures in single precision; one that does not convert becomes 0.
  auto single = [](const Variant& value) {
    Variant copy(value);
    if (copy.vt != VT_R4 && FAILED(VariantChangeType(&copy, &copy, 0, VT_R4))) return VR4(0);
    return copy;
  };
  WordCall(target.get(), L"Select", kMethod, {VMissing()});
  WordCall(target.get(), L"Delete", kMethod);
  DispatchRef added = ObjectOrNull(WordCall(shapes.get(), L"AddPicture", kMethod,
                                            {otk::VStr(imagePath), otk::VBool(false), otk::VBool(true),
                                             single(place[0]), single(place[1]), single(place[2]), single(place[3]),
                                             otk::VObj(anchor.get())}));
  if (!added) return;
  for (size_t i = 0; i < place.size(); ++i) WordPut(added.get(), kPlace[i], place[i]);
  DispatchRef newWrap = WordGetObject(added.get(), L"WrapFormat");
  for (size_t i = 0; i < wrap.size(); ++i) WordPut(newWrap.get(), kWrap[i], wrap[i]);
}

}  // namespace tblx
