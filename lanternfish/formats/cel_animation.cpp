/*
 * Finds the frames of a file of cels by stepping through its chunks using the size word after each
 * tag, pairing each "PDAT" with the latest "CCB " and "PLUT" seen before it. DecodeCelChunks then
 * rebuilds a one-cel file from a frame's chunks and passes it to the cel loader and decoder.
 */
#include "formats/cel_animation.h"

#include "io/byte_reader.h"

namespace lanternfish {

namespace {

constexpr uint64_t kChunkHeader = 8;

bool IsAnimationChunk(const ByteReader& file, uint64_t at) {
  return file.tagAt(at, "ANIM") || file.tagAt(at, "OFST") || file.tagAt(at, "CCB ") ||
         file.tagAt(at, "PLUT") || file.tagAt(at, "PDAT");
}

// Chunks of the cel file being put together stay on 4-byte boundaries, where the cel loader
// looks for them.
void AppendChunk(std::vector<uint8_t>& to, std::span<const uint8_t> chunk) {
  to.insert(to.end(), chunk.begin(), chunk.end());
  // Pads with zeros to the next multiple of four, so a 10-byte chunk is followed by 2 zero bytes.
  to.resize((to.size() + 3) & ~size_t{3}, 0);
}

}  // namespace

bool StartsLikeCelFile(std::span<const uint8_t> start) {
  return IsAnimationChunk(ByteReader(start), 0);
}

CelAnimation FindCelAnimationFrames(std::span<const uint8_t> bytes) {
  CelAnimation animation;
  const ByteReader file(bytes);
  if (!IsAnimationChunk(file, 0)) return animation;
  animation.animHeader = file.tagAt(0, "ANIM") || file.tagAt(0, "OFST");
  std::span<const uint8_t> ccb;
  std::span<const uint8_t> plut;
  uint64_t at = 0;
  while (file.fits(at, kChunkHeader)) {
    const uint32_t size = file.be32At(at + 4);
    if (size < kChunkHeader) break;  // a size that cannot move on ends the walk
    const std::span<const uint8_t> chunk = file.sub(at, size);
    if (file.tagAt(at, "CCB ")) {
      // A new "CCB " leaves the earlier "PLUT" in place, so later frames can reuse a palette that
      // came before their block.
      ccb = chunk;
    } else if (file.tagAt(at, "PLUT")) {
      plut = chunk;
    } else if (file.tagAt(at, "PDAT") && !ccb.empty()) {
      animation.frames.push_back({ccb, plut, chunk});
    }
    at += size;
  }
  return animation;
}

CelFrameResult DecodeCelChunks(CelState& cel, CurrentPicture& picture,
                               const CelFrameChunks& chunks) {
  FileImage image;
  AppendChunk(image.bytes, chunks.ccb);
  if (!chunks.plut.empty()) AppendChunk(image.bytes, chunks.plut);
  image.bytes.insert(image.bytes.end(), chunks.pdat.begin(), chunks.pdat.end());
  // The length is the rebuilt file's true size; the 64 zero bytes added after it are slack outside
  // the cel.
  image.length = image.bytes.size();
  image.bytes.resize(image.length + 64, 0);
  if (LoadCelImage(cel, picture, image) != CelResult::Loaded) return CelFrameResult::NotLoaded;
  // Checked before decoding so that DepthCode 0 or 7 gets its own result instead of NotLoaded.
  if (CelBitsPerPixel(cel.depthCode()) == 0) return CelFrameResult::UnsupportedDepth;
  if (DecodeCel(cel, picture) != DecodeCelResult::Decoded) return CelFrameResult::NotLoaded;
  return CelFrameResult::Decoded;
}

}  // namespace lanternfish
