// Reading and writing .DBF and .DBT files (layout in dbf_file.h). Every
// count and offset read from a file is checked before it is used.
#include "outside/bde/engine/paths.h"
#include "outside/bde/engine/dbf_file.h"
#include "outside/bde/engine/file_layer.h"
#include <windows.h>
#include <io.h>
#include <algorithm>
#include <cstring>
#include <ctime>

namespace bde {

namespace {
// The top byte is widened before its shift because, as a plain int, a value of 0x80 or more would
// move into the sign bit. The bytes 10 27 00 00 give 0x2710, which is 10000.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t* p, uint32_t v) { p[0] = v; p[1] = v >> 8; p[2] = v >> 16; p[3] = v >> 24; }
void Put16(uint8_t* p, uint16_t v) { p[0] = v; p[1] = v >> 8; }
constexpr int kMemoBlock = 512;
// Positions are 64-bit: a table passes 2 GiB long before its record count
// runs out, and a memo block number times the block size passes it too.
bool SeekTo(FILE* f, uint64_t pos) {
  // The limit is tested before the cast, since a larger value would turn into a negative offset.
  return pos <= static_cast<uint64_t>(INT64_MAX) && _fseeki64(f, static_cast<int64_t>(pos), SEEK_SET) == 0;
}
}

std::string MemoPathOf(const std::string& dbfPath) {
  size_t dot = dbfPath.find_last_of('.');
  size_t slash = dbfPath.find_last_of("\\/");
  // A dot counts as the start of an extension only behind the last slash. GOODS.DBF gives
  // GOODS.DBT, but in DATA.OLD\GOODS the dot belongs to the folder, so the result is
  // DATA.OLD\GOODS.DBT.
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? dbfPath.substr(0, dot) : dbfPath;
  return base + ".DBT";
}

int DbfFile::CodePageOfLdid(uint8_t ldid) {
  switch (ldid) {
    case 0x26: case 0x65: return 866;
    case 0xC9: case 0x57: return 1251;
    case 0x01: return 437;
    default: return 866;  // the program's exchange tables are OEM
  }
}

// The two ids written here read back through CodePageOfLdid as 1251 and 866, so a page other than
// 1251 is stored as 866.
uint8_t DbfFile::LdidOfCodePage(int cp) { return cp == 1251 ? 0xC9 : 0x65; }

DbfFile::~DbfFile() {
  if (file_) fclose(file_);
  if (memo_) fclose(memo_);
}

// The table is built in a local object and moved to out as the last step. A failed check therefore
// leaves out as it was, and the destructor closes whatever had been opened by then.
uint16_t DbfFile::Open(const std::string& path, bool writable, std::unique_ptr<DbfFile>& out) {
  FILE* f = OpenFile(path, writable ? "r+b" : "rb");
  // A file that cannot be opened for writing is tried again for reading. The comma keeps both
  // assignments under the if: with the flag cleared, the memo file is opened for reading too, and
  // the writing methods refuse.
  if (!f && writable) f = OpenFile(path, "rb"), writable = false;
  if (!f) return BDE_NOSUCHTABLE;
  std::unique_ptr<DbfFile> d(new DbfFile());
  d->path_ = path;
  d->file_ = f;
  d->writable_ = writable;
  uint8_t h[32];
  if (fread(h, 1, 32, f) != 32) return BDE_HEADERCORRUPT;
  d->version_ = h[0];
  // The low three bits are 3 for each of 0x03, 0x83 and 0x8B, so one test takes plain tables and
  // both memo kinds.
  if ((h[0] & 0x07) != 3) return BDE_HEADERCORRUPT;
  d->count_ = Le32(h + 4);
  d->headerLength_ = Le16(h + 8);
  d->recordLength_ = Le16(h + 10);
  d->codePage_ = CodePageOfLdid(h[29]);
  // 33 bytes are the 32-byte header and the list's end mark. A record has at least its deletion
  // flag, and KeepCountWithinFile divides by this length, so zero must not get through.
  if (d->headerLength_ < 33 || d->recordLength_ < 1) return BDE_HEADERCORRUPT;
  // An upper limit for the loop, which the end mark may stop sooner. A header of 97 bytes has room
  // for (97 - 33) / 32 = 2 descriptors.
  int fieldCount = (d->headerLength_ - 33) / 32;
  uint32_t offset = 1;  // summed wide: lengths of a damaged list may pass 16 bits
  for (int i = 0; i < fieldCount; ++i) {
    uint8_t fd[32];
    if (fread(fd, 1, 32, f) != 32) return BDE_HEADERCORRUPT;
    if (fd[0] == 0x0D) break;
    DbfField field;
    // The name may fill all 11 bytes without a closing zero, so the search for its end is bounded.
    field.name.assign(reinterpret_cast<char*>(fd), strnlen(reinterpret_cast<char*>(fd), 11));
    field.type = static_cast<char>(fd[11]);
    field.length = fd[16];
    field.decimals = fd[17];
    // a number wider than dBASE allows is no dBASE file (the program reads
    // untranslated numbers into buffers of 32 bytes)
    if ((field.type == 'N' || field.type == 'F') && field.length > 20) return BDE_HEADERCORRUPT;
    // fields are found by name, without regard to case
    if (field.name.empty()) return BDE_HEADERCORRUPT;
    for (const DbfField& other : d->fields_)
      if (_stricmp(other.name.c_str(), field.name.c_str()) == 0) return BDE_HEADERCORRUPT;
    // The cast loses nothing: the check below, made for the field before this one, kept the sum
    // within the 16-bit record length.
    field.offset = static_cast<uint16_t>(offset);
    offset += field.length;
    // FieldText and SetFieldText rely on each field lying inside the record. With a record length
    // of 20, fields of 10 and 8 bring the sum to 19 and pass; another of 2 makes 21 and is
    // refused. Spare bytes at the end are allowed.
    if (offset > d->recordLength_) return BDE_HEADERCORRUPT;
    d->fields_.push_back(field);
  }
  if (d->fields_.empty() || d->fields_.size() > static_cast<size_t>(kMaxFields)) return BDE_HEADERCORRUPT;
  TableMeta meta;
  if (!d->BuildMeta(meta)) return BDE_HEADERCORRUPT;  // the engine's record of these fields passes 16 bits
  d->KeepCountWithinFile();
  bool hasMemo = false;
  // The field types decide, not the version byte: a table marked 0x03 that has an M field still
  // needs its memo file, and Open fails without it.
  for (auto& x : d->fields_) hasMemo = hasMemo || x.type == 'M';
  if (hasMemo) {
    d->memo_ = OpenFile(MemoPathOf(path), writable ? "r+b" : "rb");
    if (!d->memo_) return BDE_NOSUCHFILE;
  }
  out = std::move(d);
  return BDE_OK;
}

// A count beyond the records the file holds (a cut file, or a damaged or
// made-up header) is cut to them: no scan walks records that are not there.
void DbfFile::KeepCountWithinFile() {
  int64_t size = _filelengthi64(_fileno(file_));
  // The comparison keeps the unsigned subtraction from wrapping when the file is shorter than its
  // header. With a header of 97, records of 20 and a size of 498, room is 401 and held is 20; the
  // division drops the end mark. A header count of 500 would become 20.
  uint64_t room = size > headerLength_ ? static_cast<uint64_t>(size) - headerLength_ : 0;
  uint64_t held = room / recordLength_;
  if (count_ > held) count_ = static_cast<uint32_t>(held);
}

bool DbfFile::Refresh() {
  uint8_t h[8];
  fflush(file_);
  // A failed read leaves count_ at its old value. The field list and the lengths are not read
  // again, so they stay as Open found them.
  if (!SeekTo(file_, 0) || fread(h, 1, 8, file_) != 8) return false;
  count_ = Le32(h + 4);
  // another work place appends the record before the count, so a live
  // count is always within the file; only a damaged header is cut here
  KeepCountWithinFile();
  return true;
}

TableMeta DbfFile::Meta() const {
  TableMeta m;
  BuildMeta(m);  // Open refused a file whose fields do not fit
  return m;
}

// The result is the verdict of Layout, and m is filled either way. Open uses the verdict, Meta the
// contents.
bool DbfFile::BuildMeta(TableMeta& m) const {
  m = TableMeta();
  m.codePage = codePage_;
  for (const DbfField& x : fields_) {
    FieldDef f;
    f.name = x.name;
    switch (x.type) {
      case 'C': f.type = BDE_FLD_STRING; f.units1 = x.length; break;
      case 'D': f.type = BDE_FLD_DATE; break;
      case 'L': f.type = BDE_FLD_LOGICAL; break;
      case 'M': f.type = BDE_FLD_BLOB; f.subType = BDE_SUBTYPE_MEMO; break;
      case 'N': case 'F': f.type = BDE_FLD_FLOAT; f.units1 = x.length; f.units2 = x.decimals; break;
      // A type letter not known here becomes raw bytes of the field's length, so such a column
      // does not keep the table from opening.
      default: f.type = BDE_FLD_BYTES; f.units1 = x.length; break;
    }
    m.fields.push_back(f);
  }
  return m.Layout();
}

uint16_t DbfFile::Create(const std::string& path, const TableMeta& meta, int codePage) {
  std::vector<DbfField> fields;
  uint16_t offset = 1;
  bool hasMemo = false;
  for (const FieldDef& f : meta.fields) {
    DbfField x;
    // Ten characters leave at least one zero in the 11-byte name slot of the descriptor.
    x.name = f.name.substr(0, 10);
    for (char& c : x.name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    switch (f.type) {
      case BDE_FLD_STRING: x.type = 'C'; x.length = static_cast<uint8_t>(f.units1 > 0 && f.units1 <= 254 ? f.units1 : 254); break;
      case BDE_FLD_DATE: x.type = 'D'; x.length = 8; break;
      case BDE_FLD_LOGICAL: x.type = 'L'; x.length = 1; break;
      case BDE_FLD_BLOB: x.type = 'M'; x.length = 10; hasMemo = true; break;
      // The widths leave room for the sign: -32768 takes 6 characters and -2147483648 takes 11.
      case BDE_FLD_INT16: case BDE_FLD_UINT16: x.type = 'N'; x.length = 6; break;
      case BDE_FLD_INT32: case BDE_FLD_UINT32: x.type = 'N'; x.length = 11; break;
      case BDE_FLD_FLOAT: case BDE_FLD_BCD:
        x.type = 'N';
        // The limit of 20 is also the widest number Open accepts. Decimals must be fewer than the
        // width, so 10 with 2 is kept, while 5 with 5 becomes 5 with 0.
        x.length = static_cast<uint8_t>(f.units1 > 0 && f.units1 <= 20 ? f.units1 : 20);
        x.decimals = static_cast<uint8_t>(f.units2 >= 0 && f.units2 < x.length ? f.units2 : 0);
        break;
      default: return BDE_INVALIDFLDTYPE;
    }
    // Offsets start at 1, behind the deletion flag, and after the loop the sum is the record
    // length. Fields of 10 and 8 get offsets 1 and 11 in a record of 19.
    x.offset = offset;
    offset = static_cast<uint16_t>(offset + x.length);
    fields.push_back(x);
  }
  // Opening for writing empties a file already there, so the field types are all converted first:
  // an unsupported one returns before anything is touched.
  FILE* f = OpenFile(path, "wb");
  if (!f) return BDE_OSEACCES;
  uint8_t h[32] = {};
  h[0] = hasMemo ? 0x83 : 0x03;
  time_t now = time(nullptr);
  tm* t = localtime(&now);
  h[1] = static_cast<uint8_t>(t->tm_year % 100);
  h[2] = static_cast<uint8_t>(t->tm_mon + 1);
  h[3] = static_cast<uint8_t>(t->tm_mday);
  Put16(h + 8, static_cast<uint16_t>(32 + 32 * fields.size() + 1));
  Put16(h + 10, offset);
  h[29] = LdidOfCodePage(codePage);
  fwrite(h, 1, 32, f);
  for (const DbfField& x : fields) {
    uint8_t fd[32] = {};
    memcpy(fd, x.name.data(), x.name.size());
    fd[11] = static_cast<uint8_t>(x.type);
    fd[16] = x.length;
    fd[17] = x.decimals;
    fwrite(fd, 1, 32, f);
  }
  fputc(0x0D, f);
  fputc(0x1A, f);
  bool ok = ferror(f) == 0;
  // fclose stands first so that the file is closed even after a failed write, and because the last
  // buffered bytes may fail only here.
  ok = fclose(f) == 0 && ok;
  if (ok && hasMemo) {
    FILE* m = OpenFile(MemoPathOf(path), "wb");
    if (!m) return BDE_OSEACCES;
    uint8_t block[kMemoBlock] = {};
    // Block 0 is this header, so the first memo goes to block 1.
    Put32(block, 1);
    block[16] = 0x03;
    fwrite(block, 1, kMemoBlock, m);
    ok = fclose(m) == 0;
  }
  return ok ? BDE_OK : BDE_OSEACCES;
}

uint64_t DbfFile::RecordPosition(uint32_t index) const {
  // One factor is widened first: record index 300,000,000 with records of 20 bytes lies
  // 6,000,000,000 bytes in, beyond 32 bits.
  return headerLength_ + uint64_t{index} * recordLength_;
}

std::string DbfFile::BlankRecord() const { return std::string(recordLength_, ' '); }

bool DbfFile::ReadRecord(uint32_t recno, std::string& raw) {
  if (recno < 1 || recno > count_) return false;
  raw.assign(recordLength_, ' ');
  if (!SeekTo(file_, RecordPosition(recno - 1))) return false;
  return fread(raw.data(), 1, recordLength_, file_) == recordLength_;
}

bool DbfFile::WriteRecord(uint32_t recno, const std::string& raw) {
  // A raw of another length would spill into the next record or leave part of the old one. The
  // number is checked against the last known count; Refresh brings in records appended by others.
  if (!writable_ || recno < 1 || recno > count_ || raw.size() != recordLength_) return false;
  if (journal_) {
    // The journal gets the record as it stands in the file and must accept it before the table is
    // written. If the read or the journal fails, the record stays unchanged.
    std::string before;
    if (!ReadRecord(recno, before) || !journal_->BeforeRecordWrite(*this, recno, &before, raw)) return false;
  }
  CountDurableStep();
  if (!SeekTo(file_, RecordPosition(recno - 1))) return false;
  bool ok = fwrite(raw.data(), 1, recordLength_, file_) == recordLength_;
  return fflush(file_) == 0 && ok;
}

// Rewrites only the first eight bytes, with the version byte that Open read. The callers flush.
bool DbfFile::WriteHeaderCount() {
  uint8_t h[8];
  time_t now = time(nullptr);
  tm* t = localtime(&now);
  h[0] = version_;
  h[1] = static_cast<uint8_t>(t->tm_year % 100);
  h[2] = static_cast<uint8_t>(t->tm_mon + 1);
  h[3] = static_cast<uint8_t>(t->tm_mday);
  Put32(h + 4, count_);
  if (!SeekTo(file_, 0)) return false;
  return fwrite(h, 1, 8, file_) == 8;
}

bool DbfFile::AppendRecord(const std::string& raw, uint32_t& recno) {
  if (!writable_ || raw.size() != recordLength_) return false;
  Refresh();  // another process may have appended meanwhile
  if (journal_ && !journal_->BeforeRecordWrite(*this, count_ + 1, nullptr, raw)) return false;
  CountDurableStep();
  // As an index from 0, count_ is the slot behind the last record, so the new record overwrites
  // the old end mark and brings its own.
  if (!SeekTo(file_, RecordPosition(count_))) return false;
  // The record and the end mark first, the count last: a write cut short
  // leaves the old count, so the table stays readable.
  std::string data = raw;
  data += '\x1A';
  if (fwrite(data.data(), 1, data.size(), file_) != data.size()) return false;
  ++count_;
  fflush(file_);
  CountDurableStep();
  bool ok = WriteHeaderCount();
  recno = count_;
  return fflush(file_) == 0 && ok;
}

std::string DbfFile::ReadMemo(uint32_t block) {
  if (!memo_ || block == 0) return {};
  if (!SeekTo(memo_, uint64_t{block} * kMemoBlock)) return {};
  uint8_t head[8];
  if (fread(head, 1, 8, memo_) != 8) return {};
  std::string text;
  if (head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
    uint32_t len = Le32(head + 4);
    // The stored length includes these eight bytes, so 13 means 5 bytes of text, and less than 8
    // would wrap in the subtraction. The 16 MiB limit keeps a damaged length from asking for a
    // huge buffer.
    if (len < 8 || len > (16u << 20)) return {};
    text.resize(len - 8);
    size_t got = fread(text.data(), 1, text.size(), memo_);
    text.resize(got);
    return text;
  }
  // Without that head the eight bytes just read are already text, so reading starts again at the
  // block.
  if (!SeekTo(memo_, uint64_t{block} * kMemoBlock)) return {};
  int c, prev = -1;
  while ((c = fgetc(memo_)) != EOF && text.size() < (16u << 20)) {
    // The first mark was added to the text when it came, so the second takes it off again: A B 1A
    // 1A gives AB. A single 0x1A stays in the text.
    if (c == 0x1A && prev == 0x1A) { text.pop_back(); break; }
    if (c == 0x1A && prev != 0x1A) { text += static_cast<char>(c); prev = c; continue; }
    text += static_cast<char>(c);
    prev = c;
  }
  return text;
}

// Returns the block number for the caller to keep in the record. 0 also means failure, so for a
// text that is not empty it must be taken as an error.
uint32_t DbfFile::WriteMemo(const std::string& text) {
  if (!memo_ || !writable_ || text.empty()) return 0;
  uint8_t head[4];
  fflush(memo_);
  if (!SeekTo(memo_, 0) || fread(head, 1, 4, memo_) != 4) return 0;
  uint32_t block = Le32(head);
  // the next free block as the file says, but never past its end: a damaged
  // or made-up header must not make the memo file gigabytes long
  const int64_t size = _filelengthi64(_fileno(memo_));
  const uint64_t end = size > 0 ? (static_cast<uint64_t>(size) + kMemoBlock - 1) / kMemoBlock : 1;
  if (block == 0 || block > end) block = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(end, 1), UINT32_MAX));
  std::string data = text + "\x1A\x1A";
  // The two end marks count: 510 bytes of text fill one block exactly, while 511 need two.
  size_t blocks = (data.size() + kMemoBlock - 1) / kMemoBlock;
  if (blocks > UINT32_MAX - block) return 0;
  data.resize(blocks * kMemoBlock, '\0');
  if (!SeekTo(memo_, uint64_t{block} * kMemoBlock)) return 0;
  if (fwrite(data.data(), 1, data.size(), memo_) != data.size()) return 0;
  // The next free number is raised after the text is written. If the text fails, the old number
  // stands and the next memo takes the same blocks.
  Put32(head, block + static_cast<uint32_t>(blocks));
  if (SeekTo(memo_, 0)) fwrite(head, 1, 4, memo_);
  fflush(memo_);
  return block;
}

