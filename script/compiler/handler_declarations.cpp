/*
 * Turns one handler declaration of a script into a run-time entry or a compiled record. Both paths
 * start with ReadDeclaration, which moves the shared lexer over the whole declaration first, so a
 * syntax error leaves the handler list or the block untouched. After that one path stores the two
 * names, while the other compiles a reference and writes bytes.
 */
#include "script/compiler/handler_declarations.h"

#include <string>

#include "script/compiler/compiler.h"
#include "script/compiler/handler_reference.h"
#include "script/compiler/lexer.h"

namespace {

struct TDeclaration {
    std::uint8_t Kind = HandlerNone;
    std::string Library;
    std::string Routine;
};

bool ReadDeclaration(TScriptContext* module, TDeclaration& out)
{
    ShortStr word;
    if (!ReadIdentifier(module, word, LongNameLimit))
        return false;
    ValueBuffer library;
    ValueBuffer routine;
    if (!ExpectChar(module, ':') || !ExpectChar(module, '(') || !ExpectToken(module, library, TypeString)
        || !ExpectChar(module, ',') || !ExpectToken(module, routine, TypeString) || !ExpectChar(module, ')'))
        return false;
    // The kind depends on the first letter alone; the rest of the word is read and ignored.
    // ReadIdentifier succeeds only with at least one character, so word[0] exists.
    out.Kind = HandlerKindOfLetter(word[0]);
    out.Library = library.Text.Str();
    out.Routine = routine.Text.Str();
    return true;
}

} // namespace

bool ParseHandlerDecl(TScriptContext* module, TListHandlers& handlers)
{
    TDeclaration declaration;
    if (!ReadDeclaration(module, declaration))
        return false;
    if (declaration.Kind != HandlerNone)
        handlers.push_back(MakeDeclaredHandler(declaration.Kind, module, std::move(declaration.Library),
                                               std::move(declaration.Routine)));
    return true;
}

bool CompileHandlerDecl(TCompiler* compiler, std::vector<std::uint8_t>& block, std::uint8_t& count,
                        ValueType tableType)
{
    TDeclaration declaration;
    if (!ReadDeclaration(compiler, declaration))
        return false;
    const bool command = declaration.Kind == HandlerCommand1 || declaration.Kind == HandlerCommand2;
    const ValueType parameter = declaration.Kind == HandlerMark ? TypeLogical : TypeString;
    CodeBytes reference;
    if (!CompileHandlerRoutineReference(compiler, reference, declaration.Library, command ? tableType : TypeNone,
                                        parameter, declaration.Routine))
        return false;
    if (declaration.Kind == HandlerNone)
        return true;
    // The count is one byte, so 255 records fit: the next one finds count at 0xFF and fails before
    // the block is touched.
    if (count == 0xFF || !AppendHandlerRecord(block, declaration.Kind, reference))
        return false;
    ++count;
    return true;
}
