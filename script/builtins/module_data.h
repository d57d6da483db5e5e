// The typed data exchanged with external modules: data type and target
// names with their codes, pointer texts, and the buffers that carry a
// script value to a module or bring one back. A module's sizes are not
// trusted: growing computes in 64 bits and refuses unfit sizes, and reading
// converts at most the buffer's capacity.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/root_object.h"
#include "core/short_str.h"
#include "script/runtime/value_types.h"

class TScriptContext;

enum TFfiType : std::int32_t {
    FfiBool = 1,
    FfiChar,
    FfiWChar,
    FfiInt8,
    FfiUint8,
    FfiInt16,
    FfiUint16,
    FfiInt32,
    FfiUint32,
    FfiInt64,
    FfiUint64,
    FfiFloat32,
    FfiFloat64,
    FfiPointer,
    FfiZTString,
    FfiWZTString,
    FfiStruct,
};

enum TFfiTarget : std::int32_t { FfiThis = 3, FfiParam = 4, FfiReturn = 5, FfiTemp = 6, FfiInitText = 7 };

// Names compared exactly, letter case included.
bool FfiTypeCode(const ShortStr& name, std::int32_t& code);
bool ExpectDataType(TScriptContext* context, const ShortStr& name, std::int32_t& code);
bool FfiTargetCode(const ShortStr& name, std::int32_t& code);
bool ExpectTarget(TScriptContext* context, const ShortStr& name, std::int32_t& code);
// Bytes of a scalar type; 0 for texts, structures and unknown codes.
std::int32_t DataTypeSize(std::int32_t code);

// "0x" and eight upper-case hexadecimal digits.
ShortStr PointerText(std::uint32_t value);
bool ParsePointerText(TScriptContext* context, const ShortStr& text, std::uint32_t& value);

// The largest text a module may ask a read to grow to (characters).
constexpr std::uint32_t ModuleTextLimit = 16u << 20;

class TModuleData : public TRootObject {
public:
    void* Address() { return Bytes.data(); }
    // Bytes of a scalar, characters of a text.
    std::uint32_t Size() const { return Reported; }
    // Only output texts grow; false leaves the buffer as it was.
    bool Grow(std::uint32_t size);
    // The buffer as a value of the wanted type (0: the type's own). A
    // text-lines object in value (type 17) takes the text's lines itself.
    bool Read(TScriptContext* context, ValueType& wanted, ValueBuffer& value) const;

    std::int32_t Code = 0;
    bool Output = false;
    std::vector<std::uint8_t> Bytes;
    std::uint32_t Reported = 0;
};

// nullptr after a reported error (or when memory is short).
std::unique_ptr<TModuleData> MakeInputData(TScriptContext* context, std::int32_t code, const ValueBuffer& value,
                                           ValueType type);
std::unique_ptr<TModuleData> MakeOutputData(TScriptContext* context, std::int32_t code);
