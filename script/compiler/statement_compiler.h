// The statement compiler: one statement at the lexer position into code.
// Control statements (ЕСЛИ, the four kinds of ЦИКЛ, ВЫБОР) call it again
// for their branches; everything that is no statement word is an
// assignment, an increment or a call by name.
#pragma once

#include <cstdint>

#include "script/compiler/code_emit.h"
#include "script/compiler/library_keywords.h"
#include "script/runtime/statement_keywords.h"

class TCompiler;
class TCodeBuffer;

// Texts of the statement compiler.
constexpr std::uint16_t TextConstructFailed = 22035;
constexpr std::uint16_t TextEmptyBranch = 22055;
constexpr std::uint16_t TextPlainNameExpected = 22057;
constexpr std::uint16_t TextWholeArrayTarget = 22065;
constexpr std::uint16_t TextBadIncrement = 22069;
constexpr std::uint16_t TextBlockWordMisplaced = 22070;
constexpr std::uint16_t TextConstantTarget = 22301;

// Keywords of statements.
constexpr std::uint16_t KeywordCounted = 17085;
constexpr std::uint16_t KeywordImport = 17127;
constexpr std::uint16_t KeywordObject = 17135;
constexpr std::uint16_t KeywordEndSelect = 17310;
constexpr std::uint16_t KeywordConstant = 17320;

bool CompileStatement(TCompiler* compiler, CodeBytes& code);
bool CompileStatement(TCompiler* compiler, TCodeBuffer* code);
bool CompileLoopBody(TCompiler* compiler, CodeBytes& code);
bool CompileAssignmentStatement(TCompiler* compiler, CodeBytes& code);
