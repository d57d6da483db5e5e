// Method dispatch of the text file object.
#include "script/builtins/text_file_methods.h"

#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_results.h"
#include "accounting/typed_value.h"

namespace {

// Method word keys in the order of the method numbers 1 to 11.
constexpr int MethodKeys[] = {1, 2, 13, 14, 15, 23, 25, 9, 57, 58, 59};

// A null result means the caller wants no value. That counts as success, since the method itself
// has already run.
bool StoreResult(TTypedValue* result, const ValueBuffer& value, ValueType type)
{
    return result == nullptr || result->SetValue(value, type);
}

}  // namespace

int TextFileMethodNumber(int methodWordKey)
{
    // The number is the key's place in the table plus one: key 9 stands at index 7 and gives
    // method 8. Moving an entry would renumber the cases of CallTextFileMethod.
    for (int i = 0; i < int(std::size(MethodKeys)); ++i)
        if (MethodKeys[i] == methodWordKey)
            return i + 1;
    return 0;
}

// The inverse of TextFileMethodNumber, so method 8 gives back key 9. The range test keeps a bad
// number from reading outside the table.
int TextFileMethodKey(int method)
{
    return method >= 1 && method <= int(std::size(MethodKeys)) ? MethodKeys[method - 1] : 0;
}

bool CallTextFileMethod(TTextFile& file, TScriptContext* run, void* block, TTypedValue* result, int method)
{
    ValueBuffer value;
    ValueType type = TypeNone;
    switch (method) {
    case 1: {
        ShortStr line;
        return file.ReadLine(run, line) && AnswerText(value, type, line) && StoreResult(result, value, type);
    }
    case 2:
        return file.WriteLine(run, TBlock(block, 256).Text(0));
    case 3:
    case 4:
    case 8: {
        // The name fills bytes 0 to 255 and the encoding code is byte 256, hence 257 in total.
        const TBlock b(block, 257);
        const int mode = method == 3 ? TextFileRead : method == 4 ? TextFileCreate : TextFileAppend;
        return file.Open(run, b.Text(0), b.Byte(256), mode);
    }
    case 5:
        file.Close();
        return true;
    case 6: {
        ShortStr name;
        file.FileName(name);
        return AnswerText(value, type, name) && StoreResult(result, value, type);
    }
    case 7: {
        bool atEnd = false;
        return file.AtEnd(run, atEnd) && AnswerLogical(value, type, atEnd) && StoreResult(result, value, type);
    }
    case 9: {
        // Five texts of 256 bytes each end at 1280, where the encoding byte follows.
        const TBlock b(block, 1281);
        const bool opened = file.OpenEx(run, b.Text(0), b.Text(256), b.Text(512), b.Text(768), b.Text(1024),
                                        b.Byte(1280));
        // A file that did not open is an answer here, not a failed call: the script gets a logical
        // false and runs on.
        return AnswerLogical(value, type, opened) && StoreResult(result, value, type);
    }
    case 10: {
        // The target variable's pointer takes bytes 0 to 3 and the options text follows from byte
        // 4.
        const TBlock b(block, 260);
        return file.Read(run, b.Text(4), static_cast<TTypedValue*>(b.Pointer(0)));
    }
    case 11: {
        const TBlock b(block, 260);
        char* text = static_cast<char*>(b.Pointer(0));
        b.PutPointer(0, nullptr);  // the write frees it
        return file.Write(run, b.Text(4), text);
    }
    default:
        return false;
    }
}
