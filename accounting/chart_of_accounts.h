// The chart of accounts: the account record and the table PLSCET, which
// keeps the hierarchy consistent (parents of a new account become groups;
// deleting the last sub-account clears its parent's group mark).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "accounting/catalog_record.h"
#include "db/tables/db_table.h"

// MFLAGS bits.
enum : std::uint16_t {
  kAccountTypeBits = 0x0003,     // 1 active, 2 passive, 3 active-passive, 0 none
  kAccountQuantities = 0x0004,   // unit, price and quantity balances
  kAccountFixedPriceMark = 0x0008,  // only inside the exchange stream form
  kAccountGroup = 0x0010,
  kAccountNetting = 0x0020,      // two-sided balances netted in statements
  kAccountAnalytic = 0x0040,
};

class TAccountRecord : public TCatalogRecord {
 public:
  TAccountRecord() = default;
  TAccountRecord(std::string_view code, std::uint16_t flags, std::string_view name);
  // Reads the account's fields from an engine record.
  TAccountRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  // Code, name, flags, unit, price type and price (not the ID or lock).
  void CopyContentFrom(const TAccountRecord& other);

  std::uint16_t Flags = 0;
  ShortStr Unit;              // at most 3 characters
  std::uint8_t PriceType = 0; // 0 "A", 1 "X" fixed price, 2 "F"
  double FixPrice = 0;
};

int AccountType(const TAccountRecord& account);
bool AccountIsTwoSided(const TAccountRecord& account);
bool AccountIsGroup(const TAccountRecord& account);
bool AccountIsAnalytic(const TAccountRecord& account);
bool AccountHasFixedPrice(const TAccountRecord& account);
bool AccountIsQuantityLeaf(const TAccountRecord& account);
double AccountFixedPrice(const TAccountRecord& account);

class TChartCache;

class TPlScetTable : public TDbTable {
 public:
  TPlScetTable(hBdeDb database, uint16_t flags);
  ~TPlScetTable() noexcept(false) override;
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  // The base append; then the parent that is not yet a group becomes one.
  int AppendRecord(TDbRecord* record) override;
  // The base delete; then a group parent left without sub-accounts loses
  // its group mark (a failed update of it fails the delete).
  bool DeleteRecord(TDbRecord& record, bool notify) override;
  // The base update. Every write is refused, without a message, for an
  // account the user's write mask does not allow.
  bool UpdateRecord(TDbRecord& record) override;
  // The condition that keeps queries to the user's read mask.
  std::string ExtraCondition() const;

  // The account of the code, nil when none or not allowed (the caller
  // owns it); the chart cache answers while it is held.
  std::unique_ptr<TAccountRecord> FindAccount(std::string_view code);
  bool AccountExists(std::string_view code);
  // Whether any account lies below the code.
  bool AccountHasSubAccounts(std::string_view code);
  // The account of the level above, nil for a top-level code or none.
  std::unique_ptr<TAccountRecord> FindParentAccount(std::string_view code);
  // The row of the code as stored, without the mask or the cache.
  std::unique_ptr<TAccountRecord> FindAccountByCode(std::string_view code);

  // The chart cache (code_hierarchy.h) and its use count.
  std::unique_ptr<TChartCache> Cache;
  int CacheCounter = 0;

 private:
  std::unique_ptr<TAccountRecord> StoredParent(std::string_view code);
};

// Whether the current user may read (write) the account. Without a users
// table (tools and tests that keep only a chart) the chart is not
// restricted; the program always opens the chart behind a log-in.
bool ChartReadAllowed(std::string_view code);
bool ChartWriteAllowed(std::string_view code);

// Adds the account and every missing level above it: parents get the
// account's type bits and the group mark; an existing account of the code
// takes the new content. False when any step failed or the code is not
// valid.
bool AddAccountWithParents(TPlScetTable& table, TAccountRecord& account);
