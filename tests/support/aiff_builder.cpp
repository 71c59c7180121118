/*
 * Builds AIFF and AIFF-C byte images for tests. Each chunk body is assembled in its own buffer and
 * wrapped by Chunk, which adds the tag, a big-endian size and a pad byte. The chunks go into the
 * form body in the order FVER, MARK, COMM, APPL and SSND. The body is then wrapped in a FORM
 * header, whose size is known only at that point. Extended80 supplies the rate field of COMM.
 */
#include "support/aiff_builder.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "support/bytes.h"

namespace support::sound {

namespace {

// Writes the tag, the unpadded body size and the body. An odd body gets one zero pad byte that the
// size does not count, so the 5-byte APPL body takes 8 + 5 + 1 bytes.
void Chunk(AiffBytes& out, const char* id, const AiffBytes& body) {
  AppendTag(out, id);
  AppendBe32(out, static_cast<uint32_t>(body.size()));
  AppendBytes(out, body);
  if (body.size() % 2 != 0) out.push_back(0);
}

}  // namespace

AiffBytes Extended80(double value) {
  AiffBytes out;
  // A zero or negative rate gives ten zero bytes.
  if (value <= 0) return AiffBytes(10, 0);
  int exponent = 0;
  // frexp puts the fraction in [0.5, 1), so scaling it by 2^64 sets bit 63 as the explicit integer
  // bit. The mantissa then reads as fraction x 2, and the stored exponent is exponent - 1 plus the
  // bias. For example, 22050 = 0.673 x 2^15 is stored with exponent 15 - 1 + 16383 = 16397.
  const double fraction = std::frexp(value, &exponent);  // value = fraction x 2^exponent
  const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  AppendBe16(out, static_cast<uint16_t>(exponent - 1 + 16383));
  AppendBe32(out, static_cast<uint32_t>(mantissa >> 32));
  AppendBe32(out, static_cast<uint32_t>(mantissa));
  return out;
}

AiffBytes BuildAiff(const AiffRecipe& recipe) {
  AiffBytes form;
  AppendTag(form, recipe.compressed ? "AIFC" : "AIFF");
  if (recipe.compressed) {
    AiffBytes version;
    AppendBe32(version, 0xA2805140u);
    Chunk(form, "FVER", version);
  }
  if (recipe.otherChunks) {
    AiffBytes marks;
    AppendBe16(marks, 1);
    AppendBe16(marks, 1);
    AppendBe32(marks, 0);
    marks.push_back(4);
    for (const char c : std::string_view("loop")) marks.push_back(static_cast<uint8_t>(c));
    marks.push_back(0);
    Chunk(form, "MARK", marks);
  }
  // SDX2 stores one byte per sample whatever sampleSize says, so the frame size uses 1.
  const bool sdx2 = recipe.compressed && std::strncmp(recipe.compression, "SDX2", 4) == 0;
  // Rounds bits up to whole bytes: 12-bit samples take 2 bytes, so a stereo frame is 4 bytes.
  const uint32_t sampleBytes = sdx2 ? 1 : (recipe.sampleSize + 7u) / 8u;
  const uint32_t frameBytes = recipe.channels * sampleBytes;
  AiffBytes common;
  AppendBe16(common, recipe.channels);
  // A negative frames value derives the count from data: 100 bytes of 16-bit stereo give 25. A
  // zero frame size gives 0 instead of a division by zero.
  AppendBe32(common,
             static_cast<uint32_t>(recipe.frames >= 0
                                       ? recipe.frames
                                       : (frameBytes == 0 ? 0 : recipe.data.size() / frameBytes)));
  AppendBe16(common, recipe.sampleSize);
  AppendBytes(common, Extended80(recipe.rate));
  if (recipe.compressed) {
    AppendTag(common, recipe.compression);
    const size_t length = std::strlen(recipe.compressionName);
    common.push_back(static_cast<uint8_t>(length));
    for (size_t i = 0; i < length; ++i)
      common.push_back(static_cast<uint8_t>(recipe.compressionName[i]));
    if (common.size() % 2 != 0) common.push_back(0);  // the name is padded to an even length
  }
  Chunk(form, "COMM", common);
  if (recipe.otherChunks) Chunk(form, "APPL", {'s', 't', 'o', 'c', 'x'});
  AiffBytes sound;
  // The offset word is followed by a zero block size and then offset filler bytes of 0xAA. A
  // reader that honours the offset lands on the first data byte.
  AppendBe32(sound, recipe.soundOffset);
  AppendBe32(sound, 0);
  sound.resize(sound.size() + recipe.soundOffset, 0xAA);
  AppendBytes(sound, recipe.data);
  Chunk(form, "SSND", sound);

  AiffBytes file;
  AppendTag(file, "FORM");
  // The FORM size covers the form type and every chunk but not the 8-byte FORM header itself.
  AppendBe32(file, static_cast<uint32_t>(form.size()));
  AppendBytes(file, form);
  return file;
}

}  // namespace support::sound
