// Table-driven checks of wrapper methods: each row calls one wrapper method
// on a recording object that answers with an exact variant type, and names
// the call the suite must see and the result the wrapper must give. Every
// row with a typed result is run again with an answer of another variant
// type (it must raise "false condition") and, for object results, with a
// null object ("null pointer", or an empty result where null is allowed).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "otk_test_util.h"
#include "recording_dispatch.h"
#include "sheet/otk/object_model.h"

namespace otktest {

// The result of a row whose method gives nothing back.
inline std::wstring None() { return std::wstring(); }

struct Ctx {
  Suite suite;
  RecordingObject* target = suite.New(L"t");
  RecordingObject* child = suite.New(L"child");
  otk::ServiceManager sm{suite.serviceManager()};

  template <typename Wrapper>
  Wrapper As() const {
    return Wrapper(target, sm);
  }
  // The argument form of another wrapper: a wrapper over child.
  template <typename Wrapper>
  Wrapper Child() const {
    return Wrapper(child, sm);
  }
  // Whether a wrapper shares the fixture's service manager.
  template <typename Wrapper>
  std::wstring Shares(const Wrapper& wrapper) const {
    return wrapper.getServiceManager().get() == sm.get() ? L"" : L" (other service manager)";
  }
};

inline std::wstring R(int value) { return L"int:" + std::to_wstring(value); }
inline std::wstring R(short value) { return L"short:" + std::to_wstring(value); }
inline std::wstring R(bool value) { return value ? L"true" : L"false"; }
inline std::wstring R(double value) { return DescribeValue(otk::VR8(value)); }
inline std::wstring R(const std::wstring& value) { return L"text:" + value; }
inline std::wstring R(const otk::Variant& value) { return DescribeValue(value); }
inline std::wstring R(const otk::DispatchRef& value) {
  return value ? DescribeValue(otk::VObj(value.get())) : L"null";
}
inline std::wstring R(const std::vector<std::wstring>& values) {
  std::wstring text = L"[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? L", " : L"") + values[i];
  return text + L"]";
}
inline std::wstring R(const std::vector<int>& values) {
  std::wstring text = L"[";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? L", " : L"") + std::to_wstring(values[i]);
  return text + L"]";
}
// A wrapper result: its object, and whether it kept the caller's service manager.
template <typename Wrapper>
std::wstring W(const Ctx& c, const Wrapper& wrapper) {
  return R(wrapper.getDispatch()) + c.Shares(wrapper);
}

enum class Check {
  kExact,         // the result's type is tested (object results must not be null)
  kObjectOrNull,  // an object result that may be null
  kNone,          // no result, or passed on unconverted
};

struct Row {
  std::wstring member;
  otk::Variant answer;  // what the suite answers (VT_EMPTY: nothing)
  std::function<std::wstring(Ctx&)> act;
  std::wstring call;    // the call the suite must see
  std::wstring result;  // what the wrapper must give ("" for none)
  Check check = Check::kExact;
};

// As an answer: the fixture's child object.
inline otk::Variant ChildObject() { return otk::VObj(nullptr); }

inline otk::Variant AnswerFor(const Ctx& c, const otk::Variant& answer) {
  if (answer.vt == VT_DISPATCH && !answer.pdispVal) return otk::VObj(c.child);
  return answer;
}

inline otk::Variant WrongTypeFor(const otk::Variant& answer) {
  return answer.vt == VT_I2 ? otk::VI4(1) : otk::VI2(1);
}

inline void RunRows(std::vector<Row>& rows) {
  for (Row& row : rows) {
    SCOPED_TRACE(std::string(row.member.begin(), row.member.end()));
    {
      Ctx c;
      c.target->Answer(row.member, AnswerFor(c, row.answer));
      std::wstring result;
      std::string error = ErrorOf([&] { result = row.act(c); });
      EXPECT_EQ(error, "none");
      ASSERT_FALSE(c.target->calls.empty());
      EXPECT_EQ(c.target->Log().back(), row.call);
      EXPECT_EQ(c.target->calls.back().flags, DISPATCH_METHOD);
      EXPECT_EQ(result, row.result);
    }
    if (row.check == Check::kNone || row.answer.vt == VT_EMPTY) continue;
    {
      Ctx c;
      c.target->Answer(row.member, WrongTypeFor(row.answer));
      EXPECT_EQ(ErrorOf([&] { row.act(c); }), "false condition");
    }
    if (row.answer.vt == VT_DISPATCH) {
      Ctx c;
      c.target->Answer(row.member, otk::VObj(nullptr));
      std::wstring result;
      std::string error = ErrorOf([&] { result = row.act(c); });
      if (row.check == Check::kObjectOrNull) {
        EXPECT_EQ(error, "none");
      } else {
        EXPECT_EQ(error, "null pointer");
      }
    }
  }
}

}  // namespace otktest
