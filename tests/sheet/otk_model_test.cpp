// Struct and sequence values, the wrapper object model with property sets,
// and the collection, enumeration and search wrappers.
#include <gtest/gtest.h>

#include "otk_call_table.h"
#include "sheet/otk/collections.h"
#include "sheet/otk/object_model.h"
#include "sheet/otk/struct_values.h"

using namespace otktest;

namespace {

// The string pins the struct's type name and, for the fields, name, variant type and value
// together, so a field sent as I2 where I4 is expected fails the comparison even when the number
// is the same.
std::wstring Made(const otk::DispatchRef& made) { return DescribeValue(otk::VObj(made.get())); }

TEST(StructValuesTest, MakersPutEachFieldWithItsType) {
  Ctx c;
  EXPECT_EQ(Made(otk::MakePoint(c.sm, {1, -2})), L"Point{X=I4:1,Y=I4:-2}");
  EXPECT_EQ(Made(otk::MakeSize(c.sm, {15000, 9000})), L"Size{Width=I4:15000,Height=I4:9000}");
  EXPECT_EQ(Made(otk::MakeRectangle(c.sm, {1, 2, 3, 4})),
            L"Rectangle{X=I4:1,Y=I4:2,Width=I4:3,Height=I4:4}");
  // An empty initializer still puts all six fields, as zeros. Dots and Dashes go out as I2 while
  // the other four are I4, and ReadLineDash insists on the same split when it reads them back.
  EXPECT_EQ(Made(otk::MakeLineDash(c.sm, {})),
            L"LineDash{Style=I4:0,Dots=I2:0,DotLen=I4:0,Dashes=I2:0,DashLen=I4:0,Distance=I4:0}");
  EXPECT_EQ(Made(otk::MakeLineDash(c.sm, {1, 2, 3, 4, 5, 6})),
            L"LineDash{Style=I4:1,Dots=I2:2,DotLen=I4:3,Dashes=I2:4,DashLen=I4:5,Distance=I4:6}");
  EXPECT_EQ(Made(otk::MakePropertyValue(c.sm, L"FilterName", otk::VStr(L"calc_pdf_Export"))),
            L"PropertyValue{Name=BSTR:FilterName,Value=BSTR:calc_pdf_Export}");
  // Comparing the whole log shows that a maker asks the service manager for one struct per call,
  // in call order, and for nothing else. LineDash appears twice because it was made twice; there
  // is no reuse of an earlier struct.
  EXPECT_EQ(c.suite.serviceManager()->Log(),
            (std::vector<std::wstring>{L"Bridge_GetStruct(BSTR:com.sun.star.awt.Point)",
                                       L"Bridge_GetStruct(BSTR:com.sun.star.awt.Size)",
                                       L"Bridge_GetStruct(BSTR:com.sun.star.awt.Rectangle)",
                                       L"Bridge_GetStruct(BSTR:com.sun.star.drawing.LineDash)",
                                       L"Bridge_GetStruct(BSTR:com.sun.star.drawing.LineDash)",
                                       L"Bridge_GetStruct(BSTR:com.sun.star.beans.PropertyValue)"}));
  // The flags must equal a plain property put exactly. That holds here because the values are
  // numbers and strings; an object value takes the by-reference form, which the next test covers.
  for (RecordingObject* made : c.suite.structs)
    for (const RecordedCall& call : made->calls) EXPECT_EQ(call.flags, DISPATCH_PROPERTYPUT);
}

TEST(StructValuesTest, ObjectValuesArePutByReference) {
  Ctx c;
  otk::MakePropertyValue(c.sm, L"Model", otk::VObj(c.child));
  // The choice of put follows the variant type of each field's value: the string Name uses an
  // ordinary put, while the object in Value needs a putref. The struct is read through the suite's
  // list because the reference returned by the maker was dropped.
  EXPECT_EQ(c.suite.structs.back()->Log(),
            (std::vector<std::wstring>{L"put Name=BSTR:Model", L"putref Value=obj:child"}));
}

TEST(StructValuesTest, ReadersRequireTheExactFieldTypes) {
  Ctx c;
  RecordingObject* point = c.suite.NewStruct(L"com.sun.star.awt.Point");
  // The fields are stored directly, not through puts, so the log checked below holds the two reads
  // and nothing more.
  point->fields[L"X"] = otk::VI4(7);
  point->fields[L"Y"] = otk::VI4(-3);
  otk::Point read = otk::ReadPoint(c.sm, point);
  EXPECT_EQ(read.X, 7);
  EXPECT_EQ(read.Y, -3);
  EXPECT_EQ(point->Log(), (std::vector<std::wstring>{L"get X", L"get Y"}));
  // Same number, narrower type: I2:7 is refused although it would fit in the I4 field. Readers
  // check the variant type and do not convert, so a change to a maker's field type must be matched
  // in its reader.
  point->fields[L"X"] = otk::VI2(7);
  EXPECT_EQ(ErrorOf([&] { otk::ReadPoint(c.sm, point); }), "false condition");

  otk::DispatchRef dash = otk::MakeLineDash(c.sm, {1, 2, 3, 4, 5, 6});
  otk::LineDash back = otk::ReadLineDash(c.sm, dash.get());
  EXPECT_EQ(back.Style, 1);
  EXPECT_EQ(back.Dots, 2);
  EXPECT_EQ(back.Distance, 6);
  // The last struct in the suite's list is the one behind dash, since MakeLineDash was the latest
  // maker to run. Making another struct before this line would point the change below at the wrong
  // object.
  RecordingObject* wrongDash = c.suite.structs.back();
  // Dashes was put as I2:4; storing I4:4 keeps the value and changes only the type, which is
  // enough to make the whole read fail.
  wrongDash->fields[L"Dashes"] = otk::VI4(4);
  EXPECT_EQ(ErrorOf([&] { otk::ReadLineDash(c.sm, dash.get()); }), "false condition");

  // The temporary reference returned by MakeSize lives until the end of the full expression, so
  // the raw pointer stays valid while ReadSize uses it. Splitting this into two statements without
  // keeping the reference would leave the pointer without that owner.
  otk::Size size = otk::ReadSize(c.sm, otk::MakeSize(c.sm, {5, 6}).get());
  EXPECT_EQ(size.Width, 5);
  EXPECT_EQ(size.Height, 6);
  otk::Rectangle rect = otk::ReadRectangle(c.sm, otk::MakeRectangle(c.sm, {1, 2, 3, 4}).get());
  EXPECT_EQ(rect.Height, 4);
}

TEST(StructValuesTest, SequencesAreZeroBasedArraysOfVariants) {
  Ctx c;
  otk::PropertyValues pairs;
  pairs.emplace_back(L"a", otk::VI4(1));
  pairs.emplace_back(L"b", otk::VBool(false));
  otk::Variant sequence = otk::MakePropertyValueSequence(c.sm, pairs);
  // The elements are variants even though these are all objects, which lets one sequence mix
  // types, as the R8 and BSTR pair further down does.
  EXPECT_EQ(sequence.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(DescribeValue(sequence),
            L"[PropertyValue{Name=BSTR:a,Value=I4:1}, PropertyValue{Name=BSTR:b,Value=BOOL:0}]");
  // No pairs must still give an array of variants with zero elements, not an empty variant, so the
  // receiver sees a sequence in both cases.
  otk::Variant empty = c.sm.MakePropertyValueArray({});
  EXPECT_EQ(empty.vt, VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(DescribeValue(empty), L"[]");
  EXPECT_EQ(DescribeValue(otk::MakeVariantSequence({otk::VR8(0.5), otk::VStr(L"x")})),
            L"[R8:0.5, BSTR:x]");
  // Nested: an array of row arrays.
  otk::Variant rows = otk::MakeVariantSequence(
      {otk::MakeVariantSequence({otk::VI4(1)}), otk::MakeVariantSequence({})});
  // An inner row without cells stays an array in its own slot. The outer sequence keeps two
  // elements, so row positions do not shift when a row is empty.
  EXPECT_EQ(DescribeValue(rows), L"[[I4:1], []]");
}

TEST(StructValuesTest, FactoryAndFieldFailures) {
  Ctx c;
  // A default-constructed service manager holds no object, so the maker fails before any struct
  // exists.
  EXPECT_EQ(ErrorOf([] { otk::MakePoint(otk::ServiceManager(), {1, 2}); }), "null pointer");
  RecordingObject* broken = c.suite.New(L"broken");
  // X is accepted and Y is rejected, so the failure comes midway through filling the struct. The
  // error has to name Y, the field that was refused. The argument index of -1 means no position is
  // reported, and the text ends without an argument suffix.
  broken->Know(L"X").Fail(L"Y", L"read-only", -1);
  c.suite.serviceManager()->Handle(L"Bridge_GetStruct", [&](const RecordedCall&, VARIANT* r) {
    // The caller owns the reference in the result variant and releases it, so the handler has to
    // add one before handing out the pointer. Without it, that release would take away a reference
    // the test did not give.
    broken->AddRef();
    V_VT(r) = VT_DISPATCH;
    V_DISPATCH(r) = broken;
    return S_OK;
  });
  EXPECT_EQ(ErrorOf([&] { otk::MakePoint(c.sm, {1, 2}); }),
            SystemText(DISP_E_EXCEPTION) + " set prop: Y:  read-only");
  // The rejection replaces the handler installed above for the same name. Index 0 of a
  // one-argument call is reported as argument 1.
  c.suite.serviceManager()->Fail(L"Bridge_GetStruct", L"unknown type", 0);
  EXPECT_EQ(ErrorOf([&] { otk::MakeSize(c.sm, {1, 2}); }),
            SystemText(DISP_E_EXCEPTION) + " Bridge_GetStruct:  unknown type at argument 1");
}

// --- object model ---------------------------------------------------------------

TEST(ObjectModelTest, WrappersHoldOneReferenceEachAndCopiesAreIndependent) {
  Ctx c;
  // Baselines are taken before any wrapper exists, so the checks below compare differences and do
  // not depend on how many references the fixture itself holds.
  LONG objectRefs = c.target->refs();
  LONG smRefs = c.suite.serviceManager()->refs();
  c.target->Answer(L"getCount", otk::VI4(2));
  {
    // Kept on the heap so the original can be destroyed while its copy is still in scope.
    auto first = std::make_unique<otk::IndexAccess>(c.target, c.sm);
    EXPECT_EQ(c.target->refs(), objectRefs + 1);
    EXPECT_EQ(c.suite.serviceManager()->refs(), smRefs + 1);
    otk::IndexAccess copy(*first);
    // The copy takes its own reference on the object. That is what lets getCount succeed after the
    // original is gone.
    EXPECT_EQ(c.target->refs(), objectRefs + 2);
    first.reset();
    EXPECT_EQ(copy.getCount(), 2);
    // Another interface over the same object shares it.
    otk::NameAccess other(copy);
    // Building a wrapper of another interface from this one carries over both the object and the
    // service manager, with no call to the object to ask for the interface.
    EXPECT_EQ(other.getDispatch().get(), c.target);
    EXPECT_EQ(other.getServiceManager().get(), c.sm.get());
  }
  // By now the copy and the second interface have left scope, so both counts must be back at their
  // baselines; a higher count would mean a leaked reference and a lower one a double release.
  EXPECT_EQ(c.target->refs(), objectRefs);
  EXPECT_EQ(c.suite.serviceManager()->refs(), smRefs);
}

TEST(ObjectModelTest, EmptyWrappersFailWithNullPointer) {
  otk::NameAccess empty;
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.IsValid());
  // Constructing an empty wrapper is allowed and the error is raised only when a method needs the
  // object, so callers can test IsNull first.
  EXPECT_EQ(ErrorOf([&] { empty.getElementNames(); }), "null pointer");
  otk::ServiceManager sm;
  sm.Reset();
  EXPECT_TRUE(sm.IsNull());
  EXPECT_EQ(ErrorOf([&] { sm.ServiceCreateInstance(L"x"); }), "null pointer");
}

TEST(ObjectModelTest, ServiceFactoryAndPropertySetCalls) {
  // A row gives the method name, the answer the recording object returns, the call to make, the
  // expected log entry, the expected rendering of the result and, for some rows, a check mode.
  std::vector<Row> rows;
  rows.push_back({L"createInstance", ChildObject(),
                  [](Ctx& c) { return R(otk::ServiceManager(c.target).ServiceCreateInstance(L"svc")); },
                  L"createInstance(BSTR:svc)", L"obj:child"});
  rows.push_back({L"getAvailableServiceNames", otk::MakeVariantSequence({otk::VStr(L"a")}),
                  [](Ctx& c) { return R(otk::ServiceManager(c.target).getAvailableServiceNames()); },
                  L"getAvailableServiceNames()", L"[a]", Check::kNone});
  rows.push_back({L"getPropertySetInfo", ChildObject(),
                  [](Ctx& c) { return W(c, c.As<otk::PropertySet>().getPropertySetInfo()); },
                  L"getPropertySetInfo()", L"obj:child", Check::kObjectOrNull});
  rows.push_back({L"getPropertyValue", otk::VI2(5),
                  [](Ctx& c) { return R(c.As<otk::PropertySet>().getPropertyValue(L"P")); },
                  L"getPropertyValue(BSTR:P)", L"I2:5", Check::kNone});
  rows.push_back({L"setPropertyValue", otk::Variant(),
                  [](Ctx& c) {
                    // The call returns nothing, so the row yields an empty string to match its
                    // empty expected result. What is really tested is the log entry, where the
                    // value keeps its R8 type.
                    c.As<otk::PropertySet>().setPropertyValue(L"P", otk::VR8(1.5));
                    return std::wstring();
                  },
                  L"setPropertyValue(BSTR:P, R8:1.5)", L""});
  rows.push_back({L"hasPropertyByName", otk::VBool(true),
                  [](Ctx& c) { return R(c.As<otk::PropertySetInfo>().hasPropertyByName(L"P")); },
                  L"hasPropertyByName(BSTR:P)", L"true"});
  RunRows(rows);
}

// A document as its own factory: structs still come from the service manager.
class AnyFactory : public otk::XMultiServiceFactory, public virtual otk::ObjectHolder {
  OTK_WRAPPER(AnyFactory)
};

TEST(ObjectModelTest, CreateInstanceWithArgumentsSendsPropertyValueStructs) {
  Ctx c;
  c.target->Answer(L"createInstanceWithArguments", otk::VObj(c.child));
  // The arguments are name and value pairs on this side and become PropertyValue structs only when
  // the call is made. The structs come from the service manager passed to the wrapper, even though
  // the target is the factory being called.
  otk::PropertyValues args;
  args.emplace_back(L"nodepath", otk::VStr(L"/org.openoffice.Setup/Product"));
  otk::DispatchRef made = c.As<AnyFactory>().createInstanceWithArguments(L"svc", args);
  EXPECT_EQ(made.get(), c.child);
  EXPECT_EQ(c.target->Log().back(),
            L"createInstanceWithArguments(BSTR:svc, [PropertyValue{Name=BSTR:nodepath,"
            L"Value=BSTR:/org.openoffice.Setup/Product}])");
}

TEST(ObjectModelTest, TypedPropertyAccessors) {
  Ctx c;
  auto set = c.As<otk::PropertySet>();
  // Makes the target accept setPropertyValue, so the setters below can succeed and be logged.
  c.target->Know(L"setPropertyValue");
  // Booleans travel as VARIANT_BOOL, where true is -1, not 1.
  otk::SetBoolProperty(set, L"B", true);
  otk::SetBoolProperty(set, L"B", false);
  otk::SetByteProperty(set, L"U", 7);
  otk::SetShortProperty(set, L"S", -2);
  // 70000 does not fit in 16 bits, so a setter that narrowed the value to I2 would show up in the
  // log.
  otk::SetIntProperty(set, L"I", 70000);
  otk::SetDoubleProperty(set, L"D", 2.5);
  otk::SetStringProperty(set, L"T", L"текст");
  otk::SetObjectProperty(set, L"O", c.child);
  // A null object is still sent as an object-typed value holding null. It is not left out and not
  // turned into an empty variant.
  otk::SetObjectProperty(set, L"O", nullptr);
  EXPECT_EQ(c.target->Log(),
            (std::vector<std::wstring>{
                L"setPropertyValue(BSTR:B, BOOL:-1)", L"setPropertyValue(BSTR:B, BOOL:0)",
                L"setPropertyValue(BSTR:U, UI1:7)", L"setPropertyValue(BSTR:S, I2:-2)",
                L"setPropertyValue(BSTR:I, I4:70000)", L"setPropertyValue(BSTR:D, R8:2.5)",
                L"setPropertyValue(BSTR:T, BSTR:текст)", L"setPropertyValue(BSTR:O, obj:child)",
                L"setPropertyValue(BSTR:O, NULLOBJ)"}));

  struct Get {
    otk::Variant value;
    std::function<std::wstring()> read;
    std::string error;  // for the wrong-type answer
  };
  // Pairs a correctly typed answer with the getter that should accept it. The order has to match
  // the expected array below, which is indexed in step.
  std::vector<std::pair<otk::Variant, std::function<std::wstring()>>> gets;
  gets.emplace_back(otk::VBool(true), [&] { return R(otk::GetBoolProperty(set, L"P")); });
  gets.emplace_back(otk::VUI1(9), [&] { return R(static_cast<int>(otk::GetByteProperty(set, L"P"))); });
  // This getter takes no property name: it asks for Type itself and requires an I2 answer.
  gets.emplace_back(otk::VI2(3), [&] { return R(otk::GetTypeProperty(set)); });
  gets.emplace_back(otk::VI4(3), [&] { return R(otk::GetIntProperty(set, L"P")); });
  gets.emplace_back(otk::VR8(3), [&] { return R(otk::GetDoubleProperty(set, L"P")); });
  gets.emplace_back(otk::VStr(L"x"), [&] { return R(otk::GetStringProperty(set, L"P")); });
  const wchar_t* expected[] = {L"true", L"int:9", L"short:3", L"int:3", L"R8:3", L"text:x"};
  for (size_t i = 0; i < gets.size(); ++i) {
    c.target->Answer(L"getPropertyValue", gets[i].first);
    EXPECT_EQ(gets[i].second(), expected[i]);
    // The same getter now receives a value of a different type and must throw instead of
    // converting. A silent conversion would hide a mismatch with the document's real property
    // type.
    c.target->Answer(L"getPropertyValue", WrongTypeFor(gets[i].first));
    EXPECT_EQ(ErrorOf([&] { gets[i].second(); }), "false condition") << i;
  }
  // The string getter ran last, so this entry is its request for P. The Type request is checked
  // separately just after.
  EXPECT_EQ(c.target->Log().back(), L"getPropertyValue(BSTR:P)");
  otk::GetTypeProperty(set);
  EXPECT_EQ(c.target->Log().back(), L"getPropertyValue(BSTR:Type)");

  // Answered directly: a copy would turn the null string into an empty one.
  c.target->Handle(L"getPropertyValue", [](const RecordedCall&, VARIANT* result) {
    // The type is the one expected, so the type check passes and the null string pointer itself
    // causes the error. That is why the message differs from the wrong-type cases above.
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = nullptr;
    return S_OK;
  });
  EXPECT_EQ(ErrorOf([&] { otk::GetStringProperty(set, L"P"); }), "null pointer");

  c.target->Handle(L"getPropertyValue", nullptr);
  // The holder starts out full on purpose: a null answer must clear it, and with an empty holder a
  // getter that did nothing would pass unnoticed.
  otk::DispatchRef holder = otk::DispatchRef::Share(c.target);
  c.target->Answer(L"getPropertyValue", otk::VObj(nullptr));
  otk::GetObjectProperty(set, L"Model", holder);
  EXPECT_FALSE(holder);
  c.target->Answer(L"getPropertyValue", otk::VObj(c.child));
  otk::GetObjectProperty(set, L"Model", holder);
  EXPECT_EQ(holder.get(), c.child);
  // An integer zero is not taken for a null object. Only an object-typed answer is accepted,
  // whether its pointer is null or not.
  c.target->Answer(L"getPropertyValue", otk::VI4(0));
  EXPECT_EQ(ErrorOf([&] { otk::GetObjectProperty(set, L"Model", holder); }), "false condition");
}

TEST(ObjectModelTest, RejectedPropertyWriteNamesSetPropertyValue) {
  Ctx c;
  // The failure index counts arguments from the last one, as IDispatch stores them, while the
  // message counts from the first. With two arguments, index 1 gives argument 1, the name; index
  // 0, used below, gives argument 2, the value.
  c.target->Fail(L"setPropertyValue", L"Unknown property: Foo", 1);
  EXPECT_EQ(ErrorOf([&] { otk::SetIntProperty(c.As<otk::PropertySet>(), L"Foo", 1); }),
            SystemText(DISP_E_EXCEPTION) + " setPropertyValue:  Unknown property: Foo at argument 1");
  c.target->Fail(L"setPropertyValue", nullptr, 0);
  EXPECT_EQ(ErrorOf([&] { otk::SetIntProperty(c.As<otk::PropertySet>(), L"Foo", 1); }),
            SystemText(DISP_E_EXCEPTION) + " setPropertyValue:  at argument 2");
}

TEST(ObjectModelTest, PropertySetInfoReadsDescriptions) {
  Ctx c;
  RecordingObject* first = c.suite.NewStruct(L"com.sun.star.beans.Property");
  first->fields[L"Name"] = otk::VStr(L"CharHeight");
  // Attributes must be I2. The same number stored as I4 is rejected further down.
  first->fields[L"Attributes"] = otk::VI2(16);
  c.target->Answer(L"getProperties", otk::MakeVariantSequence({otk::VObj(first)}));
  c.target->Answer(L"getPropertyByName", otk::VObj(first));
  auto info = c.As<otk::PropertySetInfo>();
  std::vector<otk::Property> all = info.getProperties();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Name, L"CharHeight");
  EXPECT_EQ(all[0].Attributes, 16);
  EXPECT_EQ(info.getPropertyByName(L"CharHeight").Attributes, 16);
  EXPECT_EQ(c.target->Log().back(), L"getPropertyByName(BSTR:CharHeight)");
  // The sequence answered by getProperties refers to this same struct, so changing the field here
  // changes what the next read sees without setting a new answer.
  first->fields[L"Attributes"] = otk::VI4(16);
  EXPECT_EQ(ErrorOf([&] { info.getProperties(); }), "false condition");
  // A null element makes the whole read fail; it is not skipped, so a caller does not get a
  // shorter list than the object reported.
  c.target->Answer(L"getProperties", otk::MakeVariantSequence({otk::VObj(nullptr)}));
  EXPECT_EQ(ErrorOf([&] { info.getProperties(); }), "null pointer");

  // No information object: a wrapper over null whose calls fail.
  c.target->Answer(L"getPropertySetInfo", otk::VObj(nullptr));
  otk::PropertySetInfo none = c.As<otk::PropertySet>().getPropertySetInfo();
  EXPECT_TRUE(none.IsNull());
  EXPECT_EQ(ErrorOf([&] { none.hasPropertyByName(L"x"); }), "null pointer");
}

// --- collections ------------------------------------------------------------------

// Interfaces without a concrete class of their own, made concrete for the test.
class AnyCollection : public otk::XNameContainer, public otk::XIndexAccess,
                      public otk::XEnumerationAccess, public otk::XNamed,
                      public otk::XReplaceable, public otk::XMergeable,
                      public otk::XEmbeddedObjectSupplier, public virtual otk::ObjectHolder {
  // The class body is only this macro, so the constructor taking an object and a service manager,
  // used in the last test, has to come from it.
  OTK_WRAPPER(AnyCollection)
};

TEST(CollectionsTest, EachMethodSendsItsNameArgumentsAndTypes) {
  using A = AnyCollection;
  // All rows run against one recording object that can be wrapped as any interface, so they check
  // what is sent and how the answer is read, not whether a real object supports the interface.
  std::vector<Row> rows;
  auto add = [&](Row row) { rows.push_back(std::move(row)); };
  auto none = [] { return std::wstring(); };
  add({L"getName", otk::VStr(L"Лист1"), [](Ctx& c) { return R(c.As<A>().getName()); },
       L"getName()", L"text:Лист1"});
  // Braces in the answer position mean an empty variant, which suits methods that return nothing.
  add({L"setName", {}, [=](Ctx& c) { c.As<A>().setName(L"Итог"); return none(); },
       L"setName(BSTR:Итог)", L""});
  // getValueByName and getByName send the same call and differ only in reading the answer: this
  // one hands back the variant as it came, while the next row needs an object. The index and
  // enumeration pairs below split the same way.
  add({L"getByName", otk::VI4(4), [](Ctx& c) { return R(c.As<A>().getValueByName(L"n")); },
       L"getByName(BSTR:n)", L"I4:4", Check::kNone});
  add({L"getByName", ChildObject(), [](Ctx& c) { return R(c.As<A>().getByName(L"n")); },
       L"getByName(BSTR:n)", L"obj:child"});
  add({L"getElementNames", otk::MakeVariantSequence({otk::VStr(L"a"), otk::VStr(L"b")}),
       [](Ctx& c) { return R(c.As<A>().getElementNames()); }, L"getElementNames()", L"[a, b]",
       Check::kNone});
  // An empty sequence is a valid answer and gives an empty list, not an error.
  add({L"getElementNames", otk::MakeVariantSequence({}),
       [](Ctx& c) { return R(c.As<A>().getElementNames()); }, L"getElementNames()", L"[]",
       Check::kNone});
  add({L"hasByName", otk::VBool(false), [](Ctx& c) { return R(c.As<A>().hasByName(L"n")); },
       L"hasByName(BSTR:n)", L"false"});
  add({L"replaceByName", {}, [=](Ctx& c) { c.As<A>().replaceByName(L"n", otk::VI2(1)); return none(); },
       L"replaceByName(BSTR:n, I2:1)", L""});
  add({L"insertByName", {}, [=](Ctx& c) { c.As<A>().insertByName(L"n", otk::VObj(c.child)); return none(); },
       L"insertByName(BSTR:n, obj:child)", L""});
  add({L"removeByName", {}, [=](Ctx& c) { c.As<A>().removeByName(L"n"); return none(); },
       L"removeByName(BSTR:n)", L""});
  add({L"getCount", otk::VI4(3), [](Ctx& c) { return R(c.As<A>().getCount()); }, L"getCount()",
       L"int:3"});
  add({L"getByIndex", otk::VStr(L"v"), [](Ctx& c) { return R(c.As<A>().getValueByIndex(2)); },
       L"getByIndex(I4:2)", L"BSTR:v", Check::kNone});
  add({L"getByIndex", ChildObject(), [](Ctx& c) { return R(c.As<A>().getByIndex(0)); },
       L"getByIndex(I4:0)", L"obj:child"});
  add({L"createEnumeration", ChildObject(),
       [](Ctx& c) { return W(c, c.As<A>().createEnumeration()); }, L"createEnumeration()",
       L"obj:child"});
  add({L"hasMoreElements", otk::VBool(true),
       [](Ctx& c) { return R(c.As<otk::Enumeration>().hasMoreElements()); }, L"hasMoreElements()",
       L"true"});
  add({L"nextElement", otk::VI4(1), [](Ctx& c) { return R(c.As<otk::Enumeration>().nextValue()); },
       L"nextElement()", L"I4:1", Check::kNone});
  add({L"nextElement", ChildObject(),
       [](Ctx& c) { return R(c.As<otk::Enumeration>().nextElement()); }, L"nextElement()",
       L"obj:child"});
  add({L"createSearchDescriptor", ChildObject(),
       [](Ctx& c) { return W(c, c.As<A>().createSearchDescriptor()); },
       L"createSearchDescriptor()", L"obj:child"});
  add({L"createReplaceDescriptor", ChildObject(),
       [](Ctx& c) { return W(c, c.As<A>().createReplaceDescriptor()); },
       L"createReplaceDescriptor()", L"obj:child"});
  add({L"findAll", ChildObject(),
       [](Ctx& c) { return W(c, c.As<A>().findAll(c.Child<otk::SearchDescriptor>())); },
       L"findAll(obj:child)", L"obj:child"});
  // A replace descriptor is accepted where findAll above takes a search descriptor, and both reach
  // the object as the plain dispatch pointer they wrap. A null answer is a valid result here and
  // in findNext; it means there is no match.
  add({L"findFirst", ChildObject(),
       [](Ctx& c) { return R(c.As<A>().findFirst(c.Child<otk::ReplaceDescriptor>())); },
       L"findFirst(obj:child)", L"obj:child", Check::kObjectOrNull});
  add({L"findNext", ChildObject(),
       [](Ctx& c) { return R(c.As<A>().findNext(c.target, c.Child<otk::SearchDescriptor>())); },
       L"findNext(obj:t, obj:child)", L"obj:child", Check::kObjectOrNull});
  // Zero replacements is an ordinary count, not a failure.
  add({L"replaceAll", otk::VI4(0),
       [](Ctx& c) { return R(c.As<A>().replaceAll(c.Child<otk::ReplaceDescriptor>())); },
       L"replaceAll(obj:child)", L"int:0"});
  add({L"getSearchString", otk::VStr(L"<tag>"),
       [](Ctx& c) { return R(c.As<otk::SearchDescriptor>().getSearchString()); },
       L"getSearchString()", L"text:<tag>"});
  add({L"setSearchString", {}, [=](Ctx& c) { c.As<otk::ReplaceDescriptor>().setSearchString(L"<t>"); return none(); },
       L"setSearchString(BSTR:<t>)", L""});
  add({L"getReplaceString", otk::VStr(L""),
       [](Ctx& c) { return R(c.As<otk::ReplaceDescriptor>().getReplaceString()); },
       L"getReplaceString()", L"text:"});
  add({L"setReplaceString", {}, [=](Ctx& c) { c.As<otk::ReplaceDescriptor>().setReplaceString(L"x"); return none(); },
       L"setReplaceString(BSTR:x)", L""});
  // These two setters have no method of their own on the object and go through setPropertyValue.
  // Their defaults differ: without an argument, setSearchCaseSensitive sends true and
  // setSearchWords sends false, so swapping or aligning the defaults changes search results for
  // callers that rely on them.
  add({L"setPropertyValue", {}, [=](Ctx& c) { c.As<otk::SearchDescriptor>().setSearchCaseSensitive(); return none(); },
       L"setPropertyValue(BSTR:SearchCaseSensitive, BOOL:-1)", L""});
  add({L"setPropertyValue", {}, [=](Ctx& c) { c.As<otk::ReplaceDescriptor>().setSearchWords(); return none(); },
       L"setPropertyValue(BSTR:SearchWords, BOOL:0)", L""});
  // Called without an argument, merge sends true, that is, it joins the range.
  add({L"merge", {}, [=](Ctx& c) { c.As<A>().merge(); return none(); }, L"merge(BOOL:-1)", L""});
  add({L"getIsMerged", otk::VBool(true), [](Ctx& c) { return R(c.As<A>().getIsMerged()); },
       L"getIsMerged()", L"true"});
  add({L"getEmbeddedObject", ChildObject(), [](Ctx& c) { return R(c.As<A>().getEmbeddedObject()); },
       L"getEmbeddedObject()", L"obj:child"});
  RunRows(rows);
}

TEST(CollectionsTest, RejectedNamesAndIndexesNameTheMethod) {
  Ctx c;
  // Both methods take a single argument, so index 0 is reported as argument 1. The second
  // rejection has no description, and the message must still name the method and the position.
  c.target->Fail(L"getByName", L"no such element", 0).Fail(L"getByIndex", nullptr, 0);
  const std::string sys = SystemText(DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorOf([&] { c.As<otk::NameAccess>().getByName(L"x"); }),
            sys + " getByName:  no such element at argument 1");
  EXPECT_EQ(ErrorOf([&] { c.As<otk::IndexAccess>().getByIndex(9); }),
            sys + " getByIndex:  at argument 1");
  // The guard catches the exception and returns 8 in place of the lambda's own result; the return
  // of 0 is not reached because getByName throws first.
  EXPECT_EQ(tblx::GuardedCall([&]() -> int {
              c.As<otk::NameAccess>().getByName(L"x");
              return 0;
            }),
            8);
}

TEST(CollectionsTest, SearchLoopWalksMatchesUntilNull) {
  Ctx c;
  RecordingObject* second = c.suite.New(L"second");
  c.target->Answer(L"createSearchDescriptor", otk::VObj(c.child));
  c.target->Answer(L"findFirst", otk::VObj(c.child));
  // Answers are handed out in order: the first findNext gives the second match, the next gives
  // null and ends the loop.
  c.target->AnswerSeq(L"findNext", {otk::VObj(second), otk::VObj(nullptr)});
  // The child plays two parts, as the descriptor and as the first match, so it must accept the
  // setter calls made through the descriptor wrapper.
  c.child->Know(L"setSearchString").Know(L"setPropertyValue");
  AnyCollection doc = c.As<AnyCollection>();
  otk::SearchDescriptor descriptor = doc.createSearchDescriptor();
  descriptor.setSearchString(L"<tag>");
  descriptor.setSearchCaseSensitive();
  std::vector<std::wstring> found;
  // Each search continues from the previous match. The pass runs findFirst giving child, findNext
  // from child giving second, then findNext from second giving null. The old match stays
  // referenced until the call returns, because the assignment replaces it only afterwards.
  for (otk::DispatchRef match = doc.findFirst(descriptor); match;
       match = doc.findNext(match.get(), descriptor))
    found.push_back(R(match));
  EXPECT_EQ(found, (std::vector<std::wstring>{L"obj:child", L"obj:second"}));
  EXPECT_EQ(c.target->Log().back(), L"findNext(obj:second, obj:child)");
}

}  // namespace

