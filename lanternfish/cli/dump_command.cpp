// "dump SOURCE OUTDIR [--jobs N] [--video mp4|mkv] [--no-copy] [--force] [--quiet]".
//
// The source's files are listed first, in path order; workers then take them one at a time, each
// with its own ViewerState, and write every output through the atomic writer. When a file is
// done, its index rows are kept in OUTDIR/.lanternfish-dump/PATH.row: a later run skips a file
// whose row is there and whose size and time still match, so a run killed half way and started
// again ends with the same tree. The index is written last, sorted by path, the same whatever
// the number of workers.
#include "cli/dump_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/big_archive.h"
#include "cli/media_commands.h"
#include "cli/media_common.h"
#include "cli/messages.h"
#include "cli/picture_commands.h"
#include "cli/picture_frames.h"
#include "cli/report.h"
#include "disc/opera_disc.h"
#include "formats/cel_animation.h"
#include "io/copy_range.h"
#include "io/output_file.h"
#include "io/platform.h"
#include "locate/read_file.h"
#include "locate/source_path.h"
#include "media/probe.h"
#include "show/show_file.h"
#include "sound/aiff.h"
#include "stream/sound.h"
#include "stream/stream.h"
#include "stream/stream_pictures.h"
#include "stream/stream_timing.h"

namespace lanternfish {

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Where the rows of finished files are kept between runs.
constexpr const char* kStateFolder = ".lanternfish-dump";
constexpr const char* kRowSuffix = ".row";
constexpr const char* kIndexName = "index.csv";
// An archive inside an archive is unpacked in turn, down to this depth; deeper ones (or an
// archive whose entries hold itself) are copied as they are.
constexpr int kMaxArchiveDepth = 4;

// One file of the source: where it sits in the tree and the name its bytes are read by.
struct SourceFile {
  std::string relative;  // '/'-separated, inside the source
  std::string open;      // a path on disk, or IMAGE//PATH naming a file of a disc image
  uint64_t size = 0;
  int64_t stamp = 0;      // the modification time, to tell a changed file on a later run
  bool isSource = false;  // SOURCE itself: the items of a BIG archive go straight to OUTDIR
  // A file of a disc image: its entry, which gives its size.
  const DiscEntry* entry = nullptr;
  // The bytes opened already: the source file itself, opened while the source was examined (or
  // why it could not be), or an item of an archive, within the archive's bytes.
  std::shared_ptr<const ByteSource> opened;
  std::optional<Failure> unopened;
  // The size of the archive an item came from. Only a smaller item is unpacked in turn, so an
  // archive listing itself among its items is not unpacked without end.
  uint64_t enclosing = UINT64_MAX;
};

struct IndexRow {
  std::string path;
  uint64_t size = 0;
  std::string kind;
  std::vector<std::string> outputs;  // relative to OUTDIR
  bool ok = true;
  std::string reason;

  void fail(const std::string& why) {
    if (ok) reason = why;
    ok = false;
  }
};

// ---- index text: comma-separated, a field quoted when it holds a comma, quote or line end.

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JoinOutputs(const std::vector<std::string>& outputs) {
  std::string joined;
  for (const std::string& output : outputs) {
    if (!joined.empty()) joined += ';';
    joined += output;
  }
  return joined;
}

std::string CsvRow(const IndexRow& row) {
  return CsvField(row.path) + "," + std::to_string(row.size) + "," + CsvField(row.kind) + "," +
         CsvField(JoinOutputs(row.outputs)) + "," + (row.ok ? "ok" : "failed") + "," +
         CsvField(row.reason) + "\n";
}

constexpr const char* kIndexHeader = "path,size,kind,outputs,status,reason\n";

// Splits CSV text into records of fields; false when a quoted field never ends.
bool ParseCsv(const std::string& text, std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      records.push_back(std::move(fields));
      fields.assign(1, std::string());
    } else {
      fields.back() += c;
    }
  }
  return !quoted && fields.size() == 1 && fields[0].empty();
}

bool RowOf(const std::vector<std::string>& fields, IndexRow& row) {
  if (fields.size() != 6) return false;
  uint64_t size = 0;
  const std::string& sizeText = fields[1];
  const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size()) return false;
  row.path = fields[0];
  row.size = size;
  row.kind = fields[2];
  row.outputs.clear();
  for (size_t start = 0; !fields[3].empty() && start <= fields[3].size();) {
    const size_t end = std::min(fields[3].find(';', start), fields[3].size());
    row.outputs.push_back(fields[3].substr(start, end - start));
    start = end + 1;
  }
  row.ok = fields[4] == "ok";
  row.reason = fields[5];
  return true;
}

