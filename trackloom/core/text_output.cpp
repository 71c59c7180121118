#include "core/text_output.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "core/platform.h"

namespace trackloom {

namespace {
const char* ModeString(OutputFile::Mode mode) {
  switch (mode) {
    case OutputFile::Mode::Create:
      return "w";
    case OutputFile::Mode::Append:
      return "a";
    case OutputFile::Mode::CreateBinary:
      return "wb";
    case OutputFile::Mode::AppendBinary:
      return "ab";
  }
  return "w";
}

// True when every conversion of `format` is a bare %d, %u, %x, %f, %s or %%: the only ones the
// writers use, and the ones formatPlain turns into the same text as printf.
bool IsPlainFormat(const char* format) {
  for (const char* c = format; *c != '\0'; ++c) {
    if (*c != '%') continue;
    switch (*++c) {
      case 'd':
      case 'u':
      case 'x':
      case 'f':
      case 's':
      case '%':
        break;
      default:
        return false;
    }
  }
  return true;
}

// 128-bit arithmetic holds a double's significand times 5^6 with room for the shift.
__extension__ using Wide = unsigned __int128;

// "00" to "99", two characters each.
struct DigitPairs {
  char text[200];
};
constexpr DigitPairs MakeDigitPairs() {
  DigitPairs pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs.text[2 * i] = static_cast<char>('0' + i / 10);
    pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
constexpr DigitPairs kDigitPairs = MakeDigitPairs();

// The six decimals of a number of millionths below one million, leading zeros included.
char* SixDecimals(char* out, uint32_t decimals) {
  const uint32_t pairs[3] = {decimals / 10000, decimals / 100 % 100, decimals % 100};
  for (const uint32_t pair : pairs) {
    std::memcpy(out, kDigitPairs.text + 2 * pair, 2);
    out += 2;
  }
  return out;
}

// One or two digits of a value below 100, without a leading zero.
char* ShortDecimal(char* out, uint32_t value) {
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return out + 1;
  }
  std::memcpy(out, kDigitPairs.text + 2 * value, 2);
  return out + 2;
}

// Exactly two digits of a value below 100.
char* TwoDigits(char* out, uint32_t value) {
  std::memcpy(out, kDigitPairs.text + 2 * value, 2);
  return out + 2;
}

// The digits of `value`: the model files' indices have up to six digits, written here in pairs
// with a division by a constant per pair; longer numbers take the first digits this way and the
// last six as three pairs.
inline char* UnsignedDecimal(char* out, uint32_t value) {
  if (value < 100) return ShortDecimal(out, value);
  if (value < 10000) {
    const uint32_t high = value / 100;
    out = ShortDecimal(out, high);
    return TwoDigits(out, value - 100 * high);
  }
  if (value < 1000000) {
    const uint32_t high = value / 10000;
    const uint32_t low = value - 10000 * high;
    const uint32_t middle = low / 100;
    out = ShortDecimal(out, high);
    out = TwoDigits(out, middle);
    return TwoDigits(out, low - 100 * middle);
  }
  const uint32_t high = value / 1000000;
  out = UnsignedDecimal(out, high);
  return SixDecimals(out, value - 1000000 * high);
}

char* UnsignedDecimal(char* out, uint64_t value) {
  if (value <= UINT32_MAX) return UnsignedDecimal(out, static_cast<uint32_t>(value));
  // The digits above the last nine, then the last nine with their leading zeros.
  out = UnsignedDecimal(out, value / 1000000000);
  const auto low = static_cast<uint32_t>(value % 1000000000);
  char nine[10];
  UnsignedDecimal(nine, low + 1000000000u);  // ten digits, the first a 1
  std::memcpy(out, nine + 1, 9);
  return out + 9;
}

char* Decimal(char* out, int value) {
  if (value < 0) {
    *out++ = '-';
    return UnsignedDecimal(out, 0u - static_cast<uint32_t>(value));
  }
  return UnsignedDecimal(out, static_cast<uint32_t>(value));
}
}  // namespace

char* FormatInteger(char* out, int64_t value) {
  if (value < 0) {
    *out++ = '-';
    return UnsignedDecimal(out, 0 - static_cast<uint64_t>(value));
  }
  return UnsignedDecimal(out, static_cast<uint64_t>(value));
}

char* FormatUnsigned(char* out, uint64_t value) {
  return UnsignedDecimal(out, value);
}

namespace {
// The value "%f" prints, as a count of millionths and a sign; false for the values FormatFixed
// hands to to_chars.
bool ToMillionths(double value, uint64_t& millionths, bool& negative) {
  // Coordinates are millionths of a unit, so nearly every value is below 2^43: its exact value in
  // millionths, significand * 5^6 * 2^(exponent + 6), fits 128 bits and is rounded half to even as
  // printf rounds.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t significand = bits & ((uint64_t{1} << 52) - 1);
  int exponent = -1074;  // of the subnormals and zero
  if (biased != 0) {
    significand |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  const int shift = -(exponent + 6);  // value * 10^6 = significand * 5^6 / 2^shift
  if (shift < 4) return false;
  // From a shift of 128 on, the value is below 2^-60: not even half a millionth.
  millionths = 0;
  if (shift < 128) {
    const Wide scaled = static_cast<Wide>(significand) * 15625u;
    millionths = static_cast<uint64_t>(scaled >> shift);
    const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (millionths & 1) != 0)) ++millionths;
  }
  negative = (bits >> 63) != 0;
  return true;
}

char* MillionthsText(char* out, uint64_t millionths, bool negative) {
  if (negative) *out++ = '-';
  out = UnsignedDecimal(out, millionths / 1000000);
  *out++ = '.';
  return SixDecimals(out, static_cast<uint32_t>(millionths % 1000000));
}

// FormatFixed, also giving the float its text reads as.
char* FormatFixedAndFloat(char* out, double value, float& number) {
  uint64_t millionths = 0;
  bool negative = false;
  if (!ToMillionths(value, millionths, negative)) {
    char* end = FormatFixed(out, value);
    number = FixedTextToFloat(std::string_view(out, static_cast<size_t>(end - out)));
    return end;
  }
  char* end = MillionthsText(out, millionths, negative);
  const std::optional<float> exact = MillionthsToFloat(millionths, negative);
  number = exact ? *exact : FixedTextToFloat(std::string_view(out, static_cast<size_t>(end - out)));
  return end;
}
}  // namespace

