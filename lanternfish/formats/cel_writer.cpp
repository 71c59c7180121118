#include "formats/cel_writer.h"

#if LANTERNFISH_PNG
#include <libimagequant.h>
#endif

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "formats/cel.h"
#include "io/byte_reader.h"

namespace lanternfish {

namespace {

// The control block of a free-standing cel as the console draws it: the last cel of its list,
// absolute pointers, size, preamble and pixel-processor words loaded from the block, the
// preamble in the block, clockwise and anticlockwise faces drawn; the palette loaded for a coded
// cel.
constexpr uint32_t kBaseFlags = 0x7F000000u | 0x00400000u | 0x00200000u | 0x00060000u | 0x4000u;
constexpr uint32_t kLoadPaletteFlag = 0x00800000u;
// Unit steps: one pixel across per column (a 12.20 number), one row down per row (16.16), and
// the pixel processor's plain copy of the source colour.
constexpr uint32_t kHorizontalStep = 1u << 20;
constexpr uint32_t kVerticalStep = 1u << 16;
constexpr uint32_t kPlainPixelProcessing = 0x1F001F00u;

constexpr int kPacketEnd = 0;
constexpr int kPacketLiteral = 1;
constexpr int kPacketSkip = 2;
constexpr int kPacketRepeat = 3;
constexpr int32_t kMaxPacketPixels = 64;

int DepthCodeOf(int bits) {
  switch (bits) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 4:
      return 3;
    case 6:
      return 4;
    case 8:
      return 5;
    default:
      return 6;
  }
}

// Writes fields most significant bit first, as the pixel data stores them.
class BitSink {
 public:
  explicit BitSink(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, int bits) {
    window_ = (window_ << bits) | (value & ((1u << bits) - 1u));
    held_ += bits;
    while (held_ >= 8) {
      held_ -= 8;
      out_.push_back(static_cast<uint8_t>(window_ >> held_));
    }
  }
  // The last partial byte, its low bits zero.
  void flush() {
    if (held_ > 0) out_.push_back(static_cast<uint8_t>(window_ << (8 - held_)));
    held_ = 0;
    window_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t window_ = 0;
  int held_ = 0;
};

// ---- values -------------------------------------------------------------------------------

uint16_t To555(const uint8_t* rgba) {
  return static_cast<uint16_t>(((rgba[0] >> 3) << 10) | ((rgba[1] >> 3) << 5) | (rgba[2] >> 3));
}

int Channel5(uint16_t colour, int shift) {
  return (colour >> shift) & 31;
}

// The nearest RRRGGGBB value: the decoder gives red and green the top three bits of their 5-bit
// fields and blue the top two.
int32_t To332(uint16_t colour) {
  const int red = std::min(7, (Channel5(colour, 10) + 2) >> 2);
  const int green = std::min(7, (Channel5(colour, 5) + 2) >> 2);
  const int blue = std::min(3, (Channel5(colour, 0) + 4) >> 3);
  return (red << 5) | (green << 2) | blue;
}

int Distance(uint16_t a, uint16_t b) {
  int sum = 0;
  for (int shift : {0, 5, 10}) {
    const int d = Channel5(a, shift) - Channel5(b, shift);
    sum += d * d;
  }
  return sum;
}

// The 3DO colour an RRRGGGBB value decodes to.
uint16_t Colour332(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return static_cast<uint16_t>(((v & 3u) << 3) | ((v & 0x1Cu) << 5) | ((v & 0xE0u) << 7));
}

// Without BGND the console skips colour 000, so a visible pixel must not have it: the nearest
// colour that is not 000 stands in, the "almost black" of 3DO art. Of the three equally near
// single steps from black, blue is the dimmest.
constexpr uint16_t kAlmostBlack = 0x0001;

// The RRRGGGBB value nearest to the colour among those that do not decode to 000 (the first of
// equally near ones).
int32_t NonZero332Near(uint16_t colour) {
  int32_t best = 1;
  int bestDistance = Distance(colour, Colour332(1));
  for (int32_t v = 2; v < 256; ++v) {
    const int d = Distance(colour, Colour332(v));
    if (d < bestDistance) {
      best = v;
      bestDistance = d;
    }
  }
  return best;
}

#if LANTERNFISH_PNG
struct LiqAttrFree {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqHistogramFree {
  void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};
struct LiqResultFree {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// A palette of at most capacity colours for the picture's colours (each with its pixel count),
// chosen by the quantizer and brought back to the 5-5-5 grid.
bool QuantizedPalette(const std::vector<uint16_t>& colours, const std::vector<uint32_t>& counts,
                      int capacity, std::vector<uint16_t>& palette, std::string& error) {
  std::unique_ptr<liq_attr, LiqAttrFree> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), capacity) != LIQ_OK) {
    error = "the quantizer cannot be set up";
    return false;
  }
  std::unique_ptr<liq_histogram, LiqHistogramFree> histogram(liq_histogram_create(attr.get()));
  std::vector<liq_histogram_entry> entries(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) {
    const auto expand = [&](int shift) {
      const int v = Channel5(colours[i], shift);
      return static_cast<unsigned char>((v << 3) | (v >> 2));
    };
    entries[i].color = {expand(10), expand(5), expand(0), 255};
    entries[i].count = counts[colours[i]];
  }
  liq_result* raw = nullptr;
  if (!histogram ||
      liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                               static_cast<int>(entries.size()), 0) != LIQ_OK ||
      liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK) {
    error = "the quantizer found no palette";
    return false;
  }
  std::unique_ptr<liq_result, LiqResultFree> result(raw);
  const liq_palette* chosen = liq_get_palette(result.get());
  palette.clear();
  for (unsigned i = 0; i < chosen->count; ++i) {
    const auto reduce = [](unsigned char v) { return (v * 31 + 127) / 255; };
    const liq_color& c = chosen->entries[i];
    const auto colour =
        static_cast<uint16_t>((reduce(c.r) << 10) | (reduce(c.g) << 5) | reduce(c.b));
    if (std::find(palette.begin(), palette.end(), colour) == palette.end()) {
      palette.push_back(colour);
    }
  }
  if (palette.empty()) {
    error = "the quantizer found no palette";
    return false;
  }
  return true;
}
#else
bool QuantizedPalette(const std::vector<uint16_t>&, const std::vector<uint32_t>&, int capacity,
                      std::vector<uint16_t>&, std::string& error) {
  error = "the picture has more than " + std::to_string(capacity) +
          " colours, and this build has no colour quantizer to choose them";
  return false;
}
#endif

