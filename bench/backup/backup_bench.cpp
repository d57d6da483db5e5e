// backup_bench [megabytes]: a data folder of that many megabytes (default
// 500, just under the 512 MB a restore takes; LV_BENCH_SIZE in the
// environment when no size is given) in three tables and two small files,
// copied by lvsafe8.dll's backup on demand, then staged back from the
// archive by the restore's extraction. Fails unless both succeed and every
// staged file equals its original byte for byte; prints the times as ratios
// to copying the same files plainly, and the process's peak memory, which
// stays far below the data's size: the archive goes through in pieces.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "outside/lvsafe8/archive_files.h"
#include "outside/lvsafe8/lvsafe8.h"

using bench::Now;
using bench::ProgramFolder;
using bench::RemoveTree;

namespace {

// Ends the process at once, so the scratch folder stays behind after a failure; the success path
// in main removes it.
[[noreturn]] void Fail(const std::string& what) { bench::Fail(what.c_str()); }

// Full path of the sample folder, set in main before the module is called. It is a global because
// the callback's signature has no context argument through which Value could receive it.
std::string g_data;

// The settings callback handed to bkDispatch; it knows one key and answers -1 for others. The
// length comes back without the terminator whether or not anything was copied, so a null buffer
// serves to ask for it. A 20-character path is copied only into a size of 21 or more, never cut
// short.
int WINAPI Value(const char* key, char* buffer, int size) {
  if (std::string(key) != "db_path") return -1;
  if (buffer && size > int(g_data.size())) std::snprintf(buffer, size_t(size), "%s", g_data.c_str());
  return int(g_data.size());
}

// A file of the size whose bytes depend on the seed and the position.
void WriteSample(const std::string& path, uint64_t size, uint32_t seed) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot write " + path);
  // 2^18 words of four bytes make a piece of 1 MB, so memory use does not grow with the file.
  std::vector<uint32_t> piece(1u << 18);
  // The multiplier is odd, so different seeds give different starting states.
  uint32_t state = seed * 2654435761u + 1;
  for (uint64_t done = 0; done < size;) {
    // The state carries over from piece to piece, so a piece written twice or out of order would
    // show in the comparison.
    for (uint32_t& word : piece) word = state = state * 1664525u + 1013904223u;
    // The last piece may be partial: the 3000-byte file writes 3000 bytes of the 1 MB buffer. The
    // minimum is taken in 64 bits before narrowing.
    const DWORD length = DWORD(std::min<uint64_t>(size - done, piece.size() * 4));
    DWORD written = 0;
    if (!::WriteFile(file, piece.data(), length, &written, nullptr) || written != length) Fail("cannot write " + path);
    done += length;
  }
  CloseHandle(file);
}

// Compares in step, 1 MB at a time. A file that cannot be opened or read counts as different, and
// so does a difference in length, because the two byte counts then disagree.
bool SameFiles(const std::string& a, const std::string& b) {
  HANDLE fa = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE fb = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
  std::vector<char> pa(1u << 20), pb(1u << 20);
  while (same) {
    DWORD ga = 0, gb = 0;
    same = ReadFile(fa, pa.data(), DWORD(pa.size()), &ga, nullptr) &&
           ReadFile(fb, pb.data(), DWORD(pb.size()), &gb, nullptr) && ga == gb &&
           std::equal(pa.begin(), pa.begin() + ga, pb.begin());
    // Zero bytes is the end of the first file. If the second still had data, the counts differed
    // and same is already false; if both ended, it stays true.
    if (ga == 0) break;
  }
  if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  return same;
}

