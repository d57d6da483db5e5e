// Text documents, drawing shapes and draw pages, and the accessors of the
// property groups.
#include <gtest/gtest.h>

#include "otk_call_table.h"
#include "sheet/otk/cell_ranges.h"
#include "sheet/otk/columns_rows.h"
#include "sheet/otk/shapes.h"
#include "sheet/otk/text_document.h"

using namespace otktest;

namespace {

// Each row gives a member name, its scripted answer, the call to make, the expected log line and
// the expected outcome text. The log line carries the type tag of every argument, so an I4 sent
// where the row says I2 gives a different text even when the number is the same.
TEST(TextDocumentTest, EachMethodSendsItsArgumentsAndTypes) {
  using T = otk::Text;
  using C = otk::TextCursor;
  using TC = otk::TextTableCursor;
  using D = otk::TextDocument;
  std::vector<Row> rows;
  // Taking the row by value lets each braced list below turn into a Row at the call; it is then
  // moved into the vector, not copied again.
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  add({L"getText", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::TextRange>().getText()); },
       L"getText()", L"obj:child"});
  // Called through the cursor type on purpose: a cursor has to offer the methods of a text range
  // as well as its own.
  add({L"getStart", ChildObject(), [](Ctx& c) { return W(c, c.As<C>().getStart()); },
       L"getStart()", L"obj:child"});
  add({L"getEnd", ChildObject(), [](Ctx& c) { return W(c, c.As<C>().getEnd()); }, L"getEnd()",
       L"obj:child"});
  add({L"getString", otk::VStr(L""), [](Ctx& c) { return R(c.As<T>().getString()); },
       L"getString()", L"text:"});
  add({L"setString", {}, [](Ctx& c) { c.As<T>().setString(L"Итого"); return None(); },
       L"setString(BSTR:Итого)", L""});
  add({L"createTextCursor", ChildObject(), [](Ctx& c) { return W(c, c.As<T>().createTextCursor()); },
       L"createTextCursor()", L"obj:child"});
  add({L"createTextCursorByRange", ChildObject(),
       [](Ctx& c) { return W(c, c.As<T>().createTextCursorByRange(c.Child<otk::TextRange>())); },
       L"createTextCursorByRange(obj:child)", L"obj:child"});
  // A C++ true has to arrive as VARIANT_TRUE, which is -1 in a 16-bit VARIANT_BOOL. DescribeValue
  // prints that number, hence BOOL:-1; a true stored as 1 would read BOOL:1.
  add({L"insertString", {},
       [](Ctx& c) { c.As<T>().insertString(c.Child<C>(), L"x", true); return None(); },
       L"insertString(obj:child, BSTR:x, BOOL:-1)", L""});
  // The literal 0 is a plain int here, so the I2 tag in the expected text comes from the wrapper's
  // own conversion of the argument.
  add({L"insertControlCharacter", {},
       [](Ctx& c) { c.As<T>().insertControlCharacter(c.Child<C>(), 0, false); return None(); },
       L"insertControlCharacter(obj:child, I2:0, BOOL:0)", L""});
  add({L"insertTextContent", {},
       [](Ctx& c) {
         // The first argument wraps the call's own target and the second wraps the child. Their
         // different labels, t and child, show that the two objects keep their order. The flag is
         // left out, yet it must still be sent as BOOL:0.
         c.As<T>().insertTextContent(c.As<C>(), c.Child<otk::TextEmbeddedObject>());
         return None();
       },
       L"insertTextContent(obj:t, obj:child, BOOL:0)", L""});
  add({L"removeTextContent", {},
       [](Ctx& c) { c.As<T>().removeTextContent(c.Child<otk::TextGraphicObject>()); return None(); },
       L"removeTextContent(obj:child)", L""});
  add({L"attach", {}, [](Ctx& c) { c.As<otk::TextContent>().attach(c.Child<C>()); return None(); },
       L"attach(obj:child)", L""});
  add({L"getAnchor", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::TextEmbeddedObject>().getAnchor()); }, L"getAnchor()",
       L"obj:child"});
  add({L"collapseToStart", {}, [](Ctx& c) { c.As<C>().collapseToStart(); return None(); },
       L"collapseToStart()", L""});
  add({L"collapseToEnd", {}, [](Ctx& c) { c.As<C>().collapseToEnd(); return None(); },
       L"collapseToEnd()", L""});
  add({L"isCollapsed", otk::VBool(true), [](Ctx& c) { return R(c.As<C>().isCollapsed()); },
       L"isCollapsed()", L"true"});
  // An answer of false is a normal result of a cursor move and is passed on to the caller; it is
  // not turned into an error.
  add({L"goLeft", otk::VBool(false), [](Ctx& c) { return R(c.As<C>().goLeft(3, true)); },
       L"goLeft(I2:3, BOOL:-1)", L"false"});
  add({L"goRight", otk::VBool(true), [](Ctx& c) { return R(c.As<C>().goRight(1, false)); },
       L"goRight(I2:1, BOOL:0)", L"true"});
  add({L"gotoStart", {}, [](Ctx& c) { c.As<C>().gotoStart(true); return None(); },
       L"gotoStart(BOOL:-1)", L""});
  add({L"gotoEnd", {}, [](Ctx& c) { c.As<C>().gotoEnd(false); return None(); },
       L"gotoEnd(BOOL:0)", L""});
  add({L"gotoRange", {},
       [](Ctx& c) { c.As<C>().gotoRange(c.Child<otk::TextRange>(), true); return None(); },
       L"gotoRange(obj:child, BOOL:-1)", L""});
  add({L"getRangeName", otk::VStr(L"A2"), [](Ctx& c) { return R(c.As<TC>().getRangeName()); },
       L"getRangeName()", L"text:A2"});
  add({L"gotoCellByName", otk::VBool(true),
       [](Ctx& c) { return R(c.As<TC>().gotoCellByName(L"B3", false)); },
       L"gotoCellByName(BSTR:B3, BOOL:0)", L"true"});
  // The table cursor's moves are called without arguments here and in the next three rows. The
  // defaults, one step and no expansion, must still be sent as I2:1 and BOOL:0, so changing a
  // default in the wrapper breaks these rows.
  add({L"goLeft", otk::VBool(true), [](Ctx& c) { return R(c.As<TC>().goLeft()); },
       L"goLeft(I2:1, BOOL:0)", L"true"});
  add({L"goRight", otk::VBool(true), [](Ctx& c) { return R(c.As<TC>().goRight()); },
       L"goRight(I2:1, BOOL:0)", L"true"});
  add({L"goUp", otk::VBool(true), [](Ctx& c) { return R(c.As<TC>().goUp()); },
       L"goUp(I2:1, BOOL:0)", L"true"});
  add({L"goDown", otk::VBool(false), [](Ctx& c) { return R(c.As<TC>().goDown()); },
       L"goDown(I2:1, BOOL:0)", L"false"});
  add({L"gotoStart", {}, [](Ctx& c) { c.As<TC>().gotoStart(false); return None(); },
       L"gotoStart(BOOL:0)", L""});
  add({L"gotoEnd", {}, [](Ctx& c) { c.As<TC>().gotoEnd(true); return None(); },
       L"gotoEnd(BOOL:-1)", L""});
  add({L"mergeRange", otk::VBool(true), [](Ctx& c) { return R(c.As<TC>().mergeRange()); },
       L"mergeRange()", L"true"});
  // With splitRange(2, true) the count goes out as I2:2 and the flag as BOOL:-1, in the order of
  // the C++ parameters.
  add({L"splitRange", otk::VBool(true), [](Ctx& c) { return R(c.As<TC>().splitRange(2, true)); },
       L"splitRange(I2:2, BOOL:-1)", L"true"});
  add({L"getText", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getText()); }, L"getText()",
       L"obj:child"});
  add({L"reformat", {}, [](Ctx& c) { c.As<D>().reformat(); return None(); }, L"reformat()", L""});
  add({L"getEmbeddedObjects", ChildObject(),
       [](Ctx& c) { return W(c, c.As<D>().getEmbeddedObjects()); }, L"getEmbeddedObjects()",
       L"obj:child"});
  add({L"getGraphicObjects", ChildObject(),
       [](Ctx& c) { return W(c, c.As<D>().getGraphicObjects()); }, L"getGraphicObjects()",
       L"obj:child"});
  add({L"getStyleFamilies", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getStyleFamilies()); },
       L"getStyleFamilies()", L"obj:child"});
  add({L"getViewCursor", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::TextDocumentView>().getViewCursor()); },
       L"getViewCursor()", L"obj:child"});
  add({L"isUserDefined", otk::VBool(false),
       [](Ctx& c) { return R(c.As<otk::TextPageStyle>().isUserDefined()); }, L"isUserDefined()",
       L"false"});
  add({L"isInUse", otk::VBool(true), [](Ctx& c) { return R(c.As<otk::Style>().isInUse()); },
       L"isInUse()", L"true"});
  add({L"getParentStyle", otk::VStr(L"Standard"),
       [](Ctx& c) { return R(c.As<otk::PageStyle>().getParentStyle()); }, L"getParentStyle()",
       L"text:Standard"});
  add({L"setParentStyle", {}, [](Ctx& c) { c.As<otk::Style>().setParentStyle(L"Default"); return None(); },
       L"setParentStyle(BSTR:Default)", L""});
  add({L"getName", otk::VStr(L"Default"), [](Ctx& c) { return R(c.As<otk::Style>().getName()); },
       L"getName()", L"text:Default"});
  // The result goes to R without the context, unlike the W rows: the embedded object comes back as
  // a bare dispatch reference, not as a wrapper with a service manager.
  add({L"getEmbeddedObject", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::TextEmbeddedObject>().getEmbeddedObject()); },
       L"getEmbeddedObject()", L"obj:child"});
  // Up to this point the rows are only collected and nothing has been called. A row added below
  // this line would not run.
  RunRows(rows);
}

