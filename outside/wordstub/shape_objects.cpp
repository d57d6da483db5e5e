// Pictures and embedded objects: inline shapes (pictures as characters,
// types 3 and 4, and embedded charts, type 1) and floating pictures
// (type 13) with their position and wrap.
#include "outside/wordstub/word_objects.h"
#include "outside/wordstub/chart_link.h"

namespace lvword {

namespace {

// Types given to shapes just added here. A shape taken from a listing carries the type the helper
// reports instead.
constexpr int32_t kEmbeddedObject = 1, kFloatingPicture = 13;

// The Item(index) of a collection listed by the helper: the entry's fields,
// DISP_E_BADINDEX outside 1..count.
std::vector<Value> ListItem(std::vector<Value> list, const Args& args, size_t fields) {
  args.Expect(1, 1);
  const int32_t index = args.Int(0);
  // The test for less than 1 comes first, so a negative index never reaches the cast to size_t.
  // With three entries 1 to 3 pass, while 0 and 4 are refused.
  if (index < 1 || static_cast<size_t>(index) > list.size())
    throw Refusal{DISP_E_BADINDEX, L"The requested member of the collection does not exist", args.position(0)};
  // AsArray refuses an entry with fewer fields than asked, so callers may index up to fields - 1
  // unchecked. The entry is returned as a copy because list ends with this call.
  return list[index - 1].AsArray(fields);
}

// A case-sensitive prefix test: "Excel.Chart" and "Excel.Chart.8" pass, "Excel.Sheet.8" does not.
// std::size counts the closing zero, hence the - 1, which leaves 11 characters to compare.
bool IsExcelChart(const std::wstring& progId) {
  static const wchar_t kPrefix[] = L"Excel.Chart";
  return progId.compare(0, std::size(kPrefix) - 1, kPrefix) == 0;
}

// Takes only a variant that already is VT_R4. Nothing is converted, so an integer or a double is a
// type mismatch reported at that argument's position.
float SingleArg(const Args& args, size_t i) {
  if (V_VT(&args.Raw(i)) != VT_R4) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
  return V_R4(&args.Raw(i));
}

// The helper's range for an anchor argument (our Range), or the selection.
int32_t AnchorArg(const Args& args, size_t i, const Document& doc) {
  // Without an argument the helper is asked for the document's selection, which costs one more
  // request before the caller's own.
  if (!args.Given(i)) return Ask(kSelection, {Value::Int(doc.id)}).AsInt();
  // RangeId answers -1 for an object that is not one of our ranges, and that becomes a type
  // mismatch rather than a number sent to the helper.
  int32_t id = RangeId(args.Object(i));
  if (id < 0) throw Refusal{DISP_E_TYPEMISMATCH, L"The anchor must be a range of the document", args.position(i)};
  return id;
}

// A property of a shape kept by Writer, by the helper's name for it.
void ShapeProperty(int32_t shape, const wchar_t* name, CallKind kind, const Args& args, VARIANT* result,
                   bool text = false) {
  // On a read the helper's answer decides the variant: an integer goes back as an integer, any
  // other number as a real. Text has to be asked for by the flag, since AsReal refuses a text
  // answer.
  if (kind == kGet) {
    Value value = Ask(kShapeGet, {Value::Int(shape), Value::Text(name)});
    if (text) return SetText(result, value.AsText());
    if (value.kind == Value::kInt) return SetInt(result, value.integer);
    return SetReal(result, value.AsReal());
  }
  // Any call that is not a read is a write. Numbers travel as reals even where a read may give an
  // integer, and the closing 0 lets a refusal point at the value being set.
  Ask(kShapePut, {Value::Int(shape), Value::Text(name), text ? Value::Text(args.ValueText()) : Value::Real(args.ValueReal())}, 0);
}

// The OLEFormat of one embedded object, made anew each time InlineShape is asked for it. It keeps
// no workbook of its own: that sits in the Document, so two OleFormat objects of one shape hand
// out the same one.
class OleFormat final : public WordObject {
 public:
  OleFormat(const AppRef& app, std::shared_ptr<Document> doc, int32_t shape, std::wstring progId)
      : WordObject(L"OLEFormat", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), shape_(shape),
        progId_(std::move(progId)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 22: return SetText(result, progId_);
      case 105: return args.Expect(0, 0);  // Edit: the object opens when its Object is asked for
      case 104:
        // The check comes before the lookup, so no workbook is made or remembered for an object
        // that is not a chart.
        if (!IsExcelChart(progId_)) Refuse(L"The object cannot be reached");
        {
          // Shape numbers are the keys. The first request for shape 7, say, makes its workbook and
          // stores it; later ones find the entry and return the same object.
          auto found = doc_->chartBooks.find(shape_);
          IDispatch* book = found != doc_->chartBooks.end() ? found->second : nullptr;
          // The map keeps the reference the workbook comes with, and ~Document releases it.
          // Releasing it here as well would leave a dangling entry.
          if (!book) book = doc_->chartBooks[shape_] = ChartWorkbook(doc_->id, shape_);
          // This second reference belongs to the caller, so the caller's Release does not take
          // away the one the map holds.
          book->AddRef();
          // The result is cleared before its type and pointer are overwritten, otherwise a value
          // already in it would leak.
          VariantClear(result);
          V_VT(result) = VT_DISPATCH;
          V_DISPATCH(result) = book;
        }
        return;
    }
  }

