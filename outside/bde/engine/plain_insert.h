// The short way for the commonest statement of all: INSERT INTO <table>
// (<columns>) VALUES (<literals>), sent once per row by the journal, the
// event log and every record append. The full way converts the statement
// to UTF-8, splits it into tokens, looks its translation up by form, writes
// the literals back into the translated text and takes them out again for
// the prepared statement. Here the statement is read once, in its own code
// page, into its form (the text with each value literal taken out) and its
// literals; a form seen before runs the prepared translation with the
// literals bound as the values they stand for (a string in the session's
// date picture as its date, quotes undoubled, text in UTF-8), exactly the
// values the translated text would give SQLite.
//
// A form is learnt only from a translation the translation cache keeps
// (every value literal written out and never read as more) and is used only
// while what that translation depended on still holds (folder, default
// driver, date picture, the very tables). Anything else, and any literal
// the short way cannot bind as SQLite would read it, takes the full way.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "outside/bde/bde_api.h"

namespace bde {

struct Database;
struct Table;
struct KeptTranslation;

class PlainInserts {
 public:
  PlainInserts() = default;
  PlainInserts(const PlainInserts&) = delete;
  PlainInserts& operator=(const PlainInserts&) = delete;
  ~PlainInserts() { Clear(); }

  // Runs the statement when it is a plain INSERT of a known form: true with
  // the engine's answer in rc. False when it is not one (nothing was done):
  // the caller takes the full way and then offers its translation to Learn.
  bool Run(Database& db, const std::string& text, uint16_t& rc);
  // The key of a statement's form when it is a plain INSERT whose literals
  // are exactly its values, one a value in order (a statement of parameters
  // written out); empty when not.
  std::string KeyOfValues(const std::string& text, size_t values);
  // Runs the kept form of that key with the values bound as their literals
  // would be: true with the engine's answer in rc; false when the form is
  // gone or no longer holds, or a value cannot be bound so (nothing done).
  bool RunBound(Database& db, const std::string& key, const BdeParam* params, size_t count, uint16_t& rc);
  // Keeps the form of the statement Run last refused, when its translation
  // (just kept or used by the translation cache) can serve it.
  void Learn(Database& db, const std::string& text, const KeptTranslation& kept);
  // Finalizes every kept statement (before a detach or the close).
  void Clear();

  struct Literal {
    size_t begin = 0, end = 0;  // the text between the quotes, or the number
    size_t token = 0;           // its token in the statement
    bool quoted = false;
  };

 private:
  enum class SlotKind : unsigned char { Text, TextNoDate, Number, MoneyAmount };
  struct TableUse {
    std::string key;
    std::weak_ptr<Table> table;
  };
  struct Form {
    sqlite3_stmt* statement = nullptr;
    // The same statement taking each money amount as its stored count of
    // units, without the money function's reading of it (values of
    // parameters only); nil when a money amount is more than a literal.
    sqlite3_stmt* unitsStatement = nullptr;
    std::vector<SlotKind> slots;  // by literal, in the statement's order
    std::vector<int> moneyScales; // by literal: a money amount's scale
    std::vector<TableUse> tables; // the first one is the one written
    std::string folder, defaultDriver;
    BdeDateFormat date{};
    // by literal: the last string read as a value and that value (a
    // column's rows in a row mostly share it)
    std::vector<std::pair<std::string, std::string>> lastValues;
  };
  // The form of the key when it still holds, with the table it writes.
  Form* Usable(Database& db, const std::string& key, std::shared_ptr<Table>& target);
  bool Bind(Database& db, Form& form, const std::string& text);
  // The statement the values were bound to (nil when they cannot be).
  sqlite3_stmt* BindParams(Database& db, Form& form, const BdeParam* params, size_t count);
  // Binds a text value (unquoted, in 1251) of a text slot: in UTF-8, a
  // date picture read as its date.
  void BindText(Database& db, Form& form, sqlite3_stmt* st, size_t slot, std::string& value);
  uint16_t Step(Database& db, Form& form, sqlite3_stmt* statement, Table& target);
  void Drop(const std::string& key);

  std::unordered_map<std::string, Form> forms_;
  // The last statement read: its form and literals (reused buffers).
  std::string key_;
  std::vector<Literal> literals_;
  size_t tokens_ = 0;
  bool plain_ = false;
  std::vector<std::string> values_;  // bound text that is not the statement's own
  std::vector<int64_t> units_;       // money amounts as stored units, when they all fit
};

}  // namespace bde
