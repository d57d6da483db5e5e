// Opening balances: one row of PLOST per account code with a kind, a sum
// and a quantity, and the operations that read and store an account's
// balance; plus the totals by level built over the chart and the balances.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "accounting/balance_totals.h"
#include "accounting/chart_of_accounts.h"

// Balance kinds: 0 "S" sum only, 1 "K" sum and quantity, 2 "F" neither.
enum : std::uint8_t { kBalanceSum = 0, kBalanceQuantity = 1, kBalanceNone = 2 };

class TBalanceRecord : public TDbRecord {
 public:
  TBalanceRecord() = default;
  TBalanceRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;

  bool IsEmpty() const;
  Money SumValue() const { return Kind <= kBalanceQuantity ? Sum : 0; }
  double QuantityValue() const { return Kind == kBalanceQuantity ? Quantity : 0; }

  ShortStr Code;
  std::uint8_t Kind = kBalanceSum;
  Money Sum = 0;
  double Quantity = 0;
  bool ReadOk = true;
};

// Kind 1 for a quantity leaf, else kind 0.
std::uint8_t BalanceKindOfAccount(const TAccountRecord& account);
// The kind of a quantity account's balance from the price kind chosen for
// it: choice 2 keeps neither sum nor quantity, any other both.
std::uint8_t BalanceKindFromChoice(int choice);

class TPlOstTable : public TDbTable {
 public:
  TPlOstTable(hBdeDb database, uint16_t flags);
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  // Changes the row under the cursor only (an UPDATE by code would reach
  // every row of a code stored twice).
  bool Renumber(hBdeCur cursor, void* buffer, std::int32_t newId, std::int32_t oldId) override;

  // The balance cache: a snapshot of the whole table by code, open between
  // matching Begin and End calls.
  struct TCodeOrder {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  int CacheUses = 0;
  std::unique_ptr<std::map<std::string, std::unique_ptr<TBalanceRecord>, TCodeOrder>> Cache;
};

// Opens the cache (or counts one more use of it); false when reading the
// table failed.
bool BeginBalanceCache(TPlOstTable& table);
// Closes it when the last use ends.
void EndBalanceCache(TPlOstTable& table);

// The record of the code, nil when none; while the cache is open a copy of
// the cached record (writes since it opened are not seen).
std::unique_ptr<TBalanceRecord> FindBalanceRecord(TPlOstTable& table, std::string_view code);
// An empty record is deleted (unless keep), another inserted or updated.
bool StoreBalanceRecord(TPlOstTable& table, TBalanceRecord& record, bool keep);
// Deletes the account's balance record when there is one; false when that
// failed.
bool DeleteAccountBalance(TPlOstTable& table, std::string_view code);
// Sets the account's opening sum and quantity (kind from the account).
bool SetAccountBalanceIn(TPlOstTable& table, const TAccountRecord& account, Money sum, double quantity, bool keep);

// The totals by level of every account with a non-empty balance, read
// through one query of the accounts whose balance has a sum or a quantity
// (under a waiter); false when the query or its walk failed.
bool ReadBalanceTotals(TPlScetTable& chart, TPlOstTable& balances, std::map<std::string, TBalanceTotals>& out);
// The same, empty when it failed.
std::map<std::string, TBalanceTotals> ReadBalanceTotals(TPlScetTable& chart, TPlOstTable& balances);
