// The viewer's whole path for a selected file: the archive probe, then the loaders in their
// order (cel, IMAG, stream), a few frames of a stream, and the picture encoded as BMP.
#include "show/show_file.h"
#include "formats/bmp_writer.h"
#include "fuzz_support.h"
#include "viewer_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WriteInput(data, size, "input.bin");
  lanternfish::ViewerState viewer;
  lanternfish::ResetBigArchive(viewer.archive);
  lanternfish::ProbeBigArchive(viewer.archive, path);
  const lanternfish::ShowResult shown = lanternfish::ShowFile(viewer, path);
  if (shown.kind == lanternfish::ShownKind::Stream) {
    for (int i = 0; i < 4; ++i) (void)lanternfish::NextFrame(viewer.stream, viewer.picture);
  }
  if (shown.shown()) (void)lanternfish::EncodeBmp(viewer.picture);
  lanternfish::CloseStream(viewer.stream);
  return 0;
}
