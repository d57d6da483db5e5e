// Blank header: defaults, binary form, option bits and title variants.
#include "blanks/model/blank_header.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "blanks/model/blank_guards.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "blanks/model/format_versions.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "reports/page_setup.h"

// Moves a blank header between memory, the binary stream and XML, and packs the flags, compile
// words and format version index that share its option bytes. Load and Store must walk the fields
// in one order, because a later field is decoded with earlier ones: the version index and title
// length open the block seal, and option bits decide whether strings follow. StoreXml and LoadXml
// carry a smaller set of fields, and LoadXml lays what it finds over the values the header already
// has. The title helpers treat a text as variants parted by "~", and the program's current title
// variant picks among them.
const char* const kFormatLineFirst =
    " \xCB\xC2(w) : \xF4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 : \xC2\xE5\xEB\xFC\xEC\xE8\xF0\xE0";
const char* const kFormatLineSecond =
    " \xCB\xC2(w) : \xF4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 : \xC7\xC0\xD0\xC5\xC2\xC8\xCA";
const char* const kFormatLineOldFirst = " \xCB\xC2(w) : \xD4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 ";
const char* const kFormatLineOldSecond =
    " \xCB\xC2(w) : \xD4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 \xC7\xC0\xD0\xC5\xC2\xC8\xCA";

