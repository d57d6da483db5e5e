/*
 * Writes compiled programs to disk, reads them back and decides whether one is older than its
 * sources. A file is signature, version text and fixed header, then sections opened by the letters
 * S, I, O, M, C, V, P and T, which WriteCompiledProgram and ReadProgram must handle in the same
 * order. Writing builds the whole image in memory before the file is replaced; reading loads the
 * whole file and checks counts against the bytes left before it reserves memory. The up-to-date
 * check reads only the library names at the front and compares file times.
 */
#include "script/runtime/compiled_program_file.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/buf_file_stream.h"
#include "core/byte_cursor.h"
#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_file_stream.h"
#include "core/text_ops.h"
#include "script/compiler/script_library.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/name_items.h"
#include "script/runtime/run_module.h"

namespace {

// The signature contains zero bytes, so it is compared and written as six raw bytes, never as a C
// string.
constexpr char Signature[6] = {'L', 'V', 0, 'P', 'L', 0};
// The version stands in the file as five characters without a length, so every version must keep
// this width; the text comparisons of versions rely on it too.
constexpr int VersionLength = 5;
// Fields take the first 38 bytes of the header; the writer leaves the rest zero.
constexpr int HeaderLength = 50;
// The stream takes a 16-bit length per read, so a piece must stay below 65536 bytes.
constexpr std::uint32_t IoPiece = 4096;
// How long a rewrite waits for a running program to let the old file go.
constexpr DWORD kSwapWaitMs = 2000;
// Larger files are not compiled programs of this system.
constexpr std::uint32_t FileSizeLimit = 0x10000000;

// ---- writing ---------------------------------------------------------------

class TOutput {
public:
    std::vector<std::uint8_t> Bytes;
    void Byte(std::uint8_t b) { Bytes.push_back(b); }
    // Numbers are copied as they lie in memory, which on Windows is the little-endian order that
    // the reader expects.
    void Word(std::uint16_t v) { Raw(&v, 2); }
    void DWord(std::uint32_t v) { Raw(&v, 4); }
    void Raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        Bytes.insert(Bytes.end(), p, p + n);
    }
    void Text(std::string_view text)
    {
        // The length has to fit the single byte in front of the text: of 300 characters the first
        // 255 are written and the rest is dropped.
        const std::size_t n = text.size() > 255 ? 255 : text.size();
        Byte(std::uint8_t(n));
        Raw(text.data(), n);
    }
};

// Each item is name, type, flags, code length and code, the order in which TProgramReader::Entries
// takes them.
bool WriteEntries(TOutput& out, TTypedValueList* list)
{
    const std::int32_t count = list ? list->Count : 0;
    for (std::int32_t i = 0; i < count; ++i) {
        auto* entry = static_cast<TProgramEntry*>(list->ItemAt(i));
        // The length field has 16 bits and the reader refuses a length of 0, so code outside 1 to
        // 65535 bytes makes the whole write fail before the file is touched.
        if (entry->Code.empty() || entry->Code.size() > 0xFFFF)
            return false;
        out.Text(HeapStrView(entry->Name));
        out.Byte(entry->Type);
        out.Word(entry->Flags);
        out.Word(std::uint16_t(entry->Code.size()));
        out.Raw(entry->Code.data(), entry->Code.size());
    }
    return true;
}

// A simple variable always writes its type byte, while an array writes only its name. Without
// names, arrays therefore leave no trace here beyond their count, which is stored elsewhere in the
// file.
void WriteVariables(TOutput& out, TVariableVector* simple, TVariableVector* arrays, bool names)
{
    for (std::uint32_t i = 0; simple && i < simple->Count(); ++i) {
        out.Byte(simple->At(i)->Type);
        if (names)
            out.Text(HeapStrView(simple->At(i)->Name));
    }
    for (std::uint32_t i = 0; names && arrays && i < arrays->Count(); ++i)
        out.Text(HeapStrView(arrays->At(i)->Name));
}

std::uint32_t CountOf(const TVariableVector* v) { return v ? v->Count() : 0; }

// A cut program newer than its source would fail every later run: the new
// one replaces the old only when complete.
bool WriteAll(const ShortStr& path, const std::vector<std::uint8_t>& bytes)
{
    return ReplaceWholeFile(path.Str(), bytes, kSwapWaitMs);
}

// ---- reading ---------------------------------------------------------------