// The peak of committed memory over the whole life of the process, so it never falls between two
// calls. Answers 0 when the query fails.
double PeakMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return double(counters.PeakPagefileUsage) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  int megabytes = 500;
  if (argc > 1) megabytes = std::atoi(argv[1]);
  else if (const char* size = std::getenv("LV_BENCH_SIZE")) megabytes = std::atoi(size);
  // Text that is not a number becomes 0 in atoi and is refused here too.
  if (megabytes < 1 || megabytes > 505) Fail("the size is 1 to 505 megabytes");
  char tmp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tmp);
  const std::string root = std::string(tmp) + "lv_backup_bench" + std::to_string(GetCurrentProcessId());
  RemoveTree(root);
  CreateDirectoryA(root.c_str(), nullptr);
  g_data = root + "\\DATA";
  CreateDirectoryA(g_data.c_str(), nullptr);
  const uint64_t total = uint64_t(megabytes) << 20;
  // The sizes add up to total exactly: the third table takes what integer division leaves, less
  // the 4096 bytes of the two small files. For 1 MB they are 629145, 314572, 100763, 3000 and
  // 1096, together 1048576.
  const struct {
    const char* name;
    uint64_t size;
  } files[] = {{"PROVOD.DB", total * 6 / 10}, {"HOZOP.DB", total * 3 / 10},
               {"PLSCET.DB", total - total * 6 / 10 - total * 3 / 10 - 4096}, {"LVW.DCF", 3000}, {"PLOST.DB", 1096}};
  for (size_t i = 0; i < std::size(files); ++i) WriteSample(g_data + "\\" + files[i].name, files[i].size, uint32_t(i + 1));
  std::printf("data folder: %d MB in %zu files\n", megabytes, std::size(files));

  // The plain copy is the yardstick: its time divides both the backup's and the restore's below.
  const std::string plain = root + "\\PLAIN";
  CreateDirectoryA(plain.c_str(), nullptr);
  double started = Now();
  for (const auto& file : files)
    if (!CopyFileA((g_data + "\\" + file.name).c_str(), (plain + "\\" + file.name).c_str(), FALSE))
      Fail("plain copy");
  const double plainCopy = Now() - started;
  RemoveTree(plain);

  HMODULE module = LoadLibraryA((ProgramFolder() + "\\lvsafe8.dll").c_str());
  if (!module) Fail("lvsafe8.dll beside the benchmark");
  using Dispatch = int(WINAPI*)(int, HWND, uint32_t, BkValueCallback, BkHelpCallback);
  using LastError = int(WINAPI*)(int, char*, int);
  auto dispatch = reinterpret_cast<Dispatch>(reinterpret_cast<void*>(GetProcAddress(module, "bkDispatch")));
  auto lastError = reinterpret_cast<LastError>(reinterpret_cast<void*>(GetProcAddress(module, "bkLastError")));
  if (!dispatch || !lastError) Fail("the module's entries");
  // Read after the samples and the plain copy, so their own peak is already in the first figure.
  const double peakBefore = PeakMegabytes();
  started = Now();
  const int result = dispatch(1, nullptr, 0, &Value, nullptr);
  const double backup = Now() - started;
  if (result != 0) {
    char line[512] = {};
    lastError(0, line, sizeof line);
    Fail("the backup answered " + std::to_string(result) + ": " + line);
  }
  WIN32_FIND_DATAA found{};
  // The module picks the archive's name, so it is looked up by pattern. The data folder is new, so
  // no archive of an earlier run can match.
  HANDLE search = FindFirstFileA((g_data + "\\BACKUP\\*.zip").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) Fail("no archive written");
  FindClose(search);
  const std::string archive = g_data + "\\BACKUP\\" + found.cFileName;

  const std::string staging = root + "\\STAGED";
  CreateDirectoryA(staging.c_str(), nullptr);
  started = Now();
  // The extraction is called directly, not through the loaded module.
  const TArchiveFileOutcome outcome =
      ExtractArchive(archive, kMaxArchiveBytes, staging, [](const std::string&) { return true; });
  const double restore = Now() - started;
  if (outcome.Result != TArchiveFileOutcome::kDone)
    Fail("the restore's extraction failed on " + outcome.File + " " + outcome.Detail);
  // Read before the comparison, whose two 1 MB buffers would otherwise count.
  const double peakAfter = PeakMegabytes();
  for (const auto& file : files)
    if (!SameFiles(g_data + "\\" + file.name, staging + "\\" + file.name)) Fail(std::string("differs: ") + file.name);
  FreeLibrary(module);
  RemoveTree(root);
  std::printf("backup of %d MB: ratio %.2f to a plain copy\n", megabytes, backup / plainCopy);
  std::printf("restore staging of %d MB: ratio %.2f to a plain copy\n", megabytes, restore / plainCopy);
  std::printf("peak memory: %.0f MB before, %.0f MB after backup and restore\n", peakBefore, peakAfter);
  return 0;
}
