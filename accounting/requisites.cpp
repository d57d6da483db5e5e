// The requisites and definitions store and its exchange files.
#include "accounting/requisites.h"

#include "accounting/code_hierarchy.h"
#include "accounting/typed_value.h"
#include "core/app_ini.h"
#include "core/buf_file_stream.h"
#include "core/code_page.h"
#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/utf8_text_stream.h"
#include "db/engine/table_structure.h"

// Keeps two sets of named texts in database tables, gives them out as typed values and carries a
// whole set to and from an exchange file. A store number or a kind byte picks the table, and a
// closed store (nil pointer) makes look-ups answer nil and changes answer false. A change finds
// the record by name, alters the copy it got and posts it. Export and import share one record
// layout, so the reader and the writer of a named text must be altered together. Import empties
// the table before it fills it, and only once the header and the count have been read.
TRekvisitTable* RequisitesTable = nullptr;
TOpredelTable* DefinitionsTable = nullptr;
TNamedTextFileServices NamedTextFileServices;
// Raised by MarkChanged of the table whose StoreKind matches; raising it posts no notice.
bool RequisitesChangedElsewhere = false;
bool DefinitionsChangedElsewhere = false;

namespace {

constexpr std::uint32_t kNotifyNamedTextsChanged = 50009;
constexpr std::uint16_t kTextRequisitesFileMissing = 14719;
constexpr std::uint16_t kTextDefinitionsFileMissing = 14718;
// Bit 0 of the first word after a 3.2 header. A 3.0 file has no such word, and its texts are taken
// as code page 866.
constexpr std::uint16_t kFlagOemTexts = 0x0001;
// A first text longer than this ends the import with 0 instead of 1, so the older version is not
// tried either.
constexpr int kHeaderMax = 127;

ShortStr Cut(std::string_view text, int maximum) { return ShortStr(text.substr(0, maximum)); }

// Any other store number gives nil, just as a closed store does, so callers need one test for
// both. The cast gives both branches the common base type.
TNamedTextTable* Store(int store)
{
    return store == kStoreRequisites ? static_cast<TNamedTextTable*>(RequisitesTable)
                                     : store == kStoreDefinitions ? DefinitionsTable : nullptr;
}

// Kind 6 leads to store 0 and kind 5 to store 1. Values of other types have no store, which is how
// SetStoredValue refuses them.
TNamedTextTable* StoreOfKind(std::uint8_t kind)
{
    return kind == kKindRequisite ? Store(kStoreRequisites) : kind == kKindDefinition ? Store(kStoreDefinitions) : nullptr;
}

// A text longer than its field fails the stream quietly: the reader
// answers false and nothing after it is read.
bool ReadText(TBaseStream& stream, ShortStr& out, int maximum, bool oem)
{
    if (!stream.ReadShort(out, ShortStr::MaxLength))
        return false;
    // The text is read at the full ShortStr length and measured here: a name of 16 characters
    // exceeds 15, is dropped and puts the stream in error.
    if (out.Length() > maximum) {
        out = ShortStr();
        stream.SetError(StreamReadError, 0);
        return false;
    }
    if (oem)
        OemToAnsiShort(out);
    return true;
}

// The text is taken by value because the conversion works in place; the caller's record must keep
// its ANSI text.
bool WriteText(TBaseStream& stream, ShortStr text, bool oem)
{
    if (oem)
        AnsiToOemShort(text);
    return stream.WriteShort(text);
}

// Any kind but 6 counts as a definition. Both branches post the same command number, so a receiver
// cannot tell from it which store changed.
void Notify(std::uint8_t kind)
{
    if (kind == kKindRequisite)
        NotifyRequisitesChanged();
    else
        NotifyDefinitionsChanged();
}

// The kind serves both as the type of the new value and as the type its text is set with. If
// either step fails the answer is nil, never a value without its text.
std::unique_ptr<TTypedValue> ValueOf(const TRequisiteRecord& record, std::uint8_t kind)
{
    std::unique_ptr<TTypedValue> value(TTypedValue::Create(record.Name.View(), kind));
    if (!value)
        return nullptr;
    ValueBuffer buffer;
    buffer.SetText(record.Value.View());
    if (!value->SetValue(buffer, kind))
        return nullptr;
    return value;
}

// The file's name: the default one for an empty name, else the name with
// the default extension when it has none.
ShortStr FileNameOf(std::string_view fileName, std::uint8_t kind)
{
    // For kind 6 an empty name gives LV.REK and "base" gives base.REK, while "base.txt" stays as
    // it is.
    const char* extension = kind == kKindRequisite ? "REK" : "OPR";
    if (fileName.empty())
        return ShortStr(std::string("LV.") + extension);
    ShortStr out;
    DefaultFileExt(ShortStr(fileName), ShortStr(extension), out);
    return out;
}

}  // namespace

