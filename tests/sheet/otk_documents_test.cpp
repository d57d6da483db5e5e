// Number formats, and the desktop, frames, documents and dispatch wrappers.
#include <gtest/gtest.h>

#include "otk_call_table.h"
#include "sheet/otk/desktop.h"
#include "sheet/otk/number_formats.h"

using namespace otktest;

namespace {

// Checks the number format, desktop, frame, document and dispatch wrappers by comparing the calls
// they send, as text, with what is expected. Tables of rows cover plain calls, and separate tests
// cover what a row can't show: structs filled in by the suite, reference counts, null frames and
// failed calls. The locale texts and locale values declared first are shared by the number format
// tests and have to agree field by field. In the tests that call Create, the service must be
// provided under its name beforehand.
const std::wstring kRu = L"Locale{Language=BSTR:ru,Country=BSTR:RU,Variant=BSTR:}";
const std::wstring kEn = L"Locale{Language=BSTR:en,Country=BSTR:US,Variant=BSTR:}";
const otk::Locale ru(L"ru", L"RU", L"");
const otk::Locale en(L"en", L"US", L"");

// Gives the supplier interface a concrete wrapper class, so that c.As and c.Child can build one
// from a recording object. ObjectHolder is a virtual base, which lets it be shared with other
// bases that inherit it virtually instead of being held twice.
class FormatsSupplier : public otk::XNumberFormatsSupplier, public virtual otk::ObjectHolder {
  OTK_WRAPPER(FormatsSupplier)
};

TEST(NumberFormatsTest, EachMethodSendsItsArgumentsAndTypes) {
  using F = otk::NumberFormats;
  using N = otk::NumberFormatter;
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  add({L"getNumberFormats", ChildObject(),
       [](Ctx& c) { return W(c, c.As<FormatsSupplier>().getNumberFormats()); },
       L"getNumberFormats()", L"obj:child"});
  add({L"getNumberFormatSettings", ChildObject(),
       [](Ctx& c) { return W(c, c.As<FormatsSupplier>().getNumberFormatSettings()); },
       L"getNumberFormatSettings()", L"obj:child"});
  add({L"getByKey", ChildObject(), [](Ctx& c) { return W(c, c.As<F>().getByKey(106)); },
       L"getByKey(I4:106)", L"obj:child"});
  // The caller passes two arguments but three go out: the trailing BOOL:0 is supplied by the
  // wrapper. The first argument leaves as an I2, so an I4 there would fail the comparison.
  add({L"queryKeys", otk::MakeVariantSequence({otk::VI4(1), otk::VI4(5)}),
       [](Ctx& c) { return R(c.As<F>().queryKeys(2, ru)); },
       L"queryKeys(I2:2, " + kRu + L", BOOL:0)", L"[1, 5]", Check::kNone});
  // No matching keys is an ordinary result and gives an empty list, not an error.
  add({L"queryKeys", otk::MakeVariantSequence({}),
       [](Ctx& c) { return R(c.As<F>().queryKeys(2, ru)); },
       L"queryKeys(I2:2, " + kRu + L", BOOL:0)", L"[]", Check::kNone});
  // The answer -1 must reach the caller unchanged as an int. The wrapper doesn't treat a negative
  // key as a failure, so callers have to test for it.
  add({L"queryKey", otk::VI4(-1), [](Ctx& c) { return R(c.As<F>().queryKey(L"0.00", ru)); },
       L"queryKey(BSTR:0.00, " + kRu + L", BOOL:0)", L"int:-1"});
  add({L"addNew", otk::VI4(170), [](Ctx& c) { return R(c.As<F>().addNew(L"ДД.ММ.ГГГГ", ru)); },
       L"addNew(BSTR:ДД.ММ.ГГГГ, " + kRu + L")", L"int:170"});
  // Two different locales are used so that exchanging them would change the call text: en goes
  // first and ru second.
  add({L"addNewConverted", otk::VI4(171),
       [](Ctx& c) { return R(c.As<F>().addNewConverted(L"0.0", en, ru)); },
       L"addNewConverted(BSTR:0.0, " + kEn + L", " + kRu + L")", L"int:171"});
  add({L"removeByKey", {}, [](Ctx& c) { c.As<F>().removeByKey(7); return None(); },
       L"removeByKey(I4:7)", L""});
  // Mixes argument types to fix their order and width. True is sent as -1, the COM value for a
  // true boolean, and false as 0, while 2 and 1 leave as I2 although the leading key is an I4.
  add({L"generateFormat", otk::VStr(L"#,##0.00"),
       [](Ctx& c) { return R(c.As<F>().generateFormat(0, ru, true, false, 2, 1)); },
       L"generateFormat(I4:0, " + kRu + L", BOOL:-1, BOOL:0, I2:2, I2:1)", L"text:#,##0.00"});
  add({L"getStandardFormat", otk::VI4(36),
       [](Ctx& c) { return R(c.As<F>().getStandardFormat(2, ru)); },
       L"getStandardFormat(I2:2, " + kRu + L")", L"int:36"});
  add({L"getFormatIndex", otk::VI4(4), [](Ctx& c) { return R(c.As<F>().getFormatIndex(3, ru)); },
       L"getFormatIndex(I2:3, " + kRu + L")", L"int:4"});
  add({L"isTypeCompatible", otk::VBool(true),
       [](Ctx& c) { return R(c.As<F>().isTypeCompatible(2, 4)); },
       L"isTypeCompatible(I2:2, I2:4)", L"true"});
  // The first argument is an I4 here but an I2 in getFormatIndex and getStandardFormat above, so
  // the signatures can't be treated as alike.
  add({L"getFormatForLocale", otk::VI4(9),
       [](Ctx& c) { return R(c.As<F>().getFormatForLocale(8, ru)); },
       L"getFormatForLocale(I4:8, " + kRu + L")", L"int:9"});
  // The supplier is passed as an object argument, so the formatter receives the same child object
  // that the supplier wrapper holds.
  add({L"attachNumberFormatsSupplier", {},
       [](Ctx& c) { c.As<N>().attachNumberFormatsSupplier(c.Child<FormatsSupplier>()); return None(); },
       L"attachNumberFormatsSupplier(obj:child)", L""});
  add({L"detectNumberFormat", otk::VI4(5),
       [](Ctx& c) { return R(c.As<N>().detectNumberFormat(0, L"1,5")); },
       L"detectNumberFormat(I4:0, BSTR:1,5)", L"int:5"});
  add({L"convertStringToNumber", otk::VR8(1.5),
       [](Ctx& c) { return R(c.As<N>().convertStringToNumber(0, L"1,5")); },
       L"convertStringToNumber(I4:0, BSTR:1,5)", L"R8:1.5"});
  add({L"convertNumberToString", otk::VStr(L"1,5"),
       [](Ctx& c) { return R(c.As<N>().convertNumberToString(0, 1.5)); },
       L"convertNumberToString(I4:0, R8:1.5)", L"text:1,5"});
  // The value and the fallback arguments differ in type, R8 and I4, so the literal -2.0 must stay
  // a double even though it prints as -2.
  add({L"queryColorForNumber", otk::VI4(255),
       [](Ctx& c) { return R(c.As<N>().queryColorForNumber(1, -2.0, 0)); },
       L"queryColorForNumber(I4:1, R8:-2, I4:0)", L"int:255"});
  add({L"formatString", otk::VStr(L"x"), [](Ctx& c) { return R(c.As<N>().formatString(1, L"x")); },
       L"formatString(I4:1, BSTR:x)", L"text:x"});
  add({L"queryColorForString", otk::VI4(1),
       [](Ctx& c) { return R(c.As<N>().queryColorForString(1, L"x", 7)); },
       L"queryColorForString(I4:1, BSTR:x, I4:7)", L"int:1"});
  // The integer literal 2 must be sent as an R8, while the key before it stays an I4.
  add({L"getInputString", otk::VStr(L"2"), [](Ctx& c) { return R(c.As<N>().getInputString(1, 2)); },
       L"getInputString(I4:1, R8:2)", L"text:2"});
  add({L"convertNumberToPreviewString", otk::VStr(L"2,00"),
       [](Ctx& c) { return R(c.As<N>().convertNumberToPreviewString(L"0.00", 2, ru, true)); },
       L"convertNumberToPreviewString(BSTR:0.00, R8:2, " + kRu + L", BOOL:-1)", L"text:2,00"});
  add({L"queryPreviewColorForNumber", otk::VI4(3),
       [](Ctx& c) { return R(c.As<N>().queryPreviewColorForNumber(L"0", 2, ru, false, 9)); },
       L"queryPreviewColorForNumber(BSTR:0, R8:2, " + kRu + L", BOOL:0, I4:9)", L"int:3"});
  RunRows(rows);
}

TEST(NumberFormatsTest, LocalesTravelAsStructsAndComeBackField­ByField) {
  Ctx c;
  // A default locale still writes its three fields as empty strings, so the suite gets a complete
  // struct and not one with unset members.
  otk::DispatchRef empty = otk::MakeLocaleStruct(c.sm, otk::Locale());
  EXPECT_EQ(DescribeValue(otk::VObj(empty.get())),
            L"Locale{Language=BSTR:,Country=BSTR:,Variant=BSTR:}");
  otk::DispatchRef made = otk::MakeLocaleStruct(c.sm, ru);
  otk::Locale back = otk::ReadLocale(c.sm, made.get());
  EXPECT_EQ(back.Language, L"ru");
  EXPECT_EQ(back.Country, L"RU");
  // The struct made last is the one behind "made", so this spoils its Country field in place.
  // ReadLocale must then refuse the number instead of converting it to text.
  c.suite.structs.back()->fields[L"Country"] = otk::VI4(7);
  EXPECT_EQ(ErrorOf([&] { otk::ReadLocale(c.sm, made.get()); }), "false condition");
  // A rejected format code names "addNew".
  c.target->Fail(L"addNew", L"bad format", 0);
  // COM stores arguments in reverse, so a reported index of 0 means the last one. With two
  // arguments, that is argument 2 in the message, the locale.
  EXPECT_EQ(ErrorOf([&] { c.As<otk::NumberFormats>().addNew(L"[", ru); }),
            SystemText(DISP_E_EXCEPTION) + " addNew:  bad format at argument 2");
}

TEST(NumberFormatsTest, FormatterCreateReplacesTheInstanceAndKeepsOneServiceManagerReference) {
  Ctx c;
  RecordingObject* first = c.suite.New(L"formatter1");
  RecordingObject* second = c.suite.New(L"formatter2");
  // Counted before the formatter takes its own reference, so the check at the end can tell one
  // held reference from two.
  LONG smRefs = c.suite.serviceManager()->refs();
  otk::NumberFormatter formatter;
  c.suite.Provide(L"com.sun.star.util.NumberFormatter", first);
  formatter.Create(c.sm);
  EXPECT_EQ(formatter.getDispatch().get(), first);
  c.suite.Provide(L"com.sun.star.util.NumberFormatter", second);
  // Read after the second formatter has been provided. A reference the suite may give up when it
  // switches objects is therefore already gone, and the drop of one measured below belongs to
  // Create.
  LONG firstRefs = first->refs();
  formatter.Create(c.sm);
  EXPECT_EQ(formatter.getDispatch().get(), second);
  EXPECT_EQ(first->refs(), firstRefs - 1);
  // After two Create calls the count is up by one, not two: a repeated Create must not leave an
  // extra reference behind, or the service manager would never be released.
  EXPECT_EQ(c.suite.serviceManager()->refs(), smRefs + 1);
  EXPECT_EQ(c.suite.serviceManager()->Log().back(),
            L"createInstance(BSTR:com.sun.star.util.NumberFormatter)");
}

// --- desktop, frames, documents ----------------------------------------------------

TEST(DesktopTest, EachMethodSendsItsArgumentsAndTypes) {
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  // Zero flags and an empty property list are both sent explicitly, so the call has four arguments
  // even when the caller has no options.
  add({L"loadComponentFromURL", ChildObject(),
       [](Ctx& c) {
         return W(c, c.As<otk::Desktop>().loadComponentFromURL(L"private:factory/scalc", L"_blank",
                                                               0, {}));
       },
       L"loadComponentFromURL(BSTR:private:factory/scalc, BSTR:_blank, I4:0, [])", L"obj:child"});
  add({L"loadComponentFromURL", ChildObject(),
       [](Ctx& c) {
         // The properties must keep the order in which they were added. The URL keeps its Cyrillic
         // folder name as it is, with only the backslashes turned into slashes and the file prefix
         // added.
         otk::PropertyValues args;
         args.emplace_back(L"AsTemplate", otk::VBool(true));
         args.emplace_back(L"Hidden", otk::VBool(false));
         return W(c, c.As<otk::Desktop>().loadComponentFromURL(
                         otk::PathToFileURL(L"C:\\Шаблоны\\a.ots"), L"_blank", 8, args));
       },
       L"loadComponentFromURL(BSTR:file:///C:/Шаблоны/a.ots, BSTR:_blank, I4:8, "
       L"[PropertyValue{Name=BSTR:AsTemplate,Value=BOOL:-1}, "
       L"PropertyValue{Name=BSTR:Hidden,Value=BOOL:0}])",
       L"obj:child"});
  // Null is an allowed answer here, as it is for getFrame and getSelection below, so the row uses
  // kObjectOrNull. Callers must test the result before using it.
  add({L"getCurrentFrame", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Desktop>().getCurrentFrame()); }, L"getCurrentFrame()",
       L"obj:child", Check::kObjectOrNull});
  add({L"setVisible", {}, [](Ctx& c) { c.As<otk::Window>().setVisible(true); return None(); },
       L"setVisible(BOOL:-1)", L""});
  add({L"setEnable", {}, [](Ctx& c) { c.As<otk::Window>().setEnable(false); return None(); },
       L"setEnable(BOOL:0)", L""});
  add({L"setFocus", {}, [](Ctx& c) { c.As<otk::Window>().setFocus(); return None(); },
       L"setFocus()", L""});
  add({L"getContainerWindow", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Frame>().getContainerWindow()); },
       L"getContainerWindow()", L"obj:child"});
  add({L"activate", {}, [](Ctx& c) { c.As<otk::Frame>().activate(); return None(); },
       L"activate()", L""});
  add({L"deactivate", {}, [](Ctx& c) { c.As<otk::Frame>().deactivate(); return None(); },
       L"deactivate()", L""});
  add({L"isActive", otk::VBool(true), [](Ctx& c) { return R(c.As<otk::Frame>().isActive()); },
       L"isActive()", L"true"});
  add({L"getURL", otk::VStr(L"file:///a"), [](Ctx& c) { return R(c.As<otk::Document>().getURL()); },
       L"getURL()", L"text:file:///a"});
  add({L"lockControllers", {}, [](Ctx& c) { c.As<otk::Document>().lockControllers(); return None(); },
       L"lockControllers()", L""});
  add({L"unLockControllers", {},
       [](Ctx& c) { c.As<otk::Document>().unLockControllers(); return None(); },
       L"unLockControllers()", L""});
  add({L"hasControllersLocked", otk::VBool(false),
       [](Ctx& c) { return R(c.As<otk::Document>().hasControllersLocked()); },
       L"hasControllersLocked()", L"false"});
  add({L"getCurrentController", ChildObject(),
       [](Ctx& c) { return W(c, c.As<otk::Document>().getCurrentController()); },
       L"getCurrentController()", L"obj:child"});
  add({L"isModified", otk::VBool(true), [](Ctx& c) { return R(c.As<otk::Document>().isModified()); },
       L"isModified()", L"true"});
  add({L"setModified", {}, [](Ctx& c) { c.As<otk::Document>().setModified(false); return None(); },
       L"setModified(BOOL:0)", L""});
  add({L"store", {}, [](Ctx& c) { c.As<otk::Document>().store(); return None(); }, L"store()",
       L""});
  add({L"storeAsURL", {},
       [](Ctx& c) {
         otk::PropertyValues args;
         args.emplace_back(L"FilterName", otk::VStr(L"calc8"));
         c.As<otk::Document>().storeAsURL(L"file:///C:/a.ods", args);
         return None();
       },
       L"storeAsURL(BSTR:file:///C:/a.ods, [PropertyValue{Name=BSTR:FilterName,Value=BSTR:calc8}])",
       L""});
  // Storing without options sends an empty array in place of the property list.
  add({L"storeToURL", {},
       [](Ctx& c) { c.As<otk::Document>().storeToURL(L"file:///C:/a.pdf", {}); return None(); },
       L"storeToURL(BSTR:file:///C:/a.pdf, [])", L""});
  add({L"hasLocation", otk::VBool(false), [](Ctx& c) { return R(c.As<otk::Document>().hasLocation()); },
       L"hasLocation()", L"false"});
  // An empty location is returned as an empty string and isn't an error.
  add({L"getLocation", otk::VStr(L""), [](Ctx& c) { return R(c.As<otk::Document>().getLocation()); },
       L"getLocation()", L"text:"});
  // The wrapper's close takes no argument but sends true to the document, so the boolean can't be
  // chosen through this method.
  add({L"close", {}, [](Ctx& c) { c.As<otk::Document>().close(); return None(); },
       L"close(BOOL:-1)", L""});
  add({L"getFrame", ChildObject(), [](Ctx& c) { return W(c, c.As<otk::Controller>().getFrame()); },
       L"getFrame()", L"obj:child", Check::kObjectOrNull});
  add({L"select", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::Controller>().select(c.Child<otk::Document>())); },
       L"select(obj:child)", L"true"});
  add({L"getSelection", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::Controller>().getSelection()); }, L"getSelection()",
       L"obj:child", Check::kObjectOrNull});
  add({L"executeDispatch", otk::VBool(true),
       [](Ctx& c) {
         // The wrapper adds an argument of its own: I4:0 goes between the empty target name and
         // the property list, making five in all. The result is handed back as the raw variant,
         // which is why the row expects BOOL:-1 and not "true".
         otk::PropertyValues args;
         args.emplace_back(L"Flags", otk::VStr(L"SVD"));
         return R(c.As<otk::DispatchHelper>().executeDispatch(c.Child<otk::Frame>(),
                                                              L".uno:InsertContents", L"", args));
       },
       L"executeDispatch(obj:child, BSTR:.uno:InsertContents, BSTR:, I4:0, "
       L"[PropertyValue{Name=BSTR:Flags,Value=BSTR:SVD}])",
       L"BOOL:-1", Check::kNone});
  RunRows(rows);
}