// Walks the whole path: the document creates the embedded object, its CLSID is set, the object is
// inserted at a fresh cursor, and only then is the chart read from it. Each recording object keeps
// its own log, so the checks cover the order of calls within one object, not between objects.
TEST(TextDocumentTest, ChartInsertionPathUsesTheDocumentAsFactory) {
  Ctx c;
  RecordingObject* object = c.suite.New(L"embedded");
  RecordingObject* text = c.suite.New(L"text");
  RecordingObject* cursor = c.suite.New(L"cursor");
  RecordingObject* chart = c.suite.New(L"chart");
  // Answer returns the object itself, so scripts can be chained. It also registers the name,
  // without which GetIDsOfNames refuses the member on an object that does not accept any name.
  c.target->Answer(L"createInstance", otk::VObj(object)).Answer(L"getText", otk::VObj(text));
  // Know is enough for insertTextContent because nothing reads its result: the call succeeds and
  // leaves the result variant as it was.
  text->Answer(L"createTextCursor", otk::VObj(cursor)).Know(L"insertTextContent");
  object->Know(L"setPropertyValue").Answer(L"getEmbeddedObject", otk::VObj(chart));

  otk::TextDocument document(c.As<otk::Document>());
  // The document stands in for the service factory here, so createInstance must show up in the log
  // of c.target and not in that of the service manager.
  otk::TextEmbeddedObject embedded = otk::TextEmbeddedObject::Create(c.sm, document);
  otk::SetStringProperty(embedded, L"CLSID", L"12dcae26-281f-416f-a234-c3086127382e");
  otk::Text body = document.getText();
  body.insertTextContent(body.createTextCursor(), embedded);
  EXPECT_EQ(embedded.getEmbeddedObject().get(), chart);
  // The whole log is compared, not just its last line, so a property set or an insertion sent to
  // the document by mistake would also show up here.
  EXPECT_EQ(c.target->Log(), (std::vector<std::wstring>{
                                 L"createInstance(BSTR:com.sun.star.text.TextEmbeddedObject)",
                                 L"getText()"}));
  // createTextCursor was the earlier call on this object, since the argument has to exist before
  // the insertion is sent. The last line is therefore the insertion.
  EXPECT_EQ(text->Log().back(), L"insertTextContent(obj:cursor, obj:embedded, BOOL:0)");
  EXPECT_EQ(object->Log().front(),
            L"setPropertyValue(BSTR:CLSID, BSTR:12dcae26-281f-416f-a234-c3086127382e)");
  // The service manager of the result is the one given, not the factory's.
  EXPECT_EQ(embedded.getServiceManager().get(), c.sm.get());
  c.target->Answer(L"createInstance", otk::VObj(object));
  EXPECT_EQ(otk::TextGraphicObject::Create(c.sm, document).getDispatch().get(), object);
  EXPECT_EQ(c.target->Log().back(), L"createInstance(BSTR:com.sun.star.text.TextGraphicObject)");
  // A cursor used as a table cursor is the same object.
  otk::TextTableCursor tableCursor{otk::TextCursor(cursor, c.sm)};
  EXPECT_EQ(tableCursor.getDispatch().get(), cursor);
}