// The whole file with the section letters of the format.
class TInput : public TByteCursor {
public:
    using TByteCursor::TByteCursor;
    // A section letter: false (result 4) for another letter, and a short file
    // fails through Ok().
    bool Tag(char letter, bool& shortRead)
    {
        std::uint8_t b = 0;
        // The caller needs to tell the two failures apart: a missing byte becomes result 1, a
        // wrong letter result 4.
        shortRead = !Byte(b);
        return !shortRead && b == std::uint8_t(letter);
    }
};

bool ReadWholeFile(const ShortStr& path, std::vector<std::uint8_t>& bytes)
{
    DWORD error = 0;
    TBufFileStream* stream = TBufFileStream::InitEx(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, false, error);
    if (stream == nullptr)
        return false;
    const std::int32_t size = stream->Size();
    // A negative size must be refused before the cast, which would turn it into a huge unsigned
    // number.
    bool read = size >= 0 && std::uint32_t(size) <= FileSizeLimit;
    try {
        if (read)
            bytes.resize(std::size_t(size));
    } catch (...) {
        // Too little memory counts as a failed read, so that the stream is still closed below.
        read = false;
    }
    // The file is read in pieces: 10000 bytes come as 4096, 4096 and 1808. The first failed piece
    // ends the loop.
    for (std::size_t at = 0; read && at < bytes.size(); at += IoPiece) {
        const std::size_t piece = bytes.size() - at < IoPiece ? bytes.size() - at : IoPiece;
        read = stream->ReadOk(bytes.data() + at, std::uint16_t(piece));
    }
    CloseStream(stream);
    return read;
}

struct THeader {
    std::uint32_t Flags, Reserved, Entries, Handlers, Globals, GlobalArrays, Routines, Libraries;
    std::uint16_t ParameterBlock;
    std::uint32_t InitLength;
};

// The offsets must match those in WriteCompiledProgram. Fields are copied out bytewise because
// some, such as the one at 34, are not aligned. The four bytes at offset 4 are skipped, so
// Reserved stays 0.
THeader DecodeHeader(const std::uint8_t* h)
{
    THeader header{};
    auto u32 = [h](int at) {
        std::uint32_t v;
        std::memcpy(&v, h + at, 4);
        return v;
    };
    header.Flags = u32(0);
    header.Entries = u32(8);
    header.Handlers = u32(12);
    header.Globals = u32(16);
    header.GlobalArrays = u32(20);
    header.Routines = u32(24);
    header.Libraries = u32(28);
    std::memcpy(&header.ParameterBlock, h + 32, 2);
    header.InitLength = u32(34);
    return header;
}

// Signature, version and header; results 1, 3 or 5 on failure, 0 when read.
std::uint8_t ReadPreamble(TInput& in, std::string& version, THeader& header)
{
    char signature[6];
    if (!in.Raw(signature, 6))
        return LoadFailed;
    // The signature is judged before the version, so a foreign file is reported as such and not as
    // too new.
    if (std::memcmp(signature, Signature, 6) != 0)
        return LoadBadSignature;
    char text[VersionLength];
    if (!in.Raw(text, VersionLength))
        return LoadFailed;
    version.assign(text, VersionLength);
    // Comparing as text works because versions have equal width: "1.010" is greater than "1.009"
    // at the fourth character.
    if (version > std::string_view(CompiledProgramVersion))
        return LoadTooNew;
    std::uint8_t bytes[HeaderLength];
    if (!in.Raw(bytes, HeaderLength))
        return LoadFailed;
    header = DecodeHeader(bytes);
    return LoadOk;
}

class TProgramReader {
public:
    TProgramReader(TInput& in, TCompiledProgram* holder, bool oldTexts) : in_(in), holder_(holder), old_(oldTexts) {}