namespace {

constexpr int kOptionWordAt = 12;
constexpr int kCompileWordsAt = 2;

// Little-endian on any host. With bytes 01 00 07 00 at offset 12 the word is 0x00070001: the setup
// bit is set and the format version index is 7.
std::uint32_t GetDWord(const std::array<std::uint8_t, 16>& b, int at)
{
    // The top byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
    // would be shifted into the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

void PutDWord(std::array<std::uint8_t, 16>& b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reading goes through TPageSetup, so the header keeps the same 16-byte record whether the file
// had the old or the new form.
void ReadPageSetupRecord(TBaseStream& stream, TPageSetupRecord& record, bool oldForm)
{
    TPageSetup read;
    PageSetupRead(stream, read, oldForm);
    record = PageSetupToBytes(read);
}

void WritePageSetupRecord(TBaseStream& stream, TPageSetupRecord& record)
{
    // The record is replaced by its own round trip before it is written, so the header in memory
    // ends up with the same values as the file. This is why the parameter is not const.
    record = PageSetupToBytes(PageSetupFromBytes(record));
    PageSetupWrite(stream, PageSetupFromBytes(record));
}

// The words of a title: runs without "~"; empty runs do not count.
std::vector<std::string> TildeWords(std::string_view text)
{
    // Positions of empty runs are lost: "a~~b" gives a and b, and "~b" gives the single word b,
    // just as plain "b" does.
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further "~" the minimum turns npos into the text size, so the last run ends
        // there and the next start, size + 1, stops the loop. An empty text passes once and yields
        // no word.
        const size_t end = std::min(text.find('~', start), text.size());
        if (end > start)
            words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

}  // namespace

TBlankHeader::TBlankHeader(std::string_view title, std::string_view part)
    : FormatLine(kFormatLineFirst), Title(title), Part(part),
      Archive(LoadResString(kTextDefaultArchive).View()), FirstIdent(LoadResString(kTextFirstIdentifier).View()),
      PageSetup(ProgramDefaultPageSetup()), Font(ProgramDocumentFont())
{
    // The compile words live inside OptionBytes, so they are set here, after the array has been
    // zeroed. The bit for own compile options stays off, and the version stays 1.1 until Store
    // raises it.
    BlankSetCompileOptions(*this, ProgramCompileOptions());
}

// The order of reads is the file layout. After a broken seal the fields read so far stay in the
// object, so a header whose Load answered true is only partly filled.
bool TBlankHeader::Load(TBaseStream& stream)
{
    if (!FormatLine.LoadInto(stream))
        return true;
    // Old lines are replaced by their present forms because BlankIsZarevik compares with
    // kFormatLineSecond alone. An unknown line is not refused here; Check reports it.
    if (FormatLine.Text() == kFormatLineOldFirst)
        FormatLine.SetText(kFormatLineFirst);
    else if (FormatLine.Text() == kFormatLineOldSecond)
        FormatLine.SetText(kFormatLineSecond);
    Title.LoadInto(stream);
    Part.LoadInto(stream);
    Archive.LoadInto(stream);
    FirstIdent.LoadInto(stream);
    // Must come before the seal and the optional strings: the version index in bytes 14 and 15
    // selects the seal's multipliers, and the option word decides which strings follow.
    stream.Read(OptionBytes.data(), 16);
    Major = stream.ReadInt16();
    Minor = stream.ReadInt16();
    if (Minor >= 34) {
        const std::uint32_t sealed = stream.ReadDWord();
        std::uint8_t block = 0;
        // Needs the title and option bytes already loaded. Block is set only when the seal holds;
        // for a minor version below 34 it keeps the value it had before the call.
        if (!UnsealBlockNumber(sealed, Title.Length(), FormatVersionIndex(*this), block))
            return true;
        Block = block;
    }
    if (VersionAtLeast(1, 11)) {
        stream.Read(Font.data(), static_cast<std::uint16_t>(Font.size()));
        // Versions 1.11 to 1.20 hold the old, shorter page setup; from 1.21 on the new form is
        // read.
        ReadPageSetupRecord(stream, PageSetup, !VersionAtLeast(1, 21));
    }
    if (VersionAtLeast(1, 30)) {
        for (TTextLine& ident : Idents)
            ident.LoadInto(stream);
        IdentFlags = stream.ReadWord();
        Reserved = stream.ReadWord();
        // Clearing bytes 8 to 15 also clears the option word. The tests below then find both bits
        // off, so for 1.30 and 1.31 no setup or help string is read, and the format version index
        // becomes 0. It must therefore stay ahead of those tests.
        if (Minor < 32)
            for (int i = 8; i < 16; ++i)
                OptionBytes[i] = 0;
        // Emptied first, so that a header loaded a second time doesn't keep strings from the
        // earlier file when the option bits are off.
        SetupProgram.clear();
        HelpFile.clear();
        HelpTopic = 0;
        ShortStr text;
        if (BlankOption(*this, kBlankOptSetup) && stream.ReadShort(text))
            SetupProgram.assign(text.View());
        if (BlankOption(*this, kBlankOptHelp)) {
            if (stream.ReadShort(text))
                HelpFile.assign(text.View());
            // The topic follows the help file name in the stream and is read even if the name
            // could not be, in step with Store.
            HelpTopic = stream.ReadWord();
        }
    }
    // For files before 1.31 the compile words just read are dropped in favour of the program's
    // current options, and the bit for own options is turned off.
    if (!VersionAtLeast(1, 31)) {
        BlankSetUsesCompiler(*this, false);
        BlankSetCompileOptions(*this, ProgramCompileOptions());
    }
    return false;
}

void TBlankHeader::Store(TBaseStream& stream)
{
    // Raised first because the fields below are written in the current layout without version
    // tests; the version numbers in the file must announce that layout. The header itself is
    // changed by this.
    SetCurrentVersion();
    FormatLine.Store(stream);
    Title.Store(stream);
    Part.Store(stream);
    Archive.Store(stream);
    FirstIdent.Store(stream);
    stream.Write(OptionBytes.data(), 16);
    stream.WriteInt16(static_cast<std::int16_t>(Major));
    stream.WriteInt16(static_cast<std::int16_t>(Minor));
    // Sealed with the title length and version index written above, which the reader uses to open
    // it. For block 3 and title length 10 the halves before multiplying are 3 + 10 + 467 = 480 and
    // 3 + 20 + 679 = 702; the reader takes the same amounts off and gets 3 from both.
    stream.WriteDWord(SealBlockNumber(Block, Title.Length(), FormatVersionIndex(*this)));
    stream.Write(Font.data(), static_cast<std::uint16_t>(Font.size()));
    WritePageSetupRecord(stream, PageSetup);
    for (const TTextLine& ident : Idents)
        ident.Store(stream);
    stream.WriteWord(static_cast<std::uint16_t>(IdentFlags));
    stream.WriteWord(static_cast<std::uint16_t>(Reserved));
    // No mark in the stream tells whether a string is there; the reader relies on the option bit
    // written earlier, so bit and string must agree.
    if (BlankOption(*this, kBlankOptSetup))
        stream.WriteShort(ShortStr(SetupProgram));
    if (BlankOption(*this, kBlankOptHelp)) {
        stream.WriteShort(ShortStr(HelpFile));
        stream.WriteWord(HelpTopic);
    }
}

bool TBlankHeader::Check() const
{
    const std::string& line = FormatLine.Text();
    return line != kFormatLineFirst && line != kFormatLineSecond && line != kFormatLineOldFirst &&
           line != kFormatLineOldSecond;
}

bool BlankIsZarevik(const TBlankHeader& h) { return h.FormatLine.Text() == kFormatLineSecond; }
void BlankSetZarevik(TBlankHeader& h, bool zarevik)
{
    h.FormatLine.SetText(zarevik ? kFormatLineSecond : kFormatLineFirst);
}

std::uint16_t FormatVersionIndex(const TBlankHeader& h)
{
    return static_cast<std::uint16_t>(GetDWord(h.OptionBytes, kOptionWordAt) >> 16);
}

void SetFormatVersionIndex(TBlankHeader& h, std::uint16_t index)
{
    // Only the upper half changes and the option bits survive: word 0x00070003 with index 9
    // becomes 0x00090003.
    const std::uint32_t word = GetDWord(h.OptionBytes, kOptionWordAt);
    PutDWord(h.OptionBytes, kOptionWordAt, (word & 0xFFFFu) | (static_cast<std::uint32_t>(index) << 16));
}

std::uint8_t BlankBlock(const TBlankHeader& h) { return h.Block; }
void BlankSetBlock(TBlankHeader& h, int block) { h.Block = block >= 1 && block <= 8 ? static_cast<std::uint8_t>(block) : 0; }

bool BlankUsesCompiler(const TBlankHeader& h) { return h.OptionBytes[0] & 1; }
// Answers the previous state, so a caller can put it back later. The other seven bits of byte 0
// are kept.
bool BlankSetUsesCompiler(TBlankHeader& h, bool on)
{
    const bool old = BlankUsesCompiler(h);
    h.OptionBytes[0] = static_cast<std::uint8_t>(on ? (h.OptionBytes[0] | 1) : (h.OptionBytes[0] & ~1));
    return old;
}

TCompileOptionWords BlankCompileOptions(const TBlankHeader& h)
{
    TCompileOptionWords words;
    // Low byte first, two bytes per word from offset 2: word 1 comes from bytes 4 and 5.
    // BlankSetCompileOptions mirrors this.
    for (int i = 0; i < 3; ++i)
        words.Words[i] = static_cast<std::uint16_t>(h.OptionBytes[kCompileWordsAt + 2 * i] |
                                                    (h.OptionBytes[kCompileWordsAt + 2 * i + 1] << 8));
    return words;
}

void BlankSetCompileOptions(TBlankHeader& h, const TCompileOptionWords& words)
{
    for (int i = 0; i < 3; ++i) {
        h.OptionBytes[kCompileWordsAt + 2 * i] = static_cast<std::uint8_t>(words.Words[i]);
        h.OptionBytes[kCompileWordsAt + 2 * i + 1] = static_cast<std::uint8_t>(words.Words[i] >> 8);
    }
}

std::uint32_t BlankOptionWord(const TBlankHeader& h) { return GetDWord(h.OptionBytes, kOptionWordAt); }
bool BlankOption(const TBlankHeader& h, std::uint32_t bit) { return (BlankOptionWord(h) & bit) != 0; }
// The argument is a mask, not a bit number. Masks must stay within the low 16 bits, since the
// upper half of the same word is the format version index.
void BlankSetOption(TBlankHeader& h, std::uint32_t bit, bool on)
{
    const std::uint32_t word = BlankOptionWord(h);
    PutDWord(h.OptionBytes, kOptionWordAt, on ? (word | bit) : (word & ~bit));
}

void BlankSetSetupProgram(TBlankHeader& h, const std::string& file)
{
    // Cut to what a ShortStr holds, because Store writes it as one. The option bit follows the
    // name, so an empty name also removes the string from the binary file and the element from the
    // XML.
    h.SetupProgram = file.substr(0, ShortStr::MaxLength);
    BlankSetOption(h, kBlankOptSetup, !file.empty());
}

void BlankSetHelp(TBlankHeader& h, const std::string& file, std::uint16_t topic)
{
    // With an empty name the topic stays in memory, but its option bit is off and neither Store
    // nor StoreXml writes it.
    h.HelpFile = file.substr(0, ShortStr::MaxLength);
    h.HelpTopic = topic;
    BlankSetOption(h, kBlankOptHelp, !file.empty());
}

bool HasEventsBlock(const TBlankHeader& h) { return h.Minor >= 33 && FormatVersionIndex(h) >= 7; }
bool IsBefore131(const TBlankHeader& h) { return !h.VersionAtLeast(1, 31); }

void SplitAtTilde(std::string_view text, std::string& first, std::string& second)
{
    // Words after the second are dropped: "a~b~c" gives a and b. A text with one word leaves
    // second empty, even when that word stood behind the "~".
    const auto words = TildeWords(text);
    first = words.size() > 0 ? words[0] : std::string();
    second = words.size() > 1 ? words[1] : std::string();
}

std::string JoinTilde(std::string_view first, std::string_view second)
{
    std::string text(first);
    // The "~" is added only between two non-empty variants. An empty first with second "b" gives
    // "b", which SplitAtTilde later returns as the first variant.
    if (!first.empty() && !second.empty())
        text += '~';
    text += second;
    return text;
}

std::string TitlePart(int variant, std::string_view text)
{
    // Variants count from 1. With two or more words a variant beyond them gives an empty string:
    // variant 3 of "a~b" is empty. With fewer words the variant does not matter, and "abc~" gives
    // "abc" for any of them.
    const auto words = TildeWords(text);
    if (words.size() > 1)
        return variant >= 1 && static_cast<size_t>(variant) <= words.size() ? words[variant - 1] : std::string();
    std::string plain(text);
    const auto tilde = plain.find('~');
    if (tilde != std::string::npos)
        plain.erase(tilde, 1);
    return plain;
}

std::string TitleText(std::string_view text) { return TitlePart(TitleVariant(), text); }

std::string ReplaceTitlePart(std::string_view text, std::string_view replacement)
{
    auto words = TildeWords(text);
    const auto variant = static_cast<size_t>(TitleVariant());
    // Pads with empty words up to the current variant, so that its slot exists: replacing variant
    // 2 of "abc" by "xyz" gives "abc~xyz". TitleVariant() must be at least 1, as the slot index is
    // one less.
    while (words.size() < variant)
        words.emplace_back();
    words[variant - 1] = std::string(replacement);
    std::string joined;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            joined += '~';
        joined += words[i];
    }
    return joined;
}

std::string BlankTitleText(const TBlankHeader& h) { return TitleText(h.Title.Text()); }
std::string BlankPartText(const TBlankHeader& h) { return TitleText(h.Part.Text()); }

ShortStr EditionText(const TBlankHeader& h)
{
    ShortStr text = EditionVersionText(BlankIsZarevik(h) ? kEditionSecond : kEditionFirst, FormatVersionIndex(h));
    // Block 0 means no block, so the text then ends after the edition and version.
    if (h.Block != 0) {
        text += ": ";
        text += BlockName(h.Block).View();
    }
    return text;
}

ShortStr FormatLineWithVersion(const TBlankHeader& h)
{
    ShortStr text(h.FormatLine.Text());
    // 128 is also the size of the guard tables in blank_guards.cpp; an index from there on is
    // shown without a version text.
    if (FormatVersionIndex(h) < 128) {
        text += " ";
        text += FormatVersionText(FormatVersionIndex(h)).View();
    }
    return text;
}

namespace {

// One table serves StoreXml and LoadXml, so names and bits can't drift apart. The setup and help
// bits are absent because their own elements, which carry file names, stand for them.
constexpr struct { const char* name; std::uint32_t bit; } kOptionChildren[] = {
    {"autorun", kBlankOptAutorun},
    {"hidden", kBlankOptHidden},
    {"noprint1st", kBlankOptNoPrintFirst},
    {"custom_print_ini", kBlankOptCustomPrintIni},
    {"recalc_on_print_settings_change", kBlankOptRecalcOnPrintSettings},
    {"use_similar_lib", kBlankOptUseSimilarLib},
    {"init_validate", kBlankOptInitValidate},
};

// Zero-extended, so bytes FF FF read as 65535 and not -1. PutWord16 keeps the low 16 bits of its
// value.
std::int32_t UWord16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
void PutWord16(std::uint8_t* p, std::int32_t v) { p[0] = static_cast<std::uint8_t>(v); p[1] = static_cast<std::uint8_t>(v >> 8); }

}  // namespace

// The && chains stop at the first failing step, which can leave elements open in the cursor; after
// false the output is incomplete.
bool TBlankHeader::StoreXml(TBlankXmlCursor& cursor) const
{
    if (!XmlPutTextChild(cursor, "id", FormatLine.Text()) ||
        !XmlPutTextChild(cursor, "format", FormatVersionText(FormatVersionIndex(*this)).View()))
        return false;
    // Block 0 is expressed by leaving the element out; LoadXml then keeps the block the header
    // already has.
    if (Block != 0 && !(cursor.BeginElement("block") && XmlPutIntText(cursor, Block) && cursor.EndElement()))
        return false;
    // Pointers to the two fields let one loop handle title and part. The alternative child appears
    // only when there is a second variant.
    for (auto [text, name, altName] : {std::tuple{&Title, "title", "alt_title"}, {&Part, "part", "alt_part"}}) {
        std::string first, second;
        SplitAtTilde(text->Text(), first, second);
        if (!XmlPutTextChild(cursor, name, first) || (!second.empty() && !XmlPutTextChild(cursor, altName, second)))
            return false;
    }
    for (const auto& option : kOptionChildren)
        if (!XmlPutStateChild(cursor, option.name, BlankOption(*this, option.bit)))
            return false;
    if (!XmlPutTextChild(cursor, "archive", Archive.Text()))
        return false;
    if (!(cursor.BeginElement("font") && WriteLogFontXml(cursor, LogFont16FromBytes(Font)) && cursor.EndElement()))
        return false;
    const std::uint8_t* p = PageSetup.data();
    // Offsets in the page setup record as used here: 2 left, 4 top, 6 right, 8 bottom, 10 scale,
    // 12 to 15 flags. Flag bit 0 is album orientation and bit 16 page numbers. LoadXml uses the
    // same offsets.
    const std::uint32_t pageFlags = p[12] | (p[13] << 8) | (p[14] << 16) | (static_cast<std::uint32_t>(p[15]) << 24);
    if (!(cursor.BeginElement("print_settings") && cursor.BeginElement("scale") &&
          XmlSetIntAttr(cursor, "value", UWord16(p + 10)) && cursor.EndElement() &&
          cursor.BeginElement("orientation") && XmlSetBoolAttr(cursor, "album", pageFlags & 1) &&
          cursor.EndElement() && cursor.BeginElement("fields") && XmlSetIntAttr(cursor, "left", UWord16(p + 2)) &&
          XmlSetIntAttr(cursor, "right", UWord16(p + 6)) && XmlSetIntAttr(cursor, "top", UWord16(p + 4)) &&
          XmlSetIntAttr(cursor, "bottom", UWord16(p + 8)) && cursor.EndElement() &&
          XmlPutStateChild(cursor, "page_numbers", (pageFlags >> 16) & 1) && cursor.EndElement()))
        return false;
    // The element stays open after the first identifier, so that the four in Idents follow as
    // siblings of the same name; it is closed after the loop.
    if (!(cursor.BeginElement("archive_ident") && XmlSetBoolAttr(cursor, "date", IdentFlags & 1) &&
          XmlSetBoolAttr(cursor, "time", IdentFlags & 2) && XmlPutTextChild(cursor, "ident", FirstIdent.Text())))
        return false;
    for (const TTextLine& ident : Idents)
        if (!XmlPutTextChild(cursor, "ident", ident.Text()))
            return false;
    if (!cursor.EndElement())
        return false;
    if (!(cursor.BeginElement("compiler") && XmlSetBoolAttr(cursor, "state", BlankUsesCompiler(*this)) &&
          XmlSetIntAttr(cursor, "flags", BlankCompileOptions(*this).Words[0]) && cursor.EndElement()))
        return false;
    if (BlankOption(*this, kBlankOptSetup) &&
        !(cursor.BeginElement("setup_lvx") && cursor.SetAttr("file", SetupProgram) && cursor.EndElement()))
        return false;
    if (BlankOption(*this, kBlankOptHelp) &&
        !(cursor.BeginElement("help") && cursor.SetAttr("file", HelpFile) && XmlSetIntAttr(cursor, "topic", HelpTopic) &&
          cursor.EndElement()))
        return false;
    return true;
}

// Starts from the header's present values, so it is best run on a freshly built one. The "format"
// child is not read here, and the format version index stays as it was.
bool TBlankHeader::LoadXml(TBlankXmlCursor& cursor)
{
    std::string text;
    if (!XmlReadTextChild(cursor, "id", text))
        return false;
    // Either spelling of the second edition selects it, in its present form; other texts leave the
    // format line unchanged.
    if (text == kFormatLineSecond || text == kFormatLineOldSecond)
        FormatLine.SetText(kFormatLineSecond);
    bool found = false;
    std::int32_t number = 0;
    if (!XmlReadIntChild(cursor, "block", found, number))
        return false;
    // A number outside 1 to 8 is ignored and the old block stays, whereas BlankSetBlock would turn
    // it into 0.
    if (found && number >= 1 && number <= 8)
        Block = static_cast<std::uint8_t>(number);
    for (auto [line, name, altName] : {std::tuple{&Title, "title", "alt_title"}, {&Part, "part", "alt_part"}}) {
        std::string first, second;
        if (!XmlReadTextChild(cursor, name, first) || !XmlReadTextChild(cursor, altName, second))
            return false;
        line->SetText(JoinTilde(first, second));
    }
    for (const auto& option : kOptionChildren) {
        // The current state goes in as the starting value before the child is read.
        bool on = BlankOption(*this, option.bit);
        if (!XmlReadStateChild(cursor, option.name, on))
            return false;
        BlankSetOption(*this, option.bit, on);
    }
    std::string archive = Archive.Text();
    if (!XmlReadTextChild(cursor, "archive", archive))
        return false;
    Archive.SetText(archive);
    if (cursor.FindChild("font")) {
        TLogFont16 font;
        // The result is kept aside so that EndElement runs even after a failed read and the cursor
        // leaves the element. Font changes only when both succeed.
        const bool ok = ReadLogFontXml(cursor, font);
        if (!cursor.EndElement() || !ok)
            return false;
        Font = LogFont16ToBytes(font);
    }
    if (cursor.FindChild("print_settings")) {
        std::uint8_t* p = PageSetup.data();
        // A missing child counts as success, and a missing attribute leaves its word alone. The
        // number beside each name is the byte offset in the record.
        auto readAttrs = [&](const char* child, std::initializer_list<std::pair<const char*, int>> attrs) {
            if (!cursor.FindChild(child))
                return true;
            for (auto [attr, at] : attrs)
                if (XmlGetIntAttr(cursor, attr, number))
                    PutWord16(p + at, number);
            return cursor.EndElement();
        };
        std::uint32_t pageFlags = p[12] | (p[13] << 8) | (p[14] << 16) | (static_cast<std::uint32_t>(p[15]) << 24);
        bool album = pageFlags & 1, pages = (pageFlags >> 16) & 1;
        bool ok = readAttrs("scale", {{"value", 10}}) &&
                  readAttrs("fields", {{"left", 2}, {"right", 6}, {"top", 4}, {"bottom", 8}});
        if (ok && cursor.FindChild("orientation")) {
            XmlGetBoolAttr(cursor, "album", album);
            ok = cursor.EndElement();
        }
        ok = ok && XmlReadStateChild(cursor, "page_numbers", pages);
        // Only bits 0 and 16 are replaced: flags 0x00010002 with album on and page numbers off
        // become 0x00000003.
        pageFlags = (pageFlags & ~0x10001u) | (album ? 1u : 0u) | (pages ? 0x10000u : 0u);
        for (int i = 0; i < 4; ++i)
            p[12 + i] = static_cast<std::uint8_t>(pageFlags >> (8 * i));
        if (!cursor.EndElement() || !ok)
            return false;
    }
    if (cursor.FindChild("archive_ident")) {
        bool date = IdentFlags & 1, time = IdentFlags & 2;
        XmlGetBoolAttr(cursor, "date", date);
        XmlGetBoolAttr(cursor, "time", time);
        // Bit 0 is the date and bit 1 the time; higher bits are carried over.
        IdentFlags = (IdentFlags & ~3) | (date ? 1 : 0) | (time ? 2 : 0);
        // Up to five siblings are taken in order: the first into FirstIdent, the next four into
        // Idents. With fewer, the remaining identifiers keep their texts; a sixth is not looked
        // at. Moving among siblings stays on one level, so a single EndElement closes it.
        if (cursor.FindChild("ident")) {
            if (cursor.GetText(text))
                FirstIdent.SetText(text);
            for (TTextLine& ident : Idents) {
                if (!cursor.NextSibling())
                    break;
                if (cursor.GetText(text))
                    ident.SetText(text);
            }
            if (!cursor.EndElement())
                return false;
        }
        if (!cursor.EndElement())
            return false;
    }
    if (cursor.FindChild("compiler")) {
        bool state = BlankUsesCompiler(*this);
        if (XmlGetBoolAttr(cursor, "state", state))
            BlankSetUsesCompiler(*this, state);
        if (XmlGetIntAttr(cursor, "flags", number)) {
            // The words are read back first, so that replacing word 0 leaves words 1 and 2 as they
            // are.
            TCompileOptionWords words = BlankCompileOptions(*this);
            words.Words[0] = static_cast<std::uint16_t>(number);
            BlankSetCompileOptions(*this, words);
        }
        if (!cursor.EndElement())
            return false;
    }
    if (cursor.FindChild("setup_lvx")) {
        // The element's presence turns the option on, even without a "file" attribute; its absence
        // does not turn it off.
        BlankSetOption(*this, kBlankOptSetup, true);
        if (cursor.GetAttr("file", text))
            SetupProgram = text.substr(0, ShortStr::MaxLength);
        if (!cursor.EndElement())
            return false;
    }
    if (cursor.FindChild("help")) {
        BlankSetOption(*this, kBlankOptHelp, true);
        if (cursor.GetAttr("file", text))
            HelpFile = text.substr(0, ShortStr::MaxLength);
        if (XmlGetIntAttr(cursor, "topic", number))
            HelpTopic = static_cast<std::uint16_t>(number);
        if (!cursor.EndElement())
            return false;
    }
    return true;
}

TBlankHeader CopyBlankHeader(const TBlankHeader& other)
{
    // The whole object is copied first, version numbers and option bytes included; replacing the
    // font must come after, or the copy would overwrite it.
    TBlankHeader copy = other;
    copy.Font = ProgramDocumentFont();
    return copy;
}
