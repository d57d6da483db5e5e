// Late-bound calls, property access, exact conversions, arrays and URLs of
// the automation bridge, against the recording automation object.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "otk_test_util.h"
#include "recording_dispatch.h"
#include "sheet/otk/bridge.h"
#include "sheet/otk/struct_values.h"

using otktest::ErrorOf;
using otktest::RecordingObject;
using otktest::SystemText;

namespace {

// The object is made by the suite, so suite must stay declared before it: members are initialised
// in declaration order. The framework builds a new fixture for each test, so handlers and logged
// calls do not carry over.
class BridgeTest : public ::testing::Test {
 protected:
  otktest::Suite suite;
  RecordingObject* object = suite.New(L"target");
};

// The plain text, without the com: prefix, shows that the bridge itself rejects the null object
// for calls, reads and writes alike.
TEST_F(BridgeTest, NullObjectFailsBeforeAnyComCall) {
  otk::Variant result;
  EXPECT_EQ(ErrorOf([&] { DispatchCallByName(nullptr, L"getName", nullptr, 0, &result); }),
            "null pointer");
  EXPECT_EQ(ErrorOf([&] { DispatchGetByName(nullptr, L"X", &result); }), "null pointer");
  EXPECT_EQ(ErrorOf([&] { DispatchPutByName(nullptr, L"X", otk::VI4(1)); }), "null pointer");
}

// 0x80020006 is DISP_E_UNKNOWNNAME, the answer of the name lookup. The empty call log proves that
// Invoke was not reached, and GuardedCall turns such a COM error into 1.
TEST_F(BridgeTest, UnknownMemberFailsAtTheNameLookupAsComError) {
  EXPECT_EQ(ErrorOf([&] { otk::CallMethod(object, L"noSuchMethod"); }), "com:0x80020006");
  int code = tblx::GuardedCall([&]() -> int {
    otk::CallMethod(object, L"noSuchMethod");
    return 0;
  });
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(object->calls.empty());
}

TEST_F(BridgeTest, ArgumentsTravelReversedAndComeBackInTheSuitesOrder) {
  object->Handle(L"m", [](const otktest::RecordedCall&, VARIANT*) { return S_OK; });
  // Look at the raw Invoke array: element 0 must be the last argument.
  std::vector<otk::Variant> raw;
  // The recorded arguments are in calling order, as the log below shows, so copying them backwards
  // gives the order of the Invoke array: a, 2, true becomes true, 2, a.
  object->Handle(L"raw", [&](const otktest::RecordedCall& call, VARIANT*) {
    raw.assign(call.args.rbegin(), call.args.rend());
    return S_OK;
  });
  otk::CallMethod(object, L"raw", {otk::VStr(L"a"), otk::VI2(2), otk::VBool(true)});
  ASSERT_EQ(raw.size(), 3u);
  EXPECT_EQ(otktest::DescribeValue(raw[0]), L"BOOL:-1");
  EXPECT_EQ(otktest::DescribeValue(raw[2]), L"BSTR:a");
  otk::CallMethod(object, L"m");
  EXPECT_EQ(object->Log(), (std::vector<std::wstring>{L"raw(BSTR:a, I2:2, BOOL:-1)", L"m()"}));
  EXPECT_EQ(object->calls[1].flags, DISPATCH_METHOD);
}

// The text is the system message, the method name, then the description and the argument position
// where present. Invoke counts arguments from the end, so the position is count minus argError: 0
// of 3 gives argument 3, 2 of 3 gives argument 1. A negative argError names no argument.
TEST_F(BridgeTest, RejectedCallsComposeTheirText) {
  const std::string sys = SystemText(DISP_E_EXCEPTION);
  struct Case {
    const wchar_t* description;
    int argError;
    int count;
    std::string expected;
  } cases[] = {
      {L"D", 0, 3, sys + " m:  D at argument 3"},
      {L"D", 2, 3, sys + " m:  D at argument 1"},
      {nullptr, -1, 3, sys + " m: "},
      {nullptr, 1, 2, sys + " m:  at argument 1"},
      {L"Лист", -1, 0, sys + " m:  " + otk::WideToAnsi(L"Лист")},
  };
  for (const Case& c : cases) {
    RecordingObject* target = suite.New(L"t");
    target->Fail(L"m", c.description, c.argError);
    // The values do not matter here; the number of arguments does, because the reported position
    // is worked out from it.
    std::vector<otk::Variant> args(c.count, otk::VI4(0));
    // The call is made twice, once for the exit code and once for the text. A call rejected by
    // Invoke answers 8, unlike the unknown name above, which answers 1.
    int code = tblx::GuardedCall([&]() -> int {
      otk::CallMethod(target, L"m", args);
      return 0;
    });
    EXPECT_EQ(code, 8);
    EXPECT_EQ(ErrorOf([&] { otk::CallMethod(target, L"m", args); }), c.expected);
  }
}

// The words get prop and set prop tell a failed read from a failed write. Without a description
// the text stops after the colon and space.
TEST_F(BridgeTest, RejectedPropertyAccessNamesTheProperty) {
  object->Fail(L"CharHeight", nullptr, -1).Fail(L"CharWeight", L"bad value", -1);
  const std::string sys = SystemText(DISP_E_EXCEPTION);
  EXPECT_EQ(ErrorOf([&] { DispatchGetByName(object, L"CharHeight"); }),
            sys + " get prop: CharHeight: ");
  EXPECT_EQ(ErrorOf([&] { DispatchPutByName(object, L"CharWeight", otk::VR8(1.0)); }),
            sys + " set prop: CharWeight:  bad value");
}

TEST_F(BridgeTest, ObjectsAndArraysArePutByReferencePlainValuesByValue) {
  RecordingObject* bag = suite.NewStruct(L"x.Bag");
  otk::VariantArray array;
  array.Create(0);
  // A null interface still has an object type, so the type tag and not the pointer decides that it
  // is put by reference.
  otk::Variant unknown;
  V_VT(&unknown) = VT_UNKNOWN;
  V_UNKNOWN(&unknown) = nullptr;
  LONG number = 5;
  otk::Variant byRef;
  V_VT(&byRef) = VT_I4 | VT_BYREF;
  V_I4REF(&byRef) = &number;
  std::vector<std::pair<otk::Variant, WORD>> cases;
  cases.emplace_back(otk::VI4(1), DISPATCH_PROPERTYPUT);
  cases.emplace_back(otk::VStr(L"t"), DISPATCH_PROPERTYPUT);
  cases.emplace_back(otk::VBool(false), DISPATCH_PROPERTYPUT);
  cases.emplace_back(otk::VR8(2), DISPATCH_PROPERTYPUT);
  cases.emplace_back(otk::VObj(object), DISPATCH_PROPERTYPUTREF);
  cases.emplace_back(unknown, DISPATCH_PROPERTYPUTREF);
  cases.emplace_back(otk::Variant(array.value()), DISPATCH_PROPERTYPUTREF);
  cases.emplace_back(byRef, DISPATCH_PROPERTYPUTREF);
  for (const auto& [value, flags] : cases) {
    // Clearing the log makes calls[0] belong to the current row.
    bag->ClearLog();
    DispatchPutByName(bag, L"F", value);
    ASSERT_EQ(bag->calls.size(), 1u);
    EXPECT_EQ(bag->calls[0].flags, flags) << V_VT(&value);
    // Automation requires the new value of a property to be passed as the named argument
    // DISPID_PROPERTYPUT, for puts by reference too.
    EXPECT_EQ(bag->calls[0].named, std::vector<DISPID>{DISPID_PROPERTYPUT});
  }
  bag->Forget();
}

// The type tag must match exactly: even a short 3 is not widened to an int. A wrong type raises
// "false condition", while the right type holding a null pointer raises "null pointer".
TEST_F(BridgeTest, ConversionsTestTheExactType) {
  // COM code often treats a null BSTR as empty text, but this conversion rejects it; an allocated
  // empty string is accepted further down.
  VARIANT nullText;
  V_VT(&nullText) = VT_BSTR;
  V_BSTR(&nullText) = nullptr;
  // True is stored as -1 in a VARIANT_BOOL, and a VT_BOOL holding 1 reads as false.
  VARIANT boolOne;
  V_VT(&boolOne) = VT_BOOL;
  V_BOOL(&boolOne) = 1;
  EXPECT_EQ(ErrorOf([&] { otk::VariantToInt(otk::VI2(3)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToShort(otk::VI4(3)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToDouble(otk::VI4(3)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToByte(otk::VI2(3)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToBool(otk::VI4(-1)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToString(otk::VI4(1)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToString(nullText); }), "null pointer");
  EXPECT_EQ(ErrorOf([&] { OtkCheck(otk::VI4(1)); }), "false condition");
  EXPECT_EQ(ErrorOf([&] { OtkCheck(otk::VObj(nullptr)); }), "null pointer");
  EXPECT_EQ(ErrorOf([&] { otk::VariantToObjectOrNull(otk::VStr(L"x")); }), "false condition");
  EXPECT_FALSE(otk::VariantToBool(boolOne));
  EXPECT_TRUE(otk::VariantToBool(otk::VBool(true)));
  EXPECT_EQ(otk::VariantToInt(otk::VI4(-7)), -7);
  EXPECT_EQ(otk::VariantToShort(otk::VI2(-7)), -7);
  EXPECT_EQ(otk::VariantToByte(otk::VUI1(200)), 200);
  EXPECT_EQ(otk::VariantToDouble(otk::VR8(0.25)), 0.25);
  EXPECT_EQ(otk::VariantToString(otk::VStr(L"")), L"");
  // The length must come from the BSTR, not from a terminator, or the text would be cut after the
  // first letter.
  EXPECT_EQ(otk::VariantToString(otk::VStr(std::wstring(L"a\0b", 3))), std::wstring(L"a\0b", 3));
  EXPECT_FALSE(otk::VariantToObjectOrNull(otk::VObj(nullptr)));
  VARIANT unknown;
  V_VT(&unknown) = VT_UNKNOWN;
  V_UNKNOWN(&unknown) = static_cast<IUnknown*>(static_cast<IDispatch*>(object));
  // The hand-filled VARIANT takes no reference, so the count must rise by one while the
  // DispatchRef lives and fall back when it goes.
  LONG before = object->refs();
  {
    otk::DispatchRef got = otk::VariantToObjectOrNull(unknown);
    EXPECT_EQ(got.get(), object);
    EXPECT_EQ(object->refs(), before + 1);
  }
  EXPECT_EQ(object->refs(), before);
}

// Elements follow the same exact type rules as single values: one short in an int list or one null
// in an object list fails the whole conversion.
TEST_F(BridgeTest, ArraysUnpackFromIndexZero) {
  EXPECT_TRUE(otk::ArrayToVariants(otk::MakeVariantSequence({})).empty());
  auto texts = otk::ArrayToStrings(otk::MakeVariantSequence({otk::VStr(L"a"), otk::VStr(L"б")}));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"a", L"б"}));
  EXPECT_EQ(otk::ArrayToInts(otk::MakeVariantSequence({otk::VI4(4), otk::VI4(-1)})),
            (std::vector<int>{4, -1}));
  EXPECT_EQ(ErrorOf([] { otk::ArrayToInts(otk::MakeVariantSequence({otk::VI2(4)})); }),
            "false condition");
  EXPECT_EQ(ErrorOf([] { otk::ArrayToObjects(otk::MakeVariantSequence({otk::VObj(nullptr)})); }),
            "null pointer");
  EXPECT_EQ(ErrorOf([] { otk::ArrayToVariants(otk::VI4(3)); }), "false condition");
  // Answers of another shape end in an error, never in a crash.
  otk::Variant nullArray;
  V_VT(&nullArray) = VT_ARRAY | VT_VARIANT;
  V_ARRAY(&nullArray) = nullptr;
  EXPECT_EQ(ErrorOf([&] { otk::ArrayToVariants(nullArray); }), "false condition");
  // Shared by two arrays: the square one uses both sizes, the int one just the first.
  ULONG counts[2] = {2, 2};
  otk::VariantArray square;
  square.Create(VT_VARIANT, 2, counts);
  EXPECT_EQ(ErrorOf([&] { otk::ArrayToVariants(square.value()); }), "false condition");
  otk::VariantArray ints;
  ints.Create(VT_I4, 1, counts);
  EXPECT_EQ(ErrorOf([&] { otk::ArrayToVariants(ints.value()); }), "false condition");
  // A one-based array cannot be read from index 0: it ends in an error.
  SAFEARRAYBOUND bound{2, 1};
  otk::VariantArray oneBased;
  oneBased.Create(VT_VARIANT, 1, &bound);
  EXPECT_NE(ErrorOf([&] { otk::ArrayToVariants(oneBased.value()); }), "none");
}

TEST(VariantArrayTest, CreatesSizesAndHandsOver) {
  otk::VariantArray array;
  array.Create(3);
  EXPECT_EQ(array.Count(), 3);
  EXPECT_EQ(array.LowerBound(), 0);
  EXPECT_EQ(array.UpperBound(), 2);
  EXPECT_EQ(array.Dimensions(), 1u);
  EXPECT_EQ(array.ElementSize(), sizeof(VARIANT));
  LONG index = 1;
  otk::Variant value = otk::VI4(9);
  array.PutElement(&index, &value);
  otk::Variant back;
  array.GetElement(&index, &back);
  EXPECT_EQ(otktest::DescribeValue(back), L"I4:9");
  array.Redim(5);
  EXPECT_EQ(array.Count(), 5);
  otk::VariantArray copy(array);
  EXPECT_EQ(copy.Count(), 5);
  // Ownership moves from array to out to taken. Detach leaves the source with no dimensions and
  // Attach leaves the VARIANT empty, so the array is not released twice.
  VARIANT out;
  VariantInit(&out);
  array.Detach(out);
  EXPECT_EQ(array.Dimensions(), 0u);
  otk::VariantArray taken;
  taken.Attach(out);
  EXPECT_EQ(V_VT(&out), VT_EMPTY);
  EXPECT_EQ(taken.Count(), 5);
  // After the resize the valid indexes are 0 to 4, so 7 fails with DISP_E_BADINDEX.
  LONG outside = 7;
  EXPECT_EQ(ErrorOf([&] { taken.GetElement(&outside, &back); }), "com:0x8002000B");
  ULONG counts[2] = {2, 3};
  otk::VariantArray grid;
  grid.Create(VT_I4, 2, counts);
  EXPECT_EQ(grid.Dimensions(), 2u);
  EXPECT_EQ(grid.ElementSize(), 4u);
}

// A literal percent sign becomes %25, or a%20b would be decoded to a name with a space; a hash
// becomes %23, or it would start a fragment. Spaces and Cyrillic letters stay as they are. The
// prefix is added without looking at the input, so a text that is already a URL gets it twice.
TEST(PathToFileUrlTest, SlashesPrefixAndTheTwoCharactersThatWouldNameAnotherFile) {
  struct Case {
    const wchar_t* path;
    const wchar_t* url;
  } cases[] = {
      {L"C:\\Temp\\a b.ods", L"file:///C:/Temp/a b.ods"},
      {L"file:///C:/x.ods", L"file:///file:///C:/x.ods"},
      {L"", L"file:///"},
      {L"D:\\Отчёты\\март.odt", L"file:///D:/Отчёты/март.odt"},
      {L"C:\\100%\\a%20b.ods", L"file:///C:/100%25/a%2520b.ods"},
      {L"C:\\#1\\x#y.ods", L"file:///C:/%231/x%23y.ods"},
  };
  for (const Case& c : cases) EXPECT_EQ(otk::PathToFileURL(c.path), c.url) << c.path;
}

// GuardedCall separates errors raised by the bridge, 8, from failed HRESULTs, 1. S_FALSE is a
// success code, so CheckHResult must let it pass.
TEST(BridgeErrorsTest, RuntimeErrorsAnswerEightAndComErrorsOne) {
  EXPECT_EQ(tblx::GuardedCall([]() -> int { otk::RaiseFalseCondition(); }), 8);
  EXPECT_EQ(tblx::GuardedCall([]() -> int { otk::RaiseErrorW(L"сбой"); }), 8);
  EXPECT_EQ(tblx::GuardedCall([]() -> int {
              otk::CheckHResult(E_FAIL);
              return 0;
            }),
            1);
  EXPECT_NO_THROW(otk::CheckHResult(S_FALSE));
  EXPECT_EQ(ErrorOf([] { otk::RaiseErrorW(L"сбой"); }), otk::WideToAnsi(L"сбой"));
  EXPECT_EQ(otk::AnsiToWide(nullptr), L"");
  EXPECT_EQ(otk::WideToAnsi(L""), "");
  EXPECT_EQ(otk::AnsiToWide("\xC0\xC1"), L"АБ");  // code page 1251
}

TEST(BridgeErrorsTest, MissingServiceManagerIsAComError) {
  // A thread that never joined COM cannot make the service manager, whether
  // or not a suite is registered (the test prefixes register ours, and
  // other tests of this program join COM on the main thread).
  std::string error;
  // Joining before error is read makes the captured string usable without a lock. The check below
  // asks just for the com: prefix, not for a particular HRESULT.
  std::thread([&] { error = ErrorOf([] { otk::CreateServiceManager(); }); }).join();
  EXPECT_EQ(error.rfind("com:0x", 0), 0u) << error;
}

}  // namespace
