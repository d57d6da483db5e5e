/*
 * Turns a handler table's field descriptors and the labels into one byte image and back. Writing
 * collects everything in a TFieldFileOutput before a file is touched, and reading takes the whole
 * file into memory and walks it with a bounds-checked cursor. FieldFileBytes and
 * ReadFieldFileBytes must agree on the order and width of every item, because the records carry no
 * tags and a mismatch would shift all that follows.
 */
#include "script/builtins/typical_op_field_file.h"

#include <cstring>

#include "core/byte_cursor.h"
#include "core/file_swap.h"
#include "core/item_collection.h"
#include "core/path_names.h"
#include "core/short_str.h"
#include "core/text_ops.h"
#include "script/runtime/run_context.h"

namespace {

constexpr std::uint8_t kSignature[8] = {'L', 'V', 0, 'V', 'F', 'T', 'O', 0};
constexpr std::size_t kVersionLength = 5;
// The smallest field record: an empty name, four 32-bit numbers and two
// bytes; a label: an empty text and two 32-bit numbers.
constexpr std::size_t kSmallestField = 1 + 16 + 2;
// With 90 bytes left, a label count above 10 is refused.
constexpr std::size_t kSmallestLabel = 1 + 8;

class TFieldFileOutput {
public:
    std::vector<std::uint8_t> Bytes;
    void Byte(std::uint8_t b) { Bytes.push_back(b); }
    // Numbers are copied in memory order, which on Windows is the little-endian order of the
    // format.
    void Raw(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        Bytes.insert(Bytes.end(), p, p + n);
    }
    void Word(std::uint16_t v) { Raw(&v, 2); }
    void DWord(std::int32_t v) { Raw(&v, 4); }
    void Text(std::string_view text)
    {
        // The length is stored in one byte, so longer text is cut to 255 bytes.
        const std::size_t n = text.size() > 255 ? 255 : text.size();
        Byte(std::uint8_t(n));
        Raw(text.data(), n);
    }
};

class TFieldFileInput : public TByteCursor {
public:
    using TByteCursor::TByteCursor;
    // A count that the bytes left can hold, records of at least that size.
    bool Count(std::int32_t& count, std::size_t smallestRecord)
    {
        if (!DWord(count))
            return false;
        // Dividing the bytes left avoids the overflow that multiplying the count could cause. Zero
        // and negative counts pass, and the loops over them then run no turns.
        return count < 1 || std::size_t(count) <= Left() / smallestRecord;
    }
};

std::string Upper(const std::string& text) { return UpperShort(ShortStr(text)).Str(); }

}  // namespace

std::vector<std::uint8_t> FieldFileBytes(THandlerTable* table, const std::vector<TMarkupLabel>& labels)
{
    TFieldFileOutput out;
    out.Raw(kSignature, sizeof kSignature);
    // Only the five characters are written, without the terminating zero.
    out.Raw(kFieldFileVersion, kVersionLength);
    // A missing table or descriptor list still gives a complete image with a field count of 0.
    const std::int32_t count = table != nullptr && table->Descriptors != nullptr ? table->Descriptors->Count : 0;
    out.DWord(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto* field = static_cast<TFormFieldDescriptor*>(table->Descriptors->ItemAt(i));
        out.Text(HeapStrView(field->Name));
        out.DWord(field->Column);
        out.DWord(field->Line);
        out.DWord(field->Width);
        out.DWord(field->Length);
        out.Byte(field->ValueKind);
        out.Byte(field->State);
        out.Word(field->Flags);
        // The reader decides by the same flag whether a text follows, so a caption without the
        // flag is not stored.
        if (field->Flags & kFieldHasAlternateName)
            out.Text(HeapStrView(field->CaptionText));
    }
    out.DWord(std::int32_t(labels.size()));
    for (const TMarkupLabel& label : labels) {
        out.Text(label.Text);
        out.DWord(label.Column);
        out.DWord(label.Line);
    }
    // Bytes is a member of a local object, so without the move the return would copy the whole
    // vector.
    return std::move(out.Bytes);
}

