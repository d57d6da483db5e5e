// Image element: fields, stored record and file names.
#include "blanks/elements/image_element.h"

#include <windows.h>

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"
#include "core/path_names.h"
#include "core/short_str.h"

ImageFolderLookup BlankImagesFolderSource = nullptr;

TImageElement::TImageElement(TElementOwner* owner, std::int32_t x, std::int32_t y)
    : TBlankElement(owner, x, y, 10, 3)
{
    Kind = kKindImage;
    DataVersion = 1;
}

bool TImageElement::Store(TBaseStream& stream)
{
    DataVersion = 1;
    Flags = static_cast<std::uint8_t>((Flags & ~3u) | (Orientation & 3u));
    return TBlankElement::Store(stream);
}

bool TImageElement::StoreOwnData(TBaseStream& stream)
{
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
    Orientation = Flags & 3;
    return stream.Status == StreamOk;
}

void TImageElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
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
}

ShortStr TImageElement::TypeName() const
{
    ShortStr text = LoadResString(kTextImage);
    text += " - ";
    const auto cut = ShownFile.find_last_of("\\:");
    text += cut == std::string::npos ? ShownFile : ShownFile.substr(cut + 1);
    return text;
}

bool ElementIsImage(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindImage && dynamic_cast<const TImageElement*>(element) != nullptr;
}

bool ImageSetFileName(TImageElement& image, const std::string& name)
{
    const auto first = name.find_first_not_of(' ');
    if (first != std::string::npos)
        image.ShownFile = name;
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
    return cursor.SetAttr("type", "image") && cursor.SetAttr("file", ShownFile) && TBlankElement::StoreXml(cursor) &&
           XmlPutStateChild(cursor, "frame", Framed != 0) && XmlPutStateChild(cursor, "center", Centre != 0) &&
           XmlPutStateChild(cursor, "print_only", PrintOnly != 0) &&
           XmlPutStateChild(cursor, "stretch", Stretch != 0) && cursor.BeginElement("orientation") &&
           XmlPutIntText(cursor, Orientation) && cursor.EndElement();
}

bool TImageElement::LoadXml(TBlankXmlCursor& cursor)
{
    std::string file;
    if (cursor.GetAttr("file", file)) {
        StoredFile = file;
        ShownFile = file;
    }
    if (!TBlankElement::LoadXml(cursor))
        return false;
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
    if (found)
        Orientation = static_cast<std::uint8_t>(orientation);
    return true;
}
