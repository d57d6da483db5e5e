/*
 * Lists the files of a folder by mask, and those of its subfolders on request. FolderFilesMatching
 * trims the folder name and hands it to Collect, which reads one folder, sorts what it found,
 * appends the files to the shared result and then calls itself for each subfolder. NameMatchesMask
 * picks the files; folder names are never tested against the mask.
 */
#include "core/folder_files.h"

#include <windows.h>

#include <algorithm>

#include "core/text_ops.h"

namespace {

// Deeper folders than this are not walked: a junction loop ends here.
constexpr int kMostFolderDepth = 32;

void Collect(const std::string& folder, const std::string& mask, bool subfolders, int depth,
             std::vector<std::string>& out)
{
    std::vector<std::string> files, folders;
    WIN32_FIND_DATAA found;
    // An empty folder searches the current one, yet prefix stays empty, so its results are bare
    // names without ".\".
    const std::string pattern = (folder.empty() ? std::string(".") : folder) + "\\*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // A folder that cannot be read adds nothing, and the walk goes on with the others.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name != "." && name != "..")
                folders.push_back(name);
        } else if (NameMatchesMask(name, mask)) {
            files.push_back(name);
        }
    } while (FindNextFileA(search, &found));
    // Closed before the recursion, so a deep walk holds no chain of open searches.
    FindClose(search);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    const std::string prefix = folder.empty() ? std::string() : folder + "\\";
    for (const std::string& name : files)
        out.push_back(prefix + name);
    if (subfolders && depth < kMostFolderDepth)
        for (const std::string& name : folders)
            Collect(prefix + name, mask, true, depth + 1, out);
}

}  // namespace

// On a mismatch the latest "*" takes one more character and matching resumes after it. With
// "abcbd" and "a*bd" the "b" at 1 fails at "c", the star grows to "bc", and "bd" then fits.
bool NameMatchesMask(const std::string& name, const std::string& mask)
{
    std::size_t n = 0, m = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || UpCaseChar(mask[m]) == UpCaseChar(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::string::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

std::vector<std::string> FolderFilesMatching(const std::string& folder, const std::string& mask, bool subfolders)
{
    std::vector<std::string> out;
    std::string base = folder;
    // Collect adds its own separator: "C:\" becomes "C:" and is searched as "C:\*".
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    Collect(base, mask, subfolders, 0, out);
    return out;
}