// Covers two kinds of bad answer with different errors: an object variant holding null gives "null
// pointer", and a variant of the wrong type gives "false condition".
TEST(TextDocumentTest, EmptyAnswersAreErrorsAndCopiesAreIndependent) {
  Ctx c;
  // I4:-1 has the same numeric value as VARIANT_TRUE but a different type tag. It has to be
  // rejected, which shows that the wrapper checks the type and does not convert.
  c.target->Answer(L"getAnchor", otk::VObj(nullptr)).Answer(L"isCollapsed", otk::VI4(-1));
  EXPECT_EQ(ErrorOf([&] { c.As<otk::TextContent>().getAnchor(); }), "null pointer");
  EXPECT_EQ(ErrorOf([&] { c.As<otk::TextCursor>().isCollapsed(); }), "false condition");
  c.target->Answer(L"getString", otk::VStr(L"a"));
  otk::TextRange first(c.target, c.sm);
  {
    // The copy is destroyed at the end of this block. It needs a reference of its own; otherwise
    // its destructor would give up the one that first still relies on below.
    otk::TextRange copy(first);
    EXPECT_EQ(copy.getString(), L"a");
  }
  EXPECT_EQ(first.getString(), L"a");
  otk::TextDocumentView view;
  // A default-constructed wrapper holds no object, so a call on it must raise an error before
  // anything is dispatched.
  EXPECT_EQ(ErrorOf([&] { view.getViewCursor(); }), "null pointer");
}