std::string TextOf(const std::string& path) {
  const Result<FileImage> imageRead = ReadFileImage(path, 1 << 26);
  if (!imageRead) return {};
  const FileImage& image = *imageRead;
  return std::string(reinterpret_cast<const char*>(image.bytes.data()), image.length);
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  return WriteFileAtomically(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      &error);
}

std::string Seconds(double seconds) {
  const long long whole = static_cast<long long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

int64_t StampOf(const fs::path& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  return error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

// A temporary file the atomic writer of a killed run left behind: ".NAME.PID.N.part".
bool IsLeftoverPart(const std::string& name) {
  if (name.size() < 8 || name[0] != '.' || !name.ends_with(".part")) return false;
  const std::string stem = name.substr(0, name.size() - 5);
  const size_t counterDot = stem.rfind('.');
  if (counterDot == std::string::npos || counterDot == 0) return false;
  const size_t pidDot = stem.rfind('.', counterDot - 1);
  if (pidDot == std::string::npos || pidDot == 0) return false;
  const auto digits = [&](size_t from, size_t to) {
    return to > from &&
           std::all_of(stem.begin() + static_cast<long>(from), stem.begin() + static_cast<long>(to),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(counterDot + 1, stem.size()) && digits(pidDot + 1, counterDot);
}

class Dump {
 public:
  explicit Dump(DumpOptions options) : options_(std::move(options)), root_(options_.outDir) {}

  int run();

 private:
  bool listSource(std::string& error);
  void listDisc(const fs::path& source, std::shared_ptr<const DiscImage> disc);
  void listFolder(const fs::path& source, const fs::path& folder, const fs::path& outAbsolute);
  void failFolder(const std::string& relative, const std::string& reason);
  void removeLeftovers();
  bool takeFinished(const SourceFile& file, std::vector<IndexRow>& rows) const;
  void keepFinished(const SourceFile& file, const std::vector<IndexRow>& rows);
  void work();
  void progress();
  void drawProgress(bool last);
  void report(const std::vector<IndexRow>& rows);

  std::vector<IndexRow> process(ViewerState& viewer, const SourceFile& file);
  void processFile(ViewerState& viewer, const SourceFile& file, int depth,
                   std::vector<IndexRow>& rows);
  bool unpackArchive(ViewerState& viewer, const SourceFile& file,
                     const std::shared_ptr<const ByteSource>& archive,
                     std::span<const uint8_t> bytes, const std::string& folder, int depth,
                     IndexRow& row, std::vector<IndexRow>& rows);
  void writeStream(const SourceFile& file, std::span<const uint8_t> bytes, bool film, bool carried,
                   const OpenedMedia& media, IndexRow& row);
  void writeFrames(const SourceFile& file, const OpenedMedia& media, IndexRow& row);
  bool copyInBlocks(const SourceFile& file, std::span<const uint8_t> head, const ByteSource& source,
                    IndexRow& row);
  bool writeOutput(const SourceFile& file, const std::string& suffix,
                   std::span<const uint8_t> bytes, IndexRow& row);
  bool claimed(const SourceFile& file, const std::string& output, IndexRow& row) const;
  std::string target(const std::string& relative) const { return (root_ / relative).string(); }
  // What a file's outputs depend on besides its bytes: its size and time, and the options.
  std::string recordHead(const SourceFile& file) const {
    return std::to_string(file.size) + " " + std::to_string(file.stamp) +
           (options_.mkv ? " mkv" : " mp4") + (options_.copy ? " copy" : " no-copy");
  }
  void makeParent(const std::string& relative) const;

  DumpOptions options_;
  fs::path root_;
  std::vector<SourceFile> files_;
  std::set<std::string> sourcePaths_;
  std::vector<size_t> pending_;
  std::vector<std::vector<IndexRow>> results_;
  // A row per folder that could not be read; the files in it are missing from the dump.
  std::vector<IndexRow> folderRows_;
  // The disc image that is the source, whose files are read through it.
  std::shared_ptr<const DiscImage> disc_;
  // The disc reader found entries or directory blocks it could not read.
  bool sourceDamaged_ = false;
  uint64_t totalBytes_ = 0;
  size_t skipped_ = 0;

  std::atomic<size_t> next_{0};
  std::atomic<size_t> filesDone_{0};
  std::atomic<uint64_t> bytesDone_{0};
  std::mutex mutex_;  // guards current_, the stderr lines and finished_
  std::condition_variable changed_;
  std::string current_;
  bool finished_ = false;
  bool showProgress_ = false;
  std::chrono::steady_clock::time_point start_;
};

bool Dump::listSource(std::string& error) {
  const fs::path source(options_.source);
  std::error_code code;
  const fs::file_status status = fs::status(source, code);
  if (code || !fs::exists(status)) {
    error = "no such file or folder";
    return false;
  }
  if (fs::is_directory(status)) {
    // The output folder may lie inside the source: its files are not source files.
    std::error_code sameError;
    const fs::path outAbsolute = fs::weakly_canonical(root_, sameError);
    std::error_code openError;
    if (fs::directory_iterator check(source, openError); openError) {
      error = SystemReason(openError);
      return false;
    }
    listFolder(source, source, outAbsolute);
  } else {
    // The source file opened once: as a disc image, else as the one file dumped.
    Result<OpenedImageFile> opened = OpenImageFile(source.string());
    if (opened && opened->disc) {
      listDisc(source, opened->disc);
    } else if (opened && opened->notDisc.reason == kDiscWithoutRoot) {
      error = opened->notDisc.reason;
      return false;
    } else {
      SourceFile file;
      file.relative = source.filename().string();
      file.open = source.string();
      file.size = fs::file_size(source, code);
      file.stamp = StampOf(source);
      file.isSource = true;
      if (opened) {
        file.opened = opened->file;
      } else {
        file.unopened = opened.failure();
      }
      files_.push_back(std::move(file));
    }
  }
  std::sort(files_.begin(), files_.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.relative < b.relative; });
  for (const SourceFile& file : files_) {
    sourcePaths_.insert(file.relative);
    totalBytes_ += file.size;
  }
  return true;
}

// The files of a folder and of its subfolders, as the recursive walk of the standard library
// finds them (symbolic links to folders are not followed); a folder that cannot be read becomes a
// failed row of its own and the walk goes on.
void Dump::listFolder(const fs::path& source, const fs::path& folder, const fs::path& outAbsolute) {
  std::error_code code;
  std::vector<fs::path> subfolders;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    std::error_code entryError;
    if (it->is_directory(entryError)) {
      if (!it->is_symlink(entryError) &&
          fs::weakly_canonical(it->path(), entryError) != outAbsolute) {
        subfolders.push_back(it->path());
      }
      continue;
    }
    if (!it->is_regular_file(entryError)) continue;
    SourceFile file;
    file.relative = it->path().lexically_relative(source).generic_string();
    file.open = it->path().string();
    file.size = it->file_size(entryError);
    file.stamp = StampOf(it->path());
    files_.push_back(std::move(file));
  }
  if (code) {
    failFolder(folder.lexically_relative(source).generic_string(),
               "cannot read the folder: " + SystemReason(code));
  }
  for (const fs::path& subfolder : subfolders) listFolder(source, subfolder, outAbsolute);
}

void Dump::failFolder(const std::string& relative, const std::string& reason) {
  IndexRow row;
  row.path = relative;
  row.kind = "folder";
  row.fail(reason);
  folderRows_.push_back(std::move(row));
}

// A disc image: its files by their safe paths inside the disc (named IMAGE//PATH), each read
// through the disc opened once.
void Dump::listDisc(const fs::path& source, std::shared_ptr<const DiscImage> opened) {
  disc_ = std::move(opened);
  const DiscImage& disc = *disc_;
  // What the disc reader could not read, or renamed to keep names safe and apart.
  for (const std::string& problem : disc.problems()) {
    std::fprintf(stderr, "lanternfish-cli: dump: %s: %s\n", options_.source.c_str(),
                 problem.c_str());
  }
  sourceDamaged_ = disc.damaged();
  const std::string imagePath = source.lexically_normal().string();
  const int64_t stamp = StampOf(source);
  for (const DiscEntry& entry : disc.entries()) {
    if (entry.directory) {
      if (!entry.readable)
        failFolder(entry.path, "cannot read the folder: it lies outside the image");
      continue;
    }
    SourceFile file;
    file.relative = entry.path;
    file.open = imagePath + "//" + entry.path;
    file.entry = &entry;
    file.size = entry.byteCount;
    file.stamp = stamp;
    files_.push_back(std::move(file));
  }
}

void Dump::removeLeftovers() {
  std::error_code code;
  for (fs::recursive_directory_iterator it(root_, code), end; !code && it != end;
       it.increment(code)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError) && IsLeftoverPart(it->path().filename().string())) {
      fs::remove(it->path(), entryError);
    }
  }
}