// A missing frame is reported through IsNull and not by an exception. The error comes only when a
// method is called on the empty wrapper, so code that skips the IsNull test fails at its first
// call.
TEST(DesktopTest, NoFrameGivesAnEmptyWrapperWhoseCallsFail) {
  Ctx c;
  c.target->Answer(L"getCurrentFrame", otk::VObj(nullptr));
  otk::Frame frame = c.As<otk::Desktop>().getCurrentFrame();
  EXPECT_TRUE(frame.IsNull());
  EXPECT_EQ(ErrorOf([&] { frame.activate(); }), "null pointer");
}

// Calls Create twice on one desktop. The second call must bind the new object, release the old one
// exactly once and still leave just one reference to the service manager.
TEST(DesktopTest, CreateBindsANewDesktopAndKeepsOneServiceManagerReference) {
  Ctx c;
  RecordingObject* first = c.suite.New(L"desktop1");
  RecordingObject* second = c.suite.New(L"desktop2");
  LONG smRefs = c.suite.serviceManager()->refs();
  otk::Desktop desktop;
  EXPECT_TRUE(desktop.IsNull());
  c.suite.Provide(L"com.sun.star.frame.Desktop", first);
  desktop.Create(c.sm);
  c.suite.Provide(L"com.sun.star.frame.Desktop", second);
  // Taken once the suite has switched to the second desktop, so only the reference dropped by
  // Create counts in the comparison.
  LONG firstRefs = first->refs();
  desktop.Create(c.sm);
  EXPECT_EQ(desktop.getDispatch().get(), second);
  EXPECT_EQ(first->refs(), firstRefs - 1);
  EXPECT_EQ(c.suite.serviceManager()->refs(), smRefs + 1);

  otk::DispatchHelper helper;
  c.suite.Provide(L"com.sun.star.frame.DispatchHelper", first);
  helper.Create(c.sm);
  EXPECT_EQ(helper.getDispatch().get(), first);
  EXPECT_EQ(c.suite.serviceManager()->Log().back(),
            L"createInstance(BSTR:com.sun.star.frame.DispatchHelper)");
}