bool DbfFile::CompactRecords(uint32_t& kept) {
  Refresh();
  kept = 0;
  std::string raw, there;
  for (uint32_t r = 1; r <= count_; ++r) {
    if (!ReadRecord(r, raw)) return false;
    // Since kept never passes r, a move overwrites only records already read. With A, deleted B, C
    // and D, C moves to 2 and D to 3; kept ends at 3, and the second loop marks the old D in 4.
    if (raw[0] == '*') continue;
    ++kept;
    if (kept == r) continue;
    if (!ReadRecord(kept, there)) return false;
    // A record equal to the one already there is not written, which also spares the journal an
    // entry.
    if (there != raw && !WriteRecord(kept, raw)) return false;
  }
  // What stays behind the kept ones is a copy of a moved record, or deleted.
  for (uint32_t r = kept + 1; r <= count_; ++r) {
    if (!ReadRecord(r, raw)) return false;
    if (raw[0] == '*') continue;
    raw[0] = '*';
    if (!WriteRecord(r, raw)) return false;
  }
  return true;
}

// The journal is not told of this, so it cannot bring back records cut off here.
bool DbfFile::CutAfter(uint32_t kept) {
  if (!writable_ || kept > count_) return false;
  if (!SeekTo(file_, RecordPosition(kept))) return false;
  fputc(0x1A, file_);
  count_ = kept;
  CountDurableStep();
  bool ok = WriteHeaderCount();
  ok = fflush(file_) == 0 && ok;
  // cut the file after the end mark
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)));
  // SetEndOfFile cuts at the current position, so the seek goes one byte past the mark. With a
  // header of 97, records of 20 and kept 3, the mark is at 157 and the size becomes 158.
  if (ok && SeekTo(file_, RecordPosition(kept) + 1)) SetEndOfFile(h);
  return ok;
}

std::string DbfFile::FieldText(const std::string& raw, const DbfField& f) {
  return raw.substr(f.offset, f.length);
}

void DbfFile::SetFieldText(std::string& raw, const DbfField& f, const std::string& text) {
  // Text is cut or padded on the right to exactly the field's width, so the record keeps its
  // length. Numbers that should stand at the right must come already padded.
  std::string v = text.substr(0, f.length);
  v.resize(f.length, ' ');
  raw.replace(f.offset, f.length, v);
}

bool DbfFile::SyncToDisk() {
  // fflush only hands the bytes to the system; _commit forces them to the disk. The memo file is
  // synced even when the table file failed.
  bool ok = fflush(file_) == 0 && _commit(_fileno(file_)) == 0;
  if (memo_) ok = fflush(memo_) == 0 && _commit(_fileno(memo_)) == 0 && ok;
  return ok && !TableSyncFails();
}

}  // namespace bde
