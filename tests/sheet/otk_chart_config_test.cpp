// Chart documents and diagrams, configuration access and graphics.
#include <gtest/gtest.h>

#include "otk_call_table.h"
#include "sheet/exporters/office_helpers.h"
#include "sheet/otk/chart_document.h"
#include "sheet/otk/configuration.h"
#include "sheet/otk/graphics.h"

using namespace otktest;

namespace {

// Runs the chart, configuration and graphics wrappers against recording objects and compares the
// calls they send, written out as text, with the expected text. A test takes a fresh Ctx, gives
// its target or child object an answer, calls a wrapper method, then reads the object's log and
// the returned value. The answer has to be set before the call, and the newest log entry has to be
// read before another call is made on that object. Null and wrongly typed answers are tested too:
// the first gives "null pointer", the second "false condition".
TEST(ChartDocumentTest, EachMethodSendsItsArgumentsAndTypes) {
  using D = otk::ChartDocument;
  // A row holds the member name, the answer to give, the call to make, the expected call text, the
  // expected result text and sometimes a Check mode. A new wrapper method is covered by adding a
  // row before RunRows.
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  add({L"getTitle", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getTitle()); }, L"getTitle()",
       L"obj:child"});
  add({L"getSubTitle", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getSubTitle()); },
       L"getSubTitle()", L"obj:child"});
  add({L"getLegend", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getLegend()); },
       L"getLegend()", L"obj:child"});
  add({L"getArea", ChildObject(), [](Ctx& c) { return W(c, c.As<D>().getArea()); }, L"getArea()",
       L"obj:child"});
  add({L"getDiagram", ChildObject(), [](Ctx& c) { return R(c.As<D>().getDiagram()); },
       L"getDiagram()", L"obj:child"});
  add({L"getData", ChildObject(), [](Ctx& c) { return R(c.As<D>().getData()); }, L"getData()",
       L"obj:child"});
  // The answer here is an I4 although the method yields nothing. The lambda ends in None(), so the
  // expected result text stays empty whatever the suite sends back.
  add({L"setDiagram", otk::VI4(0),
       [](Ctx& c) { c.As<D>().setDiagram(c.Child<otk::BarDiagram>()); return None(); },
       L"setDiagram(obj:child)", L"", Check::kNone});
  add({L"attachData", {},
       [](Ctx& c) { c.As<D>().attachData(c.Child<otk::ChartDataArray>()); return None(); },
       L"attachData(obj:child)", L""});
  add({L"getURL", otk::VStr(L""), [](Ctx& c) { return R(c.As<D>().getURL()); }, L"getURL()",
       L"text:"});
  // The answer is a large negative double, so a value narrowed to float or to an integer on the
  // way back would no longer print as -1e+300.
  add({L"getNotANumber", otk::VR8(-1e300),
       [](Ctx& c) { return R(c.As<otk::ChartDataArray>().getNotANumber()); }, L"getNotANumber()",
       L"R8:-1e+300"});
  add({L"isNotANumber", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::ChartDataArray>().isNotANumber(2.0)); },
       L"isNotANumber(R8:2)", L"true"});
  // Rows may differ in length. The empty middle row must stay in place as [], because dropping it
  // would move the third row up to second. The whole numbers 1, 2 and 3 must also leave as R8, not
  // as integers.
  add({L"setData", {},
       [](Ctx& c) { c.As<otk::ChartDataArray>().setData({{1, 2}, {}, {3}}); return None(); },
       L"setData([[R8:1, R8:2], [], [R8:3]])", L""});
  // No rows at all still sends one argument, an empty outer array, rather than a call without
  // arguments.
  add({L"setData", {}, [](Ctx& c) { c.As<otk::ChartDataArray>().setData({}); return None(); },
       L"setData([])", L""});
  // The empty second text must remain as an empty BSTR so that later descriptions keep their
  // positions. The Cyrillic text shows that the characters go out unchanged.
  add({L"setRowDescriptions", {},
       [](Ctx& c) { c.As<otk::ChartDataArray>().setRowDescriptions({L"Янв", L""}); return None(); },
       L"setRowDescriptions([BSTR:Янв, BSTR:])", L""});
  add({L"setColumnDescriptions", {},
       [](Ctx& c) { c.As<otk::ChartDataArray>().setColumnDescriptions({}); return None(); },
       L"setColumnDescriptions([])", L""});
  add({L"getDiagramType", otk::VStr(L"com.sun.star.chart.BarDiagram"),
       [](Ctx& c) { return R(c.As<otk::Diagram>().getDiagramType()); }, L"getDiagramType()",
       L"text:com.sun.star.chart.BarDiagram"});
  add({L"getDataRowProperties", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Diagram>().getDataRowProperties(2)); },
       L"getDataRowProperties(I4:2)", L"obj:child"});
  // The two indexes differ, so swapping them would show up as I4:1, I4:3 in the call text.
  add({L"getDataPointProperties", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::PieDiagram>().getDataPointProperties(3, 1)); },
       L"getDataPointProperties(I4:3, I4:1)", L"obj:child"});
  add({L"getWall", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::BarDiagram>().getWall()); },
       L"getWall()", L"obj:child"});
  add({L"getFloor", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::PieDiagram>().getFloor()); },
       L"getFloor()", L"obj:child"});
  add({L"getUpBar", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::StockDiagram>().getUpBar()); },
       L"getUpBar()", L"obj:child"});
  add({L"getDownBar", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::StockDiagram>().getDownBar()); }, L"getDownBar()",
       L"obj:child"});
  add({L"getMinMaxLine", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::StockDiagram>().getMinMaxLine()); }, L"getMinMaxLine()",
       L"obj:child"});
  add({L"getSecondaryXAxis", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::ChartTwoAxisXSupplier>().getSecondaryXAxis()); },
       L"getSecondaryXAxis()", L"obj:child"});
  add({L"getSecondaryYAxis", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::XYDiagram>().getSecondaryYAxis()); },
       L"getSecondaryYAxis()", L"obj:child"});
  // The size goes out as a Size struct with two I4 fields. Width 1 and Height 2 differ so that an
  // exchange of the two would be noticed.
  add({L"setSize", {}, [](Ctx& c) { c.As<otk::Diagram>().setSize({1, 2}); return None(); },
       L"setSize(Size{Width=I4:1,Height=I4:2})", L""});
  RunRows(rows);
}

