// Journal-order forms as data: the stream form of an entry (texts in code
// page 866, 1251 in version 4, the 40-byte block byte for byte), the forms
// file read whole or up to its damage, new entries by kind, the sorted list and the
// options record of a record window. A damaged file keeps the entries read
// before the damage.
#include "reports/zo_form.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <random>
#include <string>

#include "core/global_memory_stream.h"
#include "core/res_text.h"
#include "core/stored_file_header.h"
#include "outside/lvlocale/lvlocale.h"

namespace {

void LoadLocale() {
  static bool loaded = false;
  if (loaded) return;
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  loaded = true;
}

// A memory stream holding bytes, positioned at 0.
struct MemoryStream {
  TGlobalMemoryStream* stream = TGlobalMemoryStream::Init(0, 256);
  explicit MemoryStream(const std::string& bytes = {}) {
    if (!bytes.empty()) stream->Write(bytes.data(), uint16_t(bytes.size()));
    stream->Seek(0);
  }
  ~MemoryStream() { DisposeObject(stream); }
  std::string Bytes() {
    std::string out(size_t(stream->Size()), '\0');
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), uint16_t(out.size()));
    return out;
  }
};

std::string Counted(const std::string& text) { return std::string(1, char(text.size())) + text; }

// "Касса" in code page 1251 and in 866.
const std::string kCashAnsi = "\xCA\xE0\xF1\xF1\xE0";
const std::string kCashOem = "\x8A\xA0\xE1\xE1\xA0";

// The 40-byte block of an entry: options 0x1234, levels 3 and -2, kind 2,
// period kind 6, reserved bytes 0x80 + i.
std::string Block() {
  std::string block = {'\x34', '\x12', '\x03', '\x00', '\xFE', '\xFF', '\x02', '\x06'};
  for (int i = 0; i < kZOFormReservedSize; ++i) block += char(0x80 + i);
  return block;
}

TZOForm SampleEntry() {
  TZOForm entry;
  entry.Name = ShortStr(kCashAnsi);
  entry.Accounts = ShortStr("50;51");
  entry.Options = 0x1234;
  entry.Level1 = 3;
  entry.Level2 = -2;
  entry.Kind = 2;
  entry.PeriodKind = 6;
  for (int i = 0; i < kZOFormReservedSize; ++i) entry.Reserved[i] = uint8_t(0x80 + i);
  return entry;
}

TEST(ZOFormStream, StoresOemTextsAndTheBlockByteForByte) {
  MemoryStream memory;
  ASSERT_TRUE(SampleEntry().Store(*memory.stream));
  const std::string expected = Counted(kCashOem) + Counted("50;51") + Block();
  EXPECT_EQ(memory.Bytes(), expected);
  ASSERT_EQ(Block().size(), size_t(kZOFormBlockSize));
}

TEST(ZOFormStream, VersionFourKeepsTextsOthersConvertFromOem) {
  const std::string block = Block();
  struct Case {
    int Version;
    std::string Stored;
    std::string Read;
  } cases[] = {
      {kZOFormAnsiVersion, kCashAnsi, kCashAnsi},  // 1251 kept byte for byte
      {5, kCashOem, kCashAnsi},
      {7, kCashOem, kCashAnsi},
  };
  for (const Case& c : cases) {
    MemoryStream memory(Counted(c.Stored) + Counted("") + block);
    std::unique_ptr<TZOForm> entry = TZOForm::Load(*memory.stream, c.Version);
    ASSERT_NE(entry, nullptr) << c.Version;
    EXPECT_EQ(entry->Name.Str(), c.Read) << c.Version;
    EXPECT_TRUE(entry->Accounts.Empty());
    TZOForm expected = SampleEntry();
    expected.Name = ShortStr(c.Read);
    expected.Accounts = ShortStr();
    EXPECT_EQ(*entry, expected) << c.Version;
  }
}

TEST(ZOFormStream, AnyCutOfAnEntryFailsIt) {
  const std::string whole = Counted(kCashOem) + Counted("50;51") + Block();
  for (size_t length = 0; length < whole.size(); ++length) {
    MemoryStream memory(whole.substr(0, length));
    EXPECT_EQ(TZOForm::Load(*memory.stream, 5), nullptr) << length;
  }
}

std::string FormsFile(int version, int count) {
  ShortStr header;
  FileHeaderLine(version, ShortStr("\xC6.-\xCE. \xD4\xEE\xF0\xEC\xFB"), header);
  std::string file = Counted(header.Str());
  file += char(count & 0xFF);
  file += char(count >> 8);
  return file;
}

