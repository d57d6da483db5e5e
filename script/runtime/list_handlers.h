// Handlers a script binds to the operations of a record list window: their
// kinds (chosen by the first letter of the declaring word), the entries the
// window searches, and the handler block of compiled calls:
//   count    1 byte (in the argument code)
//   records  kind (1 byte), size (uint32), the compiled routine reference
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBaseStream;
class TScriptContext;

enum ListHandlerKind : std::uint8_t {
    HandlerNone = 0,
    HandlerInsert = 1,    // Д: the dialog saves a new record
    HandlerUpdate = 2,    // И: the dialog saves a changed record
    HandlerDelete = 3,    // У
    HandlerNewRecord = 4, // Н: the dialog opens for a new record
    HandlerLoad = 5,      // П: the dialog loads a record
    HandlerAdd = 6,       // А: the add command instead of the dialog
    HandlerEdit = 7,      // М: the edit command instead of the dialog
    HandlerChoose = 8,    // В
    HandlerMark = 9,      // Ж: mark and unmark, a logical argument
    HandlerCommand1 = 10, // Ф: the first bar button
    HandlerCommand2 = 11, // С: the second bar button
};

// The kind of a declaring word's first letter (code page 1251, either
// case); HandlerNone for any other letter, whose declaration is dropped.
std::uint8_t HandlerKindOfLetter(char letter) noexcept;
// The upper-case letter of a kind; 0 for none.
char HandlerLetterOfKind(std::uint8_t kind) noexcept;

struct TListHandler {
    // "_Handler_" and the letter (direct execution) or the kind number
    // (compiled programs).
    std::string Name;
    std::string Library;
    std::string Routine;
    std::uint8_t Kind = HandlerNone;
    TScriptContext* Module = nullptr;
    std::vector<std::uint8_t> CompiledCall;
};
using TListHandlers = std::vector<std::unique_ptr<TListHandler>>;

// A direct-execution entry for a declaration.
std::unique_ptr<TListHandler> MakeDeclaredHandler(std::uint8_t kind, TScriptContext* module, std::string library,
                                                  std::string routine);
// The first handler of the kind, nullptr when none is declared.
const TListHandler* FindListHandler(const TListHandlers& handlers, std::uint8_t kind) noexcept;

// One record of the handler block; false for no kind or an empty reference.
bool AppendHandlerRecord(std::vector<std::uint8_t>& block, std::uint8_t kind,
                         const std::vector<std::uint8_t>& reference);
// Reads the count byte and the records into entries of the compiled kind.
// False (nothing added) on a cut block, a kind out of range or a size
// beyond the code.
bool LoadHandlers(TBaseStream& code, TScriptContext* module, TListHandlers& out);