 private:
  // The numbers are the case labels in Call, so a member added here needs its case there under the
  // same number.
  static constexpr Member kMembers[] = {{22, L"ProgID", kGet}, {105, L"Edit", kMethod}, {104, L"Object", kGet}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t shape_;
  std::wstring progId_;
};

// One inline shape, known by the helper's number. Type and ProgID are fixed when the object is
// made, while size, scale and range are asked from the helper on every call.
class InlineShape final : public WordObject {
 public:
  InlineShape(const AppRef& app, std::shared_ptr<Document> doc, int32_t id, int32_t type, std::wstring progId)
      : WordObject(L"InlineShape", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), id_(id),
        type_(type), progId_(std::move(progId)) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    // Client code can keep this object after its document is closed, so the check runs before any
    // member, including those answered without the helper.
    CheckOpen(app_, *doc_);
    switch (id) {
      case 6: return SetInt(result, type_);
      case 5:
        // Only type 1 has an OLEFormat; pictures, types 3 and 4, are refused here.
        if (type_ != kEmbeddedObject) Refuse(L"The shape is not an embedded object");
        return SetObject(result, new OleFormat(app_, doc_, id_, progId_));
      // The helper answers with a range number, which NewRange wraps. Each read sends the request
      // again and makes a new object.
      case 2: return SetObject(result, NewRange(app_, doc_, Ask(kShapeRange, {Value::Int(id_)}).AsInt()));
      case 3: return ShapeProperty(id_, L"Width", kind, args, result);
      case 4: return ShapeProperty(id_, L"Height", kind, args, result);
      case 7: return ShapeProperty(id_, L"ScaleWidth", kind, args, result);
      case 8: return ShapeProperty(id_, L"ScaleHeight", kind, args, result);
      // Accepted without arguments and otherwise without effect: the selection is not changed.
      case 65535: return args.Expect(0, 0);
      case 10:
        args.Expect(0, 0);
        Ask(kShapeDelete, {Value::Int(id_)});
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {6, L"Type", kGet},   {5, L"OLEFormat", kGet},         {2, L"Range", kGet},
      {3, L"Width", kGet | kPut},  {4, L"Height", kGet | kPut}, {7, L"ScaleWidth", kGet | kPut},
      {8, L"ScaleHeight", kGet | kPut}, {65535, L"Select", kMethod}, {10, L"Delete", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t id_, type_;
  std::wstring progId_;
};

// The document's inline shapes. Nothing is cached: Count and Item each fetch the whole list, so an
// index is valid only for the list as it stands at that call.
class InlineShapes final : public WordObject {
 public:
  InlineShapes(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"InlineShapes", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 2: return SetInt(result, static_cast<int32_t>(List().size()));
      case 0: {
        // Three fields are needed: the shape's number, its type and its ProgID, in that order.
        const std::vector<Value> shape = ListItem(List(), args, 3);
        return SetObject(result, new InlineShape(app_, doc_, shape[0].AsInt(), shape[1].AsInt(), shape[2].AsText()));
      }
      case 24: {  // AddOLEObject(ClassType, FileName, LinkToFile, DisplayAsIcon, IconFileName, IconIndex, IconLabel, Range)
        args.Expect(1, 8);
        const std::wstring classType = args.Text(0);
        if (!IsExcelChart(classType)) Refuse(L"Only Excel charts are embedded", args.position(0));
        // Arguments 1 to 6, FileName to IconLabel, must be left out. The first one given is
        // refused at its own position, before anything is added.
        for (size_t i = 1; i < 7; ++i)
          if (args.Given(i)) Refuse(L"Only a new embedded chart is offered", args.position(i));
        // The anchor is settled first, so a bad one is refused before the helper is asked to add
        // the chart.
        int32_t shape = Ask(kAddChart, {Value::Int(doc_->id), Value::Int(AnchorArg(args, 7, *doc_))}).AsInt();
        // The ProgID is fixed whatever version was asked for: a chart added as "Excel.Chart.12"
        // reads back "Excel.Chart.8" from this object.
        return SetObject(result, new InlineShape(app_, doc_, shape, kEmbeddedObject, L"Excel.Chart.8"));
      }
      case 100: {  // AddPicture(FileName, LinkToFile, SaveWithDocument, Range)
        args.Expect(1, 4);
        // LinkToFile may be missing or false; only true is refused. SaveWithDocument is accepted
        // and not read.
        if (args.Given(1) && args.Bool(1)) Refuse(L"Linked pictures are not offered", args.position(1));
        // A refusal by the helper is reported against FileName, the argument at 0.
        int32_t shape = Ask(kAddInline, {Value::Int(AnchorArg(args, 3, *doc_)), Value::Text(args.Text(0))},
                            args.position(0)).AsInt();
        return SetObject(result, new InlineShape(app_, doc_, shape, 3, L""));
      }
    }
  }

 private:
  std::vector<Value> List() { return Ask(kInlines, {Value::Int(doc_->id)}).AsArray(); }

  static constexpr Member kMembers[] = {
      {2, L"Count", kGet}, {0, L"Item", kGet | kMethod}, {24, L"AddOLEObject", kMethod}, {100, L"AddPicture", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

// The wrap settings of one floating shape. It holds only the shape's number, so every read and
// write goes to the helper and several WrapFormat objects of one shape agree.
class WrapFormat final : public WordObject {
 public:
  WrapFormat(const AppRef& app, std::shared_ptr<Document> doc, int32_t shape)
      : WordObject(L"WrapFormat", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), shape_(shape) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    // The order must follow the member numbers 1 to 6 below, as id - 1 is the index: 1 gives
    // WrapType and 6 gives DistanceRight. There is no range check, so a new member needs its name
    // here too.
    static const wchar_t* const kNames[] = {L"WrapType", L"WrapSide", L"DistanceTop", L"DistanceBottom",
                                            L"DistanceLeft", L"DistanceRight"};
    ShapeProperty(shape_, kNames[id - 1], kind, args, result);
  }

 private:
  static constexpr Member kMembers[] = {
      {1, L"Type", kGet | kPut}, {2, L"Side", kGet | kPut}, {3, L"DistanceTop", kGet | kPut},
      {4, L"DistanceBottom", kGet | kPut}, {5, L"DistanceLeft", kGet | kPut}, {6, L"DistanceRight", kGet | kPut}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t shape_;
};

// One floating shape, the counterpart of InlineShape: the type is fixed at creation and the
// remaining properties are kept by the helper.
class Shape final : public WordObject {
 public:
  Shape(const AppRef& app, std::shared_ptr<Document> doc, int32_t id, int32_t type)
      : WordObject(L"Shape", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)), id_(id), type_(type) {}

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 1: return SetInt(result, type_);
      // The one text property of the shape; the last argument makes ShapeProperty read and send
      // text instead of a number.
      case 2: return ShapeProperty(id_, L"Name", kind, args, result, true);
      case 3: return ShapeProperty(id_, L"Left", kind, args, result);
      case 4: return ShapeProperty(id_, L"Top", kind, args, result);
      case 5: return ShapeProperty(id_, L"Width", kind, args, result);
      case 6: return ShapeProperty(id_, L"Height", kind, args, result);
      case 7: return ShapeProperty(id_, L"RelativeHorizontalPosition", kind, args, result);
      case 8: return ShapeProperty(id_, L"RelativeVerticalPosition", kind, args, result);
      // The anchor comes from the same command that serves an inline shape's Range.
      case 9: return SetObject(result, NewRange(app_, doc_, Ask(kShapeRange, {Value::Int(id_)}).AsInt()));
      case 10: return SetObject(result, new WrapFormat(app_, doc_, id_));
      case 11: return args.Expect(0, 1);  // Select(Replace)
      case 12:
        args.Expect(0, 0);
        Ask(kShapeDelete, {Value::Int(id_)});
        return;
    }
  }

 private:
  static constexpr Member kMembers[] = {
      {1, L"Type", kGet},          {2, L"Name", kGet | kPut},   {3, L"Left", kGet | kPut},
      {4, L"Top", kGet | kPut},    {5, L"Width", kGet | kPut},  {6, L"Height", kGet | kPut},
      {7, L"RelativeHorizontalPosition", kGet | kPut},          {8, L"RelativeVerticalPosition", kGet | kPut},
      {9, L"Anchor", kGet},        {10, L"WrapFormat", kGet},   {11, L"Select", kMethod},
      {12, L"Delete", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
  int32_t id_, type_;
};

// The document's floating shapes, listed afresh on each call as in InlineShapes, but with two
// fields an entry, number and type.
class Shapes final : public WordObject {
 public:
  Shapes(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"Shapes", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 2: return SetInt(result, static_cast<int32_t>(List().size()));
      case 0: {
        const std::vector<Value> shape = ListItem(List(), args, 2);
        return SetObject(result, new Shape(app_, doc_, shape[0].AsInt(), shape[1].AsInt()));
      }
      case 100: {  // AddPicture(FileName, LinkToFile, SaveWithDocument, Left, Top, Width, Height, Anchor)
        // The arguments up to Height are required, unlike for the inline AddPicture; only Anchor
        // may be left out.
        args.Expect(7, 8);
        if (args.Given(1) && args.Bool(1)) Refuse(L"Linked pictures are not offered", args.position(1));
        // The helper reads the request by place: anchor, file name, then left, top, width and
        // height.
        std::vector<Value> request = {Value::Int(AnchorArg(args, 7, *doc_)), Value::Text(args.Text(0))};
        // Arguments 3 to 6 are the four measures; 1 and 2 are not sent. A measure of the wrong
        // type throws here, before the picture is added.
        for (size_t i = 3; i < 7; ++i) request.push_back(Value::Real(SingleArg(args, i)));
        int32_t shape = Ask(kAddFloat, request, args.position(0)).AsInt();
        return SetObject(result, new Shape(app_, doc_, shape, kFloatingPicture));
      }
    }
  }

 private:
  std::vector<Value> List() { return Ask(kFloats, {Value::Int(doc_->id)}).AsArray(); }

  static constexpr Member kMembers[] = {{2, L"Count", kGet}, {0, L"Item", kGet | kMethod}, {100, L"AddPicture", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

}  // namespace

// Callers see only the dispatch interface. The object copies the AppRef and shares the Document,
// so both outlive the caller's own references.
DispatchObject* NewInlineShapes(const AppRef& app, std::shared_ptr<Document> doc) {
  return new InlineShapes(app, std::move(doc));
}

DispatchObject* NewShapes(const AppRef& app, std::shared_ptr<Document> doc) { return new Shapes(app, std::move(doc)); }

}  // namespace lvword
