#include "core/source_files.h"

#include "core/run.h"
#include "core/warning.h"

namespace trackloom {

namespace {

// A family or packet file is read once per run; one that cannot be read whole is used as far as
// it was read.
const FileBytes* LoadOnce(const std::string& path, LoadedFile& file) {
  if (!file.attempted) {
    file.attempted = true;
    const FileBytes::ReadResult result = file.bytes.read(path);
    file.present = result.opened;
    if (result.opened && !result.complete) {
      WarnAt(path, file.bytes.size(), "cannot read the rest of the file");
    }
  }
  return file.present ? &file.bytes : nullptr;
}

}  // namespace

std::string FamilyFileName(const Run& run) {
  return run.TrackFolder + run.TrackPrefix + "_001.FAM";
}

const FileBytes* FamilyFileBytes(Run& run) {
  return LoadOnce(FamilyFileName(run), run.Textures.family);
}

const FileBytes* PacketFileBytes(Run& run) {
  return LoadOnce(run.PacketFileName, run.Textures.packet);
}

}  // namespace trackloom