char* FormatFixed(char* out, double value) {
  // The values ToMillionths leaves (infinities and NaNs among them) go through to_chars in fixed
  // notation, which is correctly rounded like glibc's printf and spells the signed zeros,
  // infinities and NaNs the same way.
  uint64_t millionths = 0;
  bool negative = false;
  if (!ToMillionths(value, millionths, negative)) {
    return std::to_chars(out, out + kFixedTextMax, value, std::chars_format::fixed, 6).ptr;
  }
  return MillionthsText(out, millionths, negative);
}

std::optional<float> MillionthsToFloat(uint64_t millionths, bool negative) {
  // Below 2^53 the count converts exactly and the division rounds once; rounding that double to
  // float gives the float nearest the decimal unless the double fell exactly on the midpoint
  // between two floats (the 29 bits a float drops are then 1 followed by zeros), where the
  // decimal may lie on either side of it.
  if (millionths >= (uint64_t{1} << 53)) return std::nullopt;
  const double value = static_cast<double>(millionths) / 1e6;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1;
  if ((bits & kBelowFloat) == (uint64_t{1} << 28)) return std::nullopt;
  const auto rounded = static_cast<float>(value);
  return negative ? -rounded : rounded;
}

float FixedTextToFloat(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  // Digits, a point and six decimals, with at most twelve digits before the point.
  if (end - at >= 8 && end - at <= 19 && end[-7] == '.') {
    uint64_t millionths = 0;
    bool digits = true;
    for (const char* c = at; c < end && digits; ++c) {
      if (c == end - 7) continue;
      const auto digit = static_cast<unsigned>(*c - '0');
      digits = digit <= 9;
      millionths = millionths * 10 + digit;
    }
    if (digits) {
      if (const std::optional<float> value = MillionthsToFloat(millionths, negative)) return *value;
    }
  }
  // from_chars reads as strtof does, but for the infinities and NaNs it needs without a sign.
  float value = 0.0f;
  const auto [stop, error] = std::from_chars(at, end, value);
  if (error == std::errc::result_out_of_range) {
    value = std::numeric_limits<float>::infinity();
  } else if (error != std::errc() || stop != end) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return negative ? -value : value;
}

