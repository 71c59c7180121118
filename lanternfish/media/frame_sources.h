// The frame sources of each kind, over bytes already in memory (a Media hands them out; tests and
// fuzzers build them directly).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/picture.h"
#include "io/byte_source.h"
#include "io/result.h"
#include "media/frame_source.h"

namespace lanternfish {

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The frame rate field of a leading "ANIM" chunk (offset 20 of the chunk: after identifier, size,
// version, type and frame count); none when the file has no such chunk before its first cel.
std::optional<uint32_t> AnimHeaderFrameRate(std::span<const uint8_t> file);

// One picture as a source of one frame at time 0.
std::unique_ptr<FrameSource> SinglePictureFrames(CurrentPicture picture);

// The cels of a file of cels, each "PDAT" a frame, timed by the "ANIM" header's rate. Fails when
// the file holds no cel.
Result<std::unique_ptr<FrameSource>> CelFileFrames(SharedBytes file);

// The pictures a stream carries on one channel that decode, timed by their chunk times. Fails
// when the channel carries no picture that decodes.
Result<std::unique_ptr<FrameSource>> CarriedPictureFrames(SharedBytes stream, uint16_t channel);

// A stream's Cinepak film, frame chunk by frame chunk in file order up to where the walk would
// run round to the start. Fails with the reason when the film does not open. header, when given,
// receives the film header's frame count and picture size.
struct FilmHeaderFields {
  int32_t frames = 0;
  int32_t width = 0;
  int32_t height = 0;
};
Result<std::unique_ptr<FrameSource>> FilmFrameSource(SharedBytes stream,
                                                     FilmHeaderFields* header = nullptr);

}  // namespace lanternfish
