// Drawing shapes and pictures of a worksheet with their line, fill and
// colour formats, the selection of a text box, manual page breaks and the
// page setup. LibreOffice draws them when the workbook is stored.
#include <algorithm>
#include <cmath>

#include "outside/excelstub/excel_objects.h"

namespace lvexcel {

namespace {

// ColorFormat: RGB into one colour of a shape.
class ColorFormat final : public DispatchObject {
 public:
  // The colour pointer must lead into the same Shape that is passed beside it. LineFormat hands
  // over &lineColor and FillFormat &fillColor, so this one class writes either colour without
  // knowing which.
  ColorFormat(const AppRef& app, std::shared_ptr<Shape> shape, int32_t* color)
      : DispatchObject(L"ColorFormat", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)), color_(color) {}

 protected:
  // The id can be ignored because the table holds a single member. The mask keeps the low 24 bits,
  // so 0x010000FF is stored as 0x0000FF and -1 as 0xFFFFFF.
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override { *color_ = args.ValueInt() & 0xFFFFFF; }

 private:
  static constexpr Member kMembers[] = {{0, L"RGB", kPut}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;  // keeps color_ alive
  int32_t* color_;
};

// Holds no line settings of its own: every put goes straight into the shared Shape, so two
// LineFormat objects made from one shape always agree.
class LineFormat final : public DispatchObject {
 public:
  LineFormat(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"LineFormat", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  // Each case checks its value before storing it, and the stores are not guarded by an else. This
  // relies on Refuse leaving the function, so that a refused value keeps the old setting in place.
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    Shape& shape = *shape_;
    switch (id) {
      case 108: return SetObject(result, new ColorFormat(app_, shape_, &shape.lineColor));
      case 104: {
        int32_t dash = args.ValueInt();
        if (dash < 1 || dash > 12) Refuse(L"The DashStyle value is out of range");
        shape.dashStyle = dash;
        return;
      }
      case 113: {
        double weight = args.ValueReal();
        // The test is written as "not inside the range" so that NaN is refused too: it fails both
        // comparisons, whereas "weight < 0 || weight > 1584" would let it through. 0 and 1584
        // themselves pass.
        if (!(weight >= 0 && weight <= 1584)) Refuse(L"The Weight value is out of range");
        shape.lineWeight = weight;
        return;
      }
      // Any nonzero number shows the line, so both 1 and -1 count as true.
      case 112: shape.lineVisible = args.ValueInt() != 0; return;
      // Both ends share one check, and just the presence of an arrowhead is kept: style 1 stores
      // false, styles 2 to 6 all store true. The particular head chosen can't be read back from
      // the Shape.
      case 102: case 106: {
        int32_t style = args.ValueInt();
        if (style < 1 || style > 6) Refuse(L"The arrowhead style is out of range");
        (id == 102 ? shape.beginArrow : shape.endArrow) = style != 1;
        return;
      }
    }
  }

