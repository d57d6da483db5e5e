// The tag file of a dBASE table: the definitions of its index tags, kept
// beside the .DBF (NAME.TAG) so that tags outlive the session that made
// them. The engine orders and searches a dBASE cursor by its tag's key
// fields when it reads, so the definitions are the whole index: nothing in
// this file has to follow inserts, changes or deletions. Not a dBASE .MDX:
// other dBASE readers neither know nor need it (the header's production
// index flag stays clear).
//
// Layout, little-endian, read and written field by field:
//   0  4  magic "DTAG"
//   4  2  format version, 1
//   6  2  tag count, at most kMaxTags
//   then each tag:
//      1  name length n, 1..BDE_MAXNAME
//      n  name
//      1  flags: bit 0 unique, bit 1 primary
//      1  key field count k, at most kMaxTagFields
//     2k  key field numbers, each 1..the table's field count
//      2  key expression length e, at most kMaxTagExpr
//      e  key expression
//   the file ends right after the last tag.
#pragma once
#include "outside/bde/engine/engine.h"

namespace bde {

constexpr size_t kMaxTags = 47;        // tags of one dBASE production index
constexpr size_t kMaxTagFields = 16;   // key fields of an index descriptor
constexpr size_t kMaxTagExpr = 220;    // dBASE key expression length

std::string TagPathOf(const std::string& dbfPath);

// The tags of the table; none when there is no tag file. BDE_INDEXOUTOFDATE
// when the file cannot be trusted (the program then offers to drop and
// rebuild the table's indexes), with the file in the error context.
uint16_t ReadDbfTags(const std::string& dbfPath, size_t fieldCount, std::vector<IndexDef>& tags);
// Replaces the tag file (through a temporary file, so a crash leaves the
// old one or the new one); no tags removes it.
uint16_t WriteDbfTags(const std::string& dbfPath, const std::vector<IndexDef>& tags);
// The tag file's bytes, and back; false when anything in them is out of
// bounds.
std::string EncodeDbfTags(const std::vector<IndexDef>& tags);
bool DecodeDbfTags(const std::string& bytes, size_t fieldCount, std::vector<IndexDef>& tags);

// The key fields of a dBASE key expression made only of field names,
// DTOS(date), and STR(number, width[, decimals]) joined by "+": these order
// as their fields do (STR for numbers of at most its width that are not
// negative, as the program's counters are). Empty for any other expression.
std::vector<uint16_t> KeyFieldsOfExpression(const std::string& expr, const TableMeta& meta);

}  // namespace bde
