// Shared helpers of the script tests: texts by id, a module with lines, the
// program-wide message list read as a table of ids, and a fresh lexer.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/res_text.h"
#include "core/text_ops.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

// The locale text of an id as a std::string (code page 1251).
std::string Text(std::uint16_t id);
// UTF-8 test literals to code page 1251.
std::string Cp(const char* utf8);

// One to three random edits of a text of lines, for fuzzing the readers of
// library and program sources: a character inserted, removed or replaced
// (the characters that matter to the syntax are favoured), a line removed,
// doubled or swapped with another.
void MutateLines(std::vector<std::string>& lines, std::mt19937& random);
// One to most random edits of a file's bytes, for fuzzing the readers of
// stored formats: a byte replaced, the rest cut off, a byte inserted, a bit
// flipped.
void MutateBytes(std::string& bytes, std::mt19937& random, int most);

// A library file in code page 866 from UTF-8 lines, as the library folder
// holds them.
void WriteLibraryFile(const std::string& name, const std::vector<std::string>& lines);

// Clears the message list and the lexer; every test of the script tests
// starts from here.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A program module (kind 0) with the lines, owned by the fixture.
    TScriptModule* Module(std::vector<std::string> lines = {}, bool multiLine = false);
    // The texts of all messages, in order.
    std::vector<std::string> MessageTexts();
    // True when some message starts with the text of the id.
    bool HasMessageStarting(std::uint16_t id);
    std::vector<TScriptModule*> modules_;
};
