// The type information built from the helper's member list: the members
// as declared, and mutated lists that end in fewer members, never a fault.
#include <windows.h>
#include <oaidl.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "outside/office/type_info.h"
#include "tests/soak_length.h"

namespace {

// Turns a member list into type information through BuildDispatchTypeInfo and flattens what comes
// back into one string, so a whole interface can be compared at once. One test checks the exact
// members of a fixed list; the other damages copies of that list at random and reads each through
// the same path, so descriptions are walked as well as built.
struct Read {
  HRESULT hr = E_FAIL;
  UINT functions = 0;
  std::wstring names;  // "kind:name(params)result;" after IDispatch's seven
};

Read ReadBack(const std::wstring& list) {
  Read out;
  ITypeInfo* info = nullptr;
  out.hr = lvoffice::BuildDispatchTypeInfo(list, &info);
  if (FAILED(out.hr)) return out;
  TYPEATTR* attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    out.functions = attributes->cFuncs;
    EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
    // The first seven functions are IUnknown's three and IDispatch's four, so the declared members
    // start at index 7.
    for (UINT i = 7; i < attributes->cFuncs; ++i) {
      FUNCDESC* function = nullptr;
      EXPECT_EQ(info->GetFuncDesc(i, &function), S_OK);
      if (!function) continue;
      BSTR name = nullptr;
      EXPECT_EQ(info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr), S_OK);
      out.names += std::to_wstring(function->invkind) + L":" + (name ? name : L"") + L"(";
      // Each parameter type is followed by a blank, so 20,9,5 declared as 12, 9, 5 reads "12 9 5
      // ".
      for (SHORT p = 0; p < function->cParams; ++p)
        out.names += std::to_wstring(function->lprgelemdescParam[p].tdesc.vt) + L" ";
      out.names += L")" + std::to_wstring(function->elemdescFunc.tdesc.vt) + L";";
      SysFreeString(name);
      info->ReleaseFuncDesc(function);
    }
    info->ReleaseTypeAttr(attributes);
  }
  info->Release();
  return out;
}

// Tab-separated fields: invoke kind, member id, name, result type, comma-separated parameter
// types. The last line has no newline, so the end of the text must also end an entry.
const std::wstring kList =
    L"1\t1\tgetImplementationName\t8\t\n"
    L"1\t2\tsupportsService\t11\t8\n"
    L"2\t3\tCount\t3\t\n"
    L"4\t3\tCount\t24\t3\n"
    L"1\t4\tmix\t12\t20,9,5\n"
    L"4\t5\tbad put\t24\t\n"     // a put without its value
    L"1\t0\tzero id\t8\t\n"       // member ids start at 1
    L"1\t6\tcount\t8\t3";

}  // namespace

TEST(MemberList, DeclaresTheMembersAsTheHelperReadThem) {
  CoInitialize(nullptr);
  const Read read = ReadBack(kList);
  ASSERT_EQ(read.hr, S_OK);
  // Of the eight lines, "bad put" and "zero id" are dropped, which leaves six.
  EXPECT_EQ(read.functions, 7u + 6u);
  // 64-bit and unknown types are declared as VARIANTs.
  EXPECT_EQ(read.names,
            L"1:getImplementationName()8;1:supportsService(8 )11;2:Count()3;4:Count(3 )24;"
            L"1:mix(12 9 5 )12;1:count(3 )8;");
  CoUninitialize();
}

TEST(MemberList, MutatedListsNeverFault) {
  CoInitialize(nullptr);
  // The fixed seed repeats the same mutations on each run, so a reported round can be reproduced.
  std::mt19937 random(51);
  const wchar_t alphabet[] = L"0123456789\t\n,-x ";
  for (int round = 0, rounds = lvtest::SoakRounds(300, 1500); round < rounds; ++round) {
    std::wstring list = kList;
    // One to six edits; an erase can empty the list, and random() % 0 would then be undefined.
    for (int n = 1 + int(random() % 6); n > 0 && !list.empty(); --n) {
      const size_t at = random() % list.size();
      switch (random() % 3) {
        case 0: list[at] = alphabet[random() % (sizeof alphabet / sizeof *alphabet - 1)]; break;
        case 1: list.erase(at, 1 + random() % 8); break;
        default: list.insert(at, std::wstring(1 + random() % 12, alphabet[random() % 12])); break;
      }
    }
    const Read read = ReadBack(list);
    // Damaged entries may be left out, but the build itself must still succeed.
    EXPECT_EQ(read.hr, S_OK) << round;
  }
  CoUninitialize();
}
