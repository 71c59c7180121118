#include "gltf/obj_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace trackloom::gltf {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The words of one line, taken one at a time.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}

  std::string_view next() {
    size_t start = 0;
    while (start < rest_.size() && IsBlank(rest_[start])) ++start;
    size_t end = start;
    while (end < rest_.size() && !IsBlank(rest_[end])) ++end;
    const std::string_view word = rest_.substr(start, end - start);
    rest_.remove_prefix(end);
    return word;
  }
  // What is left of the line without its leading and trailing blanks: a name may hold blanks.
  std::string_view rest() const {
    std::string_view left = rest_;
    while (!left.empty() && IsBlank(left.front())) left.remove_prefix(1);
    while (!left.empty() && IsBlank(left.back())) left.remove_suffix(1);
    return left;
  }

 private:
  std::string_view rest_;
};

// The float nearest a number written with "%f" (an optional minus, digits, a point and six
// decimals), or nothing for another form. The number is an exact count of millionths; dividing
// it in double precision rounds once, and rounding that to float gives the nearest float unless
// the double fell exactly on the midpoint between two floats, where the rounding must look at
// the decimal digits themselves.
std::optional<float> FixedNumber(std::string_view word) {
  const char* at = word.data();
  const char* end = at + word.size();
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  const char* point = at;
  while (point < end && *point >= '0' && *point <= '9') ++point;
  if (point == at || end - point != 7 || *point != '.' || point - at > 12) return std::nullopt;
  uint64_t millionths = 0;
  for (const char* c = at; c < end; ++c) {
    if (c == point) continue;
    if (*c < '0' || *c > '9') return std::nullopt;
    millionths = millionths * 10 + static_cast<uint64_t>(*c - '0');
  }
  const double value = static_cast<double>(millionths) / 1e6;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1;  // the 29 bits a float drops
  if ((bits & kBelowFloat) == (uint64_t{1} << 28)) return std::nullopt;
  const auto rounded = static_cast<float>(value);
  return negative ? -rounded : rounded;
}

// A number as the writers print it ("%f", "%d"); NaN when the word is no finite number.
float Number(std::string_view word) {
  if (const std::optional<float> fixed = FixedNumber(word)) return *fixed;
  float value = 0.0f;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::nanf("");
  }
  return value;
}

// A vertex or texture coordinate number, counted from 1 (negative: back from the last one read);
// 0 when it is no number.
int64_t Index(std::string_view word, size_t countSoFar) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return 0;
  if (value < 0) value += static_cast<int64_t>(countSoFar) + 1;
  return value;
}

// One corner as written, "v", "v/vt", "v//vn" or "v/vt/vn", still counted from 1.
struct RawCorner {
  int64_t position = 0;
  int64_t texCoord = 0;  // 0 when the corner has none
};

RawCorner ReadCorner(std::string_view word, size_t positions, size_t texCoords) {
  RawCorner corner;
  const size_t slash = word.find('/');
  corner.position = Index(word.substr(0, slash), positions);
  if (slash != std::string_view::npos) {
    std::string_view rest = word.substr(slash + 1);
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty()) corner.texCoord = Index(rest, texCoords);
  }
  return corner;
}

class ObjReader {
 public:
  ObjModel read(std::span<const uint8_t> text) {
    // A vertex line takes about 30 characters, so this is room for all of a file's vertices.
    model_.positions.reserve(text.size() / 30);
    const char* at = reinterpret_cast<const char*>(text.data());
    const char* end = at + text.size();
    while (at < end) {
      const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
      const char* lineEnd = found != nullptr ? static_cast<const char*>(found) : end;
      line(std::string_view(at, static_cast<size_t>(lineEnd - at)));
      at = lineEnd + 1;
    }
    finish();
    return std::move(model_);
  }

 private:
  void line(std::string_view text) {
    Words words(text);
    const std::string_view keyword = words.next();
    if (keyword == "v") {
      std::array<float, 3> p{};
      for (float& value : p) value = Number(words.next());
      model_.positions.push_back(p);
    } else if (keyword == "vt") {
      const float u = Number(words.next());
      const std::string_view second = words.next();
      // A texture coordinate of one number has v = 0.
      model_.texCoords.push_back({u, second.empty() ? 0.0f : Number(second)});
    } else if (keyword == "f" || keyword == "l") {
      polygon(words, keyword == "l");
    } else if (keyword == "usemtl") {
      material_ = words.rest();
      current_.fill(kNone);
    } else if (keyword == "mtllib" && model_.materialLibrary.empty()) {
      model_.materialLibrary = words.rest();
    }
  }