// Two palette entries side by side form an aligned word of the "PLUT" chunk; a word spelling a
// chunk name would be found by a chunk search (a "PDAT" there ahead of the real one), so such a
// pair is stored the other way round. Reversed, none of the names spells another.
void AvoidChunkNames(std::vector<uint16_t>& palette, std::vector<int32_t>& values) {
  static constexpr std::array<std::array<uint16_t, 2>, 3> kNames = {
      {{0x4343, 0x4220}, {0x504C, 0x5554}, {0x5044, 0x4154}}};  // "CCB ", "PLUT", "PDAT"
  std::array<int32_t, 32> moved{};
  for (int32_t i = 0; i < 32; ++i) moved[static_cast<size_t>(i)] = i;
  bool changed = false;
  for (size_t k = 0; k + 1 < palette.size(); k += 2) {
    for (const auto& name : kNames) {
      if (palette[k] == name[0] && palette[k + 1] == name[1]) {
        std::swap(palette[k], palette[k + 1]);
        std::swap(moved[k], moved[k + 1]);
        changed = true;
      }
    }
  }
  if (!changed) return;
  for (int32_t& v : values) {
    if (v != kTransparentValue) v = moved[static_cast<size_t>(v)];
  }
}

// The most frequent of the colours: a palette of one entry.
uint16_t CommonestColour(const std::vector<uint16_t>& colours,
                         const std::vector<uint32_t>& counts) {
  uint16_t best = colours.front();
  for (uint16_t colour : colours) {
    if (counts[colour] > counts[best]) best = colour;
  }
  return best;
}