TEST(ZOFormFile, WrittenFileReadsBackInNameOrder) {
  LoadLocale();
  TZOFormList written;
  for (const char* name : {"B", "A", "C", "A"}) {
    auto entry = TZOForm::CreateNew(0);
    entry->Name = ShortStr(name);
    entry->Accounts = ShortStr(name);
    written.Insert(std::move(entry));
  }
  MemoryStream memory;
  ASSERT_TRUE(StoreZOFormFile(*memory.stream, written));
  const std::string bytes = memory.Bytes();
  EXPECT_EQ(bytes.substr(0, FormsFile(5, 4).size()), FormsFile(5, 4));
  MemoryStream again(bytes);
  TZOFormList read;
  ASSERT_TRUE(LoadZOFormFile(*again.stream, read));
  ASSERT_EQ(read.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(*read.At(i), *written.At(i)) << i;
  EXPECT_EQ(read.At(0)->Name, "A");
  EXPECT_EQ(read.At(3)->Name, "C");

  // Version 4 ("3.0") is read with its texts in 1251; other titles are not.
  MemoryStream old(FormsFile(4, 1) + Counted(kCashAnsi) + Counted("") + Block());
  ASSERT_TRUE(LoadZOFormFile(*old.stream, read));
  EXPECT_EQ(read.Count(), 5);
  for (int version : {3, 6, 7}) {
    MemoryStream other(FormsFile(version, 0));
    EXPECT_FALSE(LoadZOFormFile(*other.stream, read)) << version;
  }
}

// Every cut and random damage of a valid file past its header either reads
// whole or stops at the damage: the entries before it are kept (each as it
// was written), nothing garbled after it; a header or count that does not
// read adds nothing, and a hostile count ends at the end of the data.
TEST(ZOFormFile, DamagedFilesKeepOnlyTheEntriesBeforeTheDamage) {
  const std::string header = FormsFile(5, 3);
  const size_t headerLine = header.size() - 2;  // before the count
  std::string valid = header;
  std::vector<TZOForm> written;
  for (int i = 0; i < 3; ++i) {
    valid += Counted(kCashOem + char('0' + i)) + Counted("50;51") + Block();
    MemoryStream one(Counted(kCashOem + char('0' + i)) + Counted("50;51") + Block());
    written.push_back(*TZOForm::Load(*one.stream, 5));
  }
  const size_t entrySize = (valid.size() - header.size()) / 3;
  auto isWritten = [&](const TZOForm& entry) {
    return std::find(written.begin(), written.end(), entry) != written.end();
  };
  for (size_t length = 0; length < valid.size(); ++length) {
    MemoryStream memory(valid.substr(0, length));
    TZOFormList list;
    int kept = -1;
    EXPECT_FALSE(LoadZOFormFile(*memory.stream, list, &kept)) << length;
    const int whole = length < header.size() ? 0 : int((length - header.size()) / entrySize);
    ASSERT_EQ(list.Count(), whole) << length;
    EXPECT_EQ(kept, whole) << length;
    for (int i = 0; i < list.Count(); ++i) EXPECT_TRUE(isWritten(*list.At(i))) << length;
  }
  std::mt19937 random(113);
  for (int round = 0; round < 3000; ++round) {
    // One change in most rounds, where what it did can be told; up to four
    // in the others, which must only read safely.
    const int changes = round % 3 == 0 ? 1 + int(random() % 4) : 1;
    std::string damaged = valid;
    size_t first = damaged.size();
    for (int n = 0; n < changes; ++n) {
      const size_t at = headerLine + random() % (damaged.size() - headerLine);
      damaged[at] = char(random());
      first = std::min(first, at);
    }
    MemoryStream memory(damaged);
    TZOFormList list;
    int kept = 0;
    const bool whole = LoadZOFormFile(*memory.stream, list, &kept);
    ASSERT_EQ(list.Count(), kept) << round;
    EXPECT_LE(kept, 3) << round << ": past the entries in the data";
    if (changes > 1) continue;
    // The entry holding the change may read changed; every other one read
    // is one that was written, and a damaged file stops at that entry or
    // right after it (a changed count may name fewer).
    int changed = 0;
    for (int i = 0; i < list.Count(); ++i) changed += isWritten(*list.At(i)) ? 0 : 1;
    EXPECT_LE(changed, 1) << round;
    if (!whole && first >= header.size())
      EXPECT_LE(size_t(kept), (first - header.size()) / entrySize + 1) << round;
  }
  MemoryStream hostile(FormsFile(5, 0xFFFF) + valid.substr(header.size()));
  TZOFormList list;
  EXPECT_FALSE(LoadZOFormFile(*hostile.stream, list));
  EXPECT_EQ(list.Count(), 3) << "the three whole entries, then the end of the data";
  MemoryStream badHeader("X" + valid.substr(1));
  TZOFormList none;
  EXPECT_FALSE(LoadZOFormFile(*badHeader.stream, none));
  EXPECT_EQ(none.Count(), 0);
}

TEST(ZOFormEntries, NewEntriesByKind) {
  LoadLocale();
  struct Case {
    uint8_t Kind;
    uint16_t NameId;
    uint16_t Options;
    uint16_t KindNameId;  // the kind's name in lists and captions
  } cases[] = {{0, 14531, 0x0C, 14516},   {1, 14532, 0x03, 14517}, {2, 14535, 0x67, 14519},
               {3, 14536, 0x102F, 14518}, {4, 14485, 0x1043, 14520}, {5, 0, 0, 14491},
               {6, 15117, 0, 15118},      {9, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZOFormKindName(c.Kind), c.KindNameId ? LoadResString(c.KindNameId) : ShortStr()) << int(c.Kind);
    std::unique_ptr<TZOForm> entry = TZOForm::CreateNew(c.Kind);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Kind, c.Kind);
    EXPECT_EQ(entry->Options, c.Options) << int(c.Kind);
    EXPECT_EQ(ZOFormDefaultOptions(c.Kind), c.Options);
    EXPECT_EQ(entry->Level1, 2);
    EXPECT_EQ(entry->Level2, 2);
    EXPECT_EQ(entry->PeriodKind, 4);
    EXPECT_TRUE(entry->Accounts.Empty());
    EXPECT_EQ(entry->Name, c.NameId ? LoadResString(c.NameId) : ShortStr()) << int(c.Kind);
    if (c.NameId) EXPECT_FALSE(entry->Name.Empty()) << int(c.Kind);
  }
  EXPECT_EQ(ZOFormCaption(ShortStr("J"), ShortStr("50;51")).Str(),
            "J (" + LoadResString(kTextZOFormAccountsWord).Str() + " 50;51)");
}

