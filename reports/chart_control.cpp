// The chart control's binding: the library's state, the property table and
// the value conversion by type.
#include "reports/chart_control.h"

#include <cstdlib>
#include <cstring>

#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"

// Drives a charting DLL that is loaded at the first call and reached by entry names. Callers use
// the program's own property numbers; the table turns each into the control's number and type,
// ChartValueBuffer converts the 32-bit value, and CallEntry makes the call. The result of
// ChartCreate is the control argument of the other functions. A missing library, entry or fitting
// table row gives 0.
HMODULE ChartLibrary = nullptr;
std::string ChartLibraryFile = "lvchart32.dll";
TSheetCallBracket ChartCallBracket;

namespace {

enum TRowKind : std::uint8_t { kNone, kScalar, kArray, kFeed };
struct TChartPropertyRow {
    std::int32_t Control;
    std::uint16_t Type;
    TRowKind Kind;
};
// By program property number.
constexpr TChartPropertyRow ChartPropertyTable[kChartPropertyCount] = {
    {5, 3, kScalar},  {6, 3, kScalar},   {47, 3, kScalar}, {52, 2, kScalar}, {15, 2, kScalar}, {19, 2, kScalar},
    {17, 2, kScalar}, {100, 2, kArray},  {91, 8, kArray},  {11, 2, kScalar}, {12, 2, kScalar}, {62, 2, kScalar},
    {94, 8, kArray},  {0, 0, kNone},     {0, 0, kFeed},    {49, 11, kScalar}, {50, 5, kScalar}, {0, 0, kFeed},
    {93, 8, kArray},  {92, 8, kArray},   {16, 2, kScalar}, {13, 2, kScalar}, {14, 2, kScalar}, {20, 2, kScalar},
    {18, 2, kScalar}, {83, 5, kArray},   {1, 2, kScalar},  {99, 3, kArray},  {35, 3, kScalar},
};

const TChartPropertyRow *RowOf(int property, TRowKind kind)
{
    if (property < 0 || property >= kChartPropertyCount || ChartPropertyTable[property].Kind != kind)
        return nullptr;
    return &ChartPropertyTable[property];
}

// The converted value handed to the control by pointer (texts go as the
// pointer itself).
union TChartValueBuffer {
    std::int16_t Short;
    std::int32_t Long;
    double Double;
};

// Fills the buffer by type; the pointer the control receives, or nullptr
// for a type the control does not take.
const void *ChartValueBuffer(std::uint16_t type, std::int32_t value, TChartValueBuffer &buffer)
{
    switch (type) {
    case 2: buffer.Short = std::int16_t(value); return &buffer;
    case 3: buffer.Long = value; return &buffer;
    // The value holds the bits of a float, as ChartFloatBits makes them, and is widened here:
    // 0x40200000 becomes the double 2.5.
    case 5: {
        float single;
        std::memcpy(&single, &value, sizeof single);
        buffer.Double = single;
        return &buffer;
    }
    case 8: return reinterpret_cast<const void *>(std::intptr_t(value));
    case 11: buffer.Long = value != 0; return &buffer;
    default: return nullptr;
    }
}

struct TBracket {
    TBracket()
    {
        if (ChartCallBracket.Enter)
            ChartCallBracket.Enter();
    }
    ~TBracket()
    {
        if (ChartCallBracket.Leave)
            ChartCallBracket.Leave();
    }
};

// The entry's type is built from the arguments as passed. With __stdcall on 32-bit x86 the callee
// clears the stack, so their number and widths must match the entry; hence the casts in the calls
// below.
template <class... Args> std::uint32_t CallEntry(const char *name, Args... args)
{
    if (!LoadChartLibrary())
        return 0;
    using Entry = std::uint32_t(__stdcall *)(Args...);
    const auto entry = reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(ChartLibrary, name)));
    if (!entry)
        return 0;
    // Entered after the load, which has a bracket of its own, so the two do not nest.
    TBracket bracket;
    return entry(args...);
}

} // namespace

void UnloadChartLibrary()
{
    // kChartLibraryFailed is a marker, not a module, and must not reach FreeLibrary. The null set
    // afterwards lets a later call try the load again.
    if (ChartLibrary && ChartLibrary != kChartLibraryFailed)
        FreeLibrary(ChartLibrary);
    ChartLibrary = nullptr;
}