bool ChoosePalette(const InputPicture& picture, CelPixels& cel, std::string& error) {
  // An unpacked cel without BGND keeps its transparent pixels as an entry of colour 000, which
  // takes one place of the palette.
  const bool transparentEntry =
      !cel.background && !cel.format.packed &&
      std::find(cel.values.begin(), cel.values.end(), kTransparentValue) != cel.values.end();
  const int capacity = CelPaletteCapacity(cel.format.bitsPerPixel) - (transparentEntry ? 1 : 0);
  // The picture's 5-5-5 colours in order of first appearance, with their pixel counts.
  std::vector<uint32_t> counts(32768, 0);
  std::vector<uint16_t> colours;
  for (size_t i = 0; i < cel.values.size(); ++i) {
    if (cel.values[i] == kTransparentValue) continue;
    const uint16_t colour = To555(picture.rgba.data() + i * 4);
    if (counts[colour]++ == 0) colours.push_back(colour);
  }
  if (colours.size() <= static_cast<size_t>(capacity)) {
    cel.palette = colours;
  } else if (capacity == 1) {
    cel.palette = {CommonestColour(colours, counts)};
  } else if (!QuantizedPalette(colours, counts, capacity, cel.palette, error)) {
    return false;
  }
  if (!cel.background) {
    for (uint16_t& entry : cel.palette) {
      if (entry == 0) entry = kAlmostBlack;
    }
  }
  // Index of every colour the picture has: its own entry, or the nearest one.
  std::vector<uint8_t> index(32768, 0);
  for (uint16_t colour : colours) {
    int best = 0;
    int bestDistance = Distance(colour, cel.palette[0]);
    for (size_t p = 1; p < cel.palette.size() && bestDistance > 0; ++p) {
      const int d = Distance(colour, cel.palette[p]);
      if (d < bestDistance) {
        best = static_cast<int>(p);
        bestDistance = d;
      }
    }
    index[colour] = static_cast<uint8_t>(best);
  }
  const auto transparentIndex = static_cast<int32_t>(cel.palette.size());
  for (size_t i = 0; i < cel.values.size(); ++i) {
    if (cel.values[i] != kTransparentValue) {
      cel.values[i] = index[To555(picture.rgba.data() + i * 4)];
    } else if (transparentEntry) {
      cel.values[i] = transparentIndex;
    }
  }
  if (transparentEntry) cel.palette.push_back(0);
  AvoidChunkNames(cel.palette, cel.values);
  return true;
}

// ---- packed rows --------------------------------------------------------------------------

struct Packet {
  int kind;
  int32_t start;
  int32_t count;
};

// The smallest minimum of a sliding window of row positions, kept as a queue of positions whose
// keys rise from front to back.
class WindowMinimum {
 public:
  void reset(size_t capacity) {
    slots_.resize(capacity);
    head_ = tail_ = 0;
  }
  void clear() { head_ = tail_ = 0; }
  bool empty() const { return head_ == tail_; }
  void push(int32_t position, int64_t key) {
    while (tail_ > head_ && slots_[tail_ - 1].key >= key) --tail_;
    slots_[tail_++] = {position, key};
  }
  // Drops positions before first.
  void trim(int32_t first) {
    while (head_ < tail_ && slots_[head_].position < first) ++head_;
  }
  int32_t position() const { return slots_[head_].position; }
  int64_t key() const { return slots_[head_].key; }

