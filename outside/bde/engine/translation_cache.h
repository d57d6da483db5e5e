// The translations of a connection's statements kept by their form. Rows
// written one statement each (the journal, the event log, the chart) send
// statements that differ only in their literal values; translating each one
// anew (names resolved, columns looked up, two walks over the tokens) costs
// far more than running it. A translation is kept with the places of its
// literals, and a statement of the same form (every token equal but the
// values of string literals and plain decimal numbers) gets the kept text
// with its own literals written in, the way the translator writes them (a
// string in the session's date picture becomes a date, quotes doubled).
//
// A kept translation is used only while everything it was made from still
// holds: the working folder and default driver, the session's date picture
// (a date written in double quotes is converted with the statement), the
// very tables it named
// (a table restructured, dropped or attached anew is another table), and
// the value of any literal the translator looked at beyond writing it.
// Names the translator had to look for on the disk are not kept.
#pragma once

#include "outside/bde/bde_api.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bde {

struct Table;

struct KeptTranslation {
  struct Slot {
    size_t token = 0;            // the literal's token in the statement
    size_t begin = 0, end = 0;   // where its text is in sql
    bool quoted = false;         // a string literal (else a number)
    bool afterLike = false;      // a LIKE pattern: never read as a date
  };
  struct TableUse {
    std::string name, alias;     // as the statement names it
    std::string key;             // the connection's key of the table
    std::weak_ptr<Table> table;
  };
  bool select = false;
  std::string sql;               // the translation made from the first statement
  std::vector<Slot> slots;       // in the order of sql
  std::vector<std::pair<size_t, std::string>> fixed;  // tokens whose value must match
  std::vector<TableUse> tables;
  std::string folder, defaultDriver;
  BdeDateFormat date{};
};

// Whether two date pictures read every text alike.
bool SameDatePicture(const BdeDateFormat& a, const BdeDateFormat& b);

class TranslationCache {
 public:
  // The kept translation of the form; nil when there is none.
  const KeptTranslation* Find(const std::string& form) const;
  void Keep(const std::string& form, KeptTranslation kept);
  void Drop(const std::string& form) { kept_.erase(form); }
  void Clear() { kept_.clear(); }
  size_t Size() const { return kept_.size(); }

 private:
  std::unordered_map<std::string, KeptTranslation> kept_;
};

}  // namespace bde
