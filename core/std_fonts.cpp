// The standard fonts: defaults, the [Fonts] round trip, handles made for the
// screen's resolution, the font dialog, and the resolution conversions.
#include "core/std_fonts.h"

#include <commdlg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/process_utils.h"

// Keeps one logical font record and at most one GDI handle per standard font, both found by the
// same index. The records hold sizes for 96 dpi whatever the screen; scaling is applied to a copy
// just before a handle is made or the dialog opens, so saved settings do not depend on the
// resolution. InitStdFontRecs fills in defaults, lays the stored settings over them and makes the
// main handles, while StdFont makes the others when first asked. A font chosen by the user goes
// into the record, then into a new handle, and then into the settings.
LOGFONTA StdFontRecs[kStdFontCount];
// These handles are owned here and only lent out by StdFont. CreateStdFont and DeleteStdFonts
// destroy them, so a borrower has to ask again after either call.
HFONT StdFonts[kStdFontCount];
// The names under which the records are stored; changing one makes the setting saved under the old
// name unreachable.
const char* const StdFontKeys[kStdFontCount] = {"Dialogs", "Status",  "Hints",      "Tables",    "Docs",
                                                "ChartHdr", "ChartXY", "ChartLeg", "TableTitle", "TableColon"};

namespace {

// Zero or less means no override, and the screen is asked instead; each axis is decided
// separately.
int DpiOverrideX = 0;
int DpiOverrideY = 0;

// Cyrillic character set of every default.
constexpr BYTE kCyrillicCharset = 204;

struct FontDefault {
    const char* Face;
    // Tenths of a point: 80 stands for 8 points.
    int PointTenths;
    LONG Weight;
    BYTE PitchAndFamily;
    BYTE OutPrecision;
    BYTE Quality;
};

// Rows match StdFontKeys by position, so a key and its defaults must stay at the same index.
constexpr FontDefault kDefaults[kStdFontCount] = {
    {"MS Shell Dlg", 80, FW_BOLD, VARIABLE_PITCH | FF_SWISS, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"MS Shell Dlg", 80, FW_BOLD, VARIABLE_PITCH | FF_SWISS, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"MS Shell Dlg", 80, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Arial", 100, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Courier New", 100, FW_NORMAL, FIXED_PITCH | FF_MODERN, OUT_STRING_PRECIS, DRAFT_QUALITY},
    {"Arial", 90, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Arial", 90, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Arial", 90, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Arial", 100, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
    {"Arial", 100, FW_NORMAL, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY},
};

// Whether the records hold something (defaults at least); StdFont fills them
// on first use otherwise.
bool RecordsReady = false;

bool ValidIndex(int index) { return index >= 0 && index < kStdFontCount; }

int ScreenCaps(int which)
{
    HDC dc = GetDC(nullptr);
    // 96 is the fallback both when there is no screen context and when the reported value is not
    // positive, which keeps later divisions by the resolution valid.
    const int value = dc ? GetDeviceCaps(dc, which) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    return value > 0 ? value : 96;
}

// The command that tells the main window to refresh after a font changed;
// 0 for fonts nothing shows at once.
std::uint32_t FontChangeNotice(int index)
{
    switch (index) {
    case sfStatus: return 45004;
    case sfTables: return 45005;
    case sfDocs: return 45007;
    case sfChartHdr:
    case sfChartXY:
    case sfChartLeg: return 45009;
    default: return 0;
    }
}

}  // namespace

// ---- records ------------------------------------------------------------------

LOGFONTA DefaultStdFontRec(int index)
{
    // An index out of range returns this zeroed record.
    LOGFONTA record{};
    if (!ValidIndex(index))
        return record;
    const FontDefault& d = kDefaults[index];
    record.lfHeight = PointTenthsToScreenHeight(d.PointTenths);
    record.lfWeight = d.Weight;
    record.lfCharSet = kCyrillicCharset;
    record.lfOutPrecision = d.OutPrecision;
    record.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    record.lfQuality = d.Quality;
    record.lfPitchAndFamily = d.PitchAndFamily;
    std::strncpy(record.lfFaceName, d.Face, kFaceNameLimit);
    return record;
}

void InitStdFontRecs()
{
    for (int i = 0; i < kStdFontCount; ++i) {
        // Handles are forgotten here, not deleted, so none should be in use when the records are
        // initialised.
        StdFonts[i] = nullptr;
        StdFontRecs[i] = DefaultStdFontRec(i);
    }
    RecordsReady = true;
    // Loading must follow the defaults, because a key with missing or unreadable text leaves its
    // record as it was. The handles come last so that they are made from the loaded values.
    LoadStdFonts();
    CreateMainFonts();
}

void LoadStdFonts()
{
    for (int i = 0; i < kStdFontCount; ++i)
        LoadFontRec(StdFontKeys[i], StdFontRecs[i]);
}

void SaveStdFonts()
{
    for (int i = 0; i < kStdFontCount; ++i)
        SaveFontRec(StdFontKeys[i], StdFontRecs[i]);
}

bool LoadFontRec(const ShortStr& key, LOGFONTA& record)
{
    const ShortStr text = AppIniReadString(kFontsSection, key, ShortStr());
    return FontRecFromText(text.View(), record);
}

void SaveFontRec(const ShortStr& key, const LOGFONTA& record)
{
    AppIniWriteString(kFontsSection, key, FontRecToText(record));
}

ShortStr FontRecToText(const LOGFONTA& r)
{
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, r.lfFaceName, LF_FACESIZE);
    // The face is copied as a whole array and ended here, so a name that fills the array still
    // stops inside the buffer.
    face[kFaceNameLimit] = 0;
    char text[ShortStr::MaxLength + 1];
    std::snprintf(text, sizeof text, "%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", face, int(r.lfHeight),
                  int(r.lfWidth), int(r.lfEscapement), int(r.lfOrientation), int(r.lfWeight), int(r.lfItalic),
                  int(r.lfUnderline), int(r.lfStrikeOut), int(r.lfCharSet), int(r.lfOutPrecision),
                  int(r.lfClipPrecision), int(r.lfQuality), int(r.lfPitchAndFamily));
    return ShortStr(text);
}