  void polygon(Words& words, bool isLine) {
    corners_.clear();
    bool textured = true;
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
      const RawCorner corner = ReadCorner(word, model_.positions.size(), model_.texCoords.size());
      // An index outside the file leaves the face out; resolved against the final counts.
      if (corner.position <= 0 || corner.position > UINT32_MAX || corner.texCoord < 0 ||
          corner.texCoord > UINT32_MAX) {
        return;
      }
      if (corner.texCoord == 0) textured = false;
      corners_.push_back(corner);
    }
    if (corners_.size() < (isLine ? 2u : 3u)) return;
    ObjPrimitive& primitive = primitiveFor(isLine, textured && !isLine);
    const auto add = [&primitive](const RawCorner& c) {
      const uint32_t texCoord = c.texCoord > 0 ? static_cast<uint32_t>(c.texCoord - 1) : 0;
      primitive.corners.push_back({static_cast<uint32_t>(c.position - 1), texCoord});
    };
    if (isLine) {
      for (size_t i = 0; i + 1 < corners_.size(); ++i) {
        add(corners_[i]);
        add(corners_[i + 1]);
      }
    } else {
      for (size_t i = 1; i + 1 < corners_.size(); ++i) {
        add(corners_[0]);
        add(corners_[i]);
        add(corners_[i + 1]);
      }
    }
  }

  // The primitive of the current material and kind, made on first use.
  ObjPrimitive& primitiveFor(bool isLine, bool textured) {
    const size_t kind = (isLine ? 2u : 0u) + (textured ? 1u : 0u);
    if (current_[kind] != kNone) return model_.primitives[current_[kind]];
    std::string key(material_);
    key.push_back(static_cast<char>('0' + kind));
    auto [slot, added] = index_.try_emplace(std::move(key), model_.primitives.size());
    if (added) {
      ObjPrimitive& primitive = model_.primitives.emplace_back();
      primitive.material = material_;
      primitive.lines = isLine;
      primitive.textured = textured;
    }
    current_[kind] = slot->second;
    return model_.primitives[slot->second];
  }

  // Leaves out the faces and segments that name what the file does not hold or that are not
  // finite, then the primitives left empty.
  void finish() {
    const auto finitePosition = [this](uint32_t i) {
      const std::array<float, 3>& p = model_.positions[i];
      return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    };
    const auto finiteTexCoord = [this](uint32_t i) {
      const std::array<float, 2>& t = model_.texCoords[i];
      return std::isfinite(t[0]) && std::isfinite(t[1]);
    };
    std::vector<ObjPrimitive> kept;
    for (ObjPrimitive& primitive : model_.primitives) {
      const size_t step = primitive.lines ? 2 : 3;
      std::vector<ObjCorner>& corners = primitive.corners;
      size_t out = 0;
      for (size_t at = 0; at + step <= corners.size(); at += step) {
        bool good = true;
        for (size_t k = 0; k < step && good; ++k) {
          const ObjCorner& c = corners[at + k];
          good = c.position < model_.positions.size() && finitePosition(c.position) &&
                 (!primitive.textured ||
                  (c.texCoord < model_.texCoords.size() && finiteTexCoord(c.texCoord)));
        }
        if (!good) continue;
        for (size_t k = 0; k < step; ++k) corners[out++] = corners[at + k];
      }
      corners.resize(out);
      if (!corners.empty()) kept.push_back(std::move(primitive));
    }
    model_.primitives = std::move(kept);
  }

  static constexpr size_t kNone = SIZE_MAX;

  ObjModel model_;
  std::string material_;
  // The primitive of each kind (faces or lines, with or without texture coordinates) the current
  // material uses, once known: faces come in long runs of one material.
  std::array<size_t, 4> current_{kNone, kNone, kNone, kNone};
  std::unordered_map<std::string, size_t> index_;
  std::vector<RawCorner> corners_;
};

}  // namespace

ObjModel ReadObj(std::span<const uint8_t> text) {
  return ObjReader().read(text);
}

std::unordered_map<std::string, MtlMaterial> ReadMtl(std::span<const uint8_t> text) {
  std::unordered_map<std::string, MtlMaterial> materials;
  MtlMaterial* current = nullptr;
  std::string_view rest(reinterpret_cast<const char*>(text.data()), text.size());
  while (!rest.empty()) {
    const size_t lineEnd = rest.find('\n');
    Words words(rest.substr(0, lineEnd));
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
    const std::string_view keyword = words.next();
    if (keyword == "newmtl") {
      const auto [slot, added] = materials.try_emplace(std::string(words.rest()));
      current = added ? &slot->second : nullptr;
    } else if (current == nullptr) {
      continue;
    } else if (keyword == "Kd") {
      std::array<float, 3> colour{};
      for (float& value : colour) value = Number(words.next());
      if (std::isfinite(colour[0]) && std::isfinite(colour[1]) && std::isfinite(colour[2])) {
        current->diffuse = colour;
      }
    } else if (keyword == "map_Kd") {
      current->picture = words.rest();
    }
  }
  return materials;
}

}  // namespace trackloom::gltf