bool WriteVfxFile(THandlerTable* table, const std::vector<TMarkupLabel>& labels, const std::string& path)
{
    if (table == nullptr || path.empty())
        return false;
    // A half-written field file would look fresh beside its compiled
    // program and fail every run until the source changed.
    return ReplaceWholeFile(path, FieldFileBytes(table, labels), 2000);
}

bool ReadFieldFileBytes(THandlerTable* table, std::vector<TMarkupLabel>& labels, const std::vector<std::uint8_t>& bytes,
                        bool upperNames, const TFieldHandlerLookup& handlerFor)
{
    if (table == nullptr || table->Descriptors == nullptr)
        return false;
    TFieldFileInput in(bytes);
    std::uint8_t signature[sizeof kSignature] = {};
    char version[kVersionLength] = {};
    if (!in.Raw(signature, sizeof signature) || std::memcmp(signature, kSignature, sizeof kSignature) != 0 ||
        !in.Raw(version, sizeof version))
        return false;
    // Versions are compared as text, which works while they keep this fixed five-character form:
    // "1.000" sorts before "1.001" and is read without flags.
    const bool hasFlags = std::string_view(version, kVersionLength) >= std::string_view(kFieldFileVersion);
    // Happens only after signature and version were accepted, so a foreign file leaves the table
    // as it was.
    table->Descriptors->FreeAllItems();
    std::int32_t count = 0;
    if (!in.Count(count, kSmallestField - (hasFlags ? 0 : 2)))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name, alternate;
        std::int32_t column = 0, line = 0, width = 0, decimals = 0;
        std::uint8_t valueType = 0, style = 0;
        std::uint16_t flags = 0;
        if (!in.Text(name) || !in.DWord(column) || !in.DWord(line) || !in.DWord(width) || !in.DWord(decimals) ||
            !in.Byte(valueType) || !in.Byte(style) || (hasFlags && !in.Word(flags)))
            return false;
        if ((flags & kFieldHasAlternateName) && !in.Text(alternate))
            return false;
        // Done before the descriptor is created and the handler is looked up, so both see the
        // upper-case name.
        if (upperNames)
            name = Upper(name);
        TFormFieldDescriptor* field =
            CreateFormFieldDescriptor(name, valueType, style, column, line, width, decimals);
        if (field == nullptr)
            return false;
        field->Flags = flags;
        if (flags & kFieldHasAlternateName)
            AssignHeapStr(field->CaptionText, alternate);
        // The context is set before any handler is attached and before the field joins the table.
        SetDescriptorRunContext(field, table->Module);
        if (handlerFor)
            if (TRootObject* handler = handlerFor(name))
                SetDescriptorDocument(field, handler);
        // Added only when fully read, so a record cut short leaves no partial descriptor in the
        // table.
        table->Descriptors->AddItem(field);
    }
    // The old labels survive a failure among the fields, as they are dropped only after all fields
    // were read.
    labels.clear();
    if (!in.Count(count, kSmallestLabel))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        TMarkupLabel label;
        if (!in.Text(label.Text) || !in.DWord(label.Column) || !in.DWord(label.Line))
            return false;
        if (upperNames)
            label.Text = Upper(label.Text);
        labels.push_back(std::move(label));
    }
    return true;
}

bool ReadVfxFile(THandlerTable* table, std::vector<TMarkupLabel>& labels, const std::string& path, bool upperNames,
                 const TFieldHandlerLookup& handlerFor)
{
    std::vector<std::uint8_t> bytes;
    // The table and path are checked before the file is read, and an unreadable file changes
    // neither the table nor the labels.
    if (table == nullptr || path.empty() || !ReadWholeFile(path, bytes))
        return false;
    return ReadFieldFileBytes(table, labels, bytes, upperNames, handlerFor);
}

std::string FieldFilePathOf(const std::string& compiledPath)
{
    ShortStr path;
    ForceFileExt(ShortStr(compiledPath), ShortStr("VFX"), path);
    return path.Str();
}
