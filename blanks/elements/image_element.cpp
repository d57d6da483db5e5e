// Image element: fields, stored record, file names, picture and drawing.
#include "blanks/elements/image_element.h"

#include <windows.h>

#include <algorithm>

#include "blanks/dialogs/image_dialog.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "blanks/model/cell_metrics.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/path_names.h"
#include "core/short_str.h"
#include "core/text_ops.h"

// Turns a file name into a bitmap and draws it in a rectangle of cells, and carries the name and
// options through the stored record, XML and the dialog. A name becomes a path in ImageFullPath
// and a bitmap in ReloadPicture. Loading a record, assigning from another image or setting another
// name only marks the picture stale, so the disk is read when Picture is next called, normally
// while drawing. Draw sets up the frame and clipping, then hands the bitmap to DrawPicture, which
// places and turns it through Blit. The element owns its bitmap handle and deletes it before
// taking another.
ImageFolderLookup BlankImagesFolderSource = nullptr;

TImageElement::TImageElement(TElementOwner* owner, std::int32_t x, std::int32_t y)
    : TBlankElement(owner, x, y, 10, 3)
{
    Kind = kKindImage;
    // Version 1 tells LoadOwnData that a stretch byte follows.
    DataVersion = 1;
}

TImageElement::~TImageElement() { FreePicture(); }

void TImageElement::FreePicture()
{
    if (picture_ != nullptr)
        DeleteObject(picture_);
    // Clearing the handle makes a second call harmless, as when the destructor runs after a failed
    // reload.
    picture_ = nullptr;
}

bool TImageElement::ReloadPicture()
{
    FreePicture();
    // Cleared before the attempt, so a missing or unreadable file is not tried again at every
    // paint. A new name, a record load, an assignment or an explicit reload tries again.
    pictureStale_ = false;
    if (ShownFile.find_first_not_of(' ') == std::string::npos)
        return false;
    // Sizes 0, 0 without LR_DEFAULTSIZE keep the bitmap's own dimensions, which DrawPicture later
    // reads back for centring.
    picture_ = static_cast<HBITMAP>(LoadImageA(nullptr, ImageFullPath(ShownFile).c_str(), IMAGE_BITMAP, 0, 0,
                                               LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    return picture_ != nullptr;
}

HBITMAP TImageElement::Picture()
{
    if (pictureStale_)
        ReloadPicture();
    return picture_;
}

bool TImageElement::Store(TBaseStream& stream)
{
    DataVersion = 1;
    // The turn replaces the low two bits and leaves the other flags: Flags 0x15 with Orientation 2
    // becomes 0x16. This has to precede the base call, which stores the common record.
    Flags = static_cast<std::uint8_t>((Flags & ~3u) | (Orientation & 3u));
    return TBlankElement::Store(stream);
}

bool TImageElement::StoreOwnData(TBaseStream& stream)
{
    // The stored name is written, not the shown one, so a name set by ImageSetFileName does not
    // reach the record. The order of fields here must match LoadOwnData.
    stream.WriteCStr(StoredFile.empty() ? nullptr : StoredFile.c_str());
    stream.WriteByte(Framed);
    stream.WriteByte(Centre);
    stream.WriteByte(PrintOnly);
    stream.WriteByte(Stretch);
    return stream.Status == StreamOk;
}

bool TImageElement::LoadOwnData(TBaseStream& stream)
{
    // A 16-bit length bounds the text.
    char* file = stream.ReadCStr();
    StoredFile = file != nullptr ? file : "";
    CStrFree(file);
    ShownFile = StoredFile;
    Framed = stream.ReadByte();
    Centre = stream.ReadByte();
    PrintOnly = stream.ReadByte();
    // Records written without the stretch byte keep stretch off.
    Stretch = DataVersion != 0 ? stream.ReadByte() : 0;
    // Relies on Flags and DataVersion having been read already with the common record.
    Orientation = Flags & 3;
    pictureStale_ = true;
    return stream.Status == StreamOk;
}

void TImageElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    // A source of another kind passes on only what the base class copies; the image fields stay as
    // they were.
    if (!ElementIsImage(&source))
        return;
    const auto& other = static_cast<const TImageElement&>(source);
    ShownFile = other.ShownFile;
    StoredFile = other.StoredFile;
    Framed = other.Framed;
    Centre = other.Centre;
    PrintOnly = other.PrintOnly;
    Stretch = other.Stretch;
    Orientation = other.Orientation;
    // The bitmap handle is not copied, since both elements would then delete it; this one loads
    // its own when needed.
    pictureStale_ = true;
}

bool TImageElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    TImageParamsRecord record;
    const std::size_t length = std::min<std::size_t>(StoredFile.size(), 255);
    // The dialog record holds the name with its length in byte 0 and the characters after it, so
    // at most 255 characters fit: "a.bmp" gives 5 and then the five letters.
    record.File[0] = static_cast<char>(length);
    StoredFile.copy(record.File + 1, length);
    record.Options = static_cast<std::uint16_t>((Framed ? kImageFramed : 0) | (Centre ? kImageCentre : 0) |
                                                (PrintOnly ? kImagePrintOnly : 0) | (Stretch ? kImageStretch : 0));
    record.Orientation = Orientation & 3;
    // A cancelled dialog leaves the element, the owner's modified state and repaint untouched.
    if (!RunImageParamsDialog(parent, record))
        return false;
    // The length is read as unsigned, because a length of 200 would be -56 in a signed char.
    StoredFile.assign(record.File + 1, static_cast<std::uint8_t>(record.File[0]));
    ShownFile = StoredFile;
    Framed = (record.Options & kImageFramed) != 0;
    Centre = (record.Options & kImageCentre) != 0;
    PrintOnly = (record.Options & kImagePrintOnly) != 0;
    Stretch = (record.Options & kImageStretch) != 0;
    Orientation = static_cast<std::uint8_t>(record.Orientation & 3);
    // The result is ignored on purpose of the flow: a file that cannot be loaded is still
    // accepted, and Draw then shows its path.
    ReloadPicture();
    if (Owner != nullptr)
        Owner->SetModified(true);
    repaint = Bounds();
    return true;
}

