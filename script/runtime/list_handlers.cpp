/*
 * Converts list handler kinds to and from their code page 1251 letters, builds and searches
 * handler entries, and writes and reads the block of compiled handler records. A kind counts as
 * valid when HandlerLetterOfKind gives a letter for it, and building, writing and reading all use
 * that one test. AppendHandlerRecord writes a single record without the count byte that
 * LoadHandlers reads first, so the code that assembles a block has to put the count in front.
 */
#include "script/runtime/list_handlers.h"

#include "core/stream_base.h"
#include "core/text_ops.h"

namespace {

// By kind, from 1: Д И У Н П А М В Ж Ф С in code page 1251.
constexpr unsigned char kKindLetters[] = {0xC4, 0xC8, 0xD3, 0xCD, 0xCF, 0xC0, 0xCC, 0xC2, 0xC6, 0xD4, 0xD1};
// One byte per letter, so the table's size is also the highest kind, 11.
constexpr std::uint8_t kLastKind = sizeof kKindLetters;

} // namespace

std::uint8_t HandlerKindOfLetter(char letter) noexcept
{
    // The table holds upper-case bytes only. Without the unsigned cast a letter such as 0xC4 could
    // be negative as a char and match nothing.
    const auto upper = static_cast<unsigned char>(UpCaseChar(letter));
    for (std::uint8_t kind = 1; kind <= kLastKind; ++kind)
        if (kKindLetters[kind - 1] == upper)
            return kind;
    return HandlerNone;
}

char HandlerLetterOfKind(std::uint8_t kind) noexcept
{
    return kind >= 1 && kind <= kLastKind ? static_cast<char>(kKindLetters[kind - 1]) : '\0';
}

std::unique_ptr<TListHandler> MakeDeclaredHandler(std::uint8_t kind, TScriptContext* module, std::string library,
                                                  std::string routine)
{
    if (HandlerLetterOfKind(kind) == '\0')
        return nullptr;
    auto handler = std::make_unique<TListHandler>();
    handler->Name = std::string("_Handler_") + HandlerLetterOfKind(kind);
    handler->Library = std::move(library);
    handler->Routine = std::move(routine);
    handler->Kind = kind;
    handler->Module = module;
    return handler;
}

const TListHandler* FindListHandler(const TListHandlers& handlers, std::uint8_t kind) noexcept
{
    for (const auto& handler : handlers)
        if (handler->Kind == kind)
            return handler.get();
    return nullptr;
}

bool AppendHandlerRecord(std::vector<std::uint8_t>& block, std::uint8_t kind,
                         const std::vector<std::uint8_t>& reference)
{
    // LoadHandlers rejects the whole block over one record of size 0 or of unknown kind, so
    // neither may be written.
    if (HandlerLetterOfKind(kind) == '\0' || reference.empty())
        return false;
    block.push_back(kind);
    const auto size = static_cast<std::uint32_t>(reference.size());
    // Low byte first: a size of 300 (0x12C) is written as 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back(static_cast<std::uint8_t>(size >> shift));
    block.insert(block.end(), reference.begin(), reference.end());
    return true;
}

bool LoadHandlers(TBaseStream& code, TScriptContext* module, TListHandlers& out)
{
    // Entries gather here first, so a failure halfway leaves out as it was.
    TListHandlers loaded;
    const std::uint8_t count = code.ReadValue<std::uint8_t>();
    for (std::uint8_t i = 0; i < count && code.Status == StreamOk; ++i) {
        auto handler = std::make_unique<TListHandler>();
        handler->Kind = code.ReadValue<std::uint8_t>();
        const std::uint32_t size = code.ReadDWord();
        // The reference lies in the code: a size beyond it is damage, not
        // a reason to reserve memory.
        if (code.Status != StreamOk || HandlerLetterOfKind(handler->Kind) == '\0' || size == 0
            || size > static_cast<std::uint32_t>(code.Size() - code.Position()))
            return false;
        handler->CompiledCall.resize(size);
        // The chunk length is 16 bits wide, so a reference of 70000 bytes is read as 65535 and
        // then 4465.
        for (std::uint32_t done = 0; done < size;) {
            const auto chunk = static_cast<std::uint16_t>(std::min<std::uint32_t>(size - done, 0xFFFF));
            if (!code.ReadOk(handler->CompiledCall.data() + done, chunk))
                return false;
            done += chunk;
        }
        handler->Name = "_Handler_" + std::to_string(handler->Kind);
        handler->Module = module;
        loaded.push_back(std::move(handler));
    }
    if (code.Status != StreamOk)
        return false;
    for (auto& handler : loaded)
        out.push_back(std::move(handler));
    return true;
}