// Goes through the X, Y and Z accessors for titles, axes and grids, spread over several diagram
// classes. The methods differ by little more than a letter, so the logged call is compared as well
// as the object: a getter that asked for the wrong axis would fail here.
TEST(ChartDocumentTest, AxisSuppliersCallTheirOwnLetters) {
  struct Case {
    std::function<std::wstring(Ctx&)> get;
    std::wstring call;
  } cases[] = {
      {[](Ctx& c) { return W(c, c.As<otk::AreaDiagram>().getXAxisTitle()); }, L"getXAxisTitle()"},
      {[](Ctx& c) { return W(c, c.As<otk::AreaDiagram>().getXAxis()); }, L"getXAxis()"},
      {[](Ctx& c) { return W(c, c.As<otk::BarDiagram>().getXMainGrid()); }, L"getXMainGrid()"},
      {[](Ctx& c) { return W(c, c.As<otk::LineDiagram>().getXHelpGrid()); }, L"getXHelpGrid()"},
      {[](Ctx& c) { return W(c, c.As<otk::NetDiagram>().getYAxisTitle()); }, L"getYAxisTitle()"},
      {[](Ctx& c) { return W(c, c.As<otk::NetDiagram>().getYAxis()); }, L"getYAxis()"},
      {[](Ctx& c) { return W(c, c.As<otk::StockDiagram>().getYMainGrid()); }, L"getYMainGrid()"},
      {[](Ctx& c) { return W(c, c.As<otk::XYDiagram>().getYHelpGrid()); }, L"getYHelpGrid()"},
      {[](Ctx& c) { return W(c, c.As<otk::BarDiagram>().getZAxisTitle()); }, L"getZAxisTitle()"},
      {[](Ctx& c) { return W(c, c.As<otk::BarDiagram>().getZAxis()); }, L"getZAxis()"},
      {[](Ctx& c) { return W(c, c.As<otk::AreaDiagram>().getZMainGrid()); }, L"getZMainGrid()"},
      {[](Ctx& c) { return W(c, c.As<otk::LineDiagram>().getZHelpGrid()); }, L"getZHelpGrid()"},
  };
  for (const Case& k : cases) {
    Ctx c;
    // Drops the closing "()" to get the member name: "getXAxis()" has ten characters, and the
    // first eight give "getXAxis".
    std::wstring member = k.call.substr(0, k.call.size() - 2);
    c.target->Answer(member, otk::VObj(c.child));
    EXPECT_EQ(k.get(c), L"obj:child");
    EXPECT_EQ(c.target->Log().back(), k.call);
    // This replaces the object answer given above for the same member. The second call must then
    // throw, so a caller never receives an empty wrapper from these getters.
    c.target->Answer(member, otk::VObj(nullptr));
    EXPECT_EQ(ErrorOf([&] { k.get(c); }), "null pointer") << member.c_str();
  }
}

