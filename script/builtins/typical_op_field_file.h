// The field file (".VFX") of a compiled typical operation: the dialog's
// field descriptors and fixed text labels, parsed once from the ".TOP"
// layout when the operation is compiled and read back when it runs from
// its compiled program. Little-endian:
//
//   "LV\0VFTO\0", version "1.001" (5 characters, no length byte),
//   32-bit field count, fields, 32-bit label count, labels.
//   Field: name (length byte + text), column, line, width, decimals
//   (32-bit each), value type, field style (bytes), flags (16-bit, from
//   version "1.001"), the alternate name when flags bit 1 is set.
//   Label: text, column, line.
//
// Descriptor fields as stored: width -> Width, decimals -> Length,
// value type -> ValueKind, field style -> State, alternate name ->
// CaptionText.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiler/field_markup.h"

class THandlerTable;
class TRootObject;

constexpr std::uint16_t kFieldHasAlternateName = 0x0002;
constexpr std::uint16_t kFieldClosesDialog = 0x0004;
constexpr char kFieldFileVersion[] = "1.001";

// The file's bytes for the table's descriptors and the labels.
std::vector<std::uint8_t> FieldFileBytes(THandlerTable* table, const std::vector<TMarkupLabel>& labels);
// The whole file or nothing: it is written beside under a new name and
// renamed into place only when complete, so an old file stays whole when
// the write fails. False without a table.
bool WriteVfxFile(THandlerTable* table, const std::vector<TMarkupLabel>& labels, const std::string& path);

// Finds the compiled handler of a field by its name (nullptr when none);
// what it answers becomes the descriptor's own.
using TFieldHandlerLookup = std::function<TRootObject*(std::string_view name)>;

// Replaces the table's descriptors and the labels with those of the
// bytes; every count is bounded by the bytes left, so a damaged file never
// makes a large allocation. False on another signature or a short file
// (what was read before the fault stays).
bool ReadFieldFileBytes(THandlerTable* table, std::vector<TMarkupLabel>& labels, const std::vector<std::uint8_t>& bytes,
                        bool upperNames, const TFieldHandlerLookup& handlerFor = {});
bool ReadVfxFile(THandlerTable* table, std::vector<TMarkupLabel>& labels, const std::string& path, bool upperNames,
                 const TFieldHandlerLookup& handlerFor = {});

// The field file beside a compiled program: its path with the extension
// "VFX".
std::string FieldFilePathOf(const std::string& compiledPath);
