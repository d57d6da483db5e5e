// A substitution record built in memory the way lvmain builds it, in the A
// or W form: every rule of the record loading used once.
#pragma once

#include <string>

#include "sheet/tasks/records.h"

// A substitution record as lvmain builds it: two simple values and one table
// of 2 columns and 3 record rows whose cells exercise every cell rule.
template <typename C>
struct SampleSubst {
  using S = std::basic_string<C>;
  static S T(const char* ascii) { return S(ascii, ascii + std::char_traits<char>::length(ascii)); }

  S tags[3] = {T("@date"), T("#2:@sum"), T("Sheet1:^row")};
  S values[6] = {T("01.02.2024"), T("12,5"), T("x"), T("first"), T("second"), T("y")};
  S names[2] = {T("B"), T("A")};
  const C* nameList[2] = {names[0].c_str(), names[1].c_str()};
  tblx::SubstRecordSimpleT<C> simples[2] = {};
  tblx::SubstRecordCellT<C> row0[3] = {};
  tblx::SubstRecordCellT<C> row2[3] = {};
  tblx::SubstRecordRowT<C> rows[3] = {};
  tblx::SubstRecordTableT<C> table = {};
  tblx::SubstRecordT<C> record = {};

  SampleSubst() {
    simples[0] = {tags[0].c_str(), values[0].c_str(), 5};
    simples[1] = {tags[1].c_str(), values[1].c_str(), 9};  // a hint outside the words is kept
    row0[0] = {1, values[2].c_str(), 2};
    row0[1] = {-1, values[2].c_str(), 0};  // column indices outside the names are skipped
    row0[2] = {2, values[2].c_str(), 0};
    row2[0] = {0, values[3].c_str(), 1};
    row2[1] = {0, values[4].c_str(), 3};  // the same column again: the first stays
    row2[2] = {1, nullptr, 0};
    rows[0] = {3, row0};
    rows[1] = {0, nullptr};
    rows[2] = {3, row2};
    table = {tags[2].c_str(), 2, nameList, 3, rows};
    record = {2, simples, 1, &table};
  }
  SampleSubst(const SampleSubst&) = delete;
};