// Checks that Create asks the chart document, not the service manager, for the new diagram. The
// document is the target object here, so createInstance has to appear in its log while the service
// manager records no calls.
TEST(ChartDocumentTest, DiagramsAreCreatedByTheChartDocument) {
  struct Case {
    // The lambdas return by value, so the dispatch reference stays valid after the temporary
    // diagram wrapper is destroyed.
    std::function<otk::DispatchRef(const otk::ChartDocument&, const otk::ServiceManager&)> make;
    std::wstring service;
  } cases[] = {
      {[](auto& d, auto& sm) { return otk::AreaDiagram::Create(d, sm).getDispatch(); }, L"AreaDiagram"},
      {[](auto& d, auto& sm) { return otk::BarDiagram::Create(d, sm).getDispatch(); }, L"BarDiagram"},
      {[](auto& d, auto& sm) { return otk::DonutDiagram::Create(d, sm).getDispatch(); }, L"DonutDiagram"},
      {[](auto& d, auto& sm) { return otk::LineDiagram::Create(d, sm).getDispatch(); }, L"LineDiagram"},
      {[](auto& d, auto& sm) { return otk::NetDiagram::Create(d, sm).getDispatch(); }, L"NetDiagram"},
      {[](auto& d, auto& sm) { return otk::PieDiagram::Create(d, sm).getDispatch(); }, L"PieDiagram"},
      {[](auto& d, auto& sm) { return otk::StockDiagram::Create(d, sm).getDispatch(); }, L"StockDiagram"},
      {[](auto& d, auto& sm) { return otk::XYDiagram::Create(d, sm).getDispatch(); }, L"XYDiagram"},
  };
  for (const Case& k : cases) {
    Ctx c;
    c.target->Answer(L"createInstance", otk::VObj(c.child));
    otk::ChartDocument chart(c.target, c.sm);
    EXPECT_EQ(k.make(chart, c.sm).get(), c.child);
    // The table holds only the last part of the service name. For "PieDiagram" the expected
    // argument is com.sun.star.chart.PieDiagram.
    EXPECT_EQ(c.target->Log().back(), L"createInstance(BSTR:com.sun.star.chart." + k.service + L")");
    EXPECT_TRUE(c.suite.serviceManager()->calls.empty());
  }
}

TEST(ChartDocumentTest, DataComesBackAsRowsOfDoubles) {
  Ctx c;
  otk::ChartDataArray data(c.target, c.sm);
  c.target->Answer(L"getData", otk::DoubleRowsToVariant({{1.5, 2}, {}, {3}}));
  // The row of 9 is there to be overwritten: getData must replace what the caller's variable held,
  // not append to it.
  otk::DoubleRows rows{{9}};
  data.getData(rows);
  EXPECT_EQ(rows, (otk::DoubleRows{{1.5, 2}, {}, {3}}));
  // An empty sequence is a valid answer and must clear the three rows left by the previous call.
  c.target->Answer(L"getData", otk::MakeVariantSequence({}));
  data.getData(rows);
  EXPECT_TRUE(rows.empty());
  // The nesting is right but the cell is an I4. Cells must arrive as doubles, so the integer is
  // rejected instead of being converted.
  c.target->Answer(L"getData", otk::MakeVariantSequence({otk::MakeVariantSequence({otk::VI4(1)})}));
  EXPECT_EQ(ErrorOf([&] { data.getData(rows); }), "false condition");
  c.target->Answer(L"getRowDescriptions", otk::StringsToVariant({L"a", L""}));
  std::vector<std::wstring> texts{L"old"};
  data.getRowDescriptions(texts);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"a", L""}));
  // Descriptions are just as strict: a number in the list is an error and is not turned into text.
  c.target->Answer(L"getColumnDescriptions", otk::MakeVariantSequence({otk::VI2(1)}));
  EXPECT_EQ(ErrorOf([&] { data.getColumnDescriptions(texts); }), "false condition");
  EXPECT_EQ(otk::VariantToDoubles(otk::DoublesToVariant({0.25, -1})), (std::vector<double>{0.25, -1}));
}

