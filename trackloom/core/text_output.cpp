#include "core/text_output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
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
// 128-bit arithmetic holds a double's mantissa times 5^6 with room for the shift.
__extension__ using Wide = unsigned __int128;

bool IsPlainFormat(const char* format) {
  for (const char* c = std::strchr(format, '%'); c != nullptr; c = std::strchr(c + 2, '%')) {
    switch (c[1]) {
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
}  // namespace

char* FormatFixed(char* out, double value) {
  // Coordinates are millionths of a unit, so nearly every value is below 2^43: its exact value in
  // millionths, mantissa * 5^6 * 2^(exponent + 6), fits 128 bits and is rounded half to even as
  // printf rounds. Everything else goes through to_chars in fixed notation, which is correctly
  // rounded like glibc's printf and spells the signed zeros, infinities and NaNs the same way.
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  if (std::isfinite(value) && exponent <= 43) {
    const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));  // exact
    const int shift = 53 - exponent - 6;  // value * 10^6 = mantissa * 5^6 / 2^shift
    if (shift >= 0 && shift < 120) {
      const Wide scaled = static_cast<Wide>(mantissa) * 15625u;
      uint64_t millionths = static_cast<uint64_t>(scaled >> shift);
      if (shift > 0) {
        const Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (millionths & 1) != 0)) ++millionths;
      }
      if (std::signbit(value)) *out++ = '-';
      out = std::to_chars(out, out + kFixedTextMax, millionths / 1000000).ptr;
      *out++ = '.';
      uint64_t decimals = millionths % 1000000;
      for (int digit = 5; digit >= 0; --digit) {
        out[digit] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
      }
      return out + 6;
    }
  }
  return std::to_chars(out, out + kFixedTextMax, value, std::chars_format::fixed, 6).ptr;
}

OutputFile::OutputFile(OutputHealth& health, std::string path, Mode mode)
    : health_(health), path_(std::move(path)) {
  file_ = std::fopen(path_.c_str(), ModeString(mode));
  if (file_ == nullptr) {
    fail("cannot create");
    return;
  }
  constexpr size_t kBufferBytes = size_t{1} << 16;
  buffer_.reset(new (std::nothrow) char[kBufferBytes]);
  if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferBytes);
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

void OutputFile::printf(const char* format, ...) {
  if (file_ == nullptr) return;
  va_list args;
  va_start(args, format);
  if (IsPlainFormat(format)) {
    formatPlain(format, args);
  } else if (std::vfprintf(file_, format, args) < 0) {
    fail("cannot write");
  }
  va_end(args);
}

void OutputFile::put(const char* begin, size_t length) {
  if (file_ == nullptr || length == 0) return;
  if (platform::WriteUnlocked(begin, length, file_) != length) fail("cannot write");
}

// Numbers dominate the model files, so they are formatted here instead of through vfprintf; the
// text is the same as printf's for the conversions IsPlainFormat admits.
void OutputFile::formatPlain(const char* format, va_list args) {
  // The whole text goes to the stream in one piece: a stream call per number costs more than the
  // formatting.
  char text[4 * kFixedTextMax];
  char* end = text;
  char* const limit = text + sizeof text;
  const auto flush = [&] {
    put(text, static_cast<size_t>(end - text));
    end = text;
  };
  const auto append = [&](const char* from, size_t length) {
    while (length > 0) {
      if (end == limit) flush();
      const size_t taken = std::min(length, static_cast<size_t>(limit - end));
      std::memcpy(end, from, taken);
      end += taken;
      from += taken;
      length -= taken;
    }
  };
  const char* literal = format;
  for (const char* c = std::strchr(format, '%'); c != nullptr; c = std::strchr(literal, '%')) {
    append(literal, static_cast<size_t>(c - literal));
    if (limit - end < static_cast<std::ptrdiff_t>(kFixedTextMax)) flush();
    switch (c[1]) {
      case 'd':
        end = std::to_chars(end, limit, va_arg(args, int)).ptr;
        break;
      case 'u':
        end = std::to_chars(end, limit, va_arg(args, unsigned)).ptr;
        break;
      case 'x':
        end = std::to_chars(end, limit, va_arg(args, unsigned), 16).ptr;
        break;
      case 'f':
        end = FormatFixed(end, va_arg(args, double));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "(null)";
        append(s, std::strlen(s));
        break;
      }
      default:
        *end++ = '%';
        break;
    }
    literal = c + 2;
  }
  append(literal, std::strlen(literal));
  flush();
}

void OutputFile::write(std::span<const uint8_t> bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("cannot write");
}

void OutputFile::text(const char* s) {
  if (file_ == nullptr) return;
  if (std::fputs(s, file_) < 0) fail("cannot write");
}

void OutputFile::vertex(double x, double y, double z) {
  if (file_ == nullptr) return;
  char text[2 + 3 * (kFixedTextMax + 1) + 1];
  char* end = text;
  *end++ = 'v';
  *end++ = ' ';
  for (const double value : {x, y, z}) {
    end = FormatFixed(end, value);
    *end++ = ' ';
  }
  *end++ = '\n';
  put(text, static_cast<size_t>(end - text));
}

void OutputFile::line(int from, int to) {
  printf("l %d %d \n", from, to);
}

void OutputFile::close() {
  if (file_ == nullptr) return;
  const bool bad = std::ferror(file_) != 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (bad || closed != 0) fail("cannot write");
}

void TruncateFile(OutputHealth& health, const std::string& path, bool binary) {
  OutputFile file(health, path, binary ? OutputFile::Mode::CreateBinary : OutputFile::Mode::Create);
}

bool MakeDirectory(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::create_directory(path, ignored);
}

}  // namespace trackloom
