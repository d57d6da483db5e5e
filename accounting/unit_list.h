// The program's list of units of measure offered for accounts kept in
// quantities: built once from the chart (units of quantity accounts that are
// not groups), then grown by every unit a user gives an account. It also
// remembers the unit chosen last, which the account dialog offers first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TPlScetTable;

class TUnitList {
 public:
  // Blanks trimmed; empty units and units already listed are left out.
  void Add(std::string_view unit);
  const std::vector<std::string>& Units() const { return units_; }
  std::string LastUnit;

 private:
  std::vector<std::string> units_;  // sorted byte-wise, at most 3 characters each
};

// The list, built from the chart on the first call (nil while the chart
// is closed and the list was never built). Tests pass their own chart.
TUnitList* UnitList(TPlScetTable* chart = nullptr);
// Adds to the list once it exists (building it first when a chart is open).
void AddAccountUnit(std::string_view unit);
// The list's units; empty when it cannot be built.
std::vector<std::string> UnitNames();
// Forgets the list (the data folder changed).
void ResetUnitList();