// Separates the two ways an answer can be unusable. An object variant holding null fails the
// pointer check, while a string fails the type check before any pointer is looked at.
TEST(ChartDocumentTest, GetDiagramRequiresAnObject) {
  Ctx c;
  c.target->Answer(L"getDiagram", otk::VObj(nullptr));
  EXPECT_EQ(ErrorOf([&] { c.As<otk::ChartDocument>().getDiagram(); }), "null pointer");
  c.target->Answer(L"getDiagram", otk::VStr(L"x"));
  EXPECT_EQ(ErrorOf([&] { c.As<otk::ChartDocument>().getDiagram(); }), "false condition");
}

// --- configuration ------------------------------------------------------------------------

TEST(ConfigurationTest, NodesOpenWithTheirArguments) {
  // Follows a node from opening to committing. The provider object creates nodes and the child
  // object plays both the read-only and the updatable node, so calls that open nodes and calls
  // made on nodes land in separate logs.
  Ctx c;
  RecordingObject* provider = c.suite.New(L"provider");
  c.suite.Provide(L"com.sun.star.configuration.ConfigurationProvider", provider);
  provider->Answer(L"createInstanceWithArguments", otk::VObj(c.child));
  otk::ConfigurationProvider config = otk::ConfigurationProvider::Create(c.sm);
  EXPECT_EQ(config.getDispatch().get(), provider);
  otk::NameAccess node = config.createConfigurationAccess(L"/org.openoffice.Setup/Product");
  EXPECT_EQ(node.getDispatch().get(), c.child);
  // The node wrapper must carry on the service manager given to the provider.
  EXPECT_EQ(node.getServiceManager().get(), c.sm.get());
  EXPECT_EQ(provider->Log().back(),
            L"createInstanceWithArguments(BSTR:com.sun.star.configuration.ConfigurationAccess, "
            L"[PropertyValue{Name=BSTR:nodepath,Value=BSTR:/org.openoffice.Setup/Product}])");
  // Opening for update sends a second property, enableasync, set to false. The read-only call
  // above sends nodepath alone.
  otk::ConfigurationUpdateAccess update =
      config.createConfigurationUpdateAccess(L"/org.openoffice.Office.Writer/Table/Input");
  EXPECT_EQ(provider->Log().back(),
            L"createInstanceWithArguments(BSTR:com.sun.star.configuration.ConfigurationUpdateAccess, "
            L"[PropertyValue{Name=BSTR:nodepath,Value=BSTR:/org.openoffice.Office.Writer/Table/Input}, "
            L"PropertyValue{Name=BSTR:enableasync,Value=BOOL:0}])");
  c.child->Know(L"setPropertyValue").Know(L"commitChanges");
  // Answers are used up in order: true before the commit, false after it, and an I4 for the third
  // call. That last one must raise an error, since zero is not accepted as a false boolean.
  c.child->AnswerSeq(L"hasPendingChanges", {otk::VBool(true), otk::VBool(false), otk::VI4(0)});
  otk::SetBoolProperty(update, L"NumberRecognition", false);
  EXPECT_TRUE(update.hasPendingChanges());
  update.commitChanges();
  EXPECT_FALSE(update.hasPendingChanges());
  EXPECT_EQ(ErrorOf([&] { update.hasPendingChanges(); }), "false condition");
  // The full log fixes the order of the calls. It has three hasPendingChanges entries because the
  // failing call was sent too; only its answer was refused.
  EXPECT_EQ(c.child->Log(), (std::vector<std::wstring>{
                                L"setPropertyValue(BSTR:NumberRecognition, BOOL:0)",
                                L"hasPendingChanges()", L"commitChanges()", L"hasPendingChanges()",
                                L"hasPendingChanges()"}));
  provider->Answer(L"createInstanceWithArguments", otk::VObj(nullptr));
  EXPECT_EQ(ErrorOf([&] { config.createConfigurationAccess(L"/x"); }), "null pointer");
}