OutputFile::OutputFile(OutputHealth& health, std::string path, Mode mode)
    : health_(health), path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), ModeString(mode));
  if (file_ == nullptr) {
    fail("cannot create");
    return;
  }
  // The text collects in this object's buffer; the stream passes each piece straight on.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (health_.recorders != nullptr) {
    const bool fresh = mode == Mode::Create || mode == Mode::CreateBinary;
    recorder_ = health_.recorders->recorderFor(path_, fresh);
  }
}

OutputFile::~OutputFile() {
  close();
}

void OutputFile::fail(const char* what) {
  if (failed_) return;
  failed_ = true;
  health_.lost = true;
  std::fprintf(stderr, "trackloom: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
}

char* OutputFile::makeRoom() {
  if (bufferStart_ == nullptr) {
    for (std::unique_ptr<char[]>& spare : health_.spareBuffers) {
      if (spare) {
        buffer_ = std::move(spare);
        break;
      }
    }
    if (!buffer_) buffer_.reset(new (std::nothrow) char[kBufferBytes]);
    bufferStart_ = buffer_ ? buffer_.get() : fallback_;
    bufferEnd_ = bufferStart_ + (buffer_ ? kBufferBytes : sizeof fallback_);
    next_ = bufferStart_;
    recordFrom_ = next_;
  } else {
    flush();
  }
  return next_;
}

void OutputFile::flush() {
  if (recording_) recordSince(recordFrom_);
  recordFrom_ = bufferStart_;
  const size_t length = static_cast<size_t>(next_ - bufferStart_);
  next_ = bufferStart_;
  if (length == 0 || file_ == nullptr) return;
  if (platform::WriteUnlocked(bufferStart_, length, file_) != length) fail("cannot write");
}

void OutputFile::append(const char* from, size_t length) {
  while (length > 0) {
    if (next_ == bufferEnd_) makeRoom();
    const size_t taken = std::min(length, static_cast<size_t>(bufferEnd_ - next_));
    std::memcpy(next_, from, taken);
    next_ += taken;
    from += taken;
    length -= taken;
  }
}

void OutputFile::printf(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  if (IsPlainFormat(format)) {
    formatPlain(format, args);
  } else if (recorder_ != nullptr) {
    // The recorder takes the text as the file does; the writers use no such format for a model
    // file, so the copy costs nothing in practice.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
      fail("cannot write");
    } else {
      std::string formatted(static_cast<size_t>(length) + 1, '\0');
      std::vsnprintf(formatted.data(), formatted.size(), format, args);
      formatted.pop_back();
      text(formatted);
    }
  } else {
    flush();
    if (std::vfprintf(file_, format, args) < 0) fail("cannot write");
  }
  va_end(args);
}

// Numbers dominate the model files, so they are formatted here instead of through vfprintf; the
// text is the same as printf's for the conversions IsPlainFormat admits.
void OutputFile::formatPlain(const char* format, va_list args) {
  // The text goes to the recorder in one piece at the end, or before the buffer is sent out.
  if (recorder_ != nullptr) {
    recording_ = true;
    recordFrom_ = next_;
  }
  // The formats are short: their characters are copied one by one.
  for (const char* c = format; *c != '\0'; ++c) {
    if (*c != '%') {
      if (next_ == bufferEnd_) makeRoom();
      *next_++ = *c;
      continue;
    }
    ++c;
    if (*c == 's') {
      const char* s = va_arg(args, const char*);
      if (s == nullptr) s = "(null)";
      const size_t length = std::strlen(s);
      append(s, length);
      continue;
    }
    char* out = room(kFixedTextMax);
    switch (*c) {
      case 'd':
        out = Decimal(out, va_arg(args, int));
        break;
      case 'u':
        out = UnsignedDecimal(out, va_arg(args, unsigned));
        break;
      case 'x':
        out = std::to_chars(out, out + kFixedTextMax, va_arg(args, unsigned), 16).ptr;
        break;
      case 'f':
        out = FormatFixed(out, va_arg(args, double));
        break;
      default:
        *out++ = '%';
        break;
    }
    next_ = out;
  }
  if (recording_) {
    recordSince(recordFrom_);
    recording_ = false;
  }
}

