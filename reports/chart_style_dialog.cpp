// The chart style dialog and the conversion of its record.
#include "reports/chart_style_dialog.h"

#include <new>

#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"

// Edits the office look of a chart as a type index and four groups of bit flags, and converts that
// record to and from the packed office fields of a definition. RunChartStyleDialog hands the
// dialog a copy, which the dialog holds by reference and fills in EndModal, so the caller's record
// changes only on OK. ChartStyleMasks says which check boxes a type can use, and UpdateControls
// applies its masks to the groups whenever it runs.
std::function<void(TDialog &)> ChartStyleDialogShownHook;

namespace {

enum : std::uint16_t {
    kTextStyleTitle = 15244,
    kTextType = 15245,
    kTextOptions = 15246,
    kTextLabels = 15247,
    kTextXGrid = 15248,
    kTextYGrid = 15249,
};
constexpr std::int16_t kStyleHelp = 2008;
// The type keywords' texts in the order of the type index.
constexpr std::uint16_t kTypeTexts[] = {17393, 17388, 17389, 17392, 17391, 17394};

// Office type code by type index and back.
constexpr std::uint8_t kOfficeTypeOfIndex[] = {kOfficeChartLine, kOfficeChartBar,  kOfficeChartPie,
                                               kOfficeChartDonut, kOfficeChartArea, kOfficeChartNet};

std::uint16_t IndexOfOfficeType(std::uint8_t type)
{
    // The position in the table is the record's type, so the table must keep the order of kLine to
    // kNet.
    for (std::uint16_t index = 0; index < std::size(kOfficeTypeOfIndex); ++index)
        if (kOfficeTypeOfIndex[index] == type)
            return index;
    return TChartStyleRecord::kLine; // XY and anything unknown
}

// "ГИСТОГРАММА" -> "Гистограмма".
TStringNode *TypeNames()
{
    TListNode *list = nullptr;
    // Runs from the last text to the first because each new node goes in front of the list; type 0
    // ends up at the head and the combo's index equals the type index.
    for (int i = int(std::size(kTypeTexts)) - 1; i >= 0; --i) {
        const std::string lower = LowerShort(LoadResString(kTypeTexts[i])).Str();
        // An empty text takes position 0 in the second substr, since substr(1) on an empty string
        // would throw.
        std::string name = UpperShort(ShortStr(lower.substr(0, 1))).Str() + lower.substr(lower.empty() ? 0 : 1);
        if (TStringNode *node = NewStringNode(ShortStr(name), list))
            list = node;
    }
    return static_cast<TStringNode *>(list);
}

} // namespace

TChartStyleDialog::TChartStyleDialog(TWindowBase *parent, const char *templateName, int width, int height,
                                     const char *title, std::uint8_t barKind, TChartStyleRecord &record)
    : TDialog(parent, templateName, width, height, title, barKind), Record(record)
{
    HelpContext = kStyleHelp;
}

bool TChartStyleDialog::BuildControls()
{
    Type = TComboField::CreateDropDownList(this, 2, 2, TypeNames());
    Options = CreateCheckBoxGroup(this, 2, 5, ResTextList({15250, 15251, 15252, 15253, 15254}),
                                  LoadResString(kTextOptions).Str().c_str(), false);
    Labels = CreateCheckBoxGroup(this, 26, 5, ResTextList({15255, 15256, 15257}),
                                 LoadResString(kTextLabels).Str().c_str(), false);
    XGrid = CreateCheckBoxGroup(this, 2, 12, ResTextList({15258, 15259}), LoadResString(kTextXGrid).Str().c_str(),
                                false);
    YGrid = CreateCheckBoxGroup(this, 26, 12, ResTextList({15258, 15259}), LoadResString(kTextYGrid).Str().c_str(),
                                false);
    // All five pointers are tested before the first AddControl, and the chain stops at the first
    // step that fails.
    return Type && Options && Labels && XGrid && YGrid && AddControl(Type, LoadResString(kTextType).Str().c_str()) &&
           AddControl(Options, nullptr) && AddControl(Labels, nullptr) && AddControl(XGrid, nullptr) &&
           AddControl(YGrid, nullptr) && AddStandardButtons(sbOk | sbCancel);
}

void TChartStyleDialog::SetupControls()
{
    TDialog::SetupControls();
    // A type outside the six known ones is shown as 0, kLine, the same fallback the office
    // conversion uses.
    std::uint16_t type = Record.Type < std::size(kTypeTexts) ? Record.Type : 0;
    Type->TransferData(&type, tdSetData);
    Options->SetData(Record.Options);
    Labels->SetData(Record.Labels);
    XGrid->SetData(Record.XGrid);
    YGrid->SetData(Record.YGrid);
    Relayout();
    if (ChartStyleDialogShownHook)
        ChartStyleDialogShownHook(*this);
}