 private:
  struct Slot {
    int32_t position;
    int64_t key;
  };
  std::vector<Slot> slots_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

// The packets that store a row in the fewest bits. cost[j] is the fewest bits that store the
// pixels before j; a packet ending at j starts within 64 pixels of it, over pixels all
// transparent (skip: 8 bits), all written (literal: 8 + count x bits) or all one value (repeat:
// 8 + bits). A row that ends transparent may instead stop with an end packet (8 bits).
class RowPlanner {
 public:
  void plan(const int32_t* values, int32_t width, int bits, std::vector<Packet>& packets) {
    const auto w = static_cast<size_t>(width);
    cost_.assign(w + 1, 0);
    from_.assign(w + 1, 0);
    kind_.assign(w + 1, 0);
    skips_.reset(w);
    literals_.reset(w);
    repeats_.reset(w);
    for (int32_t j = 1; j <= width; ++j) {
      const int32_t i = j - 1;
      const int32_t v = values[i];
      const bool startsRun = i == 0 || values[i - 1] != v;
      const int64_t here = cost_[static_cast<size_t>(i)];
      if (v == kTransparentValue) {
        if (startsRun) skips_.clear();
        skips_.push(i, here);
        literals_.clear();
        repeats_.clear();
      } else {
        skips_.clear();
        if (i == 0 || values[i - 1] == kTransparentValue) literals_.clear();
        literals_.push(i, here - int64_t{i} * bits);
        if (startsRun) repeats_.clear();
        repeats_.push(i, here);
      }
      const int32_t first = j - kMaxPacketPixels;
      int64_t best = INT64_MAX;
      const auto consider = [&](const WindowMinimum& window, int kind, int64_t bitsThere) {
        if (bitsThere >= best) return;
        best = bitsThere;
        from_[static_cast<size_t>(j)] = window.position();
        kind_[static_cast<size_t>(j)] = static_cast<uint8_t>(kind);
      };
      skips_.trim(first);
      if (!skips_.empty()) consider(skips_, kPacketSkip, skips_.key() + 8);
      literals_.trim(first);
      if (!literals_.empty()) {
        consider(literals_, kPacketLiteral, literals_.key() + 8 + int64_t{j} * bits);
      }
      repeats_.trim(first);
      if (!repeats_.empty()) consider(repeats_, kPacketRepeat, repeats_.key() + 8 + bits);
      cost_[static_cast<size_t>(j)] = best;
    }

    // An end packet anywhere in a transparent tail leaves the rest of the row unwritten.
    int32_t end = width;
    int64_t best = cost_[w];
    for (int32_t i = width; i > 0 && values[i - 1] == kTransparentValue; --i) {
      if (cost_[static_cast<size_t>(i - 1)] + 8 < best) {
        best = cost_[static_cast<size_t>(i - 1)] + 8;
        end = i - 1;
      }
    }
    packets.clear();
    if (end < width) packets.push_back({kPacketEnd, end, 0});
    for (int32_t j = end; j > 0;) {
      const int32_t start = from_[static_cast<size_t>(j)];
      packets.push_back({kind_[static_cast<size_t>(j)], start, j - start});
      j = start;
    }
    std::reverse(packets.begin(), packets.end());
  }

 private:
  std::vector<int64_t> cost_;
  std::vector<int32_t> from_;
  std::vector<uint8_t> kind_;
  WindowMinimum skips_;
  WindowMinimum literals_;
  WindowMinimum repeats_;
};

// Rows of packets: each starts with an offset field (2 bytes for 8 and 16 bits per pixel, else 1)
// that gives the next row's start as (field + 2) words on, so a row is whole words, at least two,
// and at most as many as the field can count.
bool AppendPackedRows(const CelPixels& cel, std::vector<uint8_t>& out, std::string& error) {
  const int bits = cel.format.bitsPerPixel;
  const size_t fieldBytes = bits >= 8 ? 2 : 1;
  const size_t maxField = fieldBytes == 2 ? 0xFFFF : 0xFF;
  RowPlanner planner;
  std::vector<Packet> packets;
  for (int32_t y = 0; y < cel.height; ++y) {
    const int32_t* row =
        cel.values.data() + static_cast<size_t>(y) * static_cast<size_t>(cel.width);
    planner.plan(row, cel.width, bits, packets);
    const size_t rowStart = out.size();
    out.resize(rowStart + fieldBytes, 0);
    BitSink sink(out);
    for (const Packet& packet : packets) {
      const uint32_t count =
          packet.kind == kPacketEnd ? 0 : static_cast<uint32_t>(packet.count - 1);
      sink.put((static_cast<uint32_t>(packet.kind) << 6) | count, 8);
      if (packet.kind == kPacketLiteral) {
        for (int32_t x = packet.start; x < packet.start + packet.count; ++x) {
          sink.put(static_cast<uint32_t>(row[x]), bits);
        }
      } else if (packet.kind == kPacketRepeat) {
        sink.put(static_cast<uint32_t>(row[packet.start]), bits);
      }
    }
    sink.flush();
    // Padding zeros read as an end packet where a row stops short of its width.
    const size_t rowBytes = std::max<size_t>((out.size() - rowStart + 3) / 4 * 4, 8);
    out.resize(rowStart + rowBytes, 0);
    const size_t field = rowBytes / 4 - 2;
    if (field > maxField) {
      error = "row " + std::to_string(y) + " needs " + std::to_string(rowBytes) +
              " bytes packed; a packed row of " + std::to_string(bits) +
              " bits per pixel spans at most " + std::to_string((maxField + 2) * 4) + " bytes";
      return false;
    }
    if (fieldBytes == 2) {
      out[rowStart] = static_cast<uint8_t>(field >> 8);
      out[rowStart + 1] = static_cast<uint8_t>(field);
    } else {
      out[rowStart] = static_cast<uint8_t>(field);
    }
  }
  return true;
}

// Unpacked rows: width values each, filled out to whole 32-bit words.
void AppendUnpackedRows(const CelPixels& cel, std::vector<uint8_t>& out) {
  const int bits = cel.format.bitsPerPixel;
  const auto width = static_cast<size_t>(cel.width);
  const size_t stride = (width * static_cast<size_t>(bits) + 31) / 32 * 4;
  for (size_t y = 0; y < static_cast<size_t>(cel.height); ++y) {
    const size_t rowStart = out.size();
    const int32_t* row = cel.values.data() + y * width;
    BitSink sink(out);
    for (size_t x = 0; x < width; ++x) sink.put(static_cast<uint32_t>(row[x]), bits);
    sink.flush();
    out.resize(rowStart + stride, 0);
  }
}

// Left/right-form rows: row pairs of width words, each word the upper row's 16-bit value in its
// high half and the lower row's in its low half.
void AppendLeftRightRows(const CelPixels& cel, std::vector<uint8_t>& out) {
  const auto width = static_cast<size_t>(cel.width);
  ByteWriter pairs;
  pairs.bytes().swap(out);
  for (size_t y = 0; y + 1 < static_cast<size_t>(cel.height); y += 2) {
    const int32_t* upper = cel.values.data() + y * width;
    const int32_t* lower = upper + width;
    for (size_t x = 0; x < width; ++x) {
      pairs.be16(static_cast<uint32_t>(upper[x]));
      pairs.be16(static_cast<uint32_t>(lower[x]));
    }
  }
  pairs.bytes().swap(out);
}

}  // namespace

