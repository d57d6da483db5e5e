// Path texts and file helpers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/file_utils.h"
#include "core/path_names.h"
#include "core/process_utils.h"
#include "core/temp_objects.h"

namespace {

// Checks path splitting, extension and folder rules, then file helpers on real files, then result
// codes. The text tests need no files and compare exact output, including letter case and trailing
// backslashes. The file test builds a small tree under the temporary folder, and its steps build
// on one another: files are created, searched, copied, renamed and deleted before the folders are
// removed from the inside out.
TEST(PathNamesTest, Parts)
{
    struct {
        const char *path;
        const char *dir;
        const char *name;
        const char *ext;
    } cases[] = {
        {"C:\\a.txt", "C:\\", "a.txt", "txt"},
        {"C:a.txt", "C:", "a.txt", "txt"},
        {"C:\\dir\\a.txt", "C:\\dir", "a.txt", "txt"},
        {"a.txt", "", "a.txt", "txt"},
        {"page.html", "", "page.html", "htm"},
        {"C:\\my.dir\\file", "C:\\my.dir", "file", ""},
        {"\\a.txt", "\\", "a.txt", "txt"},
    };
    for (auto &c : cases) {
        ShortStr dir, name, ext;
        ExtractDirPart(c.path, dir);
        ExtractNamePart(c.path, name);
        GetFileExt(c.path, ext);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
    ShortStr folder, name, ext, out;
    // Unlike the routines above, this one keeps the folder's backslash and the extension's dot, so
    // the three parts join back into the path.
    SplitPathParts("C:\\dir\\report.txt", folder, 255, name, 255, ext, 255);
    EXPECT_EQ(folder, "C:\\dir\\");
    EXPECT_EQ(name, "report");
    EXPECT_EQ(ext, ".txt");
    DefaultFileExt("a", "LVL", out);
    EXPECT_EQ(out, "a.LVL");
    DefaultFileExt("a.b", "LVL", out);
    EXPECT_EQ(out, "a.b");
    // The old extension is looked for only after the last backslash; otherwise the dot in "dir.x"
    // would be taken for it.
    ForceFileExt("dir.x\\a.b", "LVC", out);
    EXPECT_EQ(out, "dir.x\\a.LVC");
    ForceFileExt("dir.x\\a", "LVC", out);
    EXPECT_EQ(out, "dir.x\\a.LVC");
    // "C:" means the current folder of that drive, and a backslash would turn it into the root.
    // Only the OrDrive variant makes that change.
    AddBackslash("C:", out);
    EXPECT_EQ(out, "C:");
    AddBackslashOrDrive("C:", out);
    EXPECT_EQ(out, "C:\\");
    AddBackslash("C:\\dir", out);
    EXPECT_EQ(out, "C:\\dir\\");
    StripTrailingBackslash("C:\\dir\\", out);
    EXPECT_EQ(out, "C:\\dir");
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\share\\a"));
    EXPECT_TRUE(IsAbsolutePath("C:a"));
    EXPECT_FALSE(IsAbsolutePath("dir\\file"));
}

TEST(PathNamesTest, RelativeAndFullFolders)
{
    ShortStr out;
    // Folders are compared without regard to case and the result is in upper case; a path on
    // another drive comes back whole.
    RelativePath("c:\\Data\\Sub\\File.txt", "C:\\data", out);
    EXPECT_EQ(out, "SUB\\FILE.TXT");
    RelativePath("D:\\other\\f.txt", "C:\\data", out);
    EXPECT_EQ(out, "D:\\OTHER\\F.TXT");
    FullFolderPathSlash("c:\\x\\..\\y", out);
    EXPECT_EQ(out, "C:\\Y\\");
    FullFolderPath("c:\\", out);
    EXPECT_EQ(out, "C:\\");
    EXPECT_TRUE(FolderExists("Q:")); // a bare drive, not touched
}

TEST(PathNamesTest, UniqueNamesFoldersAndStamps)
{
    ShortStr temp, base;
    ASSERT_TRUE(MakeTempFileName(TempNameFolderOnly, temp));
    base = temp + "\\lvpathtest";
    ASSERT_TRUE(CreateFolderPath("lvpathtest\\one\\two", temp));
    EXPECT_TRUE(FolderExists(base + "\\one\\two"));

    const std::string dir = base.Str() + "\\one\\";
    // Takes number 0 for the unique name test. The handle is closed at once because share mode 0
    // would block later opens.
    CloseHandle(CreateFileA((dir + "REPORT0.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ShortStr unique;
    MakeUniqueFileName(dir + "REPORT.TXT", unique);
    EXPECT_EQ(unique.Str(), dir + "REPORT1.TXT");
    MakeUniqueFileName(dir + "VERYLONGNAME.TXT", unique);
    // The base name is cut to seven characters so that the digit still fits in eight.
    EXPECT_EQ(unique.Str(), dir + "VERYLON0.TXT");

    FileStamp stamp = 0;
    EXPECT_TRUE(GetFileTimeStamp(dir + "REPORT0.TXT", stamp));
    EXPECT_TRUE(FileDateNotLater(stamp, stamp));
    EXPECT_FALSE(GetFileTimeStamp(dir + "missing", stamp));
    // A failed query clears the stamp, so the earlier file's time does not linger.
    EXPECT_EQ(stamp, 0u);
    ShortStr found;
    EXPECT_TRUE(FileSearchShort("REPORT0.TXT", ShortStr("C:\\nowhere;" + dir), found));
    EXPECT_EQ(found.Str(), dir + "REPORT0.TXT");
    EXPECT_TRUE(CopyFileTo(dir + "REPORT0.TXT", dir + "COPY.TXT"));
    EXPECT_TRUE(RenameFileShort(dir + "COPY.TXT", dir + "MOVED.TXT"));
    EXPECT_TRUE(DeleteFileName(dir + "MOVED.TXT"));
    EXPECT_TRUE(DeleteFileName(dir + "REPORT0.TXT"));
    // RemoveDirectoryA removes only empty folders, hence files first and the innermost folder
    // before its parents.
    RemoveDirectoryA((dir + "two").c_str());
    RemoveDirectoryA(dir.c_str());
    RemoveDirectoryA(base.Str().c_str());

    // 5 March 2024 14:07:08 packed the DOS way.
    FileStamp packed = (static_cast<FileStamp>((44 << 9) | (3 << 5) | 5) << 16) | ((14 << 11) | (7 << 5) | 4);
    ShortStr text;
    // The year counts from 1980 and seconds are stored halved, so 44 reads as 2024 and 4 as 08.
    FileDateText(packed, false, text);
    EXPECT_EQ(text, "05.03.2024 14:07:08");
    FileDateText(packed, true, text);
    EXPECT_EQ(text, "05.03.2024 14:07:08000");
    // The date sits above the time, so stamps compare as plain numbers; adding 1 means two seconds
    // later.
    EXPECT_FALSE(FileDateNotLater(packed + 1, packed));
}

TEST(ProcessTest, ResultConventionsAndPlatform)
{
    // Severity 1 sets the top bit, 4 goes into the upper half and 5 into the lower. The top bit
    // makes the value negative, which marks a failure.
    EXPECT_EQ(MakeHResult(1, 4, 5), static_cast<std::int32_t>(0x80040005));
    EXPECT_FALSE(HResultSucceeded(MakeHResult(1, 4, 5)));
    EXPECT_TRUE(HResultSucceeded(0));
    EXPECT_EQ(GetWindowsKind(), WindowsNt6);
    EXPECT_FALSE(ProgIdRegistered("No.Such.ProgId.Anywhere"));
    PostAppCommand(50001); // no main window: nothing happens
}

} // namespace