void ChartControlUnitInit()
{
    static const bool registered = std::atexit(UnloadChartLibrary) == 0;
    (void)registered;
    ChartLibrary = nullptr;
}

bool LoadChartLibrary()
{
    if (!ChartLibrary) {
        {
            // Closed before the error box appears, so the hooks surround just the load.
            TBracket bracket;
            ChartLibrary = LoadLibraryA(ChartLibraryFile.c_str());
        }
        if (!ChartLibrary) {
            // Remembered, so that later calls fail quietly instead of showing the box again.
            ChartLibrary = kChartLibraryFailed;
            ShowErrorBox(nullptr, FormatShort1(LoadResString(kTextChartLibraryMissing), ShortStr(ChartLibraryFile)).View());
        }
    }
    return ChartLibrary != kChartLibraryFailed;
}

std::uint32_t ChartCreate(HWND parent) { return CallEntry("cfxCreate", parent); }

void ChartDestroy(std::uint32_t control) { CallEntry("cfxDestroy", control); }

std::uint32_t ChartSetProp(std::uint32_t control, int property, std::int32_t value)
{
    const TChartPropertyRow *row = RowOf(property, kScalar);
    TChartValueBuffer buffer{};
    const void *pointer = row ? ChartValueBuffer(row->Type, value, buffer) : nullptr;
    if (!pointer && (!row || row->Type != 8))
        return 0;
    return CallEntry("cfxSetProp", control, row->Control, std::uint32_t(row->Type), pointer);
}

std::uint32_t ChartGetProp(std::uint32_t control, int property, std::int32_t &value)
{
    const TChartPropertyRow *row = RowOf(property, kScalar);
    if (!row || (row->Type != 2 && row->Type != 3))
        return 0;
    if (row->Type == 3)
        return CallEntry("cfxGetProp", control, row->Control, std::uint32_t(3), static_cast<void *>(&value));
    // The 16-bit type is read into a variable of its own size and copied back, sign-extended, only
    // when the answer is 1; otherwise the caller's value is left alone.
    std::int16_t low = std::int16_t(value);
    const std::uint32_t answer = CallEntry("cfxGetProp", control, row->Control, std::uint32_t(2), static_cast<void *>(&low));
    if (answer == 1)
        value = low;
    return answer;
}

std::uint32_t ChartSetArrayProp(std::uint32_t control, int property, std::int32_t index, std::int32_t value)
{
    if (const TChartPropertyRow *row = RowOf(property, kFeed)) {
        (void)row;
        // Opening takes two numbers packed into the value: 0x000A0003 sends 3, the low half, and
        // then 10. Closing ignores the value.
        if (property == kChartOpenFeed)
            return CallEntry("cfxOpenData", control, index, std::uint32_t(value) & 0xFFFF, std::uint32_t(value) >> 16);
        return CallEntry("cfxCloseData", control, index);
    }
    const TChartPropertyRow *row = RowOf(property, kArray);
    if (!row)
        return 0;
    if (property == kChartFonts)
        return CallEntry("cfxSetFont", control, index, std::uint32_t(value));
    TChartValueBuffer buffer{};
    const void *pointer = ChartValueBuffer(row->Type, value, buffer);
    // For a text a null pointer is passed on, as a value of 0 gives one; for other types it means
    // the value could not be converted.
    if (!pointer && row->Type != 8)
        return 0;
    return CallEntry("cfxSetArrayProp", control, row->Control, index, std::uint32_t(row->Type), pointer);
}

std::uint32_t ChartSetAxisValue(std::uint32_t control, std::int32_t index, double value)
{
    // Bypasses the table to pass the full double; through ChartFloatBits 16777217 would arrive as
    // 16777216.
    return CallEntry("cfxSetArrayProp", control, kChartAxisProperty, index, std::uint32_t(5),
                     static_cast<const void *>(&value));
}

void ChartPaint(std::uint32_t control, HDC dc, int x, int y, int width, int height)
{
    // The size goes out less one: an area of 400 by 300 is sent as 399 and 299.
    CallEntry("cfxPaint", control, dc, std::int32_t(x), std::int32_t(y), std::int32_t(width - 1),
              std::int32_t(height - 1), std::int32_t(1), std::int32_t(0));
}

std::int32_t ChartFloatBits(double value)
{
    const float single = float(value);
    std::int32_t bits;
    // Copies the bits unchanged where a cast would convert the number: 1.0 gives 0x3F800000, not
    // 1.
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
}
