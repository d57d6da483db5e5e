/*
 * Packs named files of a folder into a stored zip and unpacks such a zip, with the zip format
 * itself left to the writer and reader of stored_zip.h. TFileSink and TFileSource give these two a
 * file handle to work on. Writing goes to a partial file that takes the archive's name only after
 * it is finished, flushed and closed. Extraction reads the directory first, then copies the wanted
 * members one after another and keeps a list of what it created, so that a failure can undo it.
 * System error codes are picked up by Failed right after the failing call.
 */
#include "outside/lvsafe8/archive_files.h"

#include <algorithm>

#include "outside/lvsafe8/stored_zip.h"

namespace {

// One mebibyte: the size of the copy buffer and the most that a single ReadFile or WriteFile call
// is asked for.
constexpr DWORD kPiece = 1u << 20;

// A handle closed however the holder ends.
class THandle {
 public:
  explicit THandle(HANDLE handle) : handle_(handle) {}
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  ~THandle() { Close(); }
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // An empty holder counts as closed, so the destructor does nothing after an explicit Close. The
  // result matters to the writers, which treat a failed close as a failed write.
  bool Close() {
    const bool closed = !Valid() || CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

HANDLE OpenForReading(const std::string& path) {
  // The program may hold the file open meanwhile.
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

HANDLE CreateForWriting(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD length = DWORD(std::min<size_t>(bytes.size(), kPiece));
    DWORD written = 0;
    // A write that succeeds with no bytes counts as a failure, as the loop would otherwise never
    // end.
    if (!WriteFile(file, bytes.data(), length, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool SeekTo(HANDLE file, uint64_t at) {
  LARGE_INTEGER position;
  position.QuadPart = LONGLONG(at);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// Keeps size_ as the logical end of the file. Only Append moves it; Patch overwrites bytes already
// written and then seeks back to the end, without which the next Append would land in the middle
// of the archive.
class TFileSink : public TZipSink {
 public:
  explicit TFileSink(HANDLE file) : file_(file) {}
  bool Append(std::string_view bytes) override {
    if (!WriteAll(file_, bytes)) return false;
    size_ += bytes.size();
    return true;
  }
  bool Patch(uint64_t at, std::string_view bytes) override {
    return SeekTo(file_, at) && WriteAll(file_, bytes) && SeekTo(file_, size_);
  }
  uint64_t Size() const override { return size_; }

 private:
  HANDLE file_;
  uint64_t size_ = 0;
};

class TFileSource : public TZipSource {
 public:
  TFileSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t at, size_t length, std::string& out) override {
    // Written as a subtraction so that at + length cannot overflow. With size 100 and at 90, a
    // length of 20 exceeds the remaining 10 and is refused.
    if (at > size_ || length > size_ - at || !SeekTo(file_, at)) return false;
    out.resize(length);
    for (size_t done = 0; done < length;) {
      DWORD got = 0;
      const DWORD wanted = DWORD(std::min<size_t>(length - done, kPiece));
      if (!ReadFile(file_, out.data() + done, wanted, &got, nullptr) || got == 0) return false;
      done += got;
    }
    return true;
  }

 private:
  HANDLE file_;
  uint64_t size_;
};

// Reads the thread's last error, so it must be called before any other system call can replace it.
TArchiveFileOutcome Failed(TArchiveFileOutcome::TResult result, const std::string& file) {
  TArchiveFileOutcome outcome;
  outcome.Result = result;
  outcome.File = file;
  outcome.Error = GetLastError();
  return outcome;
}

}  // namespace

TArchiveFileOutcome WriteFolderArchive(const std::string& folder, const std::vector<std::string>& names,
                                       const std::string& archive, uint64_t limit) {
  const std::string partial = archive + ".part";
  THandle out(CreateForWriting(partial));
  if (!out.Valid()) return Failed(TArchiveFileOutcome::kWriteFailed, archive);
  TFileSink sink(out.Get());
  TStoredZipWriter writer(sink);
  // The outcome is built before the body runs, so Close and DeleteFileA cannot disturb its error
  // code. The file is closed first because it was opened without sharing and could not be deleted
  // while held.
  auto abandon = [&](TArchiveFileOutcome outcome) {
    out.Close();
    DeleteFileA(partial.c_str());
    return outcome;
  };
  auto tooLarge = [&] {
    TArchiveFileOutcome outcome;
    outcome.Result = TArchiveFileOutcome::kTooLarge;
    outcome.Size = sink.Size();
    return abandon(outcome);
  };
  std::string piece(kPiece, '\0');
  for (const std::string& name : names) {
    THandle in(OpenForReading(folder + "\\" + name));
    if (!in.Valid()) return abandon(Failed(TArchiveFileOutcome::kReadFailed, name));
    if (!writer.BeginMember(name)) return abandon(Failed(TArchiveFileOutcome::kWriteFailed, archive));
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(in.Get(), piece.data(), kPiece, &got, nullptr))
        return abandon(Failed(TArchiveFileOutcome::kReadFailed, name));
      if (got == 0) break;
      // Tested before the piece is written, so member data never takes the partial file past the
      // limit. The zip's own records are not counted here, hence the second test after Finish.
      if (sink.Size() + got > limit) return tooLarge();
      if (!writer.AddData(std::string_view(piece.data(), got)))
        return abandon(Failed(TArchiveFileOutcome::kWriteFailed, archive));
    }
    if (!writer.EndMember()) return abandon(Failed(TArchiveFileOutcome::kWriteFailed, archive));
  }
  if (!writer.Finish() || !FlushFileBuffers(out.Get()))
    return abandon(Failed(TArchiveFileOutcome::kWriteFailed, archive));
  if (sink.Size() > limit) return tooLarge();
  // The rename needs the handle closed, and an existing archive of that name is replaced only at
  // this point.
  if (!out.Close() || !MoveFileExA(partial.c_str(), archive.c_str(), MOVEFILE_REPLACE_EXISTING))
    return abandon(Failed(TArchiveFileOutcome::kWriteFailed, archive));
  return {};
}

TArchiveFileOutcome ExtractArchive(const std::string& archive, uint64_t limit, const std::string& folder,
                                   const std::function<bool(const std::string&)>& wanted) {
  THandle in(OpenForReading(archive));
  LARGE_INTEGER size{};
  if (!in.Valid() || !GetFileSizeEx(in.Get(), &size)) return Failed(TArchiveFileOutcome::kReadFailed, archive);
  if (uint64_t(size.QuadPart) > limit) {
    TArchiveFileOutcome outcome;
    outcome.Result = TArchiveFileOutcome::kTooLarge;
    outcome.Size = uint64_t(size.QuadPart);
    return outcome;
  }
  TFileSource source(in.Get(), uint64_t(size.QuadPart));
  std::vector<TZipEntry> entries;
  TArchiveFileOutcome outcome;
  if (!ReadStoredZipDirectory(source, entries, outcome.Detail)) {
    outcome.Result = TArchiveFileOutcome::kDamaged;
    outcome.File = archive;
    return outcome;
  }
  std::vector<std::string> written;
  auto undo = [&](TArchiveFileOutcome failed) {
    for (const std::string& name : written) DeleteFileA((folder + "\\" + name).c_str());
    return failed;
  };
  for (const TZipEntry& entry : entries) {
    if (!wanted(entry.Name)) continue;
    const std::string path = folder + "\\" + entry.Name;
    THandle out(CreateForWriting(path));
    if (!out.Valid()) return undo(Failed(TArchiveFileOutcome::kWriteFailed, entry.Name));
    // Listed only once the file has been created, so undo does not delete a file that could not be
    // opened for writing.
    written.push_back(entry.Name);
    bool writeFailed = false;
    std::string reason;
    // The callback notes its own failure in writeFailed, which is how a full disk is told apart
    // from a damaged member.
    const bool copied = ReadStoredZipMember(
        source, entry, [&](std::string_view piece) { return !(writeFailed = !WriteAll(out.Get(), piece)); }, reason);
    writeFailed = writeFailed || (copied && !FlushFileBuffers(out.Get()));
    // Closed before anything written is removed again.
    const DWORD error = GetLastError();
    writeFailed = !out.Close() || writeFailed;
    // Tested before copied, so that a write failure is not reported as a damaged archive. The
    // saved code is put back because Close and Failed both deal with the last error.
    if (writeFailed) {
      SetLastError(error);
      return undo(Failed(TArchiveFileOutcome::kWriteFailed, entry.Name));
    }
    if (!copied) {
      TArchiveFileOutcome damaged;
      damaged.Result = TArchiveFileOutcome::kDamaged;
      damaged.File = archive;
      damaged.Detail = reason;
      return undo(damaged);
    }
  }
  return {};
}