    // A name that is not stored takes no bytes and comes back empty, which counts as success. In
    // files with old texts the name is converted from the OEM to the ANSI code page when
    // conversion is on.
    bool Name(std::string& name, bool stored)
    {
        name.clear();
        if (!stored)
            return true;
        if (!in_.Text(name))
            return false;
        if (old_ && CodePageConversionOn() && !name.empty())
            OemToAnsiBytes(name.data(), name.size());
        return true;
    }
    // Section 'I' or 'O'.
    std::uint8_t Entries(TTypedValueList* list, std::uint32_t count, bool attributes)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name;
            std::uint8_t type = 0;
            std::uint16_t flags = 0, length = 0;
            // Flags exist in the file only from version 1.010 on; for older files nothing is read
            // for them and they stay 0.
            if (!Name(name, true) || !in_.Byte(type) || (attributes && !in_.Word(flags)) || !in_.Word(length))
                return LoadFailed;
            // Checking the length against the bytes left comes before the buffer is made, and it
            // is also why the raw read below needs no check of its own.
            if (length == 0 || length > in_.Left())
                return LoadFailed;
            std::vector<std::uint8_t> code(length);
            in_.Raw(code.data(), length);
            // An entry that cannot be added, for instance because its name is already taken, fails
            // the whole load.
            if (!AddProgramEntry(list, name, type, flags, code.data(), length))
                return LoadFailed;
        }
        return LoadOk;
    }
    // Typed variables, then arrays, appended to their lists.
    bool Variables(TVariableVector* simple, std::uint32_t simpleCount, TVariableVector* arrays,
                   std::uint32_t arrayCount, bool names)
    {
        for (std::uint32_t i = 0; i < simpleCount; ++i) {
            std::uint8_t type = 0;
            std::string name;
            // The type is checked against the last known code before an object is made from it.
            if (!in_.Byte(type) || type > LastNamedTypeCode || !Name(name, names))
                return false;
            TTypedValue* variable = CreateValueObject(name, type);
            // Variables are found by index, so each one must land exactly at its position in the
            // file; an append that leaves another count fails the load.
            if (variable == nullptr || !simple->Append(variable) || simple->Count() != i + 1)
                return false;
        }
        for (std::uint32_t i = 0; i < arrayCount; ++i) {
            std::string name;
            if (!Name(name, names))
                return false;
            TTypedValue* array = TArrayVariable::Create(name);
            if (array == nullptr || !arrays->Append(array) || arrays->Count() != i + 1)
                return false;
        }
        return true;
    }

private:
    TInput& in_;
    TCompiledProgram* holder_;
    bool old_;
};

// Every counted item takes at least one byte: a count beyond the bytes left
// cannot be true and would only make the reader reserve memory for nothing.
bool Plausible(const TInput& in, std::uint64_t count) { return count <= in.Left(); }
// Arrays whose names are not stored take no bytes at all, so their count is
// bounded by a limit no program comes near instead.
constexpr std::uint64_t NamelessArrayLimit = 0x10000;
bool PlausibleArrays(const TInput& in, std::uint64_t count, bool names)
{
    // With 100 bytes left, up to 100 named arrays pass, but up to 65636 nameless ones.
    return count <= in.Left() + (names ? 0 : NamelessArrayLimit);
}

// Reads the routines in file order, which must be kept because byte code calls a routine by its
// position. Routines read before a failure stay in the holder.
std::uint8_t ReadRoutines(TInput& in, TProgramReader& reader, TCompiledProgram* holder, const THeader& header,
                          bool routineFlags)
{
    for (std::uint32_t r = 0; r < header.Routines; ++r) {
        bool shortRead = false;
        if (!in.Tag('F', shortRead))
            return shortRead ? LoadFailed : LoadBadSection;
        std::uint32_t locals = 0, arrays = 0, codeLength = 0;
        if (!in.DWord(locals) || !in.DWord(arrays) || !in.DWord(codeLength))
            return LoadFailed;
        std::uint8_t flags = 0;
        std::int16_t source = -1;
        // From version 1.008 each routine has its own flag byte: bit 0 says that names are stored,
        // bit 1 that a 16-bit source index follows. Older files take the names switch from the
        // header and keep source index -1.
        if (routineFlags) {
            if (!in.Byte(flags))
                return LoadFailed;
            if ((flags & 2) && !in.Raw(&source, 2))
                return LoadFailed;
        } else {
            flags = (header.Flags & ProgramFlagNamesStored) ? 1 : 0;
        }
        // The sum is formed in 64 bits, as two large 32-bit counts could wrap to a small number
        // and pass. Each local and each code byte needs at least one byte in the file.
        if (!Plausible(in, std::uint64_t(locals) + codeLength) || !PlausibleArrays(in, arrays, (flags & 1) != 0))
            return LoadFailed;
        TCompiledRoutine* routine = TCompiledRoutine::Create(codeLength, locals, arrays);
        if (routine == nullptr)
            return LoadFailed;
        // Until the holder has taken the routine, every early return below disposes it through
        // this pointer.
        std::unique_ptr<TCompiledRoutine, void (*)(TCompiledRoutine*)> owned(
            routine, [](TCompiledRoutine* p) { DisposeObject(p); });
        routine->Flags = flags;
        routine->NamesKept = (flags & 1) != 0;
        routine->SourceIndex = source;
        std::uint8_t resultType = 0, objectType = 0;
        std::uint32_t returnPoint = 0;
        if (!in.Byte(resultType) || !in.Byte(objectType) || !in.DWord(returnPoint) ||
            !reader.Name(routine->Name, routine->NamesKept))
            return LoadFailed;
        routine->ResultType = resultType;
        routine->ObjectType = objectType;
        routine->ReturnPoint = returnPoint;
        bool shortTag = false;
        if (!in.Tag('V', shortTag))
            return shortTag ? LoadFailed : LoadBadSection;
        for (std::uint32_t i = 0; i < locals; ++i) {
            std::uint8_t type = 0;
            std::string name;
            // Locals follow the pattern of the module variables: a type byte each, then a name
            // only if names are kept.
            if (!in.Byte(type) || type > LastNamedTypeCode || !reader.Name(name, routine->NamesKept))
                return LoadFailed;
            routine->Locals[i].Type = type;
            routine->Locals[i].Name = name;
        }
        for (std::uint32_t i = 0; i < arrays; ++i)
            if (!reader.Name(routine->Arrays[i], routine->NamesKept))
                return LoadFailed;
        if (!in.Tag('P', shortTag))
            return shortTag ? LoadFailed : LoadBadSection;
        if (!in.Raw(routine->Code.data(), codeLength))
            return LoadFailed;
        try {
            holder->Routines.push_back(routine);
        } catch (...) {
            return LoadFailed;
        }
        // Ownership is given up only after push_back has succeeded; releasing earlier would lose
        // the routine when push_back throws.
        owned.release();
    }
    return LoadOk;
}

