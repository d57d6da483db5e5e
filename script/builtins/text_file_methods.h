// The methods of the text file object (value type 13) over its text file:
// the method numbers by method word key and one call that runs a method
// with the parameter block its argument form filled. The object variable
// of the run time holds a TTextFile and passes its calls here.
#pragma once

#include "script/builtins/text_file.h"

// Method numbers 1 to 11; 0 when the key is no method of the type.
int TextFileMethodNumber(int methodWordKey);
// The method word key of method 1 to 11 (TextFileMethodCount); 0 outside.
constexpr int TextFileMethodCount = 11;
int TextFileMethodKey(int method);
// result receives the method's value (string or logical) when it has one.
bool CallTextFileMethod(TTextFile& file, TScriptContext* run, void* block, TTypedValue* result, int method);
