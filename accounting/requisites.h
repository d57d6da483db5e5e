// Requisites (table REKVISIT) and definitions (table OPREDEL): the
// organisation's named texts. Scripts read them as typed values (kind 6
// for a requisite, 5 for a definition), the list windows edit them, and
// the exchange files LV.REK and LV.OPR carry a whole set between databases.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/short_str.h"
#include "core/stream_base.h"
#include "core/value_buffer.h"
#include "db/tables/bde_table.h"
#include "db/tables/db_record.h"

class TTypedValue;
class TTypedValueList;

inline constexpr int kRequisiteNameMax = 15;
inline constexpr int kRequisiteValueMax = 250;
inline constexpr int kRequisiteCommentMax = 40;
inline constexpr std::uint8_t kKindRequisite = 6;
inline constexpr std::uint8_t kKindDefinition = 5;

// One named text in its stream form: name, value, kind byte, and the
// comment only after a kind of 5 or 6 (another kind is kept as read).
struct TNamedTextEntry {
  ShortStr Name;
  ShortStr Value;
  std::uint8_t Kind = kKindRequisite;
  ShortStr Comment;
  bool operator==(const TNamedTextEntry&) const = default;
};
// oem: the texts are in code page 866 in the stream. A read answers false
// on a short stream or a text longer than its field.
bool ReadNamedText(TBaseStream& stream, TNamedTextEntry& out, bool oem);
bool WriteNamedText(TBaseStream& stream, const TNamedTextEntry& text, bool oem);

class TRequisiteRecord : public TDbRecord {
 public:
  TRequisiteRecord() = default;
  TRequisiteRecord(TDbTable* table, TPositionContext* context);
  bool Init() override;
  TFieldDef* FieldList() override;
  bool IndexDescriptors(int index, uint16_t& count, bool& unique, int maximum, ShortStr& keyExpression) override;
  bool WriteFields(TDbTable* table, TPositionContext& context) override;
  virtual std::uint8_t Kind() const { return kKindRequisite; }
  TNamedTextEntry AsNamedText() const;

  ShortStr Name;
  ShortStr Value;
  ShortStr Comment;
  bool ReadOk = true;
};

class TDefinitionRecord : public TRequisiteRecord {
 public:
  using TRequisiteRecord::TRequisiteRecord;
  std::uint8_t Kind() const override { return kKindDefinition; }
};

// The table of one store: REKVISIT (requisites) or OPREDEL (definitions).
class TNamedTextTable : public TBdeTable {
 public:
  TNamedTextTable(hBdeDb database, const ShortStr& name, uint16_t flags, std::uint8_t kind);
  TDbRecord* NewRecord(TPositionContext& context) override;
  TDbRecord* BlankRecord() override;
  void MarkChanged() override;
  // The record of the name (its first 15 characters), nil when none.
  std::unique_ptr<TRequisiteRecord> FindByName(std::string_view name);

  const std::uint8_t StoreKind;
};

class TRekvisitTable : public TNamedTextTable {
 public:
  TRekvisitTable(hBdeDb database, uint16_t flags);
};

class TOpredelTable : public TNamedTextTable {
 public:
  TOpredelTable(hBdeDb database, uint16_t flags);
};

// The two stores (nil while the data set is closed) and the flags that
// another work place changed them.
extern TRekvisitTable* RequisitesTable;
extern TOpredelTable* DefinitionsTable;
extern bool RequisitesChangedElsewhere;
extern bool DefinitionsChangedElsewhere;

enum : int { kStoreRequisites = 0, kStoreDefinitions = 1 };

// A new typed value of the store's kind named and valued as the record.
std::unique_ptr<TTypedValue> FindStoredValue(std::string_view name, int store);
std::unique_ptr<TTypedValue> FindRequisiteOrDefinition(std::string_view name);
// Replaces the value of an existing record of the value's kind (6 or 5).
bool SetStoredValue(const TTypedValue& value);
bool SetStoredValueNotify(const TTypedValue& value);
// Creates or replaces the requisite.
bool SetRequisite(std::string_view name, std::string_view value, std::string_view comment);
// Creates or replaces the definition; the value is stored as its text.
bool SetDefinition(std::string_view name, std::string_view comment, const ValueBuffer& value,
                   std::uint8_t type);
bool DeleteStoredValue(std::string_view name, int store);
bool DeleteRequisite(std::string_view name);
bool DeleteDefinition(std::string_view name);
// Every record of the store (kind 6 or 5) as typed values; nil on failure.
std::unique_ptr<TTypedValueList> RequisiteValueList(std::uint8_t kind);
// The text of a requisite (not of a definition).
bool GetRequisiteText(std::string_view name, ShortStr& out);
// what: 0 names, 1 comments, 2 values.
void ListStoredTexts(int store, int what, std::vector<std::string>& out);
void NotifyRequisitesChanged();
void NotifyDefinitionsChanged();

// What the exchange files need of the program: the search for its default
// file LV.<extension> in the program folders, and the notice queued for
// the user until the start-up is over. Left empty, the default file is the
// one in the current folder and no notice is queued.
struct TNamedTextFileServices {
  void (*FindDefaultFile)(const ShortStr& extension, ShortStr& out) = nullptr;
  void (*AddPendingNotice)(std::uint16_t textId) = nullptr;
};
extern TNamedTextFileServices NamedTextFileServices;

// Exchange files. An empty name is LV.REK / LV.OPR in the current folder
// (an import that is not quiet looks for it in the program folders); a name
// without extension gets REK / OPR. An import that is not quiet and cannot
// open its file queues the notice 14719 (requisites) or 14718 (definitions).
bool ExportRequisitesFile(std::string_view fileName);
bool ExportDefinitionsFile(std::string_view fileName);
bool ImportRequisitesFile(std::string_view fileName, bool quiet);
bool ImportDefinitionsFile(std::string_view fileName, bool quiet);

// Import answers: 0 not opened or no header, 1 another kind or version,
// 2 not emptied or a record unreadable, 3 complete.
int ImportNamedTexts(TNamedTextTable& table, std::string_view fileName, bool quiet, bool oldVersion);
bool ExportNamedTexts(TNamedTextTable& table, std::string_view fileName);
// The header text of the file ("Ледвик 3.2 Реквизиты\r\n" in code page 866).
ShortStr NamedTextFileHeader(std::uint8_t kind, bool oldVersion);