// --- shapes ---------------------------------------------------------------------------

TEST(ShapesTest, EachMethodSendsItsArgumentsAndTypes) {
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  // The point travels as a struct object made by the service manager. DescribeObject prints the
  // fields in the order they were put, so the expected text also fixes that X is set before Y.
  add({L"setPosition", {},
       [](Ctx& c) { c.As<otk::LineShape>().setPosition({100, -200}); return None(); },
       L"setPosition(Point{X=I4:100,Y=I4:-200})", L""});
  add({L"setSize", {},
       [](Ctx& c) { c.As<otk::OLE2Shape>().setSize({15000, 9000}); return None(); },
       L"setSize(Size{Width=I4:15000,Height=I4:9000})", L""});
  add({L"getShapeType", otk::VStr(L"com.sun.star.drawing.GraphicObjectShape"),
       [](Ctx& c) { return R(c.As<otk::Shape>().getShapeType()); }, L"getShapeType()",
       L"text:com.sun.star.drawing.GraphicObjectShape"});
  // The page accepts the derived rectangle where a shape is expected, and the object passed on is
  // the one the rectangle wraps.
  add({L"add", {}, [](Ctx& c) { c.As<otk::DrawPage>().add(c.Child<otk::RectangleShape>()); return None(); },
       L"add(obj:child)", L""});
  add({L"remove", {}, [](Ctx& c) { c.As<otk::DrawPage>().remove(c.Child<otk::Shape>()); return None(); },
       L"remove(obj:child)", L""});
  add({L"getCount", otk::VI4(2), [](Ctx& c) { return R(c.As<otk::DrawPage>().getCount()); },
       L"getCount()", L"int:2"});
  add({L"getName", otk::VStr(L"page"), [](Ctx& c) { return R(c.As<otk::DrawPage>().getName()); },
       L"getName()", L"text:page"});
  add({L"setString", {}, [](Ctx& c) { c.As<otk::RectangleShape>().setString(L"текст"); return None(); },
       L"setString(BSTR:текст)", L""});
  RunRows(rows);
}