std::uint16_t TChartStyleDialog::CurrentType()
{
    std::uint16_t type = 0;
    Type->TransferData(&type, tdGetData);
    return type;
}

// Only the check boxes that mean something for the type stay enabled.
void TChartStyleDialog::UpdateControls()
{
    TDialog::UpdateControls();
    // Without a window in the combo there is no selection to read, so the groups stay as they are.
    if (!Type || !Type->HWnd)
        return;
    const TChartStyleMasks masks = ChartStyleMasks(CurrentType());
    const std::pair<TButtonGroup *, std::uint16_t> groups[] = {
        {Options, masks.Options}, {Labels, masks.Labels}, {XGrid, masks.XGrid}, {YGrid, masks.YGrid}};
    for (const auto &[group, mask] : groups) {
        group->EnableItems(mask, true);
        // The two calls cover all 16 bits between them. For kBar the options mask is 1 + 2 + 16 =
        // 19, so the boxes of bits 4 and 8, lines and markers, are disabled.
        group->EnableItems(std::uint16_t(~mask), false);
    }
}

void TChartStyleDialog::EndModal(int result)
{
    // The controls are read before the base call ends the dialog; with any other result Record
    // keeps what it came with.
    if (HWnd && result == IDOK) {
        Record.Type = CurrentType();
        Record.Options = Options->GetData();
        Record.Labels = Labels->GetData();
        Record.XGrid = XGrid->GetData();
        Record.YGrid = YGrid->GetData();
    }
    TDialog::EndModal(result);
}

TChartStyleRecord StyleRecordFromOffice(const TChartStyleBlock &style)
{
    TChartStyleRecord record;
    record.Type = IndexOfOfficeType(style.OfficeType);
    const std::uint8_t flags = style.OfficeFlags;
    // The first three flags are copied in place, which needs their office bits to equal k3D,
    // kStacked and kLines. Markers and legend are translated singly: kLegend is 16, a bit that
    // belongs to the labels in the office byte.
    record.Options = std::uint16_t((flags & (kOfficeFlag3D | kOfficeFlagStacked | kOfficeFlagLines)) |
                                   (flags & kOfficeFlagMarkers ? TChartStyleRecord::kMarkers : 0) |
                                   (flags & kOfficeFlagLegend ? TChartStyleRecord::kLegend : 0));
    // The labels sit in bits 4 to 6: flags of 0x50 give 5, category and percentage.
    record.Labels = std::uint16_t((flags >> 4) & 7);
    record.XGrid = style.XAxisFlags;
    record.YGrid = style.YAxisFlags;
    return record;
}

void StyleRecordToOffice(const TChartStyleRecord &record, TChartStyleBlock &style)
{
    style.OfficeType = record.Type < std::size(kOfficeTypeOfIndex) ? kOfficeTypeOfIndex[record.Type] : kOfficeChartLine;
    // The byte is built afresh from the record, not merged with its old value. Labels are masked
    // to three bits before the shift, so 5 becomes 0x50 and a stray higher bit cannot spill over.
    style.OfficeFlags =
        std::uint8_t((record.Options & (TChartStyleRecord::k3D | TChartStyleRecord::kStacked | TChartStyleRecord::kLines)) |
                     (record.Options & TChartStyleRecord::kMarkers ? kOfficeFlagMarkers : 0) |
                     (record.Options & TChartStyleRecord::kLegend ? kOfficeFlagLegend : 0) | ((record.Labels & 7) << 4));
    style.XAxisFlags = std::uint8_t(record.XGrid & 3);
    style.YAxisFlags = std::uint8_t(record.YGrid & 3);
}

TChartStyleMasks ChartStyleMasks(std::uint16_t type)
{
    using R = TChartStyleRecord;
    // 31 is the sum of the five option bits, 1 + 2 + 4 + 8 + 16.
    constexpr std::uint16_t all = 31, labels = 7, grids = 3;
    switch (type) {
    case R::kBar: return {R::k3D | R::kStacked | R::kLegend, labels, 0, grids};
    case R::kPie:
    case R::kDonut: return {R::k3D | R::kLegend, labels, 0, 0};
    case R::kNet: return {R::kStacked | R::kLines | R::kMarkers | R::kLegend, labels, 0, grids};
    // Serves kLine and kArea, and also a type number outside the list, for which every box stays
    // enabled.
    default: return {all, labels, grids, grids};
    }
}

bool RunChartStyleDialog(TWindowBase *parent, TChartStyleRecord &record)
{
    TChartStyleRecord edited = record;
    auto *dialog = TDialog::CreateBuilt<TChartStyleDialog>(parent, 30, 5, LoadResString(kTextStyleTitle).Str().c_str(),
                                                           bkBottom, edited);
    if (!dialog || !ExecDialogConfirmed(dialog, nullptr))
        return false;
    record = edited;
    return true;
}