TEST(ZOFormEntries, ListKeepsNameOrderWithEqualNames) {
  TZOFormList list;
  auto add = [&](const std::string& name, uint8_t kind) {
    auto entry = std::make_unique<TZOForm>();
    entry->Name = ShortStr(name);
    entry->Kind = kind;
    return list.Insert(std::move(entry));
  };
  EXPECT_EQ(add("\xE1", 0), 0);  // a Cyrillic letter sorts after Latin ones
  EXPECT_EQ(add("b", 0), 0);
  EXPECT_EQ(add("a", 0), 0);
  EXPECT_EQ(add("b", 1), 1) << "an equal name goes before its equals";
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.At(1)->Kind, 1);
  EXPECT_EQ(list.At(2)->Kind, 0);
  EXPECT_EQ(list.At(3)->Name.Str(), "\xE1");
  list.Remove(0);
  list.Remove(7);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(3), nullptr);
}

TEST(ZOFormEntries, ViewParamsAtTheirOffsets) {
  TZOForm entry = SampleEntry();
  entry.Name = ShortStr(std::string(70, 'N'));
  entry.Accounts = ShortStr(std::string(200, 'A'));
  entry.Level1 = 1;
  entry.Level2 = 10;
  TRecordWindowOptions params;
  std::memset(&params, 0xEE, sizeof params);
  ZOFormToViewParams(&entry, params, 45000, 45031, 0xFF);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&params);
  auto word = [&](int offset) { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); };
  EXPECT_EQ(bytes[0], 60);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1), 60), std::string(60, 'N'));
  EXPECT_EQ(bytes[61], 127);
  EXPECT_EQ(bytes[61 + 127], 'A');
  EXPECT_EQ(word(189), 45000);
  EXPECT_EQ(word(191), 45031);
  EXPECT_EQ(word(193), 0x1234);
  EXPECT_EQ(word(195), 0) << "levels are stored counted from 0";
  EXPECT_EQ(word(197), 9);
  EXPECT_EQ(bytes[199], 2);
  EXPECT_EQ(bytes[200], 6);
  EXPECT_EQ(bytes[201], 3);
  for (int offset = 202; offset < 255; ++offset) EXPECT_EQ(bytes[offset], 0) << offset;

  ZOFormToViewParams(nullptr, params, 45000, 45031, 1);
  for (int offset = 0; offset < 255; ++offset) ASSERT_EQ(bytes[offset], 0) << offset;
}

}  // namespace
