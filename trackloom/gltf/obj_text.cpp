#include "gltf/obj_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/text_output.h"

namespace trackloom::gltf {

namespace {

// Blanks between words: the space and every control character (tabs, the carriage return of a
// CR LF line end). The writers separate words with single spaces.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

struct RawCorner;

// The words of one line, taken one at a time.
class Words {
 public:
  explicit Words(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  std::string_view next() {
    while (at_ < end_ && IsBlank(*at_)) ++at_;
    const char* start = at_;
    while (at_ < end_ && !IsBlank(*at_)) ++at_;
    return {start, static_cast<size_t>(at_ - start)};
  }
  // What is left of the line without its leading and trailing blanks: a name may hold blanks.
  std::string_view rest() const {
    std::string_view left(at_, static_cast<size_t>(end_ - at_));
    while (!left.empty() && IsBlank(left.front())) left.remove_prefix(1);
    while (!left.empty() && IsBlank(left.back())) left.remove_suffix(1);
    return left;
  }

  // The next word as a number (see Number), read in the same pass as the word is found where it
  // has the form "%f" gives it.
  float number();
  // The next word as a corner of a face or line; false at the end of the line.
  bool corner(RawCorner& corner, size_t positions, size_t texCoords);

 private:
  const char* at_;
  const char* end_;
};

// A number as the writers print it ("%f", "%d"); NaN when the word is no finite number.
float Number(std::string_view word) {
  const float value = FixedTextToFloat(word);
  return std::isfinite(value) ? value : std::nanf("");
}

// A vertex or texture coordinate number, counted from 1 (negative: back from the last one read);
// 0 when it is no number.
int64_t Index(std::string_view word, size_t countSoFar) {
  const char* at = word.data();
  const char* end = at + word.size();
  const bool negative = at < end && *at == '-';
  if (negative) ++at;
  // Eighteen digits and no more: the value fits 64 bits.
  if (at == end || end - at > 18) return 0;
  int64_t value = 0;
  for (; at < end; ++at) {
    const auto digit = static_cast<unsigned>(*at - '0');
    if (digit > 9) return 0;
    value = value * 10 + digit;
  }
  if (negative && value != 0) value = static_cast<int64_t>(countSoFar) + 1 - value;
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

float Words::number() {
  while (at_ < end_ && IsBlank(*at_)) ++at_;
  const char* start = at_;
  const char* c = at_;
  const bool negative = c < end_ && *c == '-';
  if (negative) ++c;
  const char* digits = c;
  uint64_t millionths = 0;
  for (; c < end_ && c - digits < 12; ++c) {
    const auto digit = static_cast<unsigned>(*c - '0');
    if (digit > 9) break;
    millionths = millionths * 10 + digit;
  }
  if (c > digits && end_ - c >= 7 && *c == '.') {
    const char* decimals = ++c;
    for (; c < decimals + 6; ++c) {
      const auto digit = static_cast<unsigned>(*c - '0');
      if (digit > 9) break;
      millionths = millionths * 10 + digit;
    }
    if (c == decimals + 6 && (c == end_ || IsBlank(*c))) {
      if (const std::optional<float> value = MillionthsToFloat(millionths, negative)) {
        at_ = c;
        return *value;
      }
    }
  }
  at_ = start;
  return Number(next());
}

bool Words::corner(RawCorner& corner, size_t positions, size_t texCoords) {
  while (at_ < end_ && IsBlank(*at_)) ++at_;
  if (at_ == end_) return false;
  // The writers' forms "v", "v/vt" and "v//vn" of plain numbers are read here in one pass.
  const char* c = at_;
  const auto digits = [&c, this](int64_t& value) {
    const char* start = c;
    value = 0;
    for (; c < end_ && c - start < 18; ++c) {
      const auto digit = static_cast<unsigned>(*c - '0');
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    return c > start;
  };
  corner = {};
  bool plain = digits(corner.position);
  if (plain && c < end_ && *c == '/') {
    ++c;
    if (c < end_ && *c == '/') {
      ++c;
      int64_t normal = 0;
      plain = digits(normal);
    } else {
      plain = digits(corner.texCoord);
    }
  }
  if (plain && (c == end_ || IsBlank(*c))) {
    at_ = c;
    return true;
  }
  corner = ReadCorner(next(), positions, texCoords);
  return true;
}

// The fast forms of the lines the writers print, read without the general word splitting. Each
// returns false, having changed nothing, for any other form, which the general reader then takes.
class FastLine {
 public:
  FastLine(const char* at, const char* end) : at_(at), end_(end) {}

  // A "%f" number after single blanks: an optional minus, one to twelve digits, a point and six
  // decimals, then a blank or the line's end. False as well where the double quotient falls on a
  // midpoint between two floats (see MillionthsToFloat).
  bool number(float& value) {
    const char* c = at_;
    while (c < end_ && *c == ' ') ++c;
    const bool negative = c < end_ && *c == '-';
    if (negative) ++c;
    const char* digits = c;
    const char* limit = end_ - c > 12 ? c + 12 : end_;
    uint64_t millionths = 0;
    for (unsigned digit = 0; c < limit && (digit = static_cast<unsigned>(*c - '0')) <= 9; ++c) {
      millionths = millionths * 10 + digit;
    }
    if (c == digits || end_ - c < 7 || *c != '.') return false;
    unsigned bad = 0;
    for (int k = 1; k <= 6; ++k) {
      const auto digit = static_cast<unsigned>(c[k] - '0');
      bad |= digit > 9 ? 1u : 0u;
      millionths = millionths * 10 + digit;
    }
    c += 7;
    if (bad != 0 || (c < end_ && !IsBlank(*c))) return false;
    const std::optional<float> fixed = MillionthsToFloat(millionths, negative);
    if (!fixed) return false;
    value = *fixed;
    at_ = c;
    return true;
  }

  // A corner "v", "v/vt" or "v//vn" of plain numbers of one to nine digits, after single blanks;
  // the texture coordinate is 0 where there is none. False at the line's end too.
  bool corner(uint32_t& position, uint32_t& texCoord) {
    const char* c = at_;
    while (c < end_ && *c == ' ') ++c;
    if (!digits(c, position)) return false;
    texCoord = 0;
    if (c < end_ && *c == '/') {
      ++c;
      uint32_t normal = 0;
      if (c < end_ && *c == '/') {
        ++c;
        if (!digits(c, normal)) return false;
      } else if (!digits(c, texCoord)) {
        return false;
      }
    }
    if (c < end_ && !IsBlank(*c)) return false;
    at_ = c;
    return true;
  }

  // True when nothing but blanks is left.
  bool atEnd() {
    while (at_ < end_ && IsBlank(*at_)) ++at_;
    return at_ == end_;
  }

 private:
  bool digits(const char*& c, uint32_t& value) const {
    const char* start = c;
    const char* limit = end_ - c > 9 ? c + 9 : end_;
    value = 0;
    for (unsigned digit = 0; c < limit && (digit = static_cast<unsigned>(*c - '0')) <= 9; ++c) {
      value = value * 10 + digit;
    }
    return c > start && (c == end_ || *c < '0' || *c > '9');
  }

  const char* at_;
  const char* end_;
};

}  // namespace

// The model being built: the lines of the file, read one at a time.
class ObjBuilder::Reader {
 public:
  // One line, without its line end.
  void readLine(const char* at, const char* end) {
    if (!fastLine(at, end)) line(std::string_view(at, static_cast<size_t>(end - at)));
  }

  void addPosition(const std::array<float, 3>& p) {
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
      allPositionsFinite_ = false;
    }
    model_.positions.push_back(p);
  }
  size_t texCoordCount() const { return model_.texCoords.size(); }
  const GrownArray<std::array<float, 2>>& texCoords() const { return model_.texCoords; }
  void addTexCoords(std::span<const std::array<float, 2>> texCoords) {
    model_.texCoords.append(texCoords.data(), texCoords.size());
  }

  // A face or line of corners counted from 1, each above 0, with texture coordinates at every
  // corner or none: lines are split into segments.
  void addPolygon(std::span<const ObjCorner> corners, bool isLine, bool textured) {
    store(primitiveFor(isLine, textured && !isLine), corners.size(), [corners](size_t i) {
      return ObjCorner{corners[i].position - 1, corners[i].texCoord - 1};
    });
  }

  // A segment between two vertices counted from 1, each above 0.
  void addSegment(uint32_t from, uint32_t to) {
    GrownArray<uint32_t>& stored = primitiveFor(true, false).cornerVertices;
    stored.push_back(from - 1);
    stored.push_back(to - 1);
  }

  ObjModel finish() {
    leaveOutWhatIsNotHeld();
    return std::move(model_);
  }

 private:
  // The vertex, texture coordinate, face and line forms the writers print, read in one pass; false
  // for a line of another form.
  bool fastLine(const char* at, const char* end) {
    if (end - at < 2) return false;
    if (at[0] == 'v' && at[1] == ' ') {
      FastLine line(at + 2, end);
      std::array<float, 3> p{};
      if (!line.number(p[0]) || !line.number(p[1]) || !line.number(p[2])) return false;
      model_.positions.push_back(p);
      return true;
    }
    if (at[0] == 'v' && end - at >= 3 && at[1] == 't' && at[2] == ' ') {
      FastLine line(at + 3, end);
      std::array<float, 2> t{};
      if (!line.number(t[0]) || (!line.atEnd() && !line.number(t[1]))) return false;
      model_.texCoords.push_back(t);
      return true;
    }
    if ((at[0] == 'f' || at[0] == 'l') && at[1] == ' ')
      return fastPolygon(at + 2, end, at[0] == 'l');
    return false;
  }

  bool fastPolygon(const char* at, const char* end, bool isLine) {
    constexpr size_t kMostCorners = 8;
    FastLine line(at, end);
    std::array<uint32_t, kMostCorners> positions{};
    std::array<uint32_t, kMostCorners> texCoords{};
    size_t count = 0;
    bool textured = true;
    while (!line.atEnd()) {
      if (count == kMostCorners || !line.corner(positions[count], texCoords[count])) return false;
      // Index 0 names nothing: the general reader leaves the face out.
      if (positions[count] == 0) return false;
      if (texCoords[count] == 0) textured = false;
      ++count;
    }
    if (count < (isLine ? 2u : 3u)) return false;
    std::array<ObjCorner, kMostCorners> corners{};
    for (size_t i = 0; i < count; ++i) corners[i] = {positions[i], texCoords[i]};
    addPolygon(std::span<const ObjCorner>(corners.data(), count), isLine, textured);
    return true;
  }

  void line(std::string_view text) {
    Words words(text);
    const std::string_view keyword = words.next();
    if (keyword == "v") {
      std::array<float, 3> p{};
      for (float& value : p) value = words.number();
      addPosition(p);
    } else if (keyword == "vt") {
      const float u = words.number();
      // A texture coordinate of one number has v = 0.
      const bool second = !words.rest().empty();
      const float v = second ? words.number() : 0.0f;
      if (!std::isfinite(u) || !std::isfinite(v)) allTexCoordsFinite_ = false;
      model_.texCoords.push_back({u, v});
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
    RawCorner corner;
    while (words.corner(corner, model_.positions.size(), model_.texCoords.size())) {
      // An index outside the file leaves the face out; resolved against the final counts.
      if (corner.position <= 0 || corner.position > UINT32_MAX || corner.texCoord < 0 ||
          corner.texCoord > UINT32_MAX) {
        return;
      }
      if (corner.texCoord == 0) textured = false;
      corners_.push_back(corner);
    }
    if (corners_.size() < (isLine ? 2u : 3u)) return;
    store(primitiveFor(isLine, textured && !isLine), corners_.size(), [this](size_t i) {
      const RawCorner& c = corners_[i];
      const uint32_t texCoord = c.texCoord > 0 ? static_cast<uint32_t>(c.texCoord - 1) : 0;
      return ObjCorner{static_cast<uint32_t>(c.position - 1), texCoord};
    });
  }

  // Stores a face or line of `count` corners (counted from 0, given by `cornerAt`): a line as its
  // segments; a face as it is, or fanned into triangles where it has more corners than a face
  // size holds.
  template <typename CornerAt>
  static void store(ObjPrimitive& primitive, size_t count, CornerAt cornerAt) {
    const auto put = [&primitive, &cornerAt](size_t i) {
      const ObjCorner c = cornerAt(i);
      primitive.cornerVertices.push_back(c.position);
      if (primitive.textured) primitive.cornerTexCoords.push_back(c.texCoord);
    };
    if (primitive.lines) {
      for (size_t i = 0; i + 1 < count; ++i) {
        put(i);
        put(i + 1);
      }
    } else if (count <= UINT8_MAX) {
      for (size_t i = 0; i < count; ++i) put(i);
      primitive.faceSizes.push_back(static_cast<uint8_t>(count));
    } else {
      for (size_t i = 1; i + 1 < count; ++i) {
        put(0);
        put(i);
        put(i + 1);
        primitive.faceSizes.push_back(3);
      }
    }
  }

  // The primitive of the current material and kind, made on first use.
  ObjPrimitive& primitiveFor(bool isLine, bool textured) {
    const size_t kind = (isLine ? 2u : 0u) + (textured ? 1u : 0u);
    if (current_[kind] != kNone) return model_.primitives[current_[kind]];
    return findPrimitive(kind, isLine, textured);
  }

  ObjPrimitive& findPrimitive(size_t kind, bool isLine, bool textured) {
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
  void leaveOutWhatIsNotHeld() {
    const size_t positions = model_.positions.size();
    const size_t texCoords = model_.texCoords.size();
    // Only the general reader can have stored a number that is not finite.
    const auto finitePosition = [this](uint32_t i) {
      const std::array<float, 3>& p = model_.positions[i];
      return allPositionsFinite_ ||
             (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    };
    const auto finiteTexCoord = [this](uint32_t i) {
      const std::array<float, 2>& t = model_.texCoords[i];
      return allTexCoordsFinite_ || (std::isfinite(t[0]) && std::isfinite(t[1]));
    };
    const auto held = [&](const ObjPrimitive& primitive, size_t i) {
      const ObjCorner c = primitive.corner(i);
      return c.position < positions && finitePosition(c.position) &&
             (!primitive.textured || (c.texCoord < texCoords && finiteTexCoord(c.texCoord)));
    };
    std::vector<ObjPrimitive> kept;
    for (ObjPrimitive& primitive : model_.primitives) {
      const size_t step = primitive.lines ? 2 : 3;
      GrownArray<uint32_t>& vertices = primitive.cornerVertices;
      GrownArray<uint32_t>& texCoordsOf = primitive.cornerTexCoords;
      // Nearly always every corner is held, and one look at each settles it.
      bool allHeld = false;
      if (allPositionsFinite_ && (allTexCoordsFinite_ || !primitive.textured)) {
        uint32_t highestPosition = 0;
        uint32_t highestTexCoord = 0;
        for (const uint32_t v : vertices) highestPosition = std::max(highestPosition, v);
        for (const uint32_t t : texCoordsOf) highestTexCoord = std::max(highestTexCoord, t);
        allHeld =
            highestPosition < positions && (!primitive.textured || highestTexCoord < texCoords);
      }
      if (allHeld) {
        if (primitive.lines) vertices.shrink(vertices.size() / step * step);
        if (!vertices.empty()) kept.push_back(std::move(primitive));
        continue;
      }
      if (primitive.lines) {
        size_t out = 0;
        for (size_t at = 0; at + step <= vertices.size(); at += step) {
          if (!held(primitive, at) || !held(primitive, at + 1)) continue;
          if (out != at) std::copy_n(vertices.begin() + at, step, vertices.begin() + out);
          out += step;
        }
        vertices.shrink(out);
      } else {
        // A face with a corner not held keeps those of its triangles whose corners are held, each
        // as a face of its own.
        ObjPrimitive faces;
        faces.textured = primitive.textured;
        size_t first = 0;
        for (const uint8_t size : primitive.faceSizes) {
          bool whole = true;
          for (size_t k = 0; k < size && whole; ++k) whole = held(primitive, first + k);
          if (whole) {
            store(faces, size,
                  [&primitive, first](size_t k) { return primitive.corner(first + k); });
          } else {
            for (size_t k = 1; k + 1 < size; ++k) {
              const size_t triangle[3] = {first, first + k, first + k + 1};
              if (!held(primitive, triangle[0]) || !held(primitive, triangle[1]) ||
                  !held(primitive, triangle[2])) {
                continue;
              }
              store(faces, 3,
                    [&primitive, &triangle](size_t n) { return primitive.corner(triangle[n]); });
            }
          }
          first += size;
        }
        primitive.cornerVertices = std::move(faces.cornerVertices);
        primitive.cornerTexCoords = std::move(faces.cornerTexCoords);
        primitive.faceSizes = std::move(faces.faceSizes);
      }
      if (!primitive.cornerVertices.empty()) kept.push_back(std::move(primitive));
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
  bool allPositionsFinite_ = true;
  bool allTexCoordsFinite_ = true;
};

ObjBuilder::ObjBuilder() : reader_(std::make_unique<Reader>()) {}
ObjBuilder::~ObjBuilder() = default;

void ObjBuilder::text(std::string_view piece) {
  if (piece.empty()) return;
  while (!piece.empty()) {
    if (!pending_.empty()) {
      const size_t lineEnd = piece.find('\n');
      pending_.append(piece.substr(0, lineEnd));
      if (lineEnd == std::string_view::npos) return;
      reader_->readLine(pending_.data(), pending_.data() + pending_.size());
      pending_.clear();
      piece.remove_prefix(lineEnd + 1);
      continue;
    }
    if (piece.back() == '\n' && piece.size() >= kShortestKept && replayTexCoords(piece)) return;
    const size_t texCoordsBefore = reader_->texCoordCount();
    bool onlyTexCoords = true;
    const char* at = piece.data();
    const char* end = at + piece.size();
    while (at < end) {
      const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
      if (found == nullptr) {
        pending_.assign(at, static_cast<size_t>(end - at));
        return;
      }
      const char* lineEnd = static_cast<const char*>(found);
      onlyTexCoords =
          onlyTexCoords &&
          (lineEnd == at || (lineEnd - at > 3 && at[0] == 'v' && at[1] == 't' && at[2] == ' '));
      reader_->readLine(at, lineEnd);
      at = lineEnd + 1;
    }
    if (onlyTexCoords && piece.size() >= kShortestKept && kept_.size() < kMostKept) {
      const auto& texCoords = reader_->texCoords();
      kept_.push_back({std::string(piece), {texCoords.begin() + texCoordsBefore, texCoords.end()}});
    }
    return;
  }
}

bool ObjBuilder::replayTexCoords(std::string_view piece) {
  for (const KeptPiece& kept : kept_) {
    if (kept.text.size() == piece.size() &&
        std::memcmp(kept.text.data(), piece.data(), piece.size()) == 0) {
      reader_->addTexCoords(kept.texCoords);
      return true;
    }
  }
  return false;
}

void ObjBuilder::vertex(std::string_view line, const std::array<float, 3>& position) {
  if (!pending_.empty()) {
    text(line);
    return;
  }
  // A number that is no finite float reads from the text as NaN.
  std::array<float, 3> p = position;
  for (float& value : p) {
    if (!std::isfinite(value)) value = std::nanf("");
  }
  reader_->addPosition(p);
}

void ObjBuilder::segment(std::string_view line, int from, int to) {
  if (!pending_.empty() || from <= 0 || to <= 0) {
    text(line);
    return;
  }
  reader_->addSegment(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

void ObjBuilder::face(std::string_view line, std::span<const int> vertices,
                      std::span<const int> texCoords) {
  // Corners counted back from the last vertex, texture coordinates at some corners only and
  // faces of fewer than three corners are read from the text like any other line.
  const bool textured = !texCoords.empty();
  bool plain = pending_.empty() && vertices.size() >= 3 &&
               vertices.size() <= OutputFile::kMostFaceCorners &&
               (!textured || texCoords.size() == vertices.size());
  std::array<ObjCorner, OutputFile::kMostFaceCorners> corners{};
  for (size_t i = 0; plain && i < vertices.size(); ++i) {
    const int texCoord = textured ? texCoords[i] : 1;
    plain = vertices[i] > 0 && texCoord > 0;
    corners[i] = {static_cast<uint32_t>(vertices[i]), static_cast<uint32_t>(texCoord)};
  }
  if (!plain) {
    text(line);
    return;
  }
  reader_->addPolygon(std::span<const ObjCorner>(corners.data(), vertices.size()), false, textured);
}

ObjModel ObjBuilder::finish() {
  if (!pending_.empty()) reader_->readLine(pending_.data(), pending_.data() + pending_.size());
  pending_.clear();
  kept_.clear();
  ObjModel model = reader_->finish();
  reader_ = std::make_unique<Reader>();
  return model;
}

namespace {}  // namespace

ObjModel ReadObj(std::span<const uint8_t> text) {
  ObjBuilder builder;
  builder.text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  return builder.finish();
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