// Walks the sections in file order and fills the holder as it goes. A failure can come at any
// section, so a holder with a result other than 0 may be partly filled.
std::uint8_t ReadProgram(TInput& in, TCompiledProgram* holder, std::uint32_t expectedFlags)
{
    std::string version;
    THeader header{};
    if (const std::uint8_t result = ReadPreamble(in, version, header); result != LoadOk)
        return result;
    SetCompiledProgramVersion(holder, version);
    // The exclusive or leaves the bits in which file and caller differ, and the mask keeps only
    // the kind, so other differing flags do not matter.
    if ((header.Flags ^ expectedFlags) & ProgramFlagProgramKind)
        return LoadWrongKind;
    holder->NamesStored = (header.Flags & ProgramFlagNamesStored) != 0;
    holder->PositionRecords = (header.Flags & ProgramFlagPositionRecords) != 0;
    holder->ParameterBlockSize = header.ParameterBlock;
    // Three version steps change the layout or the texts: a "1.007" file has converted names but
    // neither routine flags nor entry flags, and a "1.009" file lacks only the entry flags.
    holder->OldTexts = version < "1.006";
    holder->RoutineFlags = version >= "1.008";
    const bool attributes = version >= "1.010";

    bool shortRead = false;
    if (!in.Tag('S', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    // Each library name has at least its length byte, so a larger count cannot be true.
    if (!Plausible(in, header.Libraries))
        return LoadFailed;
    holder->LibraryNames.clear();
    for (std::uint32_t i = 0; i < header.Libraries; ++i) {
        std::string name;
        if (!in.Text(name))
            return LoadFailed;
        holder->LibraryNames.push_back(name);
    }
    TProgramReader reader(in, holder, holder->OldTexts);
    if (!in.Tag('I', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    if (!Plausible(in, header.Entries) || reader.Entries(holder->Entries, header.Entries, attributes) != LoadOk)
        return LoadFailed;
    if (!in.Tag('O', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    if (!Plausible(in, header.Handlers) || reader.Entries(holder->Handlers, header.Handlers, attributes) != LoadOk)
        return LoadFailed;
    if (!in.Tag('M', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    std::uint32_t locals = 0, localArrays = 0, codeLength = 0;
    if (!in.DWord(locals) || !in.DWord(localArrays) || !in.DWord(codeLength))
        return LoadFailed;
    // Globals, locals and code bytes are counted together in 64 bits against what is left. A
    // holder that already has a module is refused, since its module would otherwise be
    // overwritten.
    if (!Plausible(in, std::uint64_t(header.Globals) + locals + codeLength) ||
        !PlausibleArrays(in, std::uint64_t(header.GlobalArrays) + localArrays, holder->NamesStored) ||
        holder->Module != nullptr)
        return LoadFailed;
    // Turns a count into a size at 4 bytes per slot: 10 becomes 40. A count of 0x40000000 would
    // wrap to 0, so large counts give the highest multiple of 4 instead.
    auto bytesFor = [](std::uint32_t count) { return count > 0x3FFFFFFF ? 0xFFFFFFFCu : count * 4; };
    holder->Module = holder->CreateProgramModule(codeLength, bytesFor(locals), bytesFor(localArrays),
                                                 bytesFor(header.Globals), bytesFor(header.GlobalArrays));
    TProgramModule* module = holder->Module;
    if (module == nullptr)
        return LoadFailed;
    module->InitLength = header.InitLength;
    if (!in.Tag('C', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    // Globals come under C and locals under V. Each must start from an empty list, because
    // Variables checks the list count against the file position.
    if (!reader.Variables(module->Globals, header.Globals, module->GlobalArrays, header.GlobalArrays,
                          holder->NamesStored))
        return LoadFailed;
    if (!in.Tag('V', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    if (!reader.Variables(module->Locals, locals, module->LocalArrays, localArrays, holder->NamesStored))
        return LoadFailed;
    if (!in.Tag('P', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    // The code goes straight into the module's buffer, so its capacity is checked before the read.
    if (codeLength > module->CodeCapacity || !in.Raw(module->Code, codeLength))
        return LoadFailed;
    // The length is set only after the code has been read in full.
    module->CodeLength = codeLength;
    if (!in.Tag('T', shortRead))
        return shortRead ? LoadFailed : LoadBadSection;
    if (!Plausible(in, header.Routines))
        return LoadFailed;
    return ReadRoutines(in, reader, holder, header, holder->RoutineFlags);
}

}  // namespace

bool WriteCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t flags)
{
    // Entries and handlers may be missing and are then written as empty, but without a module
    // there is nothing to write.
    if (holder == nullptr || holder->Module == nullptr)
        return false;
    TProgramModule* module = holder->Module;
    const bool names = holder->NamesStored;
    TOutput out;
    try {
        out.Raw(Signature, 6);
        // The file gets the current format version whatever version the holder was read from,
        // since the layout below is the current one.
        out.Raw(CompiledProgramVersion, VersionLength);
        std::uint8_t header[HeaderLength] = {};
        auto put32 = [&header](int at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
        // The caller supplies the kind of program; the switches for names and position records are
        // added from the holder, because the reader depends on them to interpret the file.
        put32(0, flags | (names ? ProgramFlagNamesStored : 0) |
                     (holder->PositionRecords ? ProgramFlagPositionRecords : 0));
        put32(8, holder->Entries ? std::uint32_t(holder->Entries->Count) : 0);
        put32(12, holder->Handlers ? std::uint32_t(holder->Handlers->Count) : 0);
        put32(16, CountOf(module->Globals));
        put32(20, CountOf(module->GlobalArrays));
        put32(24, std::uint32_t(holder->Routines.size()));
        put32(28, std::uint32_t(holder->LibraryNames.size()));
        // The field has 16 bits: a block size of 70000 is stored as 65535.
        const std::uint16_t parameterBlock =
            std::uint16_t(holder->ParameterBlockSize > 0xFFFF ? 0xFFFF : holder->ParameterBlockSize);
        std::memcpy(header + 32, &parameterBlock, 2);
        put32(34, module->InitLength);
        out.Raw(header, HeaderLength);

        out.Byte('S');
        for (const std::string& name : holder->LibraryNames)
            out.Text(name);
        out.Byte('I');
        if (!WriteEntries(out, holder->Entries))
            return false;
        out.Byte('O');
        if (!WriteEntries(out, holder->Handlers))
            return false;
        // The module section holds only the counts of locals, local arrays and code. Those of the
        // globals are already in the header.
        out.Byte('M');
        out.DWord(CountOf(module->Locals));
        out.DWord(CountOf(module->LocalArrays));
        out.DWord(module->CodeLength);
        out.Byte('C');
        WriteVariables(out, module->Globals, module->GlobalArrays, names);
        out.Byte('V');
        WriteVariables(out, module->Locals, module->LocalArrays, names);
        out.Byte('P');
        out.Raw(module->Code, module->CodeLength);
        out.Byte('T');
        for (const TCompiledRoutine* routine : holder->Routines) {
            out.Byte('F');
            out.DWord(std::uint32_t(routine->Locals.size()));
            out.DWord(std::uint32_t(routine->Arrays.size()));
            out.DWord(std::uint32_t(routine->Code.size()));
            const bool kept = routine->NamesKept;
            // The value 3 sets both bits, names and source index, so the reader expects both. A
            // routine written with 0 loses its source index and comes back with -1.
            out.Byte(kept ? 3 : 0);
            if (kept)
                out.Word(std::uint16_t(routine->SourceIndex));
            out.Byte(routine->ResultType);
            out.Byte(routine->ObjectType);
            out.DWord(routine->ReturnPoint);
            if (kept)
                out.Text(routine->Name);
            out.Byte('V');
            for (const TLocalDescriptor& local : routine->Locals) {
                out.Byte(local.Type);
                if (kept)
                    out.Text(local.Name);
            }
            for (const std::string& array : routine->Arrays)
                if (kept)
                    out.Text(array);
            out.Byte('P');
            out.Raw(routine->Code.data(), routine->Code.size());
        }
    } catch (...) {
        // Nothing has reached the disk yet, so running out of memory leaves an existing file as it
        // was.
        return false;
    }
    return WriteAll(path, out.Bytes);
}

std::uint8_t ReadCompiledProgram(TCompiledProgram* holder, const ShortStr& path, std::uint32_t expectedFlags)
{
    if (holder == nullptr)
        return LoadFailed;
    if (GetFileAttributesA(path.Str().c_str()) == INVALID_FILE_ATTRIBUTES)
        return LoadNoFile;
    std::vector<std::uint8_t> bytes;
    DWORD error = 0;
    // Opening the file once on its own separates the results: a file that exists but cannot be
    // opened gives 2, while a failure during reading gives 1.
    if (TBufFileStream* probe = TBufFileStream::InitEx(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                       FILE_ATTRIBUTE_NORMAL, false, error))
        CloseStream(probe);
    else
        return LoadNoFile;
    if (!ReadWholeFile(path, bytes))
        return LoadFailed;
    TInput in(std::move(bytes));
    try {
        return ReadProgram(in, holder, expectedFlags);
    } catch (...) {
        // Exceptions, such as lack of memory while the lists grow, become an ordinary failed load.
        return LoadFailed;
    }
}

// Fetches the library names without loading the program. Names added before a failure stay in the
// list, so its content counts only when the answer is true.
bool ReadCompiledProgramLibraryList(const ShortStr& path, TNameList* names)
{
    if (names == nullptr)
        return false;
    DWORD error = 0;
    TBufFileStream* stream = TBufFileStream::InitEx(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, false, error);
    if (stream == nullptr)
        return false;
    // Only the front of the file: the preamble and at most 255 + 1 bytes per
    // name.
    std::vector<std::uint8_t> bytes;
    bool ok = true;
    // Appends n bytes from the stream. Once a read has failed, ok stays false and later calls read
    // nothing.
    auto take = [&](std::size_t n) {
        const std::size_t at = bytes.size();
        bytes.resize(at + n);
        ok = ok && stream->ReadOk(bytes.data() + at, std::uint16_t(n));
        return ok;
    };
    THeader header{};
    std::string version;
    // This is 6 + 5 + 50 + 1 = 62 bytes: the preamble and the letter that opens the library
    // section.
    if (take(6 + VersionLength + HeaderLength + 1)) {
        // The bytes are not moved into the cursor, because their last one is still compared with
        // the section letter.
        TInput front(bytes);
        ok = ReadPreamble(front, version, header) == LoadOk && bytes.back() == 'S';
    }
    for (std::uint32_t i = 0; ok && i < header.Libraries; ++i) {
        std::uint8_t length = 0;
        if (!stream->ReadOk(&length, 1)) {
            ok = false;
            break;
        }
        ShortStr name;
        // The length is set first, then the characters are read directly into the string's buffer.
        name.SetLength(length);
        if (length != 0 && !stream->ReadOk(name.Text(), length)) {
            ok = false;
            break;
        }
        TNameItem* item = CreateNameItem(name.View());
        const std::int32_t before = names->Count;
        if (item != nullptr)
            names->AddItem(item);
        // The list must have grown by exactly one; otherwise the item was not taken and is
        // disposed here.
        if (names->Count != before + 1) {
            DisposeObject(item);
            ok = false;
        }
    }
    CloseStream(stream);
    return ok;
}

// The caller owns the list returned. Any failure gives nullptr, which rests on DisposeObject
// clearing the pointer.
TNameList* ReadCompiledProgramHeader(const ShortStr& path)
{
    auto* names = new (std::nothrow) TNameList(10, 10);
    if (names != nullptr && !ReadCompiledProgramLibraryList(path, names))
        DisposeObject(names);
    return names;
}

// Answers only for names with the extension LVX, in either case. The folder in the name is not
// used: the file is sought in the compiled-program folder.
bool ReadLibraryListOfCompiledFile(const ShortStr& name, TNameList* names)
{
    ShortStr extension;
    GetFileExt(name, extension);
    if (UpperShort(extension).View() != "LVX")
        return false;
    ShortStr path;
    GetCompiledProgramPath(name, path);
    return ReadCompiledProgramLibraryList(path, names);
}

bool GetFileTime(const ShortStr& path, TFileTime& time)
{
    time = TFileTime();
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A folder of that name counts as no file. The time is zeroed beforehand, so a failure leaves
    // no old value behind.
    if (!GetFileAttributesExA(path.Str().c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // The fields hold local time, so the logs and the list file can show them directly.
    FILETIME local;
    SYSTEMTIME s;
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &s))
        return false;
    time = {s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond, s.wMilliseconds};
    return true;
}

// Compares from the year down to the millisecond, and the first difference decides: in the same
// year, month 3 day 1 is later than month 2 day 28 although its day is smaller. Equal times answer
// true, and callers rely on that.
bool FileTimeNotLater(const TFileTime& a, const TFileTime& b)
{
    const std::uint16_t x[] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second, a.Millisecond};
    const std::uint16_t y[] = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second, b.Millisecond};
    for (int i = 0; i < 7; ++i)
        if (x[i] != y[i])
            return x[i] < y[i];
    return true;
}

std::string FileTimeText(const TFileTime& t, bool withMilliseconds)
{
    char text[40];
    // Even with five digits in every field the text needs 35 characters, so it fits the buffer.
    std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u:%02u", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                  t.Second);
    std::string result = text;
    // Milliseconds follow the seconds without a separator: 7 seconds and 45 milliseconds end in
    // "07045".
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, "%03u", t.Millisecond);
        result += text;
    }
    return result;
}

bool GetCompiledProgramTime(const ShortStr& sourceName, ShortStr& compiledPath, TFileTime& time)
{
    // The path is filled in even when the file does not exist, so the caller can use it in either
    // case.
    GetCompiledProgramPath(sourceName, compiledPath);
    return GetFileTime(compiledPath, time);
}

bool FindNewestProgramSource(const ShortStr& sourceName, const ShortStr& compiledPath, TFileTime& newest,
                             ShortStr& newestName)
{
    // On failure this name tells the cause: empty means the library list could not be read,
    // otherwise it is the file that was not found.
    newestName = ShortStr();
    TNameList libraries(10, 10);
    if (!ReadCompiledProgramLibraryList(compiledPath, &libraries))
        return false;
    if (!GetFileTime(sourceName, newest)) {
        newestName = sourceName;
        return false;
    }
    newestName = sourceName;
    for (std::int32_t i = 0; i < libraries.Count; ++i) {
        const ShortStr name(libraries.At(i)->View());
        ShortStr path;
        GetLibrarySourcePath(name, path);
        TFileTime time;
        bool found = GetFileTime(path, time);
        if (!found) {
            ShortStr extension;
            GetFileExt(path, extension);
            // A library missing under its own path gets a second try with the extension LVC,
            // unless it already has that one.
            if (UpperShort(extension).View() != "LVC") {
                ForceFileExt(path, "LVC", path);
                found = GetFileTime(path, time);
            }
        }
        if (!found) {
            // The library is reported under the name stored in the compiled file, not under the
            // path tried last.
            newestName = name;
            return false;
        }
        // On equal times the later library takes over: with the source at 10:00 and two libraries
        // at 10:05, the second library is named as the newest.
        if (FileTimeNotLater(newest, time)) {
            newest = time;
            newestName = path;
        }
    }
    return true;
}

void LogCompiledProgramProblem(const ShortStr& sourceName, const ShortStr& compiledPath, const ShortStr& missing,
                               bool answer)
{
    if (!TracingEnabled() || !TraceRecompile())
        return;
    std::string first = LoadResString(answer ? TextRecompiling : TextNoRecompile).Str();
    first += ' ';
    first += sourceName.View();
    TraceLine(first.c_str());
    std::string second = " - ";
    // An empty name comes from FindNewestProgramSource when the library list was unreadable, hence
    // the words about the header.
    if (!missing.Empty())
        second += missing.Str() + " file not found";
    else
        second += compiledPath.Str() + " header corrupted";
    TraceLine(second.c_str());
}

void LogCompiledProgramOutdated(const ShortStr& sourceName, const ShortStr& compiledPath, const TFileTime& compiled,
                                const TFileTime& newest, const ShortStr& newestName)
{
    if (!TracingEnabled() || !TraceRecompile())
        return;
    const std::string lines[] = {
        LoadResString(TextRecompiling).Str() + " " + sourceName.Str(),
        " - " + LoadResString(TextCompiledFileLabel).Str() + " " + compiledPath.Str() + " --> " +
            FileTimeText(compiled, true),
        " - " + LoadResString(TextNewestSourceLabel).Str() + " " + newestName.Str() + " --> " +
            FileTimeText(newest, true),
    };
    for (const std::string& line : lines)
        TraceLine(line.c_str());
}

// True asks for a new compilation; false means that the compiled file is later than the source and
// each of its libraries. The path is filled in for the caller either way.
bool CheckCompiledProgramUpToDate(const ShortStr& sourceName, ShortStr& compiledPath, bool answer)
{
    TFileTime compiled;
    // No compiled file is the plain reason to compile and is not logged.
    if (!GetCompiledProgramTime(sourceName, compiledPath, compiled))
        return true;
    TFileTime newest;
    ShortStr newestName;
    if (!FindNewestProgramSource(sourceName, compiledPath, newest, newestName)) {
        LogCompiledProgramProblem(sourceName, compiledPath, newestName, answer);
        // When a source is missing or the list is unreadable, the times cannot be compared, and
        // the caller's own answer decides.
        return answer;
    }
    // Equal times count as outdated, so a source saved in the same millisecond as the compiled
    // file leads to a new compilation.
    if (FileTimeNotLater(compiled, newest)) {
        LogCompiledProgramOutdated(sourceName, compiledPath, compiled, newest, newestName);
        return true;
    }
    return false;
}

bool WriteCompileListFile(const ShortStr& listPath, const ShortStr& sourceName, TNameList* libraries,
                          const ShortStr& compiledPath, const ShortStr& companionPath)
{
    // Builds one line of the list: the name padded to 40 characters, a blank, then the time or "-"
    // when there is none. A longer name is not cut and pushes its time to the right.
    auto fileLine = [](const ShortStr& shown, const ShortStr& path) {
        std::string line = shown.Str();
        if (line.size() < 40)
            line.append(40 - line.size(), ' ');
        line += ' ';
        TFileTime time;
        line += GetFileTime(path, time) ? FileTimeText(time, false) : std::string("-");
        return line;
    };
    auto namePart = [](const ShortStr& path) {
        ShortStr name;
        ExtractNamePart(path, name);
        return name;
    };
    std::vector<std::string> lines;
    lines.push_back(fileLine(namePart(sourceName), sourceName));
    lines.emplace_back();
    if (!compiledPath.Empty())
        lines.push_back(fileLine(namePart(compiledPath), compiledPath));
    if (!companionPath.Empty())
        lines.push_back(fileLine(namePart(companionPath), companionPath));
    // The empty line separates the program files from the libraries and is written even when no
    // library follows.
    lines.emplace_back();
    for (std::int32_t i = 0; libraries && i < libraries->Count; ++i) {
        const ShortStr name(libraries->At(i)->View());
        ShortStr path;
        GetLibrarySourcePath(name, path);
        lines.push_back(fileLine(name, path));
    }
    DWORD error = 0;
    // An existing list is replaced, and no other program can open the file while it is being
    // written.
    TTextFileStream* stream = TTextFileStream::InitEx(listPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                                                      FILE_ATTRIBUTE_NORMAL, false, error, false);
    if (stream == nullptr)
        return false;
    bool written = true;
    for (const std::string& line : lines)
        written = written && stream->WriteLineCr(ShortStr(line));
    // Lines may still be waiting in the buffer, so the stream's status is judged only after the
    // flush.
    if (written) {
        stream->Flush();
        written = stream->Status == StreamOk;
    }
    CloseStream(stream);
    return written;
}