// Reads into a local entry and copies it out at the end, so a failed read leaves the caller's
// entry untouched.
bool ReadNamedText(TBaseStream& stream, TNamedTextEntry& out, bool oem)
{
    TNamedTextEntry read;
    if (!ReadText(stream, read.Name, kRequisiteNameMax, oem) || !ReadText(stream, read.Value, kRequisiteValueMax, oem))
        return false;
    // ReadByte returns the byte itself and no success mark, so the stream status has to be looked
    // at before the kind is used.
    read.Kind = stream.ReadByte();
    if (stream.Status != StreamOk)
        return false;
    // The same condition as in WriteNamedText. If the two differed, the length byte of a comment
    // would be taken for the start of the next name.
    if ((read.Kind == kKindRequisite || read.Kind == kKindDefinition) &&
        !ReadText(stream, read.Comment, kRequisiteCommentMax, oem))
        return false;
    out = read;
    return true;
}

// The single writes are not tested; the function relies on a failure staying in the stream status,
// which is read once at the end.
bool WriteNamedText(TBaseStream& stream, const TNamedTextEntry& text, bool oem)
{
    WriteText(stream, text.Name, oem);
    WriteText(stream, text.Value, oem);
    stream.WriteByte(text.Kind);
    if (text.Kind == kKindRequisite || text.Kind == kKindDefinition)
        WriteText(stream, text.Comment, oem);
    return stream.Status == StreamOk;
}

// ---- records and tables ---------------------------------------------------------

TRequisiteRecord::TRequisiteRecord(TDbTable* table, TPositionContext* context) : TDbRecord(table, context)
{
    // A record made without a table or a position is a blank one: its texts stay empty and ReadOk
    // stays true.
    if (!table || !context)
        return;
    // Reading stops at the first field that fails and leaves ReadOk false. The listing, value and
    // export scans test it before they use the texts.
    ReadOk = table->GetStringField(*context, "MNAME", Name) && table->GetStringField(*context, "MVALUE", Value) &&
             table->GetStringField(*context, "MCOMMENT", Comment);
}

bool TRequisiteRecord::Init()
{
    Name = Value = Comment = ShortStr();
    return TDbRecord::Init();
}

TFieldDef* TRequisiteRecord::FieldList()
{
    // The list is built from its end: each call receives the list made so far, so MNAME comes out
    // first and RMID last.
    TFieldDef* list = NewFieldDef("RMID", BDE_FLD_INT32, 12, nullptr, kFieldIsKey, 0);
    list = NewStringFieldDef("MCOMMENT", kRequisiteCommentMax, kRequisiteCommentMax, list, 0, kRequisiteCommentMax);
    list = NewStringFieldDef("MVALUE", kRequisiteValueMax, kRequisiteValueMax, list, 0, kRequisiteValueMax);
    return NewStringFieldDef("MNAME", kRequisiteNameMax, kRequisiteNameMax, list, 0, kRequisiteNameMax);
}