bool FontRecFromText(std::string_view text, LOGFONTA& record)
{
    if (text.empty())
        return false;
    // The scanner stores the fields unpadded: a 256-byte ShortStr, then
    // thirteen 32-bit numbers.
    std::uint8_t scanned[sizeof(ShortStr) + 13 * 4] = {};
    if (!ScanFormatted("%s,%l,%l,%l,%l,%l,%l,%l,%l,%l,%l,%l,%l,%l", text, scanned))
        return false;
    ShortStr face;
    std::memcpy(face.Raw(), scanned, sizeof(ShortStr));
    std::int32_t n[13];
    std::memcpy(n, scanned + sizeof(ShortStr), sizeof n);

    // The result is built in a local record and assigned only at the end, so a failed scan leaves
    // the caller's record untouched.
    LOGFONTA r{};
    r.lfHeight = n[0];
    r.lfWidth = n[1];
    r.lfEscapement = n[2];
    r.lfOrientation = n[3];
    r.lfWeight = n[4];
    r.lfItalic = BYTE(n[5]);
    r.lfUnderline = BYTE(n[6]);
    r.lfStrikeOut = BYTE(n[7]);
    r.lfCharSet = BYTE(n[8]);
    r.lfOutPrecision = BYTE(n[9]);
    r.lfClipPrecision = BYTE(n[10]);
    r.lfQuality = BYTE(n[11]);
    r.lfPitchAndFamily = BYTE(n[12]);
    // The name is cut to the limit; the zeroed record supplies the bytes after it.
    const std::string_view name = face.View().substr(0, kFaceNameLimit);
    std::memcpy(r.lfFaceName, name.data(), name.size());
    record = r;
    return true;
}

// ---- handles ------------------------------------------------------------------

void CreateStdFont(int index)
{
    if (!ValidIndex(index))
        return;
    // The old handle is released first, since the slot is its only record here.
    if (StdFonts[index]) {
        DeleteObject(StdFonts[index]);
        StdFonts[index] = nullptr;
    }
    // Scaling works on a copy; scaling the stored record would enlarge it again at each call and
    // save the enlarged size.
    LOGFONTA scaled = StdFontRecs[index];
    ScaleFontRecForDpi(scaled);
    StdFonts[index] = CreateFontIndirectA(&scaled);
}

void CreateMainFonts()
{
    CreateStdFont(sfTables);
    CreateStdFont(sfStatus);
    CreateStdFont(sfDialogs);
}

void DeleteStdFonts()
{
    for (HFONT& font : StdFonts) {
        if (font)
            DeleteObject(font);
        font = nullptr;
    }
}

HFONT StdFont(int index)
{
    if (!ValidIndex(index))
        return nullptr;
    // A caller that comes before InitStdFontRecs gets plain defaults; the stored settings are not
    // read here.
    if (!RecordsReady) {
        for (int i = 0; i < kStdFontCount; ++i)
            StdFontRecs[i] = DefaultStdFontRec(i);
        RecordsReady = true;
    }
    if (!StdFonts[index])
        CreateStdFont(index);
    return StdFonts[index];
}

bool ChooseFontDialog(HWND owner, DWORD flags, LOGFONTA& record)
{
    LOGFONTA work = record;
    // The dialog gets the size as it appears on this screen, while record keeps its 96 dpi values
    // and is not changed on cancel.
    ScaleFontRecForDpi(work);
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = owner;
    choose.lpLogFont = &work;
    choose.Flags = flags | CF_INITTOLOGFONTSTRUCT;
    if (!ChooseFontA(&choose))
        return false;
    // The height is rebuilt from the chosen point size, which does not depend on the resolution,
    // so the scaling above does not reach the record. Width 0 lets GDI pick the width that fits
    // the height.
    work.lfHeight = PointTenthsToScreenHeight(choose.iPointSize);
    work.lfWidth = 0;
    record = work;
    return true;
}