// --- graphics -----------------------------------------------------------------------------

TEST(GraphicsTest, ProviderQueriesAndStoresWithMediaDescriptors) {
  Ctx c;
  RecordingObject* provider = c.suite.New(L"provider");
  RecordingObject* factory = c.suite.New(L"factory");
  factory->Answer(L"createInstance", otk::VObj(provider));
  // The two managers have different roles: the second one creates the provider, while the first is
  // the one the wrapper keeps and returns from getServiceManager.
  otk::GraphicProvider graphics =
      otk::GraphicProvider::Create(c.sm, otk::ServiceManager(factory));
  EXPECT_TRUE(graphics.IsValid());
  EXPECT_EQ(factory->Log().back(), L"createInstance(BSTR:com.sun.star.graphic.GraphicProvider)");
  EXPECT_EQ(graphics.getServiceManager().get(), c.sm.get());

  provider->Answer(L"queryGraphic", otk::VObj(c.child)).Know(L"storeGraphic");
  otk::PropertyValues media;
  // The path becomes a file URL with forward slashes, and "#" is written as %23. Left as it is,
  // "#" would begin a URL fragment and cut the file name to "a".
  media.emplace_back(L"URL", otk::VStr(otk::PathToFileURL(L"C:\\img\\a#1.png")));
  otk::Graphic graphic = graphics.queryGraphic(media);
  EXPECT_TRUE(graphic.IsValid());
  EXPECT_EQ(provider->Log().back(),
            L"queryGraphic([PropertyValue{Name=BSTR:URL,Value=BSTR:file:///C:/img/a%231.png}])");
  // An empty descriptor is still passed as an empty array argument.
  graphics.queryGraphic({});
  EXPECT_EQ(provider->Log().back(), L"queryGraphic([])");
  graphics.storeGraphic(graphic, media);
  EXPECT_EQ(provider->Log().back(),
            L"storeGraphic(obj:child, [PropertyValue{Name=BSTR:URL,Value=BSTR:file:///C:/img/a%231.png}])");
  provider->Answer(L"queryGraphic", otk::VObj(nullptr));
  EXPECT_EQ(ErrorOf([&] { graphics.queryGraphic(media); }), "null pointer");

  // The type must arrive as an unsigned byte. The same number 2 sent as an I2 below is refused.
  c.child->Answer(L"getType", otk::VUI1(2));
  EXPECT_EQ(graphic.getType(), 2);
  c.child->Answer(L"getType", otk::VI2(2));
  EXPECT_EQ(ErrorOf([&] { graphic.getType(); }), "false condition");

  // A default wrapper and one built on a null dispatch can both be asked IsValid without throwing,
  // which lets callers test for a picture before using it.
  otk::Graphic empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_FALSE(empty.getDispatch());
  EXPECT_FALSE(otk::GraphicProvider(nullptr, c.sm).IsValid());
}

// Covers two ways a suite can lack the provider: createInstance returns null, or the call itself
// fails. LoadGraphic must turn both into an invalid Graphic without letting an exception out, so a
// picture that can't be loaded doesn't stop the caller.
TEST(GraphicsTest, APictureIsLeftOutWhenTheSuiteHasNoGraphicProvider) {
  Ctx c;
  wchar_t self[MAX_PATH] = {};
  // The running program's own path is used so that a missing file can't be the reason for the
  // empty result.
  GetModuleFileNameW(nullptr, self, MAX_PATH);  // a file that exists
  RecordingObject* none = c.suite.New(L"none");
  none->Answer(L"createInstance", otk::VObj(nullptr));
  RecordingObject* refusing = c.suite.New(L"refusing");
  refusing->Fail(L"createInstance", L"no such service", -1);
  for (RecordingObject* factory : {none, refusing}) {
    otk::Graphic graphic;
    EXPECT_NO_THROW(graphic = tblx::LoadGraphic(otk::ServiceManager(factory), self)) << factory->label();
    EXPECT_FALSE(graphic.IsValid()) << factory->label();
    // Stops the test here if nothing was logged, because back() on an empty log is undefined.
    ASSERT_FALSE(factory->Log().empty());
    EXPECT_EQ(factory->Log().back(), L"createInstance(BSTR:com.sun.star.graphic.GraphicProvider)");
  }
}

}  // namespace