// A struct answer is read field by field and each field must have its exact type. The fields are
// filled in directly here because a struct object without scripts answers a read from its fields
// map.
TEST(ShapesTest, PositionAndSizeComeBackAsExactStructs) {
  Ctx c;
  RecordingObject* point = c.suite.NewStruct(L"com.sun.star.awt.Point");
  point->fields[L"X"] = otk::VI4(5);
  point->fields[L"Y"] = otk::VI4(6);
  RecordingObject* size = c.suite.NewStruct(L"com.sun.star.awt.Size");
  size->fields[L"Width"] = otk::VI4(7);
  // Height is deliberately an I2 while Width is an I4. The value 8 would fit either way, yet
  // getSize must fail with "false condition" because of the type alone.
  size->fields[L"Height"] = otk::VI2(8);
  c.target->Answer(L"getPosition", otk::VObj(point)).Answer(L"getSize", otk::VObj(size));
  otk::Shape shape(c.target, c.sm);
  otk::Point at = shape.getPosition();
  EXPECT_EQ(at.X, 5);
  EXPECT_EQ(at.Y, 6);
  EXPECT_EQ(ErrorOf([&] { shape.getSize(); }), "false condition");
  // Replaces the earlier struct answer with a number, so the check for an object variant fails
  // before any field is read.
  c.target->Answer(L"getPosition", otk::VI4(0));
  EXPECT_EQ(ErrorOf([&] { shape.getPosition(); }), "false condition");
  // Without a service manager nothing is sent.
  otk::Shape orphan(c.target, otk::ServiceManager());
  // The getPosition and getSize calls above are already in the log, so it has to be emptied before
  // the test can claim that nothing was sent.
  c.target->ClearLog();
  // Makes the method known, so that the "null pointer" expected next can only come from the
  // missing service manager and not from an unknown name.
  c.target->Know(L"setPosition");
  EXPECT_EQ(ErrorOf([&] { orphan.setPosition({1, 2}); }), "null pointer");
  EXPECT_TRUE(c.target->calls.empty());
}

// The four Create functions follow one contract, so each case supplies only the call and the
// service name. The calls return getDispatch() so that different shape types fit the same
// std::function.
TEST(ShapesTest, CreationGoesThroughTheDocumentFactory) {
  struct Case {
    std::function<otk::DispatchRef(const otk::ServiceManager&, const otk::XMultiServiceFactory&)> make;
    std::wstring service;
  } cases[] = {
      {[](auto& sm, auto& f) { return otk::LineShape::Create(sm, f).getDispatch(); },
       L"com.sun.star.drawing.LineShape"},
      {[](auto& sm, auto& f) { return otk::RectangleShape::Create(sm, f).getDispatch(); },
       L"com.sun.star.drawing.RectangleShape"},
      {[](auto& sm, auto& f) { return otk::GraphicObjectShape::Create(sm, f).getDispatch(); },
       L"com.sun.star.drawing.GraphicObjectShape"},
      {[](auto& sm, auto& f) { return otk::OLE2Shape::Create(sm, f).getDispatch(); },
       L"com.sun.star.drawing.OLE2Shape"},
  };
  for (const Case& k : cases) {
    // A new context for each case keeps the answers scripted at the end of one case, a number and
    // then null, from reaching the next.
    Ctx c;
    c.target->Answer(L"createInstance", otk::VObj(c.child));
    otk::TextDocument document(c.target, c.sm);
    EXPECT_EQ(k.make(c.sm, document).get(), c.child);
    EXPECT_EQ(c.target->Log().back(), L"createInstance(BSTR:" + k.service + L")");
    // Answer replaces the previous result instead of queueing behind it, so the next
    // createInstance already sees the number.
    c.target->Answer(L"createInstance", otk::VI4(0));
    EXPECT_EQ(ErrorOf([&] { k.make(c.sm, document); }), "false condition");
    c.target->Answer(L"createInstance", otk::VObj(nullptr));
    EXPECT_EQ(ErrorOf([&] { k.make(c.sm, document); }), "null pointer");
  }
}

// A minimal wrapper with just the draw page supplier, so getDrawPage can be tested without the
// rest of a sheet. ObjectHolder is a virtual base so that the parts which also inherit it
// virtually share one held object.
class Sheet : public otk::XDrawPageSupplier, public virtual otk::ObjectHolder {
  OTK_WRAPPER(Sheet)
};