 private:
  // The ids here must match the cases in Call. An id listed without a case would fall out of the
  // switch and do nothing, with no error raised here.
  static constexpr Member kMembers[] = {{108, L"ForeColor", kGet}, {104, L"DashStyle", kPut},
                                        {113, L"Weight", kPut},    {112, L"Visible", kPut},
                                        {102, L"BeginArrowheadStyle", kPut}, {106, L"EndArrowheadStyle", kPut}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// Like LineFormat, a view that writes into the shared Shape. The fill is reduced to a colour and a
// filled flag; the two are set independently of each other.
class FillFormat final : public DispatchObject {
 public:
  FillFormat(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"FillFormat", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    switch (id) {
      case 101: return SetObject(result, new ColorFormat(app_, shape_, &shape_->fillColor));
      // The degree of transparency is not kept: 0 and 0.99 both leave the shape filled, and
      // exactly 1 makes it unfilled. The negated range test also refuses NaN.
      case 111: {
        double transparency = args.ValueReal();
        if (!(transparency >= 0 && transparency <= 1)) Refuse(L"The Transparency value is out of range");
        shape_->filled = transparency < 1;
        return;
      }
      // Turns the fill back on, for instance after a Transparency of 1, and leaves fillColor as it
      // was.
      case 15:
        args.Expect(0, 0);
        shape_->filled = true;
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {{101, L"ForeColor", kGet}, {111, L"Transparency", kPut}, {15, L"Solid", kMethod}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// What the Add methods of Shapes return. It hands out the line and fill views, each sharing
// ownership of the Shape, so a view stays usable after this object is released.
class ShapeObject final : public DispatchObject {
 public:
  ShapeObject(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"Shape", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    switch (id) {
      case 817: return SetObject(result, new LineFormat(app_, shape_));
      // The kind is checked when the Fill object is asked for, so FillFormat itself never has to
      // deal with a line.
      case 1663:
        if (shape_->kind == Shape::kLine) Refuse(L"A line has no fill");
        return SetObject(result, new FillFormat(app_, shape_));
      // The optional argument is accepted but has no effect. The selection lives in the
      // application instance, not in the sheet, so selecting a shape replaces whatever shape was
      // selected before, on any sheet.
      case 235:
        args.Expect(0, 1);
        app_.instance().selectedShape = shape_;
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {{817, L"Line", kGet}, {1663, L"Fill", kGet}, {235, L"Select", kMethod}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// Checks count arguments starting at index first. The limit applies to the absolute value, so
// negative coordinates pass; NaN fails the comparison and is refused. The refusal carries the
// position of the offending argument, which is why this throws directly instead of calling Refuse.
void CheckPlace(const Args& args, size_t first, size_t count) {
  for (size_t i = first; i < first + count; ++i) {
    double v = args.Real(i);
    if (!(std::fabs(v) <= kMaxChartPoints)) throw Refusal{kExcelRefused, L"The value is out of range", args.position(i)};
  }
}

// The three Add methods share one Call. The new Shape stays private to the call until every check
// has passed, so a refused call leaves the sheet's list unchanged.
class Shapes final : public DispatchObject {
 public:
  Shapes(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
      : DispatchObject(L"Shapes", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)), sheet_(std::move(sheet)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    // A client may still hold this object after the workbook was closed. book_ keeps the
    // Workbook's data alive, so the flag can be read at that point.
    if (book_->closed) Refuse(L"The workbook is closed");
    auto shape = std::make_shared<Shape>();
    if (id == 1722) {  // AddLine(BeginX, BeginY, EndX, EndY)
      args.Expect(4, 4);
      CheckPlace(args, 0, 4);
      shape->kind = Shape::kLine;
      shape->left = args.Real(0);
      shape->top = args.Real(1);
      // A line is given by its end points but stored as start plus signed extent. From (100, 50)
      // to (40, 80) it becomes left 100, top 50, width -60, height 30. The negative sign carries
      // the direction and must not be normalised away.
      shape->width = args.Real(2) - shape->left;
      shape->height = args.Real(3) - shape->top;
    } else {  // AddShape(Type, ...) and AddTextbox(Orientation, ...)
      args.Expect(5, 5);
      // The meaning of the first argument depends on the method: a shape type for AddShape, an
      // orientation for AddTextbox. The place arguments therefore start at index 1 here, not at 0
      // as for AddLine.
      int32_t first = args.Int(0);
      if (id == 1727 && first != 1) throw Refusal{kExcelRefused, L"Only rectangles are drawn", args.position(0)};
      if (id == 1734 && (first < 1 || first > 6)) throw Refusal{kExcelRefused, L"Unknown text orientation", args.position(0)};
      CheckPlace(args, 1, 4);
      shape->kind = id == 1727 ? Shape::kRectangle : Shape::kTextBox;
      if (id == 1734) shape->orientation = first;
      shape->left = args.Real(1);
      shape->top = args.Real(2);
      shape->width = args.Real(3);
      shape->height = args.Real(4);
      // CheckPlace lets negative numbers through because left and top may be negative. Width and
      // height may not be for these kinds, so they are tested separately; zero is allowed.
      if (shape->width < 0 || shape->height < 0) Refuse(L"The size is out of range");
    }
    // The sheet and the returned object share this Shape, so what the client sets later through
    // Line, Fill or a selection changes the sheet's own entry.
    sheet_->shapes.push_back(shape);
    SetObject(result, new ShapeObject(app_, shape));
  }

 private:
  static constexpr Member kMembers[] = {{1722, L"AddLine", kMethod}, {1727, L"AddShape", kMethod}, {1734, L"AddTextbox", kMethod}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
};

// Stands for the whole text of a text box; it knows no start or length.
class Characters final : public DispatchObject {
 public:
  Characters(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"Characters", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override {
    std::wstring text = args.ValueText();
    // The limit counts wchar_t units, and a text of exactly kMaxCellText passes. The put replaces
    // the old text as a whole, and an empty text clears it.
    if (text.size() > kMaxCellText) Refuse(L"Unable to set the Text property of the Characters class");
    shape_->text = text;
  }

 private:
  static constexpr Member kMembers[] = {{138, L"Text", kPut}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// The face of a selected text box: it covers text, alignment and font, while position, line and
// fill are reached through other objects over the same Shape.
class TextBoxSelection final : public DispatchObject {
 public:
  TextBoxSelection(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"TextBox", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    switch (id) {
      // Up to two arguments are accepted but not passed on, so setting Text on Characters(1, 3)
      // replaces the whole text as well.
      case 603:
        args.Expect(0, 2);
        return SetObject(result, new Characters(app_, shape_));
      case 136: {
        int32_t a = args.ValueInt();
        if (a != -4131 && a != -4108 && a != -4152) Refuse(L"Unable to set the HorizontalAlignment property");
        shape_->horizontal = a;
        return;
      }
      case 137: {
        int32_t a = args.ValueInt();
        if (a != -4160 && a != -4108 && a != -4107) Refuse(L"Unable to set the VerticalAlignment property");
        shape_->vertical = a;
        return;
      }
      case 146: {
        // The font object may outlive this one, so the callback owns a copy of the shared pointer.
        // Naming shape_ inside the lambda would capture this instead and leave it dangling after
        // release.
        std::shared_ptr<Shape> shape = shape_;
        // The callback takes colour and size; any other font property that arrives is dropped
        // without an error.
        return SetObject(result, NewFont(app_, [shape](Prop prop, PropValue value) {
                           if (prop == Prop::kFontColor) shape->textColor = static_cast<int32_t>(value.number);
                           if (prop == Prop::kFontSize) shape->fontSize = value.number;
                         }));
      }
    }
  }

 private:
  static constexpr Member kMembers[] = {{603, L"Characters", kMethod}, {136, L"HorizontalAlignment", kPut},
                                        {137, L"VerticalAlignment", kPut}, {146, L"Font", kGet}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// Reached through a picture's ShapeRange. It writes the same left, top, width and height fields
// that Picture exposes, so both routes see each other's changes.
class ShapeRange final : public DispatchObject {
 public:
  ShapeRange(const AppRef& app, std::shared_ptr<Shape> shape)
      : DispatchObject(L"ShapeRange", kMembers, std::size(kMembers)), app_(app), shape_(std::move(shape)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT*) override {
    // Handled ahead of the common range check because it is a flag, not a measure: -1 counts as
    // true here but would be refused below. The flag is merely stored; setting Width afterwards
    // does not adjust Height.
    if (id == 1700) {
      shape_->lockAspect = args.ValueInt() != 0;
      return;
    }
    double v = args.ValueReal();
    // Negative places are refused here, unlike in CheckPlace, and so is NaN.
    if (!(v >= 0 && v <= kMaxChartPoints)) Refuse(L"The value is out of range");
    switch (id) {
      case 127: shape_->left = v; return;
      case 126: shape_->top = v; return;
      case 122: shape_->width = v; return;
      case 123: shape_->height = v; return;
    }
  }

 private:
  static constexpr Member kMembers[] = {{1700, L"LockAspectRatio", kPut}, {127, L"Left", kPut},
                                        {126, L"Top", kPut}, {122, L"Width", kPut}, {123, L"Height", kPut}};
  AppRef app_;
  std::shared_ptr<Shape> shape_;
};

// A picture of a sheet: its place, size and what Excel keeps beside them.
class Picture final : public DispatchObject {
 public:
  Picture(const AppRef& app, std::shared_ptr<Sheet> sheet, std::shared_ptr<Shape> shape)
      : DispatchObject(L"Picture", kMembers, std::size(kMembers)), app_(app), sheet_(std::move(sheet)),
        shape_(std::move(shape)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    // The sheet's list decides whether the picture still exists. shape_ keeps the data alive after
    // a Delete, so without this search a client could go on changing a picture that is no longer
    // on the sheet. A second Delete is refused for the same reason.
    auto& shapes = sheet_->shapes;
    if (std::find(shapes.begin(), shapes.end(), shape_) == shapes.end()) Refuse(L"The picture was deleted");
    Shape& shape = *shape_;
    switch (id) {
      case 1528: return SetObject(result, new ShapeRange(app_, shape_));
      case 235:
        args.Expect(0, 1);
        app_.instance().selectedShape = shape_;
        return SetBool(result, true);
      case 117:
        args.Expect(0, 0);
        // The application also holds a shared pointer to the selected shape. It is cleared when it
        // is this picture, or the deleted picture would stay selected; another selection is left
        // alone.
        if (app_.instance().selectedShape == shape_) app_.instance().selectedShape = nullptr;
        // The comparison is by pointer, against this object's own copy, which stays valid while
        // the list's elements shift. Other shapes keep their order.
        std::erase(shapes, shape_);
        return SetBool(result, true);
      case 127: case 126: case 122: case 123: {
        // The reference picks the field once, so reading and writing share the choice: for id 122,
        // a get reads width and a put checks the value and then stores it in width.
        double& place = id == 127 ? shape.left : id == 126 ? shape.top : id == 122 ? shape.width : shape.height;
        if (kind == kGet) return SetReal(result, place);
        double v = args.ValueReal();
        if (!(v >= 0 && v <= kMaxChartPoints)) Refuse(L"The value is out of range");
        place = v;
        return;
      }
      case 110:
        if (kind == kGet) return SetText(result, shape.name);
        // A name needs 1 to 255 characters. Nothing here compares it with the names of other
        // pictures.
        if (args.ValueText().empty() || args.ValueText().size() > 255) Refuse(L"Unable to set the Name property of the Picture class");
        shape.name = args.ValueText();
        return;
      case 617:
        if (kind == kGet) return SetInt(result, shape.placement);
        if (args.ValueInt() < 1 || args.ValueInt() > 3) Refuse(L"Unable to set the Placement property of the Picture class");
        shape.placement = args.ValueInt();
        return;
      case 261:
        if (kind == kGet) return SetText(result, shape.formula);
        // Unlike the name, the formula may be empty. It is kept as plain text; just its length is
        // checked.
        if (args.ValueText().size() > 255) Refuse(L"Unable to set the Formula property of the Picture class");
        shape.formula = args.ValueText();
        return;
      case 103: case 558: case 618: {
        bool& flag = id == 103 ? shape.shadow : id == 558 ? shape.visible : shape.printObject;
        if (kind == kGet) return SetBool(result, flag);
        flag = args.ValueBool();
        return;
      }
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {235, L"Select", kMethod},        {1528, L"ShapeRange", kGet},      {117, L"Delete", kMethod},
      {127, L"Left", kGet | kPut},      {126, L"Top", kGet | kPut},       {122, L"Width", kGet | kPut},
      {123, L"Height", kGet | kPut},    {110, L"Name", kGet | kPut},      {617, L"Placement", kGet | kPut},
      {261, L"Formula", kGet | kPut},   {103, L"Shadow", kGet | kPut},    {558, L"Visible", kGet | kPut},
      {618, L"PrintObject", kGet | kPut}};
  AppRef app_;
  std::shared_ptr<Sheet> sheet_;
  std::shared_ptr<Shape> shape_;
};

// A picture file Excel can show: present and starting as a known image.
bool ReadableImage(const std::wstring& path) {
  // Binary mode matters: in text mode the Windows runtime would translate line ends and treat a
  // Ctrl-Z byte as the end of the file, which would alter the bytes to compare.
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  unsigned char head[8] = {};
  // The count read is kept because head is filled with zeros beforehand. A file holding the single
  // byte 01 would otherwise look like the last prefix below, which ends in three zero bytes.
  size_t n = fread(head, 1, sizeof head, file);
  fclose(file);
  auto starts = [&](const char* magic, size_t size) { return n >= size && std::equal(magic, magic + size, head); };
  return starts("BM", 2) || starts("\x89PNG", 4) || starts("\xFF\xD8\xFF", 3) || starts("GIF8", 4) ||
         starts("\xD7\xCD\xC6\x9A", 4) || starts("\x01\x00\x00\x00", 4);
}

// The pictures of a sheet, in the order they came: Count, Item by number
// or name, and Insert of a picture file at the selected cell.
class Pictures final : public DispatchObject {
 public:
  Pictures(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
      : DispatchObject(L"Pictures", kMembers, std::size(kMembers)), app_(app), book_(std::move(book)), sheet_(std::move(sheet)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    // The sheet keeps drawn shapes and pictures in one list, so the pictures are gathered afresh
    // on each call. With a rectangle, picture A, a line and picture B on the sheet, Count is 2 and
    // Item(2) is B. After A is deleted, B becomes Item(1).
    std::vector<std::shared_ptr<Shape>> pictures;
    for (const auto& shape : sheet_->shapes)
      if (shape->kind == Shape::kPicture) pictures.push_back(shape);
    if (id == 118) return SetInt(result, static_cast<int32_t>(pictures.size()));
    if (id == 170) {
      args.Expect(1, 1);
      // The type of the argument decides the lookup: the string "2" searches for a picture of that
      // name and is not taken as a number. Case is ignored, and if two pictures share a name the
      // earlier one is returned.
      if (V_VT(&args.Raw(0)) == VT_BSTR) {
        const std::wstring name = args.Text(0);
        for (const auto& picture : pictures)
          if (_wcsicmp(picture->name.c_str(), name.c_str()) == 0)
            return SetObject(result, new Picture(app_, sheet_, picture));
        throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
      }
      const int32_t index = args.Int(0);
      // Numbers start at 1. The bounds must be checked before index - 1 is used, since 0 would
      // otherwise reach in front of the vector.
      if (index < 1 || index > static_cast<int32_t>(pictures.size())) throw Refusal{DISP_E_BADINDEX, {}, args.position(0)};
      return SetObject(result, new Picture(app_, sheet_, pictures[index - 1]));
    }
    // With Count and Item answered above, Insert is the one member left. Its optional second
    // argument is accepted but has no effect.
    args.Expect(1, 2);
    std::wstring path = args.Text(0);
    // The file is checked before anything is created, so a failed Insert neither adds a shape nor
    // uses up a picture number.
    if (!ReadableImage(path)) throw Refusal{kExcelRefused, L"Unable to get the Insert property of the Pictures class", args.position(0)};
    auto shape = std::make_shared<Shape>();
    shape->kind = Shape::kPicture;
    // Just the path is stored, not the image's bytes.
    shape->picture = path;
    // The counter goes up with each insert and is not lowered by Delete. After "Picture 2" is
    // deleted, the next one is "Picture 3", so a generated name does not come back.
    shape->name = L"Picture " + std::to_wstring(++sheet_->picturesMade);
    // The position is worked out once, from the top-left cell of the sheet's selection at this
    // moment. Selecting other cells later does not move the picture.
    shape->left = sheet_->LeftOf(sheet_->selection.left);
    shape->top = sheet_->TopOf(sheet_->selection.top);
    // Every picture starts as a 72 by 72 square, whatever the proportions of its image; the client
    // sets the real size afterwards.
    shape->width = shape->height = 72;
    shape->lineVisible = false;
    sheet_->shapes.push_back(shape);
    SetObject(result, new Picture(app_, sheet_, shape));
  }

 private:
  static constexpr Member kMembers[] = {{252, L"Insert", kMethod}, {118, L"Count", kGet}, {170, L"Item", kMethod}};
  AppRef app_;
  std::shared_ptr<Workbook> book_;
  std::shared_ptr<Sheet> sheet_;
};

// One class serves both directions: rows_ chooses the name shown to the client, the edge of the
// range that counts and the list that is changed.
class PageBreaks final : public DispatchObject {
 public:
  PageBreaks(const AppRef& app, std::shared_ptr<Sheet> sheet, bool rows)
      : DispatchObject(rows ? L"HPageBreaks" : L"VPageBreaks", kMembers, std::size(kMembers)),
        app_(app), sheet_(std::move(sheet)), rows_(rows) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT*) override {
    args.Expect(1, 1);
    std::shared_ptr<Sheet> sheet;
    CellRect rect;
    // The argument must be a range of this very sheet. The sheets are compared by pointer, so the
    // same address on another sheet is a type mismatch.
    if (!RangeOf(args.Object(0), &sheet, &rect) || sheet != sheet_) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(0)};
    // Just the leading edge of the range counts: for B5:D9 a row break is placed at 5 and a column
    // break at 2. A position of 1 is refused, as nothing comes before it to be parted.
    int32_t at = rows_ ? rect.top : rect.left;
    if (at < 2) throw Refusal{kExcelRefused, L"Add method of PageBreaks class failed", args.position(0)};
    auto& breaks = rows_ ? sheet_->rowBreaks : sheet_->columnBreaks;
    // The list stays sorted and free of duplicates. Adding 12 to {5, 20} gives {5, 12, 20}; adding
    // 5 again succeeds and changes nothing.
    if (std::find(breaks.begin(), breaks.end(), at) == breaks.end()) breaks.push_back(at);
    std::sort(breaks.begin(), breaks.end());
  }

 private:
  static constexpr Member kMembers[] = {{181, L"Add", kMethod}};
  AppRef app_;
  std::shared_ptr<Sheet> sheet_;
  bool rows_;
};

// Writes the page settings of one sheet. The cases end in break, not return, so that each accepted
// put reaches the touched mark at the end of Call; a refused one leaves before it.
class PageSetupObject final : public DispatchObject {
 public:
  PageSetupObject(const AppRef& app, std::shared_ptr<Sheet> sheet)
      : DispatchObject(L"PageSetup", kMembers, std::size(kMembers)), app_(app), sheet_(std::move(sheet)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT*) override {
    PageSetup& page = sheet_->pageSetup;
    switch (id) {
      case 134: {
        int32_t orientation = args.ValueInt();
        if (orientation != 1 && orientation != 2) Refuse(L"Unable to set the Orientation property of the PageSetup class");
        page.orientation = orientation;
        break;
      }
      case 663: {
        const VARIANT& v = args.Value();
        // The Boolean has to be told apart before the conversion to a number. False switches the
        // percentage off and is stored as 0, which can't be mistaken for a percentage because
        // those run from 10 to 400. True, and the number 0, are refused.
        if (V_VT(&v) == VT_BOOL) {
          if (V_BOOL(&v)) Refuse(L"Unable to set the Zoom property of the PageSetup class");
          page.zoom = 0;
        } else {
          int32_t zoom = args.ValueInt();
          if (zoom < 10 || zoom > 400) Refuse(L"Unable to set the Zoom property of the PageSetup class");
          page.zoom = zoom;
        }
        break;
      }
      case 1013: case 1014: {
        // 0 is accepted. The page counts are stored whatever the zoom is, so the client may set
        // Zoom and the two counts in any order.
        int32_t pages = args.ValueInt();
        if (pages < 0 || pages > 32767) Refuse(L"Unable to set the FitToPages property of the PageSetup class");
        (id == 1014 ? page.fitWide : page.fitTall) = pages;
        break;
      }
      case 1023: case 1024: {  // "$B:$C" and "$1:$2"; empty: none
        std::wstring titles = args.ValueText();
        // Just the length is checked; the text is stored as given and not parsed here.
        if (titles.size() > 255) Refuse(L"Unable to set the PrintTitles property of the PageSetup class");
        (id == 1023 ? page.titleColumns : page.titleRows) = titles;
        break;
      }
      default: {  // margins 999 left, 1000 right, 1001 top, 1002 bottom
        double points = args.ValueReal();
        if (!(points >= 0 && points < 1584)) Refuse(L"Unable to set the margin property of the PageSetup class");
        // The ids run left, right, top, bottom, but the margins array is ordered left, top, right,
        // bottom. RightMargin, 1000, gives index 1 and so slot 2. Every id without a case of its
        // own lands here, so a new member of the table needs its case first, or this lookup runs
        // past the four entries.
        static const int kSlot[] = {0, 2, 1, 3};
        page.margins[kSlot[id - 999]] = points;
      }
    }
    // Set after a put has been stored, even if the value equals the old one, so the mark means
    // "was set", not "differs".
    page.touched = true;
  }

 private:
  static constexpr Member kMembers[] = {{134, L"Orientation", kPut}, {663, L"Zoom", kPut},
                                        {999, L"LeftMargin", kPut},   {1000, L"RightMargin", kPut},
                                        {1001, L"TopMargin", kPut},   {1002, L"BottomMargin", kPut},
                                        {1013, L"FitToPagesTall", kPut}, {1014, L"FitToPagesWide", kPut},
                                        {1023, L"PrintTitleColumns", kPut}, {1024, L"PrintTitleRows", kPut}};
  AppRef app_;
  std::shared_ptr<Sheet> sheet_;
};

}  // namespace

// The classes above sit in the unnamed namespace, so other source files can create them just
// through these New functions and see no more than a DispatchObject.
DispatchObject* NewShapes(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet) {
  return new Shapes(app, std::move(book), std::move(sheet));
}

DispatchObject* NewPictures(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet) {
  return new Pictures(app, std::move(book), std::move(sheet));
}

// rows true gives the HPageBreaks object, which changes rowBreaks; false gives VPageBreaks with
// columnBreaks.
DispatchObject* NewPageBreaks(const AppRef& app, std::shared_ptr<Sheet> sheet, bool rows) {
  return new PageBreaks(app, std::move(sheet), rows);
}

DispatchObject* NewPageSetup(const AppRef& app, std::shared_ptr<Sheet> sheet) {
  return new PageSetupObject(app, std::move(sheet));
}

// The shape must not be null, as the calls use it unchecked, and its kind is not tested here:
// choosing a text box is up to the caller.
DispatchObject* NewTextBoxSelection(const AppRef& app, std::shared_ptr<Shape> shape) {
  return new TextBoxSelection(app, std::move(shape));
}

}  // namespace lvexcel