std::string CelFormatProblem(const CelFormat& format) {
  const int bits = format.bitsPerPixel;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 6 && bits != 8 && bits != 16) {
    return "a cel has 1, 2, 4, 6, 8 or 16 bits per pixel, not " + std::to_string(bits);
  }
  if (!format.coded && bits < 8) {
    return "a cel of " + std::to_string(bits) +
           " bits per pixel is always coded (its values index the palette)";
  }
  if (format.leftRightForm && (bits != 16 || format.coded || format.packed)) {
    return "a left/right-form cel is 16 bits per pixel, uncoded and unpacked";
  }
  return "";
}

int CelPaletteCapacity(int bitsPerPixel) {
  return bitsPerPixel <= 4 ? 1 << bitsPerPixel : 32;
}

bool ChooseCelValues(const InputPicture& picture, const CelFormat& format,
                     std::optional<uint32_t> transparentRgb, CelPixels& cel, std::string& error) {
  cel = {};
  error = CelFormatProblem(format);
  if (!error.empty()) return false;
  if (picture.width <= 0 || picture.height <= 0 ||
      int64_t{picture.width} * picture.height > kMaxCelPixels ||
      picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
    error = "the picture has " + std::to_string(picture.width) + " x " +
            std::to_string(picture.height) + " pixels; a cel holds 1 to " +
            std::to_string(kMaxCelPixels);
    return false;
  }
  cel.format = format;
  cel.width = picture.width;
  cel.height = picture.height;
  if (format.leftRightForm) {
    // Rows come in pairs: an odd last row has no partner to share its words with.
    cel.droppedLastRow = picture.height % 2 != 0;
    cel.height = picture.height & ~int32_t{1};
    if (cel.height == 0) {
      error = "a left/right-form cel holds rows in pairs; the picture has one row";
      return false;
    }
  }
  // The rows kept are the first ones, so the picture's pixels are read from its start.
  const size_t count = static_cast<size_t>(cel.width) * static_cast<size_t>(cel.height);
  cel.values.resize(count);
  // The key colour is matched as the cel holds colours, on the 5-5-5 grid: 0xFF00FF also takes
  // the 0xF800F8 of a picture the viewer saved.
  int32_t key = -1;
  if (transparentRgb) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(*transparentRgb >> 16),
                            static_cast<uint8_t>(*transparentRgb >> 8),
                            static_cast<uint8_t>(*transparentRgb)};
    key = To555(rgb);
  }
  bool anyTransparent = false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = picture.rgba.data() + i * 4;
    const uint16_t colour = To555(p);
    if (p[3] < kOpaqueAlpha || colour == key) {
      cel.values[i] = kTransparentValue;
      anyTransparent = true;
      continue;
    }
    cel.values[i] = format.bitsPerPixel == 8 && !format.coded ? To332(colour) : colour;
  }
  cel.background = !anyTransparent;
  if (format.coded) return ChoosePalette(picture, cel, error);
  if (anyTransparent) {
    const bool rgb332 = format.bitsPerPixel == 8;
    // The 3-3-2 stand-in of each colour that comes out as 000, worked out once.
    std::vector<int32_t> standIn(rgb332 ? 32768 : 0, -1);
    for (size_t i = 0; i < count; ++i) {
      int32_t& v = cel.values[i];
      if (v == kTransparentValue) {
        if (!format.packed) v = 0;  // colour 000, skipped by the console without BGND
      } else if (v == 0 && !rgb332) {
        v = kAlmostBlack;
      } else if (v == 0) {
        const uint16_t colour = To555(picture.rgba.data() + i * 4);
        if (standIn[colour] < 0) standIn[colour] = NonZero332Near(colour);
        v = standIn[colour];
      }
    }
  }
  return true;
}

