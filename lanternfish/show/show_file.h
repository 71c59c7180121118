// What the viewer shows for a file, without the window: the loaders tried in their fixed order
// (cel, then IMAG or banner, then stream, then a disc's banner screen) on the one picture and the
// states held between files.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/big_archive.h"
#include "formats/cel.h"
#include "formats/imag.h"
#include "formats/picture.h"
#include "io/byte_source.h"
#include "io/result.h"
#include "show/path_loaders.h"
#include "stream/stream.h"

namespace lanternfish {

// Everything the viewer keeps between files: one of each.
struct ViewerState {
  CurrentPicture picture;
  CelState cel;
  StreamState stream;
  BigArchiveState archive;
};

enum class ShownKind : int { Nothing = 0, Cel = 1, Imag = 2, Banner = 3, Stream = 4 };

// What ShowFile recognised, with the codes of the loaders it tried (a loader not reached keeps
// its code's default and its tried flag false).
struct ShowResult {
  ShownKind kind = ShownKind::Nothing;
  CelResult celCode = CelResult::CannotOpen;
  DecodeCelResult decodeCode = DecodeCelResult::Decoded;
  bool celUnsupportedDepth = false;  // a cel of DepthCode 0 or 7 ended the dispatch
  bool imagTried = false;
  ImagResult imagCode = ImagResult::CannotOpen;
  bool streamTried = false;
  OpenStreamCode streamCode = OpenStreamCode::CannotOpen;
  // Why the file could not be read, when the cel loader could not read it (celCode CannotOpen or
  // TooLong): "no such file", "longer than 100000000 bytes", "cut short: 10 of 80 bytes", ...
  std::optional<Failure> unread;

  bool shown() const { return kind != ShownKind::Nothing; }
  // 0 when a picture is there to draw, 1 when not.
  int code() const { return shown() ? 0 : 1; }
};

// Releases the previous file's pixels, closes an open stream and tries the loaders in order.
ShowResult ShowFile(ViewerState& viewer, const std::string& path);
// The same for a file opened already, or the reason it could not be opened.
ShowResult ShowSource(ViewerState& viewer, const Result<std::shared_ptr<const ByteSource>>& opened);

// The display name of a kind: "nothing", "cel", "IMAG", "banner", "stream".
const char* ShownKindName(ShownKind kind);

}  // namespace lanternfish