bool ChooseStdFont(int index, bool fixedPitchOnly)
{
    if (!ValidIndex(index))
        return false;
    DWORD flags = 0;
    if (index <= sfHints)
        flags = CF_SCREENFONTS;
    else if (index == sfDocs)
        flags = CF_BOTH | (fixedPitchOnly ? CF_FIXEDPITCHONLY : 0);
    else if (index <= sfChartLeg)
        flags = CF_BOTH;
    HWND owner = BoxWindows.MainWindowHandle ? BoxWindows.MainWindowHandle() : nullptr;
    if (!ChooseFontDialog(owner, flags, StdFontRecs[index]))
        return false;
    // The new handle is made before the notice goes out, so a refresh that asks StdFont gets the
    // new font.
    CreateStdFont(index);
    if (std::uint32_t notice = FontChangeNotice(index))
        PostAppCommand(notice);
    SaveStdFonts();
    return true;
}

// ---- sizes and resolution ------------------------------------------------------

int PointTenthsToHeight(int dpi, int tenths) { return -MulDiv(tenths, dpi, 720); }

int PointTenthsToScreenHeight(int tenths) { return PointTenthsToHeight(96, tenths); }

// Pixel rounding is not undone: 8 points become height -11, which reads back as 83 tenths.
// HeightToPointsRounded then gives 8 again.
int HeightToPointTenths(int height) { return -int(std::lround(height * 720.0 / 96.0)); }

double HeightToPoints(int height) { return HeightToPointTenths(height) / 10.0; }

int HeightToPointsRounded(int height) { return int(std::lround(HeightToPoints(height))); }

void SetScreenDpiOverride(int dpiX, int dpiY)
{
    DpiOverrideX = dpiX;
    DpiOverrideY = dpiY;
}

int GetScreenDpiX() { return DpiOverrideX > 0 ? DpiOverrideX : ScreenCaps(LOGPIXELSX); }

int GetScreenDpiY() { return DpiOverrideY > 0 ? DpiOverrideY : ScreenCaps(LOGPIXELSY); }

bool IsLargeFontScreen() { return GetScreenDpiY() != 96; }

int ScaleForDpiY(int value)
{
    const int dpi = GetScreenDpiY();
    // At 120 dpi a value of 10 becomes 12.5, which MulDiv rounds to 13.
    return dpi == 96 ? value : MulDiv(value, dpi, 96);
}

void ScaleLogFontForDpi(LONG& height, LONG& width)
{
    const int dpiY = GetScreenDpiY();
    const int dpiX = GetScreenDpiX();
    if (dpiY != 96)
        height = MulDiv(height, dpiY, 96);
    // Width 0 means that GDI chooses the width, so it stays 0. Height and width follow their own
    // axes.
    if (width != 0 && dpiX != 96)
        width = MulDiv(width, dpiX, 96);
}

void ScaleFontRecForDpi(LOGFONTA& record) { ScaleLogFontForDpi(record.lfHeight, record.lfWidth); }

void GetFontMetrics96(const LOGFONTA& record, TEXTMETRICA& metrics)
{
    metrics = TEXTMETRICA{};
    LOGFONTA scaled = record;
    ScaleFontRecForDpi(scaled);
    HFONT font = CreateFontIndirectA(&scaled);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GetTextMetricsA(dc, &metrics);
    // A font cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    const int dpiY = GetScreenDpiY();
    const int dpiX = GetScreenDpiX();
    // The font was measured at screen size, so the listed fields are brought back to 96 dpi: at
    // 120 dpi a height of 20 returns as 16. The other fields stay as GDI reported them.
    if (dpiY != 96) {
        metrics.tmHeight = MulDiv(metrics.tmHeight, 96, dpiY);
        metrics.tmAscent = MulDiv(metrics.tmAscent, 96, dpiY);
        metrics.tmDescent = MulDiv(metrics.tmDescent, 96, dpiY);
        metrics.tmInternalLeading = MulDiv(metrics.tmInternalLeading, 96, dpiY);
        metrics.tmExternalLeading = MulDiv(metrics.tmExternalLeading, 96, dpiY);
    }
    if (dpiX != 96) {
        metrics.tmAveCharWidth = MulDiv(metrics.tmAveCharWidth, 96, dpiX);
        metrics.tmMaxCharWidth = MulDiv(metrics.tmMaxCharWidth, 96, dpiX);
    }
}

namespace {
constexpr int kStdIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 80};
}

bool IsStdIconSize(SIZE size)
{
    if (size.cx != size.cy)
        return false;
    for (int s : kStdIconSizes)
        if (s == size.cx)
            return true;
    return false;
}

int NearestStdIconSize(int n)
{
    // Sizes outside the table's range pass through unchanged: 12 stays 12 and 96 stays 96.
    if (n < 16 || n > 80)
        return n;
    int best = kStdIconSizes[0];
    // For 28, both 24 and 32 are 4 away and the result is 24; 60 gives 64. The ascending order of
    // the table is what makes the first of two equal distances the smaller size.
    for (int s : kStdIconSizes) {
        // Strictly nearer only: a tie keeps the smaller size found first.
        if (std::abs(s - n) < std::abs(best - n))
            best = s;
    }
    return best;
}