bool EncodeCel(const CelPixels& cel, std::vector<uint8_t>& file, std::string& error) {
  const CelFormat& format = cel.format;
  const int bits = format.bitsPerPixel;
  const auto width = static_cast<uint32_t>(cel.width);
  const auto height = static_cast<uint32_t>(cel.height);

  std::vector<uint8_t> pixels;
  if (format.packed) {
    if (!AppendPackedRows(cel, pixels, error)) return false;
  } else if (format.leftRightForm) {
    AppendLeftRightRows(cel, pixels);
  } else {
    AppendUnpackedRows(cel, pixels);
  }

  ByteWriter out;
  out.bytes().reserve(80 + 76 + 8 + pixels.size());
  out.tag("CCB ");
  out.be32(80);
  out.be32(0);
  uint32_t flags = kBaseFlags;
  if (format.coded) flags |= kLoadPaletteFlag;
  if (format.packed) flags |= kPackedFlag;
  if (cel.background) flags |= kBackgroundFlag;
  out.be32(flags);
  // Next cel, source data and palette pointers, position: none of them fixed in a file.
  for (int i = 0; i < 5; ++i) out.be32(0);
  out.be32(kHorizontalStep);
  out.be32(0);
  out.be32(0);
  out.be32(kVerticalStep);
  out.be32(0);
  out.be32(0);
  out.be32(kPlainPixelProcessing);
  // Preamble0: the row count less one in bits 6-15 (of row pairs, in left/right form), the
  // uncoded bit, the depth code.
  const uint32_t rows = format.leftRightForm ? height / 2 : height;
  uint32_t preamble0 = (((rows - 1) & 0x3FFu) << 6) | static_cast<uint32_t>(DepthCodeOf(bits));
  if (!format.coded) preamble0 |= kUncodedBit;
  out.be32(preamble0);
  // Preamble1 of an unpacked cel: the row length in words less two (bits 24-31 below 8 bits per
  // pixel, 16-25 from 8 on; a row pair of a word per column in left/right form), the form, and
  // the pixel count less one.
  uint32_t preamble1 = 0;
  if (!format.packed) {
    const uint32_t rowWords =
        format.leftRightForm ? width : (width * static_cast<uint32_t>(bits) + 31) / 32;
    const uint32_t offset = rowWords >= 2 ? rowWords - 2 : 0;
    preamble1 =
        (bits < 8 ? (offset & 0xFFu) << 24 : (offset & 0x3FFu) << 16) | ((width - 1) & 0x7FFu);
    if (format.leftRightForm) preamble1 |= kLeftRightFormBit;
  }
  out.be32(preamble1);
  out.be32(width);
  out.be32(height);

  if (format.coded) {
    out.tag("PLUT");
    out.be32(12 + 64);
    out.be32(32);
    for (size_t i = 0; i < 32; ++i) out.be16(i < cel.palette.size() ? cel.palette[i] : 0);
  }
  out.tag("PDAT");
  out.be32(static_cast<uint32_t>(8 + pixels.size()));
  out.append(pixels);
  file = std::move(out.bytes());
  return true;
}

}  // namespace lanternfish