namespace {

TEST(ObjectModelTest, TemporariesAreReleasedWhenACallFails) {
  Ctx c;
  LONG childRefs = c.child->refs();
  LONG targetRefs = c.target->refs();
  LONG smRefs = c.suite.serviceManager()->refs();
  // findAll fails with a descriptor already passed, and createInstanceWithArguments fails after
  // its PropertyValue struct has been built, so both errors arise while temporaries hold
  // references.
  c.target->Fail(L"findAll", L"rejected", 0).Fail(L"createInstanceWithArguments", nullptr, -1);
  // This wrapper lives to the end of the test and keeps one reference on the child and one on the
  // service manager, which accounts for the two counts expected to be one above the baseline.
  otk::SearchDescriptor descriptor(c.child, c.sm);
  otk::PropertyValues args;
  args.emplace_back(L"Model", otk::VObj(c.child));
  {
    // The inner scope ends the collection before the counts are read, so its own references on the
    // target and service manager do not blur the result.
    AnyCollection collection(c.target, c.sm);
    EXPECT_NE(ErrorOf([&] { collection.findAll(descriptor); }), "none");
    EXPECT_NE(ErrorOf([&] { c.As<AnyFactory>().createInstanceWithArguments(L"svc", args); }), "none");
  }
  // The pair holds the child as its value, so it has to go before the child's count means
  // anything.
  args.clear();
  // Recorded calls keep their arguments, and those include the child. The target and the structs
  // made for the failed call must both drop their records, or the test would count its own
  // bookkeeping as a leak.
  c.target->Forget();
  for (RecordingObject* made : c.suite.structs) made->Forget();
  EXPECT_EQ(c.child->refs(), childRefs + 1);  // the descriptor's own
  EXPECT_EQ(c.target->refs(), targetRefs);
  EXPECT_EQ(c.suite.serviceManager()->refs(), smRefs + 1);  // the descriptor's service manager
}

}  // namespace