bool TRequisiteRecord::IndexDescriptors(int index, uint16_t& count, bool& unique, int, ShortStr& keyExpression)
{
    keyExpression = ShortStr();
    switch (index) {
    case 0:  // MNAME
        // The values 1 and 4 match the places of MNAME and RMID in the list from FieldList; a
        // change of the field order there has to be followed here.
        count = 1;
        // The name index admits duplicates, so SetNamedText looks a name up before it adds one,
        // and RequisiteValueList copes with a second record of a name.
        unique = false;
        return true;
    case 1:  // RMID
        count = 4;
        unique = true;
        return true;
    default:
        return false;
    }
}

bool TRequisiteRecord::WriteFields(TDbTable* table, TPositionContext& context)
{
    if (!TDbRecord::WriteFields(table, context) || !table->PutStringField(context, "MNAME", Name))
        return false;
    // A write for the key alone ends after the base fields and MNAME; value and comment are not
    // put into the record buffer.
    return (context.Flags & kContextKeyOnly) ||
           (table->PutStringField(context, "MVALUE", Value) && table->PutStringField(context, "MCOMMENT", Comment));
}

// Kind is virtual, so a definition record writes 5 and a requisite record 6 without a test here.
TNamedTextEntry TRequisiteRecord::AsNamedText() const { return TNamedTextEntry{Name, Value, Kind(), Comment}; }

TNamedTextTable::TNamedTextTable(hBdeDb database, const ShortStr& name, uint16_t flags, std::uint8_t kind)
    : TBdeTable(database, name, flags), StoreKind(kind)
{
}

// Gives the record read at the position, while BlankRecord gives an empty one. Both return
// TRequisiteRecord or its descendant, and the casts in the scans depend on that.
TDbRecord* TNamedTextTable::NewRecord(TPositionContext& context)
{
    if (StoreKind == kKindDefinition)
        return new TDefinitionRecord(this, &context);
    return new TRequisiteRecord(this, &context);
}

TDbRecord* TNamedTextTable::BlankRecord()
{
    TRequisiteRecord* record = StoreKind == kKindDefinition ? new TDefinitionRecord() : new TRequisiteRecord();
    // The default constructor knows no table, so the record is tied to its own here. The caller
    // owns the result.
    record->Table = this;
    return record;
}

void TNamedTextTable::MarkChanged()
{
    (StoreKind == kKindRequisite ? RequisitesChangedElsewhere : DefinitionsChangedElsewhere) = true;
}

// Goes through the records one by one and takes the first match. Apart from trailing blanks the
// comparison is exact, so "Bank" does not find "BANK". The caller owns the copy it gets.
std::unique_ptr<TRequisiteRecord> TNamedTextTable::FindByName(std::string_view name)
{
    std::unique_ptr<TRequisiteRecord> found;
    // Names compare as the engine compares the column: trailing blanks do
    // not count.
    const auto trimmed = [](std::string_view text) {
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return text;
    };
    // The name sought is cut as SetNamedText cuts a new one, so a name of 20 characters finds the
    // record stored under its first 15.
    const ShortStr key = Cut(name, kRequisiteNameMax);
    ScanRecords([&](TDbRecord& record) {
        auto& named = static_cast<TRequisiteRecord&>(record);
        if (trimmed(named.Name.View()) != trimmed(key.View()))
            return false;
        found.reset(static_cast<TRequisiteRecord*>(BlankRecord()));
        found->Name = named.Name;
        found->Value = named.Value;
        found->Comment = named.Comment;
        // With the identity copied, a later post or delete meets the stored row; a blank record
        // without it is posted as a new one.
        CopyRecordIdentity(*found, named);
        return true;
    });
    return found;
}

TRekvisitTable::TRekvisitTable(hBdeDb database, uint16_t flags)
    : TNamedTextTable(database, "REKVISIT", flags, kKindRequisite)
{
}

TOpredelTable::TOpredelTable(hBdeDb database, uint16_t flags) : TNamedTextTable(database, "OPREDEL", flags, kKindDefinition)
{
}

// ---- look-ups and changes ---------------------------------------------------------

std::unique_ptr<TTypedValue> FindStoredValue(std::string_view name, int store)
{
    TNamedTextTable* table = Store(store);
    if (!table)
        return nullptr;
    auto record = table->FindByName(name);
    return record ? ValueOf(*record, table->StoreKind) : nullptr;
}