// The target plays two parts: it is the sheet that hands out the page, and also the picture found
// on that page. That is why the setGraphic call is looked up in the target's log.
TEST(ShapesTest, DrawPageOfASheetAndItsPictures) {
  Ctx c;
  c.target->Answer(L"getDrawPage", otk::VObj(c.child));
  c.child->Answer(L"getCount", otk::VI4(1)).Answer(L"getByIndex", otk::VObj(c.target));
  c.target->Answer(L"getShapeType", otk::VStr(L"com.sun.star.drawing.GraphicObjectShape"));
  c.target->Know(L"setPropertyValue");
  otk::DrawPage page = c.As<Sheet>().getDrawPage();
  ASSERT_EQ(page.getCount(), 1);
  otk::DispatchRef element = page.getByIndex(0);
  // getByIndex returns a bare reference without a service manager, so the page's own is passed on
  // to the new wrapper.
  otk::Shape shape(element.get(), page.getServiceManager());
  ASSERT_EQ(shape.getShapeType(), L"com.sun.star.drawing.GraphicObjectShape");
  // The wrapper is narrowed only after the shape type has been checked; the conversion itself
  // keeps working on the same object.
  otk::GraphicObjectShape picture(shape);
  picture.setGraphic(c.child);
  EXPECT_EQ(c.target->Log().back(), L"setPropertyValue(BSTR:Graphic, obj:child)");
  c.target->Answer(L"getDrawPage", otk::VObj(nullptr));
  EXPECT_EQ(ErrorOf([&] { c.As<Sheet>().getDrawPage(); }), "null pointer");
}

// --- property-group accessors ------------------------------------------------------------

TEST(PropertyGroupsTest, SettersSendTheNameAndKind) {
  Ctx c;
  // Every wrapper below is built on this one target, so all setters write to a single log in call
  // order. The expected list has to follow the same sequence.
  c.target->Know(L"setPropertyValue");
  otk::RectangleShape rect(c.target, c.sm);
  rect.setLineStyle(2);
  // The colour is written in hex but logged in decimal: 0xFF0000 is 255 * 65536 = 16711680. The
  // fill colour 0x00FF00 below is 255 * 256 = 65280.
  rect.setLineColor(0xFF0000);
  rect.setLineWidth(35);
  rect.setLineStartName(L"Arrow");
  rect.setLineEndName(L"");
  rect.setFillStyle(1);
  rect.setFillColor(0x00FF00);
  rect.setTextHorizontalAdjust(1);
  rect.setTextVerticalAdjust(2);
  rect.setRotateAngle(9000);
  otk::SheetCellRange range(c.target, c.sm);
  range.setRotateAngle(4500);
  range.setHoriJustify(3);
  range.setVertJustify(1);
  range.setTopBorder(c.child);
  // A null border is still sent as an object variant with a null pointer, which logs as NULLOBJ;
  // an empty variant would log as EMPTY.
  range.setBottomBorder(nullptr);
  range.setLeftBorder(c.child);
  range.setRightBorder(c.child);
  // Called without an argument to pin down the default, which is true and therefore logs as
  // BOOL:-1.
  otk::TableRow(c.target, c.sm).setIsStartOfNewPage();
  otk::TableColumn(c.target, c.sm).setIsStartOfNewPage();
  otk::SearchDescriptor(c.target, c.sm).setSearchCaseSensitive();
  // The default here is false, unlike that of setSearchCaseSensitive on the line above, so the two
  // expected entries differ in value as well as in name.
  otk::SearchDescriptor(c.target, c.sm).setSearchWords();
  otk::OLE2Shape(c.target, c.sm).setCLSID(L"12dcae26-281f-416f-a234-c3086127382e");
  const wchar_t* p = L"setPropertyValue(BSTR:";
  std::vector<std::wstring> expected = {
      L"LineStyle, I4:2)", L"LineColor, I4:16711680)", L"LineWidth, I4:35)",
      L"LineStartName, BSTR:Arrow)", L"LineEndName, BSTR:)", L"FillStyle, I4:1)",
      L"FillColor, I4:65280)", L"TextHorizontalAdjust, I4:1)", L"TextVerticalAdjust, I4:2)",
      L"RotateAngle, I4:9000)", L"RotateAngle, I4:4500)", L"HoriJustify, I4:3)",
      L"VertJustify, I4:1)", L"TopBorder, obj:child)", L"BottomBorder, NULLOBJ)",
      L"LeftBorder, obj:child)", L"RightBorder, obj:child)", L"IsStartOfNewPage, BOOL:-1)",
      L"IsStartOfNewPage, BOOL:-1)", L"SearchCaseSensitive, BOOL:-1)", L"SearchWords, BOOL:0)",
      L"CLSID, BSTR:12dcae26-281f-416f-a234-c3086127382e)"};
  // The entries leave out the start that all of them share. It is added in place here, so the list
  // holds complete log lines before it is compared.
  for (std::wstring& line : expected) line = p + line;
  EXPECT_EQ(c.target->Log(), expected);
}