ShortStr TImageElement::TypeName() const
{
    ShortStr text = LoadResString(kTextImage);
    text += " - ";
    // Cuts after the last backslash or colon, so both "C:\pics\logo.bmp" and "C:logo.bmp" show as
    // "logo.bmp".
    const auto cut = ShownFile.find_last_of("\\:");
    text += cut == std::string::npos ? ShownFile : ShownFile.substr(cut + 1);
    return text;
}

bool ElementIsImage(const TBlankElement* element)
{
    // Null gives false. The type check behind the kind check is what makes the static_cast in
    // Assign valid.
    return element != nullptr && element->Kind == kKindImage && dynamic_cast<const TImageElement*>(element) != nullptr;
}

bool ImageSetFileName(TImageElement& image, const std::string& name)
{
    const auto first = name.find_first_not_of(' ');
    // A name of spaces or the name already shown keeps the loaded picture. An accepted name is
    // kept as given, with its outer spaces.
    if (first != std::string::npos && name != image.ShownFile) {
        image.ShownFile = name;
        image.pictureStale_ = true;
    }
    return true;
}

ShortStr ImageStoredFileName(const TImageElement& image)
{
    return ShortStr(image.StoredFile);
}

std::string ImageFullPath(const std::string& name)
{
    if (name.find(':') != std::string::npos || name.rfind("\\\\", 0) == 0)
        return name;
    const ShortStr folder = BlankImagesFolderSource != nullptr ? BlankImagesFolderSource() : ShortStr();
    ShortStr path;
    if (!folder.Empty()) {
        AddBackslash(folder, path);
        return std::string(path.View()) + name;
    }
    ExpandPath(ShortStr(name), path);
    return std::string(path.View());
}

