// The compiled program holder: entries and handlers reached from outside,
// compiled program paths and load results.
#include "script_test_support.h"

#include "byte_code_assembler.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/script_host.h"

using namespace bc;

// Gives each test a fresh holder with a module whose global 0 is the number TOTAL. The tests add
// byte code to the holder's entry and handler lists, then reach it by name through the module.
class ProgramHolderTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        holder_ = CreateProgramFileHolder();
        ASSERT_NE(holder_, nullptr);
        holder_->Module = holder_->CreateProgramModule(0xfff8, 0x1fff, 0x1fff, 0x1fff, 0x1fff);
        ASSERT_NE(holder_->Module, nullptr);
        holder_->Module->Globals->Append(CreateValueObject("TOTAL", TypeNumber));
    }
    void TearDown() override
    {
        DisposeObject(holder_);
        // The folder setting is global, so it goes back to its defaults for the next test.
        CompiledFolderSetting = TCompiledFolderSetting();
        ScriptTest::TearDown();
    }
    TCompiledProgram* holder_ = nullptr;
};

TEST_F(ProgramHolderTest, EntriesAndHandlersFromOutside)
{
    const Bytes entry = Global(0);
    // Multiplies global 0 by 2, so the handler's answer follows whatever was last stored through
    // the TOTAL entry.
    const Bytes formula = Op(OperatorMultiply, 1, Var(Global(0)), Num(2));
    ASSERT_TRUE(AddProgramEntry(holder_->Entries, "TOTAL", TypeNumber, 0, entry.data(), Len(entry)));
    ASSERT_TRUE(AddProgramEntry(holder_->Handlers, "TWICE", TypeNumber, 0, formula.data(), Len(formula)));
    // A name already in the list is refused, so the first entry stays the one in use.
    EXPECT_FALSE(AddProgramEntry(holder_->Entries, "TOTAL", TypeNumber, 0, entry.data(), Len(entry)));
    // The first byte chooses the list: 1 looks among the entries, 2 among the handlers.
    const std::uint8_t field[] = {1};
    const std::uint8_t handler[] = {2};
    ValueBuffer value;
    value.SetNumber(21);
    ValueType type = TypeNumber;
    TProgramModule* module = holder_->Module;
    ASSERT_TRUE(module->PutElementValue("TOTAL", field, value, type));
    // Emptied so that the 21 read next must come from the module and not from the buffer just
    // written. TWICE then gives 21 * 2 = 42.
    value.Clear();
    ASSERT_TRUE(module->GetElementValue("TOTAL", field, value, type));
    EXPECT_EQ(value.Number(), 21);
    ASSERT_TRUE(module->GetElementValue("TWICE", handler, value, type));
    EXPECT_EQ(type, TypeNumber);
    EXPECT_EQ(value.Number(), 42);
    // A missing entry names itself in the message; a missing handler is no error.
    EXPECT_FALSE(module->PutElementValue("NONE", field, value, type));
    EXPECT_EQ(MessageTexts().back(), "NONE " + Text(22344));
    EXPECT_TRUE(module->GetElementValue("NONE", handler, value, type));
    // A string into the number entry is refused with both type names.
    value.Text = "x";
    type = TypeString;
    EXPECT_FALSE(module->PutElementValue("TOTAL", field, value, type));
}

TEST_F(ProgramHolderTest, PathsAndLoadResults)
{
    ShortStr version;
    GetRunFormatVersion(holder_->Module, version);
    EXPECT_TRUE(version.Empty());
    ScriptHost.DatabasePath = [](ShortStr& out) { out = "C:\\DATA"; };
    CompiledFolderSetting.Folder = "LVX";
    CompiledFolderSetting.Flags = 1;
    ShortStr folder, path;
    GetCompiledProgramFolder(folder);
    EXPECT_EQ(folder.Str(), "C:\\DATA\\LVX");
    // Only the file name of the source counts here: its folder is dropped, the name is upper-cased
    // and .prg becomes .LVX. GetCompiledProgramPathFor below keeps the source's own folder
    // instead.
    GetCompiledProgramPath("d:\\src\\report.prg", path);
    EXPECT_EQ(path.Str(), "C:\\DATA\\LVX\\REPORT.LVX");
    GetCompiledProgramPathFor("e:\\keep\\prog.txt", path);
    EXPECT_EQ(path.Str(), "E:\\KEEP\\PROG.LVX");
    EXPECT_EQ(LoadCompiledProgram(holder_, "c:\\no\\such.lvx", 0), LoadNoFile);
    // The path is the same missing one, so the different result comes from the null holder: it is
    // reported as a failure, not as a missing file.
    EXPECT_EQ(LoadCompiledProgram(nullptr, "c:\\no\\such.lvx", 0), LoadFailed);
    // Saving does not create missing folders; it answers false, as it does for a null holder.
    EXPECT_FALSE(SaveCompiledProgramFile(holder_, "c:\\no\\such\\x.lvx", 0));
    EXPECT_FALSE(SaveCompiledProgramFile(nullptr, "x.lvx", 0));
}