// The six numbers fill Style, Dots, DotLen, Dashes, DashLen and Distance in that order. The two
// counts, Dots and Dashes, travel as I2 and the other fields as I4, so mixing up the types shows
// in the text even where the value is 0.
TEST(PropertyGroupsTest, LineDashTravelsAsAStructObject) {
  Ctx c;
  c.target->Know(L"setPropertyValue");
  otk::LineShape line(c.target, c.sm);
  line.setLineDash({1, 1, 100, 0, 0, 50});
  EXPECT_EQ(c.target->Log().back(),
            L"setPropertyValue(BSTR:LineDash, LineDash{Style=I4:1,Dots=I2:1,DotLen=I4:100,"
            L"Dashes=I2:0,DashLen=I4:0,Distance=I4:50})");
}

// All rows script the same member, getPropertyValue, and are told apart by the property name in
// the argument and by the type of the answer.
TEST(PropertyGroupsTest, GettersRequireTheirKind) {
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  // 0xFFFFFF is 16777215 in decimal, which is how the outcome text shows it.
  add({L"getPropertyValue", otk::VI4(0xFFFFFF),
       [](Ctx& c) { return R(c.As<otk::SheetCell>().getCellBackColor()); },
       L"getPropertyValue(BSTR:CellBackColor)", L"int:16777215"});
  add({L"getPropertyValue", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::CellRange>().getIsTextWrapped()); },
       L"getPropertyValue(BSTR:IsTextWrapped)", L"true"});
  add({L"getPropertyValue", otk::VI4(452), [](Ctx& c) { return R(c.As<otk::TableRow>().getHeight()); },
       L"getPropertyValue(BSTR:Height)", L"int:452"});
  add({L"getPropertyValue", otk::VStr(L"Рисунок 1"),
       [](Ctx& c) { return R(c.As<otk::GraphicObjectShape>().getName()); },
       L"getPropertyValue(BSTR:Name)", L"text:Рисунок 1"});
  add({L"getPropertyValue", otk::VStr(L"x"), [](Ctx& c) { return R(c.As<otk::OLE2Shape>().getCLSID()); },
       L"getPropertyValue(BSTR:CLSID)", L"text:x"});
  add({L"getPropertyValue", otk::VStr(L"Объект 1"),
       [](Ctx& c) { return R(c.As<otk::OLE2Shape>().getLinkDisplayName()); },
       L"getPropertyValue(BSTR:LinkDisplayName)", L"text:Объект 1"});
  // Marked kObjectOrNull because a null object is a valid answer here: getModel then returns an
  // empty reference, as the test below uses it.
  add({L"getPropertyValue", ChildObject(), [](Ctx& c) { return R(c.As<otk::OLE2Shape>().getModel()); },
       L"getPropertyValue(BSTR:Model)", L"obj:child", Check::kObjectOrNull});
  add({L"getPropertyValue", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::Shape>().getPositionProperty()); },
       L"getPropertyValue(BSTR:Position)", L"obj:child", Check::kObjectOrNull});
  RunRows(rows);
}

// Separates "holds no object" from "the call failed". A null answer to getModel raises nothing,
// unlike getAnchor, and the wrapper built from it is simply not valid.
TEST(PropertyGroupsTest, ValidityOfEmptyAndNullWrappers) {
  Ctx c;
  c.target->Answer(L"getPropertyValue", otk::VObj(nullptr));
  otk::OLE2Shape shape(c.target, c.sm);
  otk::DispatchRef model = shape.getModel();
  // Having a service manager does not make a wrapper valid; without a dispatch pointer IsValid is
  // still false.
  EXPECT_FALSE(otk::GraphicObjectShape(model.get(), c.sm).IsValid());
  EXPECT_TRUE(shape.IsValid());
  c.target->ClearLog();
  EXPECT_FALSE(otk::OLE2Shape().IsValid());
  EXPECT_FALSE(otk::SearchDescriptor().IsValid());
  EXPECT_TRUE(otk::ReplaceDescriptor().IsNull());
  EXPECT_TRUE(c.target->calls.empty());
  otk::DispatchRef out;
  // Both getters fill an out parameter, and the pointers must be the very ones the shape was built
  // with.
  shape.GetDispatch(out);
  EXPECT_EQ(out.get(), c.target);
  otk::ServiceManager sm;
  shape.GetServiceManager(sm);
  EXPECT_EQ(sm.get(), c.sm.get());
}

}  // namespace