std::string RowFileOf(const fs::path& root, const SourceFile& file) {
  return (root / kStateFolder / (file.relative + kRowSuffix)).string();
}

bool Dump::takeFinished(const SourceFile& file, std::vector<IndexRow>& rows) const {
  if (options_.force) return false;
  const std::string text = TextOf(RowFileOf(root_, file));
  const size_t firstLine = text.find('\n');
  if (firstLine == std::string::npos) return false;
  // The first line names the source as it was, and the options it was dumped with.
  if (text.substr(0, firstLine) != recordHead(file)) return false;
  std::vector<std::vector<std::string>> records;
  if (!ParseCsv(text.substr(firstLine + 1), records) || records.empty()) return false;
  for (const std::vector<std::string>& fields : records) {
    IndexRow row;
    if (!RowOf(fields, row)) return false;
    // Only a file whose outputs are all still there counts as done.
    for (const std::string& output : row.outputs) {
      std::error_code error;
      if (!fs::exists(root_ / output, error)) return false;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

void Dump::keepFinished(const SourceFile& file, const std::vector<IndexRow>& rows) {
  std::string text = recordHead(file) + "\n";
  for (const IndexRow& row : rows) text += CsvRow(row);
  const fs::path rowFile(RowFileOf(root_, file));
  std::error_code code;
  fs::create_directories(rowFile.parent_path(), code);
  std::string error;
  // Without the row the file is simply done again by the next run.
  (void)WriteText(rowFile.string(), text, error);
}

void Dump::makeParent(const std::string& relative) const {
  std::error_code code;
  fs::create_directories(fs::path(target(relative)).parent_path(), code);
}

// An output never takes the name of another file of the source: that file's copy or outputs own
// it, whichever worker comes first.
bool Dump::claimed(const SourceFile& file, const std::string& output, IndexRow& row) const {
  // The dump's own files.
  if (output == kIndexName || output == kStateFolder || output.starts_with(kStateFolder + "/"s)) {
    row.fail("the output " + output + " would replace the dump's own " + output);
    return true;
  }
  if (output == file.relative || sourcePaths_.count(output) == 0) return false;
  row.fail("the output " + output + " would replace the file of that name in the source");
  return true;
}

bool Dump::writeOutput(const SourceFile& file, const std::string& suffix,
                       std::span<const uint8_t> bytes, IndexRow& row) {
  const std::string output = file.relative + suffix;
  if (claimed(file, output, row)) return false;
  makeParent(output);
  std::string error;
  if (!WriteFileAtomically(target(output), bytes, &error)) {
    row.fail("cannot write " + output + ": " + error);
    return false;
  }
  row.outputs.push_back(output);
  return true;
}

// The file copied as it is: the head read already from memory, the rest from the source in blocks.
bool Dump::copyInBlocks(const SourceFile& file, std::span<const uint8_t> head,
                        const ByteSource& source, IndexRow& row) {
  if (claimed(file, file.relative, row)) return false;
  makeParent(file.relative);
  PendingFile out(target(file.relative));
  if (!out.open() || !out.write(head)) {
    row.fail("cannot write " + file.relative + ": " + out.error());
    out.discard();
    return false;
  }
  // The copy helper discards the output when a read fails; a failed write leaves its reason.
  if (const Result<void> copied = CopyRange(source, head.size(), source.size() - head.size(), out);
      !copied) {
    row.fail(out.error().empty() ? "cannot read it: " + copied.failure().describe()
                                 : "cannot write " + file.relative + ": " + out.error());
    out.discard();
    return false;
  }
  if (!out.commit()) {
    row.fail("cannot write " + file.relative + ": " + out.error());
    return false;
  }
  row.outputs.push_back(file.relative);
  return true;
}

// What a writer's report says went wrong first, with the number of other problems; the fallback
// when it said nothing.
std::string Reason(const Report& report, const std::string& fallback) {
  const std::vector<std::string>& failures = report.failures();
  if (failures.empty()) return fallback;
  if (failures.size() == 1) return failures.front();
  return failures.front() + " (and " +
         Plural(static_cast<long long>(failures.size() - 1), "other problem", "other problems") +
         ")";
}

// The channel and number of a frame file the frame writer names after a file NAME:
// NAME_fr_K.png, or NAME_ch_C_fr_K.png for pictures a stream carries on several channels (channel
// -1 for the first form); nothing for any other name.
std::optional<std::pair<long long, long long>> FrameNumbers(const std::string& fileName,
                                                            const std::string& name) {
  if (!fileName.starts_with(name) || !fileName.ends_with(".png")) return std::nullopt;
  std::string_view rest(fileName);
  rest = rest.substr(name.size(), rest.size() - name.size() - 4);
  const auto number = [&rest](long long& value) {
    const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (parsed.ec != std::errc() || parsed.ptr == rest.data()) return false;
    rest.remove_prefix(static_cast<size_t>(parsed.ptr - rest.data()));
    return true;
  };
  long long channel = -1;
  long long frame = 0;
  if (rest.starts_with("_ch_")) {
    rest.remove_prefix(4);
    if (!number(channel)) return std::nullopt;
  }
  if (!rest.starts_with("_fr_")) return std::nullopt;
  rest.remove_prefix(4);
  if (!number(frame) || !rest.empty()) return std::nullopt;
  return std::pair{channel, frame};
}

// The frame files of NAME in a folder, by channel and number.
std::vector<std::string> FrameFilesIn(const fs::path& folder, const std::string& name) {
  std::vector<std::pair<std::pair<long long, long long>, std::string>> found;
  std::error_code code;
  for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
    const std::string fileName = it->path().filename().string();
    if (const auto numbers = FrameNumbers(fileName, name)) found.emplace_back(*numbers, fileName);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& entry : found) names.push_back(std::move(entry.second));
  return names;
}

// Every frame of a file of many cels, or the pictures a stream carries, as the frames command
// names them. Frames of an earlier run of a file that has since lost frames are removed first.
void Dump::writeFrames(const SourceFile& file, const OpenedMedia& media, IndexRow& row) {
  const fs::path relative(file.relative);
  const std::string name = relative.filename().string();
  const std::string parent = relative.parent_path().generic_string();
  const std::string prefix = parent.empty() ? std::string() : parent + "/";
  for (const std::string& path : sourcePaths_) {
    if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos &&
        FrameNumbers(path.substr(prefix.size()), name)) {
      row.fail("the frames would replace " + path + " of the source");
      return;
    }
  }
  makeParent(file.relative);
  const fs::path folder = fs::path(target(file.relative)).parent_path();
  for (const std::string& stale : FrameFilesIn(folder, name)) {
    std::error_code error;
    fs::remove(folder / stale, error);
  }
  Report told = Report::Collecting();
  const FrameFiles files{file.open, folder.string(), -1, PictureFileFormat::Png, {}, false};
  int status = media.media ? WriteMediaFrames(files, *media.media, told) : -1;
  if (status < 0)
    status = told.failure(file.open, media.media ? "not a stream" : media.failure.reason);
  // In the frame files' order: by channel, then by number.
  std::vector<std::pair<std::pair<long long, long long>, std::string>> written;
  for (const std::string& path : told.outputs()) {
    const std::string fileName = fs::path(path).filename().string();
    written.emplace_back(FrameNumbers(fileName, name).value_or(std::pair{-1LL, -1LL}), fileName);
  }
  std::sort(written.begin(), written.end());
  for (const auto& entry : written) row.outputs.push_back(prefix + entry.second);
  if (status != 0) row.fail(Reason(told, "not every frame could be decoded and written"));
}

void Dump::writeStream(const SourceFile& file, std::span<const uint8_t> bytes, bool film,
                       bool carried, const OpenedMedia& media, IndexRow& row) {
  // The movie of a film, or of the pictures a stream without one carries, as video writes it.
  if (film || carried) {
    if (!MovieExportBuiltIn()) {
      row.reason = "no movie: this build has no video export";
    } else {
      const std::string output = file.relative + (options_.mkv ? ".mkv" : ".mp4");
      if (!claimed(file, output, row)) {
        makeParent(output);
        Report told = Report::Collecting();
        const int status =
            WriteVideo(media, target(output), TrackChoice{}, std::nullopt, false, told);
        const bool written = !told.outputs().empty();
        if (written) row.outputs.push_back(output);
        if (status != 0) {
          row.fail(written ? "the movie was written, but " + Reason(told, "its sound was not")
                           : "the movie could not be written: " + Reason(told, "no reason given"));
        }
      }
    }
  }
  // Every sound track as its own WAV file, named by its channel.
  const StreamContents contents = FindStreamContents(bytes);
  for (const StreamSoundChannel& track : contents.tracks) {
    SoundTrack sound;
    std::string message;
    if (DecodeSoundTrack(bytes, track, sound, message) != SoundResult::Ok) {
      row.fail(message);
      continue;
    }
    const std::vector<uint8_t> wav = WavFile(sound);
    if (sound.samples.empty() || wav.empty()) {
      row.fail("sound track " + std::to_string(track.channel) + " holds no samples to write");
      continue;
    }
    writeOutput(file, ".track-" + std::to_string(track.channel) + ".wav", wav, row);
  }
  if (carried) writeFrames(file, media, row);
}

bool Dump::unpackArchive(ViewerState& viewer, const SourceFile& file,
                         const std::shared_ptr<const ByteSource>& archive,
                         std::span<const uint8_t> bytes, const std::string& folder, int depth,
                         IndexRow& row, std::vector<IndexRow>& rows) {
  // The items are taken now: dumping them in turn probes other files with the same state.
  std::vector<archdata> items;
  for (size_t i = 0; i < viewer.archive.items.Count(); ++i)
    items.push_back(viewer.archive.items[i]);
  std::vector<SourceFile> unpacked;
  for (const archdata& item : items) {
    const std::string relative = folder.empty() ? item.name : folder + "/" + item.name;
    if (claimed(file, relative, row)) continue;
    // The offset is stored signed; an item running past the archive's end is cut where it ends.
    const uint64_t offset = std::min<uint64_t>(static_cast<uint32_t>(item.offset), bytes.size());
    const std::span<const uint8_t> itemBytes =
        bytes.subspan(offset, std::min<uint64_t>(item.size, bytes.size() - offset));
    makeParent(relative);
    std::string error;
    if (!WriteFileAtomically(target(relative), itemBytes, &error)) {
      row.fail("cannot write " + relative + ": " + error);
      continue;
    }
    row.outputs.push_back(relative);
    // The directory item is the archive's own table, not a file of it.
    if (item.kind == 0) continue;
    SourceFile inner;
    inner.relative = relative;
    inner.open = target(relative);
    inner.size = itemBytes.size();
    inner.enclosing = bytes.size();
    // The item is dumped from the archive's bytes in memory, not read back from its copy.
    inner.opened = SliceSource(archive, offset, itemBytes.size());
    unpacked.push_back(std::move(inner));
  }
  for (const SourceFile& inner : unpacked) processFile(viewer, inner, depth + 1, rows);
  return true;
}

void Dump::processFile(ViewerState& viewer, const SourceFile& file, int depth,
                       std::vector<IndexRow>& rows) {
  IndexRow row;
  row.path = file.relative;
  row.size = file.size;
  row.kind = "other";
  // An item of an archive already lies in the output tree.
  const bool inOutput = depth > 0;

  std::shared_ptr<const ByteSource> source = file.opened;
  std::optional<Failure> unopened = file.unopened;
  if (file.entry != nullptr) {
    source = disc_->openFile(*file.entry);
    if (!source) unopened = Fail("lies outside the disc image");
  } else if (!source && !unopened) {
    Result<std::unique_ptr<ByteSource>> opened = OpenSource(file.open);
    if (opened) {
      source = std::move(*opened);
    } else {
      unopened = opened.failure();
    }
  }
  if (!source) {
    row.fail("cannot open: " + unopened->reason);
    rows.push_back(std::move(row));
    return;
  }
  row.size = source->size();
  // A file the image ends inside: what there is of it is dumped, and the row says what is missing.
  if (file.entry != nullptr && row.size < file.size) {
    row.fail("cut short: " + std::to_string(row.size) + " of " + std::to_string(file.size) +
             " bytes");
  }
  // The file is read once, as the media core reads it: whole, or its head alone for a disc image,
  // a file longer than any kind, and a file longer than any picture that begins like none of the
  // longer kinds. A BIG archive is taken whole after all: its items are dumped in turn from the
  // same bytes.
  Result<std::vector<uint8_t>> read = ReadProbeBytes(*source);
  if (read && read->size() < row.size && row.size <= kMaxStreamFileLength &&
      Probe({*read, row.size}) == MediaKind::BigArchive) {
    if (Result<void> rest = ReadRestOfSource(*source, *read); !rest) read = rest.failure();
  }
  if (!read) {
    row.fail("cannot read it whole: " + read.failure().describe());
    rows.push_back(std::move(row));
    return;
  }
  const auto held = std::make_shared<const std::vector<uint8_t>>(std::move(*read));
  const std::span<const uint8_t> bytes(*held);
  // Every step below reads these bytes, never the file again.
  const std::shared_ptr<const ByteSource> inMemory = MemorySource(held);
  // The frame and movie writers take the file as media over the same bytes, opened when needed.
  std::optional<OpenedMedia> media;
  const auto opened = [&]() -> const OpenedMedia& {
    if (!media) media = OpenMediaOf(source, file.open, held);
    return *media;
  };

  // A file read in part is of no kind dumped here: it is copied as it is, its head from memory.
  if (bytes.size() < row.size) {
    if (inOutput) {
      row.outputs.push_back(file.relative);
    } else if (options_.copy) {
      copyInBlocks(file, bytes, *source, row);
    }
    rows.push_back(std::move(row));
    return;
  }

  if (IsAiff(bytes)) {
    row.kind = "sound file";
    AiffInfo info;
    SoundTrack sound;
    std::string message;
    if (DecodeAiff(bytes, info, sound, message) != AiffResult::Ok) {
      row.fail(message);
    } else if (sound.samples.empty()) {
      row.fail("the sound file holds no samples");
    } else {
      writeOutput(file, ".wav", WavFile(sound.sampleRate, sound.channels, sound.samples), row);
      if (!sound.warnings.empty()) row.fail(sound.warnings.front());
    }
    rows.push_back(std::move(row));
    return;
  }

  // The directory of an archive must agree with the file's length, which no picture or stream
  // does by chance; a picture the viewer finds inside an archive is dumped as its item.
  if (depth < kMaxArchiveDepth && row.size < file.enclosing) {
    ResetBigArchive(viewer.archive);
    ReadBigArchive(viewer.archive, *inMemory, fs::path(file.open).filename().string());
    if (viewer.archive.ready) {
      row.kind = "BIG archive";
      // The items go to a folder of the archive's name, which an unpacked item that is itself an
      // archive gives up its place to.
      const std::string folder = file.isSource ? std::string() : file.relative;
      if (inOutput) {
        std::error_code error;
        fs::remove(target(file.relative), error);
      }
      const size_t at = rows.size();
      rows.push_back(IndexRow{});
      unpackArchive(viewer, file, inMemory, bytes, folder, depth, row, rows);
      rows[at] = std::move(row);
      return;
    }
  }

  // A file of many cels, or a cel animation: every frame. A single cel is a picture.
  const CelAnimation animation = FindCelAnimationFrames(bytes);
  if (animation.frames.size() > 1 || (animation.frames.size() == 1 && animation.animHeader)) {
    row.kind = "cel animation";
    writeFrames(file, opened(), row);
    rows.push_back(std::move(row));
    return;
  }

  const ShowResult shown = ShowSource(viewer, inMemory);
  CloseStream(viewer.stream);
  if (shown.kind == ShownKind::Cel || shown.kind == ShownKind::Imag ||
      shown.kind == ShownKind::Banner) {
    row.kind = ShownKindName(shown.kind);
    const std::string output = file.relative + ".png";
    if (!claimed(file, output, row)) {
      makeParent(output);
      std::string error;
      if (WritePictureFile(viewer.picture, target(output), PictureFileFormat::Png, error)) {
        row.outputs.push_back(output);
      } else {
        row.fail("cannot write " + output + ": " + error);
      }
    }
    rows.push_back(std::move(row));
    return;
  }
  // A film's stream gives its movie; the pictures another stream carries give frames and a
  // movie of them; any stream gives its sound tracks.
  const bool film = shown.kind == ShownKind::Stream;
  const bool streamLike = film || StartsLikeStream(bytes);
  const bool carried = streamLike && !film && !StreamPictureChannels(bytes).empty();
  if (film || carried || (streamLike && !FindStreamContents(bytes).tracks.empty())) {
    row.kind = "stream";
    writeStream(file, bytes, film, carried, opened(), row);
    rows.push_back(std::move(row));
    return;
  }

  if (inOutput) {
    row.outputs.push_back(file.relative);
  } else if (options_.copy) {
    writeOutput(file, "", bytes, row);
  }
  rows.push_back(std::move(row));
}

std::vector<IndexRow> Dump::process(ViewerState& viewer, const SourceFile& file) {
  std::vector<IndexRow> rows;
  processFile(viewer, file, 0, rows);
  return rows;
}

void Dump::report(const std::vector<IndexRow>& rows) {
  for (const IndexRow& row : rows) {
    if (row.ok) continue;
    const std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "%slanternfish-cli: dump: %s: %s\n", showProgress_ ? "\r\033[K" : "",
                 row.path.c_str(), row.reason.c_str());
  }
}

