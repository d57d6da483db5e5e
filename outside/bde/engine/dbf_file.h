// dBASE III/IV table files (.DBF) with dBASE III memo files (.DBT), read and
// written field by field so that any dBASE reader opens them.
//
// Header (32 bytes): 0 version (0x03 plain, 0x83 with memo, 0x8B dBASE IV
// memo), 1-3 last update YY MM DD, 4-7 record count, 8-9 header length,
// 10-11 record length, 28 production index flag, 29 language driver id.
// Then 32-byte field descriptors: 0-10 name (zero-padded), 11 type letter
// (C N F D L M), 16 length, 17 decimals; the list ends with 0x0D; a data file
// ends with 0x1A. Each record starts with a blank (live) or '*' (deleted).
// Memo (.DBT, dBASE III): block 0 holds the next free block number; a memo is
// text from its block ended by 0x1A 0x1A, blocks of 512 bytes. dBASE IV memo
// blocks start FF FF 08 00 and a 32-bit length (read only).
#pragma once
#include "outside/bde/engine/engine.h"
#include <cstdio>

namespace bde {

struct DbfField {
  std::string name;
  char type = 'C';
  uint8_t length = 0, decimals = 0;
  uint16_t offset = 0;  // in the record, after the deletion flag
};

class DbfFile;

// Told before a record of a file is written, so that the write can be taken
// back (dbf_undo.h); false refuses the write.
class DbfWriteJournal {
 public:
  virtual ~DbfWriteJournal() = default;
  // before: the record as it is now; nil for a record appended as recno.
  virtual bool BeforeRecordWrite(DbfFile& file, uint32_t recno, const std::string* before,
                                 const std::string& after) = 0;
};

class DbfFile {
 public:
  ~DbfFile();
  // 0 or an engine code.
  static uint16_t Open(const std::string& path, bool writable, std::unique_ptr<DbfFile>& out);
  static uint16_t Create(const std::string& path, const TableMeta& meta, int codePage);
  static int CodePageOfLdid(uint8_t ldid);
  static uint8_t LdidOfCodePage(int codePage);

  const std::vector<DbfField>& Fields() const { return fields_; }
  const std::string& Path() const { return path_; }
  uint16_t RecordLength() const { return recordLength_; }
  // Record writes and appends are told to the journal first (nil: none).
  void SetWriteJournal(DbfWriteJournal* journal) { journal_ = journal; }
  uint32_t RecordCount() const { return count_; }
  int CodePage() const { return codePage_; }
  TableMeta Meta() const;  // engine field types of the columns

  bool Refresh();                                   // re-reads the record count
  bool ReadRecord(uint32_t recno, std::string& raw);// recno from 1, raw with flag byte
  bool WriteRecord(uint32_t recno, const std::string& raw);
  bool AppendRecord(const std::string& raw, uint32_t& recno);
  std::string ReadMemo(uint32_t block);
  uint32_t WriteMemo(const std::string& text);      // block number, 0 for empty
  std::string BlankRecord() const;
  // The live records moved to the front, each through WriteRecord (so a
  // journal set takes every move), and the records after them marked
  // deleted; kept is their count. Nothing is cut: a process ended half way
  // leaves every record where a journal can take it back.
  bool CompactRecords(uint32_t& kept);
  // The file cut after its first `kept` records: the count, the end mark,
  // the size.
  bool CutAfter(uint32_t kept);
  bool SyncToDisk();                                // written data on the disk

  static std::string FieldText(const std::string& raw, const DbfField& f);
  static void SetFieldText(std::string& raw, const DbfField& f, const std::string& text);

 private:
  bool WriteHeaderCount();
  bool BuildMeta(TableMeta& m) const;               // false when the record does not fit
  void KeepCountWithinFile();
  uint64_t RecordPosition(uint32_t index) const;    // of the record index (from 0)
  std::string path_;
  FILE* file_ = nullptr;
  FILE* memo_ = nullptr;
  bool writable_ = false;
  uint8_t version_ = 3;
  uint16_t headerLength_ = 0, recordLength_ = 0;
  uint32_t count_ = 0;
  int codePage_ = 866;
  std::vector<DbfField> fields_;
  DbfWriteJournal* journal_ = nullptr;
};

std::string MemoPathOf(const std::string& dbfPath);

}  // namespace bde
