/*
 * Builds named sample byte strings from the recipe builders: IMAG layout variants, files of cel
 * animation, and streams that carry pictures as chunks. Each sample comes from a recipe passed to
 * the matching Build function and is pushed with its name. The stream samples join chunk byte
 * vectors in the order a reader meets them: a control chunk first, then animation headers and
 * control blocks, then frame chunks, with a larger file split by JoinChunks spliced in among them.
 */
#include "support/carried_samples.h"

#include "support/anim_builder.h"
#include "support/imag_builder.h"
#include "support/imag_variant_builder.h"
#include "support/stream_picture_builder.h"

namespace support {

namespace {

// A 4-bit coded cel of 6 x 3 pixels whose values run through the palette from start.
CelRecipe Gradient(int start, bool withPalette) {
  CelRecipe cel;
  cel.width = 6;
  cel.height = 3;
  cel.bitsPerPixel = 4;
  // Values wrap modulo 16 so each fits the 4-bit depth; start 5 gives 5, 6, …, 15, 0, 1, … across
  // the 18 pixels of 6 x 3.
  for (int i = 0; i < 18; ++i) cel.values.push_back((start + i) % 16);
  if (withPalette) {
    // The palette has 32 entries, and start is added so that cels with different starts get
    // different palettes; c=1 with start 3 gives 0x0424.
    for (uint16_t c = 0; c < 32; ++c)
      cel.palette.push_back(static_cast<uint16_t>(c * 0x0421 + start));
  }
  return cel;
}

}  // namespace

std::vector<NamedSample> ImagVariantSamples() {
  std::vector<NamedSample> samples;
  ImagVariantRecipe tables;
  tables.width = 4;
  tables.height = 4;
  // 4 x 4 pixels at two bytes each; i*29 truncated to a byte keeps neighbouring bytes different.
  tables.pixelBytes.assign(4 * 4 * 2, 0);
  for (size_t i = 0; i < tables.pixelBytes.size(); ++i)
    tables.pixelBytes[i] = static_cast<uint8_t>(i * 29);
  // Each row gets one line-table entry, and the row number changes two of the second colour word's
  // arguments, so no two rows share an entry.
  for (uint32_t row = 0; row < 4; ++row) {
    tables.lineEntries.push_back({LineColourWord(0, row, 0x10, 0x20, 0x30),
                                  LineColourWord(row & 3, 31 - row, 0xF0, 0x80, 0x08), 0xE0102030u,
                                  0xC0000001u});
  }
  samples.push_back({"imag-line-tables", BuildImagVariant(tables)});

  ImagVariantRecipe wide;
  wide.width = 3;
  wide.height = 2;
  wide.bitsPerPixel = 32;
  wide.pixelOrder = 3;
  wide.pixelBytes = Words32Bytes({0x7C0F00E8u, 0x42800D9Fu, 0, 0xFFFFFFFFu, 0x12345678u, 0x0u});
  samples.push_back({"imag-coarse-fine", BuildImagVariant(wide)});

  // Copying wide keeps the 3 x 2 size; only the depth, the pixel order and the pixel bytes change.
  ImagVariantRecipe rows = wide;
  rows.bitsPerPixel = 16;
  rows.pixelOrder = 0;
  rows.pixelBytes = Rows16Bytes({0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x4210, 0});
  samples.push_back({"imag-rows", BuildImagVariant(rows)});
  ImagVariantRecipe bytes = wide;
  bytes.bitsPerPixel = 8;
  // Six bytes, one per pixel of the 3 x 2 picture at 8 bits.
  bytes.pixelBytes = {0xFF, 0x25, 0xE0, 0x1C, 0x03, 0x00};
  samples.push_back({"imag-332", BuildImagVariant(bytes)});
  return samples;
}

std::vector<NamedSample> CarriedPictureSamples() {
  std::vector<NamedSample> samples;
  CelAnimationRecipe one;
  one.frames = {Gradient(0, true), Gradient(3, false), Gradient(5, true)};
  samples.push_back({"anim-one-block", BuildCelAnimation(one)});
  CelAnimationRecipe each = one;
  // Reuses the three frames of one, but asks for a control block per frame and an ANIM header, and
  // packs the middle frame so the packet encoder runs.
  each.ccbPerFrame = true;
  each.animHeader = true;
  each.frames[1].packed = true;
  samples.push_back({"anim-block-per-frame", BuildCelAnimation(each)});

  ImagRecipe imag;
  imag.width = 3;
  imag.height = 3;
  imag.colours = {0x7C00, 0x03E0, 0x001F, 1, 2, 3, 0x7FFF, 0x4210, 0x0842};
  std::vector<uint8_t> stream = SubtypeChunk("CTRL", "SYNC", {});
  const auto append = [&stream](const std::vector<uint8_t>& chunk) {
    stream.insert(stream.end(), chunk.begin(), chunk.end());
  };
  append(AnimHeaderChunk(2));
  append(AnimControlChunk(Gradient(0, false)));
  append(AnimFrameChunk(Gradient(1, true), 10, 100));
  // The built IMAG file is split into chunks and spliced between the second and third frame
  // chunks, so the joined picture turns up mid-stream.
  for (const std::vector<uint8_t>& chunk : JoinChunks(BuildImag(imag), 24, 110)) append(chunk);
  append(AnimFrameChunk(Gradient(2, false), 10, 120));
  samples.push_back({"stream-pictures", stream});

  // Two animations on channels 1 and 2, their frames alternating, and a joined file of many
  // cels on channel 2.
  std::vector<uint8_t> channels;
  // Both channels' headers and control blocks come before any frame chunk.
  for (uint32_t channel : {1u, 2u}) {
    const std::vector<uint8_t> header = AnimHeaderChunk(2, channel);
    const std::vector<uint8_t> block = AnimControlChunk(Gradient(0, false), channel);
    channels.insert(channels.end(), header.begin(), header.end());
    channels.insert(channels.end(), block.begin(), block.end());
  }
  for (uint32_t frame = 0; frame < 2; ++frame) {
    // Frames alternate by channel: frame 0 of channels 1 and 2, then frame 1 of each. Only frame-0
    // cels carry a palette, and the gradient start is frame + channel, e.g. 2 for frame 1 of
    // channel 1.
    for (uint32_t channel : {1u, 2u}) {
      const std::vector<uint8_t> chunk = AnimFrameChunk(
          Gradient(static_cast<int>(frame + channel), frame == 0), 5, 10 * frame, channel);
      channels.insert(channels.end(), chunk.begin(), chunk.end());
    }
  }
  // The per-frame-block animation is joined onto channel 2, typed ANIM, after all the separate
  // frame chunks.
  for (const std::vector<uint8_t>& chunk : JoinChunks(BuildCelAnimation(each), 64, 30, 2, "ANIM"))
    channels.insert(channels.end(), chunk.begin(), chunk.end());
  samples.push_back({"stream-two-channels", channels});
  return samples;
}

}  // namespace support