void Dump::work() {
  ViewerState viewer;
  for (;;) {
    const size_t slot = next_.fetch_add(1);
    if (slot >= pending_.size()) break;
    const SourceFile& file = files_[pending_[slot]];
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      current_ = file.relative;
    }
    std::vector<IndexRow> rows = process(viewer, file);
    keepFinished(file, rows);
    report(rows);
    results_[pending_[slot]] = std::move(rows);
    bytesDone_ += file.size;
    ++filesDone_;
  }
}

void Dump::drawProgress(bool last) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const uint64_t done = bytesDone_.load();
  std::string left = "--:--";
  if (done > 0 && totalBytes_ >= done) {
    left = Seconds(elapsed * static_cast<double>(totalBytes_ - done) / static_cast<double>(done));
  }
  std::string current = last ? std::string() : current_;
  if (current.size() > 40) current = "..." + current.substr(current.size() - 37);
  std::fprintf(stderr, "\r\033[K%zu/%zu files, %.1f/%.1f MiB, %s elapsed, %s left  %s",
               filesDone_.load() + skipped_, files_.size(), static_cast<double>(done) / 1048576.0,
               static_cast<double>(totalBytes_) / 1048576.0, Seconds(elapsed).c_str(), left.c_str(),
               current.c_str());
  if (last) std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void Dump::progress() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!finished_) {
    drawProgress(false);
    changed_.wait_for(lock, std::chrono::milliseconds(250));
  }
  drawProgress(true);
}