std::unique_ptr<TTypedValue> FindRequisiteOrDefinition(std::string_view name)
{
    // A requisite hides a definition of the same name. The definitions are also tried when the
    // requisite exists but cannot be turned into a value.
    if (auto value = FindStoredValue(name, kStoreRequisites))
        return value;
    return FindStoredValue(name, kStoreDefinitions);
}

// Never creates a record: an unknown name answers false. The stored comment is kept, and a value
// over 250 characters is cut.
bool SetStoredValue(const TTypedValue& value)
{
    TNamedTextTable* table = StoreOfKind(value.Type);
    if (!table)
        return false;
    auto record = table->FindByName(value.NameView());
    if (!record)
        return false;
    record->Value = Cut(HeapStrView(value.Text), kRequisiteValueMax);
    return table->PostRecord(record.get());
}

bool SetStoredValueNotify(const TTypedValue& value)
{
    if (!SetStoredValue(value))
        return false;
    // Posted only after the record is stored, so a refused change causes no refresh.
    Notify(value.Type);
    return true;
}

namespace {

// Replaces value and comment together, so an empty comment clears the stored one. It posts no
// notice; that is left to the caller.
bool SetNamedText(TNamedTextTable* table, std::string_view name, std::string_view value, std::string_view comment)
{
    if (!table || name.empty())
        return false;
    auto record = table->FindByName(name);
    if (!record) {
        record.reset(static_cast<TRequisiteRecord*>(table->BlankRecord()));
        // Set for a new record only; an existing one keeps its name as stored.
        record->Name = Cut(name, kRequisiteNameMax);
    }
    record->Value = Cut(value, kRequisiteValueMax);
    record->Comment = Cut(comment, kRequisiteCommentMax);
    return table->PostRecord(record.get());
}

}  // namespace

bool SetRequisite(std::string_view name, std::string_view value, std::string_view comment)
{
    return SetNamedText(Store(kStoreRequisites), name, value, comment);
}

bool SetDefinition(std::string_view name, std::string_view comment, const ValueBuffer& value, std::uint8_t type)
{
    ShortStr text;
    ValueToText(value, type, text);
    // A string is kept as a string constant of the language: in double
    // quotes, a quote inside doubled (a lone one ended the constant there
    // and broke the compile of every program that reads definitions).
    if (type == TypeString) {
        // Each inner quote is doubled and one is put at either end: a"b, 3 characters, is stored
        // as "a""b", 6 characters.
        std::string quoted = "\"";
        for (char c : text.View()) {
            if (c == '"')
                quoted += '"';
            quoted += c;
        }
        text = Cut(quoted + "\"", kRequisiteValueMax);
    }
    return SetNamedText(Store(kStoreDefinitions), name, text.View(), comment);
}

bool DeleteStoredValue(std::string_view name, int store)
{
    TNamedTextTable* table = Store(store);
    if (!table)
        return false;
    // With several records of one name, a call deletes the first one found.
    auto record = table->FindByName(name);
    return record && table->DeleteRecord(*record, true);
}

bool DeleteRequisite(std::string_view name) { return DeleteStoredValue(name, kStoreRequisites); }
bool DeleteDefinition(std::string_view name) { return DeleteStoredValue(name, kStoreDefinitions); }

std::unique_ptr<TTypedValueList> RequisiteValueList(std::uint8_t kind)
{
    TNamedTextTable* table = StoreOfKind(kind);
    if (!table)
        return nullptr;
    auto list = std::make_unique<TTypedValueList>(10, 10);
    bool failed = false;
    const std::int32_t scanned = table->ScanRecords([&](TDbRecord& record) {
        auto& named = static_cast<TRequisiteRecord&>(record);
        auto value = named.ReadOk ? ValueOf(named, kind) : nullptr;
        // One unreadable record ends the scan and fails the whole list, for the same reason as an
        // engine error does.
        if (!value) {
            failed = true;
            return true;
        }
        const std::int32_t before = list->Count;
        // Ownership passes to the list only if it takes the item. AddItem is not asked for an
        // answer, so the count before and after tells.
        TTypedValue* raw = value.release();
        list->AddItem(raw);
        if (list->Count == before)
            delete raw;  // a second record of the same name
        return false;
    });
    // A scan that stopped on an engine error gives none: part of the list
    // would pass for the whole of it.
    if (failed || scanned != kVisitedAll)
        return nullptr;
    return list;
}