TEST(DesktopTest, RejectedLoadNamesTheMethod) {
  Ctx c;
  // An index of -1 names no argument, so the message ends after the description, without the "at
  // argument" part that a valid index adds.
  c.target->Fail(L"loadComponentFromURL", L"cannot open", -1);
  EXPECT_EQ(ErrorOf([&] { c.As<otk::Desktop>().loadComponentFromURL(L"file:///x", L"_blank", 0, {}); }),
            SystemText(DISP_E_EXCEPTION) + " loadComponentFromURL:  cannot open");
}

// Checks that a URL is sent as a struct, changed by the called object and copied back into the
// caller's record. The later calls reuse the same url, so values filled in by one call must be
// sent out with the next.
TEST(DesktopTest, UrlStructsGoOutAndComeBackFieldByField) {
  Ctx c;
  otk::URL url;
  url.Complete = L".uno:Copy";
  // Acts as the transformer: it writes two fields into the struct it was given and answers true.
  // The cast is unchecked, so the first argument must be a struct made by the suite's recording
  // objects.
  c.target->Handle(L"parseStrict", [](const RecordedCall& call, VARIANT* result) {
    auto* made = static_cast<RecordingObject*>(V_DISPATCH(&call.args.at(0)));
    made->fields[L"Protocol"] = otk::VStr(L".uno:");
    made->fields[L"Path"] = otk::VStr(L"Copy");
    V_VT(result) = VT_BOOL;
    V_BOOL(result) = VARIANT_TRUE;
    return S_OK;
  });
  EXPECT_TRUE(c.As<otk::URLTransformer>().parseStrict(url));
  EXPECT_EQ(url.Protocol, L".uno:");
  EXPECT_EQ(url.Path, L"Copy");
  // Complete was not touched by the handler, so the copy back must return the value that was sent.
  EXPECT_EQ(url.Complete, L".uno:Copy");
  // Eleven writes, with Port seventh at index 6, fix both the number and the order of the fields.
  // Reading the struct back must add no writes.
  EXPECT_EQ(c.suite.structs.back()->puts.size(), 11u);
  EXPECT_EQ(c.suite.structs.back()->puts[6].first, L"Port");

  // The record is copied back before the result's type is tested.
  c.target->Handle(L"assemble", [](const RecordedCall& call, VARIANT* result) {
    auto* made = static_cast<RecordingObject*>(V_DISPATCH(&call.args.at(0)));
    made->fields[L"Mark"] = otk::VStr(L"m");
    // The I4 is the wrong type on purpose, while the Mark field above it is valid. The call must
    // throw, yet Mark has to be in url afterwards, so a caller that catches the error may find its
    // record changed.
    V_VT(result) = VT_I4;
    V_I4(result) = 1;
    return S_OK;
  });
  EXPECT_EQ(ErrorOf([&] { c.As<otk::URLTransformer>().assemble(url); }), "false condition");
  EXPECT_EQ(url.Mark, L"m");

  c.target->Answer(L"parseSmart", otk::VBool(false)).Answer(L"getPresentation", otk::VStr(L"p"));
  c.target->Know(L"dispatch");
  EXPECT_FALSE(c.As<otk::URLTransformer>().parseSmart(url, L"http:"));
  // The first 15 characters are "parseSmart(URL{", which shows that the struct is the first
  // argument without spelling out its fields.
  EXPECT_EQ(c.target->Log().back().substr(0, 15), L"parseSmart(URL{");
  EXPECT_EQ(c.As<otk::URLTransformer>().getPresentation(url, true), L"p");
  auto endsWith = [](const std::wstring& text, const std::wstring& end) {
    // The size test must come first. The subtraction is unsigned, so for a text shorter than the
    // ending it would wrap to a huge position and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  // Mark is the last field of the struct, so this ending shows that the "m" set during assemble
  // goes out again and that the true flag follows as -1.
  EXPECT_TRUE(endsWith(c.target->Log().back(), L"Mark=BSTR:m}, BOOL:-1)"));
  // The dispatch call gets the same filled struct and an empty property list, and returns nothing
  // to check.
  c.As<otk::AutoRecovery>().dispatch(url, {});
  EXPECT_TRUE(endsWith(c.target->Log().back(), L"Mark=BSTR:m}, [])"));
}

}  // namespace