int Dump::run() {
  start_ = std::chrono::steady_clock::now();
  std::string error;
  if (!listSource(error)) {
    std::fprintf(stderr, "lanternfish-cli: dump: %s: %s\n", options_.source.c_str(), error.c_str());
    return 1;
  }
  std::error_code code;
  fs::create_directories(root_, code);
  if (!fs::is_directory(root_, code)) {
    std::fprintf(stderr, "lanternfish-cli: dump: cannot make the folder %s\n",
                 options_.outDir.c_str());
    return 1;
  }
  removeLeftovers();
  report(folderRows_);

  results_.resize(files_.size());
  for (size_t i = 0; i < files_.size(); ++i) {
    if (takeFinished(files_[i], results_[i])) {
      ++skipped_;
      totalBytes_ -= files_[i].size;
    } else {
      results_[i].clear();
      pending_.push_back(i);
    }
  }

  // The largest files first: a movie started last would keep one worker busy while the others
  // wait. The index does not depend on the order.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [this](size_t a, size_t b) { return files_[a].size > files_[b].size; });

  showProgress_ = !options_.quiet && platform::IsTerminal(2);
  {
    const unsigned jobs =
        std::max(1u, std::min<unsigned>(options_.jobs, static_cast<unsigned>(pending_.size())));
    std::thread drawer;
    if (showProgress_) drawer = std::thread([this] { progress(); });
    std::vector<std::thread> workers;
    for (unsigned j = 1; j < jobs; ++j) workers.emplace_back([this] { work(); });
    work();
    for (std::thread& worker : workers) worker.join();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    changed_.notify_all();
    if (drawer.joinable()) drawer.join();
  }

  // The index: every row, sorted by path.
  std::vector<const IndexRow*> rows;
  for (const std::vector<IndexRow>& fileRows : results_) {
    for (const IndexRow& row : fileRows) rows.push_back(&row);
  }
  for (const IndexRow& row : folderRows_) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(),
            [](const IndexRow* a, const IndexRow* b) { return a->path < b->path; });
  std::string index = kIndexHeader;
  std::map<std::string, size_t> kinds;
  size_t outputs = 0;
  size_t failed = 0;
  for (const IndexRow* row : rows) {
    index += CsvRow(*row);
    ++kinds[row->kind];
    outputs += row->outputs.size();
    if (!row->ok) ++failed;
  }
  bool indexWritten = WriteText(target(kIndexName), index, error);
  if (!indexWritten) {
    std::fprintf(stderr, "lanternfish-cli: dump: cannot write %s: %s\n", target(kIndexName).c_str(),
                 error.c_str());
  }

  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string items = rows.size() == files_.size() ? std::string()
                                                         : " (" + std::to_string(rows.size()) +
                                                               " with the items of archives)";
  std::printf("%s: %zu files%s dumped into %s in %.1f s\n", options_.source.c_str(), files_.size(),
              items.c_str(), options_.outDir.c_str(), elapsed);
  std::string byKind;
  for (const auto& [kind, count] : kinds) {
    byKind += (byKind.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
  }
  std::printf("  by kind: %s\n", byKind.empty() ? "none" : byKind.c_str());
  std::printf("  outputs: %zu; %zu files done in this run, %zu skipped as done by an earlier run\n",
              outputs, pending_.size(), skipped_);
  std::printf("  failed: %zu%s\n", failed, failed > 0 ? " (the reasons are in index.csv)" : "");
  return failed > 0 || sourceDamaged_ || !indexWritten ? 1 : 0;
}

}  // namespace

int RunDump(DumpOptions options) {
  if (options.jobs == 0) options.jobs = std::max(1u, std::thread::hardware_concurrency());
  Dump dump(std::move(options));
  return dump.run();
}

}  // namespace lanternfish