bool GetRequisiteText(std::string_view name, ShortStr& out)
{
    out = ShortStr();
    auto value = FindRequisiteOrDefinition(name);
    // A definition found under the name does not count, and the text handed back is then empty.
    if (!value || value->Type != kKindRequisite)
        return false;
    out = ShortStr(HeapStrView(value->Text));
    return true;
}

void ListStoredTexts(int store, int what, std::vector<std::string>& out)
{
    // Texts are added to what the vector already holds. The scan ends at the first unreadable
    // record and leaves the earlier texts in place, with no sign of failure.
    TNamedTextTable* table = Store(store);
    if (!table)
        return;
    table->ScanRecords([&](TDbRecord& record) {
        auto& named = static_cast<TRequisiteRecord&>(record);
        if (!named.ReadOk)
            return true;
        out.push_back((what == 0 ? named.Name : what == 1 ? named.Comment : named.Value).Str());
        return false;
    });
}

void NotifyRequisitesChanged() { PostAppCommand(kNotifyNamedTextsChanged); }
void NotifyDefinitionsChanged() { PostAppCommand(kNotifyNamedTextsChanged); }

// ---- exchange files -------------------------------------------------------------------

ShortStr NamedTextFileHeader(std::uint8_t kind, bool oldVersion)
{
    std::string text = Utf8ToAnsi("Ледвик ");
    text += oldVersion ? "3.0" : "3.2";
    text += ' ';
    text += Utf8ToAnsi(kind == kKindRequisite ? "Реквизиты" : "Определения");
    text += "\r\n";
    // Converted to code page 866 here because import compares the header byte for byte with the
    // one in the file; kind and version must both agree.
    ShortStr header(text);
    AnsiToOemShort(header);
    return header;
}

bool ExportNamedTexts(TNamedTextTable& table, std::string_view fileName)
{
    // The count is written ahead of the records, so the table has to stay unchanged from the
    // counting to the last record.
    if (!table.LockTable(false))
        return false;
    bool ok = false;
    TBufFileStream* stream = TBufFileStream::Init(FileNameOf(fileName, table.StoreKind), FileModeCreate);
    if (stream) {
        const bool oem = !AppIniReadBool(ShortStr("Options"), ShortStr("RekOprANSI"), false);
        stream->WriteShort(NamedTextFileHeader(table.StoreKind, false));
        // Import reads these words in the same order: flags, a word it skips, then the count.
        stream->WriteWord(oem ? kFlagOemTexts : 0);
        stream->WriteWord(0);
        const std::uint32_t count = table.GetRecordCount();
        stream->WriteWord(static_cast<std::uint16_t>(count));
        // The count has 16 bits: 65536 records would be announced as 0, so such a table fails
        // before any record is written.
        ok = count <= 0xFFFF && stream->Status == StreamOk;
        std::uint32_t written = 0;
        if (ok)
            table.ScanRecords([&](TDbRecord& record) {
                auto& named = static_cast<TRequisiteRecord&>(record);
                // A record beyond the announced count stops the scan; too few are caught by the
                // comparison after it.
                if (!named.ReadOk || written == count || !WriteNamedText(*stream, named.AsNamedText(), oem)) {
                    ok = false;
                    return true;
                }
                ++written;
                return false;
            });
        ok = ok && written == count;
        // The stream is buffered, so a write error may show only now; the status is tested again
        // afterwards.
        stream->Flush();
        ok = ok && stream->Status == StreamOk;
        CloseStream(stream);
    }
    table.UnlockTable();
    return ok;
}