void OutputFile::write(std::span<const uint8_t> bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  const char* data = reinterpret_cast<const char*>(bytes.data());
  if (recorder_ != nullptr) recorder_->text(std::string_view(data, bytes.size()));
  if (bytes.size() <= static_cast<size_t>(bufferEnd_ - next_)) {
    std::memcpy(next_, data, bytes.size());
    next_ += bytes.size();
    return;
  }
  flush();
  // A large piece goes to the stream as it is rather than through the buffer.
  if (bytes.size() >= kBufferBytes / 4) {
    if (platform::WriteUnlocked(data, bytes.size(), file_) != bytes.size()) fail("cannot write");
    return;
  }
  append(data, bytes.size());
}

void OutputFile::text(std::string_view s) {
  if (file_ == nullptr) return;
  append(s.data(), s.size());
  if (recorder_ != nullptr) recorder_->text(s);
}

void OutputFile::vertex(double x, double y, double z) {
  if (file_ == nullptr) return;
  char* out = room(kPieceMax);
  char* const start = out;
  *out++ = 'v';
  *out++ = ' ';
  if (recorder_ == nullptr) {
    for (const double value : {x, y, z}) {
      out = FormatFixed(out, value);
      *out++ = ' ';
    }
  } else {
    std::array<float, 3> position{};
    size_t k = 0;
    for (const double value : {x, y, z}) {
      out = FormatFixedAndFloat(out, value, position[k++]);
      *out++ = ' ';
    }
    *out++ = '\n';
    recorder_->vertex(std::string_view(start, static_cast<size_t>(out - start)), position);
    next_ = out;
    return;
  }
  *out++ = '\n';
  next_ = out;
}

void OutputFile::line(int from, int to) {
  if (file_ == nullptr) return;
  char* out = room(kFixedTextMax);
  char* const start = out;
  *out++ = 'l';
  *out++ = ' ';
  out = Decimal(out, from);
  *out++ = ' ';
  out = Decimal(out, to);
  *out++ = ' ';
  *out++ = '\n';
  next_ = out;
  if (recorder_ != nullptr) {
    recorder_->segment(std::string_view(start, static_cast<size_t>(out - start)), from, to);
  }
}

void OutputFile::writeFace(std::span<const int> vertices, std::span<const int> texCoords,
                           std::optional<int> normal) {
  if (file_ == nullptr) return;
  const size_t count = std::min(vertices.size(), kMostFaceCorners);
  char* out = room(kPieceMax);
  char* const start = out;
  *out++ = 'f';
  *out++ = ' ';
  for (size_t i = 0; i < count; ++i) {
    out = Decimal(out, vertices[i]);
    *out++ = '/';
    if (normal) {
      *out++ = '/';
      out = Decimal(out, *normal);
    } else {
      out = Decimal(out, i < texCoords.size() ? texCoords[i] : 0);
    }
    *out++ = ' ';
  }
  *out++ = '\n';
  next_ = out;
  if (recorder_ != nullptr) {
    recorder_->face(std::string_view(start, static_cast<size_t>(out - start)),
                    vertices.first(count), texCoords.first(std::min(count, texCoords.size())));
  }
}

void OutputFile::face(std::span<const int> vertices, std::span<const int> texCoords) {
  writeFace(vertices, texCoords, std::nullopt);
}

void OutputFile::normalFace(std::span<const int> vertices, int normal) {
  writeFace(vertices, {}, normal);
}

void OutputFile::close() {
  if (file_ == nullptr) return;
  flush();
  const bool bad = std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (bad || closed != 0) fail("cannot write");
  for (std::unique_ptr<char[]>& spare : health_.spareBuffers) {
    if (!spare) {
      spare = std::move(buffer_);
      break;
    }
  }
  bufferStart_ = next_ = bufferEnd_ = nullptr;
}

void TruncateFile(OutputHealth& health, const std::string& path, bool binary) {
  OutputFile file(health, path, binary ? OutputFile::Mode::CreateBinary : OutputFile::Mode::Create);
}

bool MakeDirectory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::create_directory(path, ignored);
}

}  // namespace trackloom