bool ImageFileExists(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(ImageFullPath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool TImageElement::StoreXml(TBlankXmlCursor& cursor)
{
    // The chain stops at the first failed write. XML takes the shown name, unlike the stored
    // record, so a replaced name does appear here.
    return cursor.SetAttr("type", "image") && cursor.SetAttr("file", ShownFile) && TBlankElement::StoreXml(cursor) &&
           XmlPutStateChild(cursor, "frame", Framed != 0) && XmlPutStateChild(cursor, "center", Centre != 0) &&
           XmlPutStateChild(cursor, "print_only", PrintOnly != 0) &&
           XmlPutStateChild(cursor, "stretch", Stretch != 0) && cursor.BeginElement("orientation") &&
           XmlPutIntText(cursor, Orientation) && cursor.EndElement();
}

bool TImageElement::LoadXml(TBlankXmlCursor& cursor)
{
    std::string file;
    // XML has one name for both fields; without the attribute both keep their values.
    if (cursor.GetAttr("file", file)) {
        StoredFile = file;
        ShownFile = file;
    }
    if (!TBlankElement::LoadXml(cursor))
        return false;
    // The locals start from the current settings and go back to the fields only after all four
    // reads succeed, so a failed read changes none of the four.
    bool framed = Framed != 0, centre = Centre != 0, printOnly = PrintOnly != 0, stretch = Stretch != 0;
    if (!XmlReadStateChild(cursor, "frame", framed) || !XmlReadStateChild(cursor, "center", centre) ||
        !XmlReadStateChild(cursor, "print_only", printOnly) || !XmlReadStateChild(cursor, "stretch", stretch))
        return false;
    Framed = framed;
    Centre = centre;
    PrintOnly = printOnly;
    Stretch = stretch;
    bool found = false;
    std::int32_t orientation = 0;
    if (!XmlReadIntChild(cursor, "orientation", found, orientation))
        return false;
    // Without the child the current turn stays. Drawing uses only the low two bits, so 5 would
    // draw as 1.
    if (found)
        Orientation = static_cast<std::uint8_t>(orientation);
    return true;
}

namespace {

// Keeps left and top and exchanges width and height.
RECT Exchanged(const RECT& r) { return {r.left, r.top, r.left + (r.bottom - r.top), r.top + (r.right - r.left)}; }

void Blit(HDC dc, HBITMAP picture, int x, int y, int w, int h)
{
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(source, picture);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must leave the memory DC before that DC goes, because a bitmap can be selected
    // into only one DC at a time and cannot be deleted while selected.
    SelectObject(source, previous);
    DeleteDC(source);
}

}  // namespace

void TImageElement::Draw(HDC dc, const TCellMetrics& metrics, bool printing)
{
    if (Owner == nullptr || dc == nullptr)
        return;
    const int a = metrics.LineHeight();
    const POINT at = metrics.CellToPixels(X, Y);
    const SIZE extent = metrics.CellsToPixels(Width, Height);
    // The rectangle reaches about half a line beyond its cells above and below. With a line height
    // of 16, c is 16 - 8 + 1 = 9; cells at y 100 and 48 pixels high give top 91 and bottom 156.
    const int c = a - (a + 1) / 2 + 1;
    const RECT r{at.x, at.y - c, at.x + extent.cx - 1, at.y + extent.cy - 1 + c};
    if (Framed) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ previous = SelectObject(dc, pen);
        const POINT corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                                 {r.left, r.top}};
        Polyline(dc, corners, 5);
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
    RECT area{r.left + 2, r.top + 2, r.right - 1, r.bottom - 1};
    // The picture area clips the drawing; the caller's clipping comes back.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 1 only when a clip region is set, and it needs an existing region to
    // fill. Without one, the null passed at the end removes the clipping again.
    const bool hadClip = saved != nullptr && GetClipRgn(dc, saved) == 1;
    POINT device[2] = {{area.left, area.top}, {area.right, area.bottom}};
    // Clip regions are in device units while the rectangle is in logical ones; without the
    // conversion a DC with a mapping mode would clip in the wrong place.
    LPtoDP(dc, device, 2);
    if (HRGN clip = CreateRectRgn(device[0].x, device[0].y, device[1].x, device[1].y)) {
        SelectClipRgn(dc, clip);
        // SelectClipRgn works on a copy, so the region can be deleted at once.
        DeleteObject(clip);
    }
    HBITMAP picture = Picture();
    // This test comes before the print-only one, so the path of a missing picture shows on the
    // screen even for a print-only image.
    if (picture == nullptr) {
        const ShortStr text = FormatShort1(LoadResString(kTextImageFileId), ShortStr(ImageFullPath(ShownFile)));
        HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        const std::string shown = text.Str();
        DrawTextA(dc, shown.c_str(), int(shown.size()), &area, DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, font);
    } else if (printing || !PrintOnly) {
        DrawPicture(dc, picture, r);
    }
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    if (saved != nullptr)
        DeleteObject(saved);
}

void TImageElement::DrawPicture(HDC dc, HBITMAP picture, const RECT& r)
{
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    const int pw = info.bmWidth, ph = info.bmHeight;
    const int orientation = Orientation & 3;
    if (orientation == 0) {
        // Stretch wins over Centre when both are set.
        if (Stretch) {
            Blit(dc, picture, r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else if (Centre) {
            // A picture 120 wide in a width of 200 starts 40 in; one 300 wide starts at -50, and
            // the clipping set by Draw cuts both overhangs.
            Blit(dc, picture, r.left + (r.right - r.left - pw) / 2, r.top + (r.bottom - r.top - ph) / 2, pw, ph);
        } else {
            Blit(dc, picture, r.left, r.top, pw, ph);
        }
        return;
    }
    // World transforms work only in advanced mode; if it cannot be entered, nothing is drawn.
    const int oldMode = SetGraphicsMode(dc, GM_ADVANCED);
    if (oldMode == 0)
        return;
    XFORM turn{};
    const bool sideways = orientation != 2;
    // Worked case for a quarter turn: r {10, 20, 110, 60} has the exchanged frame {10, 20, 50,
    // 120}. The transform is x' = 130 - y, y' = x + 10, so (10, 20) lands on (110, 20) and (50,
    // 120) on (10, 60), which are opposite corners of r.
    if (orientation == 1)
        turn = {0, 1, -1, 0, FLOAT(r.top + r.right), FLOAT(r.top - r.left)};
    else if (orientation == 2)
        turn = {-1, 0, 0, -1, FLOAT(r.left + r.right), FLOAT(r.bottom + r.top)};
    else
        turn = {0, -1, 1, 0, FLOAT(r.left - r.top), FLOAT(r.left + r.bottom)};
    SetWorldTransform(dc, &turn);
    // The transform maps this frame onto the rectangle; a stretched picture
    // fills it, another keeps its own size, centred in it when asked.
    const RECT frame = sideways ? Exchanged(r) : r;
    RECT t = frame;
    if (!Stretch) {
        t = {frame.left, frame.top, frame.left + pw, frame.top + ph};
        if (Centre)
            OffsetRect(&t, (frame.right - frame.left - pw) / 2, (frame.bottom - frame.top - ph) / 2);
    }
    Blit(dc, picture, t.left, t.top, t.right - t.left, t.bottom - t.top);
    // The transform must be identity again before the DC can leave advanced mode.
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc, GM_COMPATIBLE);
}