int ImportNamedTexts(TNamedTextTable& table, std::string_view fileName, bool quiet, bool oldVersion)
{
    ShortStr path = FileNameOf(fileName, table.StoreKind);
    // The path already holds the default name, which stays in use when no search service is set.
    if (fileName.empty() && !quiet && NamedTextFileServices.FindDefaultFile)
        NamedTextFileServices.FindDefaultFile(ShortStr(table.StoreKind == kKindRequisite ? "REK" : "OPR"), path);
    // A missing file is told by the notice alone (and not at all when quiet),
    // not by the stream's own error box as well.
    TBufFileStream* stream = FileExistsShort(path) ? TBufFileStream::Init(path, FileModeRead) : nullptr;
    if (!stream) {
        if (!quiet && NamedTextFileServices.AddPendingNotice)
            NamedTextFileServices.AddPendingNotice(table.StoreKind == kKindRequisite ? kTextRequisitesFileMissing
                                                                                      : kTextDefinitionsFileMissing);
        return 0;
    }
    int answer = 0;
    ShortStr header;
    // Read without conversion, since the header it is compared with is in code page 866 too.
    if (ReadText(*stream, header, kHeaderMax, false)) {
        answer = 1;
        if (header.View() == NamedTextFileHeader(table.StoreKind, oldVersion).View()) {
            bool oem = true;
            if (!oldVersion) {
                oem = (stream->ReadWord() & kFlagOemTexts) != 0;
                stream->ReadWord();
            }
            const std::uint16_t count = stream->ReadWord();
            answer = 2;
            // Up to here the table is untouched, so a file of another kind or version costs no
            // data. A table that is not emptied leaves the answer at 2.
            if (stream->Status == StreamOk && (quiet ? table.Empty() : table.EmptyAsk())) {
                table.SetOwnNumbering(true);
                bool complete = true;
                for (std::uint16_t i = 0; i < count && complete; ++i) {
                    TNamedTextEntry text;
                    // Records appended before the failure stay in the table; the answer 2 tells
                    // that the set is not whole. The loop is left by break so that own numbering
                    // is switched off again.
                    if (!ReadNamedText(*stream, text, oem)) {
                        complete = false;
                        break;
                    }
                    // The table decides the kind of the new record; the kind byte read only
                    // settles whether a comment followed.
                    std::unique_ptr<TRequisiteRecord> record(static_cast<TRequisiteRecord*>(table.BlankRecord()));
                    record->Name = text.Name;
                    record->Value = text.Value;
                    record->Comment = text.Comment;
                    complete = table.AppendRecord(record.get()) == kInsertOk;
                }
                table.SetOwnNumbering(false);
                if (complete)
                    answer = 3;
            }
        }
    }
    // Sent for every file that was opened, even when the import failed, because the table may have
    // been emptied by then.
    Notify(table.StoreKind);
    CloseStream(stream);
    return answer;
}

namespace {

bool ImportEither(TNamedTextTable* table, std::string_view fileName, bool quiet)
{
    if (!table)
        return false;
    const int answer = ImportNamedTexts(*table, fileName, quiet, false);
    // Answer 1 means the header did not fit and the table was not touched, so the file can be
    // opened again and tried as 3.0. Other answers are final.
    if (answer == 1)
        return ImportNamedTexts(*table, fileName, quiet, true) == 3;
    return answer == 3;
}

}  // namespace

bool ExportRequisitesFile(std::string_view fileName)
{
    return RequisitesTable && ExportNamedTexts(*RequisitesTable, fileName);
}

bool ExportDefinitionsFile(std::string_view fileName)
{
    return DefinitionsTable && ExportNamedTexts(*DefinitionsTable, fileName);
}

bool ImportRequisitesFile(std::string_view fileName, bool quiet) { return ImportEither(RequisitesTable, fileName, quiet); }

bool ImportDefinitionsFile(std::string_view fileName, bool quiet)
{
    return ImportEither(DefinitionsTable, fileName, quiet);
}
