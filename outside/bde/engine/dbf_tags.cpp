// Reading and writing the tag file of a dBASE table (layout in dbf_tags.h).
// Every count, length and field number read from the file is checked before
// it is used; a file that fails a check is reported, never half-read.
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/dbf_tags.h"
#include "outside/bde/engine/upper_text.h"
#include <windows.h>
#include <cctype>
#include <cstdio>

namespace bde {

namespace {

constexpr char kMagic[4] = {'D', 'T', 'A', 'G'};
constexpr uint16_t kVersion = 1;
constexpr uint8_t kFlagUnique = 1, kFlagPrimary = 2;
// A little more than the largest file that keeps all the limits, so ReadDbfTags can stop at this
// size without turning away a valid one.
constexpr size_t kMaxTagFileSize = 16 + kMaxTags * (2 + BDE_MAXNAME + 2 + 2 * kMaxTagFields + 2 + kMaxTagExpr);

void Append16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A cursor over the file's bytes that refuses to read past the end.
class TagReader {
 public:
  // Only a reference is kept, so the string must outlive the reader.
  explicit TagReader(const std::string& bytes) : bytes_(bytes) {}
  bool Byte(uint8_t& v) {
    if (at_ + 1 > bytes_.size()) return false;
    v = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  bool Word(uint16_t& v) {
    if (at_ + 2 > bytes_.size()) return false;
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise spread its
    // sign over the high bits.
    v = static_cast<uint16_t>(static_cast<uint8_t>(bytes_[at_]) | (static_cast<uint8_t>(bytes_[at_ + 1]) << 8));
    at_ += 2;
    return true;
  }
  bool Text(size_t n, std::string& v) {
    // Compared with what is left rather than as at_ + n, which could overflow. at_ never passes
    // the size, so the subtraction cannot wrap.
    if (n > bytes_.size() - at_) return false;
    v.assign(bytes_, at_, n);
    at_ += n;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }
 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

std::string TrimBlanksAndTabs(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

std::string TagPathOf(const std::string& dbfPath) {
  size_t dot = dbfPath.find_last_of('.');
  size_t slash = dbfPath.find_last_of("\\/");
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? dbfPath.substr(0, dot) : dbfPath;
  return base + ".TAG";
}

// Checks nothing: sizes are cut to the one or two bytes of their slots, so callers keep to the
// limits first, as WriteDbfTags does. A unique tag NO on field 3 without an expression becomes 02
// 4E 4F 01 01 03 00 00 00.
std::string EncodeDbfTags(const std::vector<IndexDef>& tags) {
  std::string out(kMagic, sizeof kMagic);
  Append16(out, kVersion);
  Append16(out, static_cast<uint16_t>(tags.size()));
  for (const IndexDef& x : tags) {
    out += static_cast<char>(x.name.size());
    out += x.name;
    out += static_cast<char>((x.unique ? kFlagUnique : 0) | (x.primary ? kFlagPrimary : 0));
    out += static_cast<char>(x.fields.size());
    for (uint16_t n : x.fields) Append16(out, n);
    Append16(out, static_cast<uint16_t>(x.expr.size()));
    out += x.expr;
  }
  return out;
}

bool DecodeDbfTags(const std::string& bytes, size_t fieldCount, std::vector<IndexDef>& tags) {
  tags.clear();
  TagReader r(bytes);
  std::string magic;
  uint16_t version = 0, count = 0;
  if (!r.Text(sizeof kMagic, magic) || magic != std::string(kMagic, sizeof kMagic)) return false;
  if (!r.Word(version) || version != kVersion) return false;
  if (!r.Word(count) || count > kMaxTags) return false;
  // Tags are gathered here and handed over only after the last check, so a refused file leaves the
  // caller's list empty.
  std::vector<IndexDef> read;
  for (uint16_t i = 0; i < count; ++i) {
    IndexDef x;
    uint8_t nameLength = 0, flags = 0, keyCount = 0;
    if (!r.Byte(nameLength) || nameLength < 1 || nameLength > BDE_MAXNAME) return false;
    if (!r.Text(nameLength, x.name)) return false;
    // An unknown flag bit, such as 0x04, refuses the file instead of being dropped.
    if (!r.Byte(flags) || (flags & ~(kFlagUnique | kFlagPrimary))) return false;
    x.unique = flags & kFlagUnique;
    x.primary = flags & kFlagPrimary;
    if (!r.Byte(keyCount) || keyCount > kMaxTagFields) return false;
    for (uint8_t k = 0; k < keyCount; ++k) {
      uint16_t n = 0;
      // Numbers count from 1. One beyond the table's fields refuses the whole file, so later code
      // can use them to index the field list.
      if (!r.Word(n) || n < 1 || n > fieldCount) return false;
      x.fields.push_back(n);
    }
    uint16_t exprLength = 0;
    if (!r.Word(exprLength) || exprLength > kMaxTagExpr) return false;
    if (!r.Text(exprLength, x.expr)) return false;
    for (const IndexDef& y : read)
      if (Upper(y.name) == Upper(x.name)) return false;  // a tag is found by its name
    read.push_back(std::move(x));
  }
  if (!r.AtEnd()) return false;
  tags = std::move(read);
  return true;
}

uint16_t ReadDbfTags(const std::string& dbfPath, size_t fieldCount, std::vector<IndexDef>& tags) {
  tags.clear();
  std::string path = TagPathOf(dbfPath);
  FILE* f = OpenFile(path, "rb");
  if (!f) {
    // The failed open alone does not tell a missing file from a locked one. A file whose
    // attributes can be read exists, so its failure is reported.
    if (FileAttributes(path) == INVALID_FILE_ATTRIBUTES) return BDE_OK;  // no tags
    LastError().file = path;
    return BDE_OSEACCES;
  }
  std::string bytes;
  char chunk[4096];
  size_t n;
  bool tooLong = false;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes.append(chunk, n);
    // Checked after each chunk, so an oversized file costs at most one chunk of memory beyond the
    // limit.
    if (bytes.size() > kMaxTagFileSize) { tooLong = true; break; }
  }
  bool readError = ferror(f) != 0;
  fclose(f);
  if (readError) { LastError().file = path; return BDE_OSEACCES; }
  if (tooLong || !DecodeDbfTags(bytes, fieldCount, tags)) {
    LastError().file = path;
    return BDE_INDEXOUTOFDATE;
  }
  return BDE_OK;
}

uint16_t WriteDbfTags(const std::string& dbfPath, const std::vector<IndexDef>& tags) {
  std::string path = TagPathOf(dbfPath);
  if (tags.empty()) {
    // A file that is already gone is the wanted result, so only other errors are reported.
    if (!RemoveFile(path) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      LastError().file = path;
      return BDE_OSEACCES;
    }
    return BDE_OK;
  }
  // The same limits as in DecodeDbfTags, so the size casts in EncodeDbfTags lose nothing. Field
  // numbers and repeated names are not checked here; the caller must supply ones that
  // DecodeDbfTags accepts.
  if (tags.size() > kMaxTags) return BDE_INVALIDPARAM;
  for (const IndexDef& x : tags)
    if (x.name.empty() || x.name.size() > BDE_MAXNAME || x.fields.size() > kMaxTagFields ||
        x.expr.size() > kMaxTagExpr)
      return BDE_INVALIDPARAM;
  std::string bytes = EncodeDbfTags(tags);
  std::string tmp = path + ".new";
  FILE* f = OpenFile(tmp, "wb");
  if (!f) { LastError().file = tmp; return BDE_OSEACCES; }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  // The old file is replaced only once the new one is written and closed without error. On failure
  // the temporary file is removed.
  if (!ok || !ReplaceFile(tmp, path)) {
    RemoveFile(tmp);
    LastError().file = path;
    return BDE_OSEACCES;
  }
  return BDE_OK;
}

std::vector<uint16_t> KeyFieldsOfExpression(const std::string& expr, const TableMeta& meta) {
  std::vector<uint16_t> fields;
  size_t start = 0;
  // The test includes the end itself, so a trailing plus, or an empty expression, yields an empty
  // term and refuses the whole expression.
  while (start <= expr.size()) {
    size_t plus = expr.find('+', start);
    std::string term = TrimBlanksAndTabs(expr.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    std::string upper = Upper(term);
    std::string name = term;
    uint16_t wantType = 0;
    if (upper.rfind("DTOS(", 0) == 0 && upper.back() == ')') {
      // The 6 is the five characters of DTOS( and the closing bracket: DTOS(DAY) has 9 characters,
      // leaving the 3 of DAY. The name is cut from term, not from its upper-case copy.
      name = TrimBlanksAndTabs(term.substr(5, term.size() - 6));
      wantType = BDE_FLD_DATE;
    } else if (upper.rfind("STR(", 0) == 0 && upper.back() == ')') {
      std::string args = term.substr(4, term.size() - 5);
      // Only the part before the first comma is used, so STR(NO,6) gives NO. Width and decimals
      // are not checked.
      name = TrimBlanksAndTabs(args.substr(0, args.find(',')));
      wantType = BDE_FLD_FLOAT;  // any number
    }
    int n = name.empty() ? 0 : meta.FieldByName(name);
    if (!n) return {};
    // FieldByName counts from 1, with 0 for no match. A bare name leaves wantType at 0 and may
    // have any type but a blob.
    uint16_t type = meta.fields[n - 1].type;
    bool number = type == BDE_FLD_FLOAT || type == BDE_FLD_BCD || type == BDE_FLD_INT16 ||
                  type == BDE_FLD_INT32 || type == BDE_FLD_UINT16 || type == BDE_FLD_UINT32;
    if (wantType == BDE_FLD_DATE && type != BDE_FLD_DATE) return {};
    if (wantType == BDE_FLD_FLOAT && !number) return {};
    if (type == BDE_FLD_BLOB) return {};
    // One field too many gives an empty result rather than a shortened key, which would order
    // records differently.
    if (fields.size() == kMaxTagFields) return {};
    fields.push_back(static_cast<uint16_t>(n));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  return fields;
}

}  // namespace bde
