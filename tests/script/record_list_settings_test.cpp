// The list option word and the keyword options of a record list: clamps,
// first text and last number win, a start action only for a whole word,
// read-only tables, handler kinds that add commands.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "reports/option_list_view.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/record_list_forms.h"
#include "script/builtins/record_list_settings.h"
#include "script/runtime/list_handlers.h"

namespace {

// One option of a test row. A non-null Text makes it a string option and Number is then ignored;
// otherwise Kind decides between a logical and a number.
struct TOptionValue {
    std::uint8_t Kind;
    long double Number;
    const char* Text;
};

// A block with the operation bits, the options and handlers of the kinds.
struct TArgumentsBlock {
    std::vector<std::uint8_t> Bytes = std::vector<std::uint8_t>(RecordListParamsSize);
    TArgumentsBlock(std::uint16_t operations, std::initializer_list<TOptionValue> options,
                    std::initializer_list<std::uint8_t> handlerKinds = {})
    {
        // A view onto the zero-filled vector: the writes below go into Bytes at the fixed offsets,
        // and a field not written stays zero.
        const TBlock b(Bytes.data(), Bytes.size());
        b.PutByte(RecordListOperationsAt, std::uint8_t(operations));
        TOwnedItemList list = NewItemList();
        for (const TOptionValue& value : options) {
            auto* option = new TListOption;
            option->Kind = value.Kind;
            if (value.Text != nullptr) {
                option->Type = TypeString;
                option->Value.Text = ShortStr(value.Text);
            } else if (value.Kind == 3 || value.Kind == 6 || value.Kind == 11) {
                option->Type = TypeLogical;
                option->Value.SetLogical(value.Number != 0);
            } else {
                option->Type = TypeNumber;
                option->Value.SetNumber(value.Number);
            }
            list->AddItem(option);
        }
        // From release() on, the block's raw pointer is the only hold on the list. The handlers
        // below go the same way, and the destructor frees both through FreeRecordListArgs.
        b.PutPointer(RecordListOptionsAt, list.release());
        auto handlers = std::make_unique<TListHandlers>();
        for (std::uint8_t kind : handlerKinds)
            handlers->push_back(MakeDeclaredHandler(kind, nullptr, "L", "R"));
        b.PutPointer(RecordListHandlersAt, handlers.release());
    }
    // A copy would hold the same two pointers and free them a second time.
    TArgumentsBlock(const TArgumentsBlock&) = delete;
    TArgumentsBlock& operator=(const TArgumentsBlock&) = delete;
    ~TArgumentsBlock() { FreeRecordListArgs(Bytes.data()); }
};

}  // namespace

TEST(RecordListSettings, OptionsMakeTheOptionWordAndSizes)
{
    // Row counts are clamped: 3 becomes 5 and 99 becomes 50 for the visible rows, 0 becomes 1 and
    // 60 becomes 50 for the record rows. Widths are not clamped: 0 and 256 fall back to the
    // defaults 15 and 35, while 1 is taken. Of the operation bits 0x1F only 0x0F reach the option
    // word. Option 11 clears them when the table is read-only too; on a writable table it changes
    // nothing.
    const struct {
        const char* What;
        TArgumentsBlock Block;
        bool ReadOnlyTable;
        std::uint32_t Options;
        int Rows, RecordRows, NameWidth, ValueWidth;
    } cases[] = {
        {"defaults", {0, {}}, false, 0, 15, 10, 15, 35},
        {"edit bits kept", {0x1F, {}}, false, 0x0F, 15, 10, 15, 35},
        {"rows clamped up", {0, {{4, 3, nullptr}, {8, 0, nullptr}}}, false, 0, 5, 1, 15, 35},
        {"rows clamped down, last wins", {0, {{4, 7, nullptr}, {4, 99, nullptr}, {8, 60, nullptr}}}, false, 0, 50,
         50, 15, 35},
        {"widths outside 1..255 fall back", {0, {{9, 0, nullptr}, {10, 256, nullptr}}}, false, 0, 15, 10, 15, 35},
        {"widths taken", {0, {{9, 20, nullptr}, {10, 1, nullptr}}}, false, 0, 15, 10, 20, 1},
        {"start action, first text wins", {0, {{5, 0, "edit"}, {5, 0, "ADD"}}}, false, olPostModify, 15, 10, 15, 35},
        {"two words are no action", {0, {{5, 0, "ADD,EDIT"}}}, false, 0, 15, 10, 15, 35},
        {"logicals: any true", {0, {{3, 1, nullptr}, {3, 0, nullptr}, {6, 1, nullptr}}}, false,
         olToggle | olKeepColumn, 15, 10, 15, 35},
        {"read-only script table", {0x0F, {{11, 1, nullptr}}}, true, 0, 15, 10, 15, 35},
        {"read-only option, writable table", {0x0F, {{11, 1, nullptr}}}, false, 0x0F, 15, 10, 15, 35},
        {"mark and command handlers", {0, {}, {HandlerMark, HandlerCommand1, HandlerCommand2}}, false,
         olSelect | olCommand175 | olCommand176 | olListTitle, 15, 10, 15, 35},
    };
    // Each check prints the row's name, since the numbers alone would not tell which row failed.
    for (const auto& c : cases) {
        const TRecordListSettings s = RecordListSettingsOf(c.Block.Bytes.data(), c.ReadOnlyTable);
        EXPECT_EQ(s.Options, c.Options) << c.What;
        EXPECT_EQ(s.VisibleRows, c.Rows) << c.What;
        EXPECT_EQ(s.RecordRows, c.RecordRows) << c.What;
        EXPECT_EQ(s.NameWidth, c.NameWidth) << c.What;
        EXPECT_EQ(s.ValueWidth, c.ValueWidth) << c.What;
    }
    // For a text option given twice the first one wins, unlike the numbers above, where the last
    // does. The column name is also upper-cased, so "code" becomes "CODE".
    const TArgumentsBlock texts(0, {{1, 0, "top"}, {1, 0, "other"}, {2, 0, "H.HLP"}, {7, 0, "code"}});
    const TRecordListSettings s = RecordListSettingsOf(texts.Bytes.data(), false);
    EXPECT_EQ(s.TopText.Str(), "top");
    EXPECT_EQ(s.HelpFile.Str(), "H.HLP");
    EXPECT_EQ(s.InitialColumn.Str(), "CODE");
}
