#include "gltf/gltf_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "core/run.h"
#include "core/text_output.h"
#include "gltf/obj_text.h"
#include "gltf/picture.h"

namespace trackloom {

namespace {

using gltf::ObjModel;
using gltf::ObjPrimitive;

// The model files a run writes, in the order the run writes them. Those without faces or lines
// (the object descriptor dump, the reference points) give no mesh.
const char* const kModelFiles[] = {
    "VirtRdOBJ.obj", "VirtRdSpline.obj", "Objects_test.obj", "Objects.obj",      "Object3D.obj",
    "Scenery.obj",   "Fence.obj",        "Horizon.obj",      "refPoints024.obj",
};

constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kModeLines = 1;
constexpr int kModeTriangles = 4;

// A file name without its last extension.
std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Reads the file at `path` into `bytes`, expecting `size` bytes; false when it cannot be read or
// holds another number of bytes (one byte more tells a longer file).
bool ReadWholeFile(const std::string& path, size_t size, std::vector<uint8_t>& bytes) {
  return ReadFileStart(path, size + 1, bytes) && bytes.size() == size;
}

// Text of the JSON part, with numbers that read back as exactly the values written.
class Json {
 public:
  std::string& text() { return text_; }

  Json& raw(std::string_view s) {
    text_.append(s);
    return *this;
  }
  Json& number(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
  }
  Json& integer(uint64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
    return *this;
  }
  // A quoted string. Names come from the run's own files; a byte above 127 is taken as the
  // Latin-1 character it stands for, so that the text is always valid UTF-8.
  Json& string(std::string_view s) {
    text_.push_back('"');
    for (const char c : s) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte == '"' || byte == '\\') {
        text_.push_back('\\');
        text_.push_back(c);
      } else if (byte < 0x20 || byte >= 0x80) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
        text_.append(escaped);
      } else {
        text_.push_back(c);
      }
    }
    text_.push_back('"');
    return *this;
  }

 private:
  std::string text_;
};

// One glTF array being filled: its items joined by commas.
struct JsonArray {
  Json items;
  size_t count = 0;
  Json& add() {
    if (count++ > 0) items.raw(",");
    return items;
  }
};

class GlbBuilder {
 public:
  explicit GlbBuilder(Run& run) : run_(run) {}

  // Makes room in the scratch for a primitive of `corners` corners, at most a vertex each. It is
  // left uninitialised, so that only the pages written are ever touched, and is made once for the
  // largest primitive where the caller knows it.
  void reserveScratch(size_t corners) {
    if (scratchCapacity_ >= corners) return;
    const size_t capacity = std::max(corners, 2 * scratchCapacity_);
    indices_.resizeUnset(capacity);
    vertices_.resizeUnset(capacity);
    nextWithPosition_.resizeUnset(capacity);
    scratchCapacity_ = capacity;
  }

  void addModelFile(const std::string& objPath, const ObjModel& model) {
    if (model.primitives.empty()) return;
    const std::string name = Stem(objPath);
    // The materials of the model file: those of the material file it names or, where it names
    // none, of the material file of its own name.
    std::string library = model.materialLibrary;
    if (library.empty() || library.find_first_of("/\\") != std::string::npos) {
      library = name + ".mtl";
    }
    const Library& materials = libraryFor(library);

    Json& mesh = meshes_.add();
    mesh.raw("{\"name\":").string(name).raw(",\"primitives\":[");
    bool first = true;
    for (const ObjPrimitive& primitive : model.primitives) {
      if (!first) mesh.raw(",");
      first = false;
      addPrimitive(mesh, model, primitive, materials);
    }
    mesh.raw("]}");
    nodes_.add()
        .raw("{\"name\":")
        .string(name)
        .raw(",\"mesh\":")
        .integer(meshes_.count - 1)
        .raw("}");
  }

  // Writes the file: the header, the JSON chunk, then the binary chunk as it was collected.
  bool write(OutputHealth& health, const std::string& path) {
    Json json;
    json.raw("{\"asset\":{\"version\":\"2.0\",\"generator\":\"trackloom\"}");
    json.raw(",\"scene\":0,\"scenes\":[{\"name\":\"Track\"");
    if (nodes_.count > 0) {
      json.raw(",\"nodes\":[");
      for (size_t i = 0; i < nodes_.count; ++i) {
        if (i > 0) json.raw(",");
        json.integer(i);
      }
      json.raw("]");
    }
    json.raw("}]");
    const auto list = [&json](const char* key, JsonArray& array) {
      if (array.count == 0) return;
      json.raw(",\"").raw(key).raw("\":[").raw(array.items.text()).raw("]");
    };
    list("nodes", nodes_);
    list("meshes", meshes_);
    list("materials", materials_);
    list("textures", textures_);
    list("images", images_);
    list("accessors", accessors_);
    list("bufferViews", bufferViews_);
    if (binarySize_ > 0) json.raw(",\"buffers\":[{\"byteLength\":").integer(binarySize_).raw("}]");
    json.raw("}");

    std::string& text = json.text();
    while (text.size() % 4 != 0) text.push_back(' ');
    const bool hasBinary = binarySize_ > 0;
    const size_t total = 12 + 8 + text.size() + (hasBinary ? 8 + binarySize_ : 0);
    uint8_t header[20];
    uint8_t* at = header;
    const auto word = [&at](size_t value) {
      for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<uint8_t>(value >> shift);
    };
    word(0x46546C67);  // "glTF"
    word(2);
    word(total);
    word(text.size());
    word(0x4E4F534A);  // "JSON"
    uint8_t binaryHeader[8];
    at = binaryHeader;
    word(binarySize_);
    word(0x004E4942);  // "BIN"
    // The primitives' bytes were made as they were measured; the pictures, megabytes of them,
    // are made one at a time as they are written, in one reused buffer.
    return WriteFileAtomically(health, path, [&](OutputFile& file) {
      file.write(header);
      file.write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
      if (!hasBinary) return;
      file.write(binaryHeader);
      std::vector<uint8_t> bytes;
      static constexpr uint8_t kPadding[3] = {};
      for (const Piece& piece : pieces_) {
        if (piece.kind != Piece::Picture) {
          file.write({geometry_.data() + piece.geometryAt, piece.length});
          file.write({kPadding, (4 - piece.length % 4) % 4});
          continue;
        }
        makePicture(piece, bytes);
        // A picture changed since it was measured still takes exactly its place.
        bytes.resize((piece.length + 3) / 4 * 4, 0);
        file.write(bytes);
      }
    });
  }

 private:
  // A piece of the binary chunk: a primitive's positions, texture coordinates or indices, or a
  // picture as PNG.
  struct Piece {
    enum Kind { Positions, TexCoords, Indices, Picture };
    explicit Piece(Kind pieceKind) : kind(pieceKind) {}
    Kind kind;
    std::span<const uint8_t> pictureBytes;  // a picture still in memory
    std::string picturePath;                // otherwise its file
    size_t pictureFileSize = 0;
    size_t geometryAt = 0;  // a primitive's piece: where its bytes lie in the geometry kept
    size_t length = 0;
  };

  struct Library {
    std::string stem;
    std::unordered_map<std::string, gltf::MtlMaterial> materials;
  };
  struct MaterialSlot {
    int index = -1;
    bool textured = false;
  };

  const Library& libraryFor(const std::string& path) {
    auto [slot, added] = libraries_.try_emplace(path);
    if (added) {
      slot->second.stem = Stem(path);
      FileBytes file;
      if (file.read(path).opened) slot->second.materials = gltf::ReadMtl(file.span());
    }
    return slot->second;
  }

  // The glTF material for a material name of a model file: its name is the material file's stem,
  // a slash and the name, since names repeat across material files. A material whose picture
  // needs texture coordinates is not given to a primitive without them (lines among them).
  int materialFor(const Library& library, const std::string& name, bool hasTexCoords) {
    if (name.empty()) return -1;
    const std::string fullName = library.stem + "/" + name;
    auto [slot, added] = materialSlots_.try_emplace(fullName);
    MaterialSlot& material = slot->second;
    if (added) {
      const auto found = library.materials.find(name);
      int texture = -1;
      const gltf::MtlMaterial* source = found != library.materials.end() ? &found->second : nullptr;
      if (source != nullptr && !source->picture.empty()) texture = textureFor(source->picture);
      material.index = static_cast<int>(materials_.count);
      material.textured = texture >= 0;
      Json& json = materials_.add();
      json.raw("{\"name\":").string(fullName).raw(",\"pbrMetallicRoughness\":{");
      if (texture >= 0) {
        json.raw("\"baseColorTexture\":{\"index\":")
            .integer(static_cast<uint64_t>(texture))
            .raw("},");
      } else if (source != nullptr && source->diffuse) {
        json.raw("\"baseColorFactor\":[");
        for (const float c : *source->diffuse) json.number(std::clamp(c, 0.0f, 1.0f)).raw(",");
        json.raw("1],");
      }
      // Track surfaces are matte, and seen from both sides as the model files show them.
      json.raw("\"metallicFactor\":0,\"roughnessFactor\":1},\"doubleSided\":true}");
    }
    if (material.textured && !hasTexCoords) return -1;
    return material.index;
  }

  // The texture showing the picture a material file names, when this run wrote that picture;
  // -1 otherwise (a picture another program is to make, or one left from an earlier run).
  int textureFor(const std::string& picture) {
    std::string path = picture;
    std::replace(path.begin(), path.end(), '\\', '/');
    auto [slot, added] = textures_by_path_.try_emplace(path, -1);
    if (!added) return slot->second;
    const auto written = run_.Textures.written.find(path);
    if (written == run_.Textures.written.end() ||
        (written->second.builtSize == 0 && written->second.bytes.empty())) {
      return -1;
    }
    // A stretch of an input file written as it stands is still in memory; a built picture is read
    // back, here to learn its size and again when the file is written.
    Piece piece(Piece::Picture);
    piece.pictureBytes = written->second.bytes;
    piece.picturePath = path;
    piece.pictureFileSize = written->second.builtSize;
    std::span<const uint8_t> bytes = piece.pictureBytes;
    if (bytes.empty()) {
      if (!ReadWholeFile(path, piece.pictureFileSize, pictureFile_)) return -1;
      bytes = pictureFile_;
    }
    const std::optional<gltf::BmpPixels> pixels = gltf::FindBmpPixels(bytes);
    if (!pixels) return -1;
    const size_t view = addBinaryPiece(std::move(piece), gltf::PngBytes(*pixels), 0);
    images_.add()
        .raw("{\"name\":")
        .string(Stem(path.substr(path.rfind('/') + 1)))
        .raw(",\"mimeType\":\"image/png\",\"bufferView\":")
        .integer(view)
        .raw("}");
    textures_.add().raw("{\"source\":").integer(images_.count - 1).raw("}");
    slot->second = static_cast<int>(textures_.count - 1);
    return slot->second;
  }

  void addPrimitive(Json& mesh, const ObjModel& model, const ObjPrimitive& primitive,
                    const Library& library) {
    findVertices(model, primitive);
    const size_t vertices = vertexCount_;
    std::array<float, 3> low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max()};
    std::array<float, 3> high{-low[0], -low[1], -low[2]};
    for (const gltf::ObjCorner& vertex : foundVertices()) {
      const std::array<float, 3>& p = model.positions[vertex.position];
      for (size_t k = 0; k < 3; ++k) {
        low[k] = std::min(low[k], p[k]);
        high[k] = std::max(high[k], p[k]);
      }
    }
    const size_t positionView = addBinaryPiece(keepGeometry(Piece::Positions, model, primitive),
                                               vertices * 12, kArrayBuffer);
    Json& position = addAccessor(positionView, kFloat, vertices, "VEC3");
    position.raw(",\"min\":[");
    for (size_t k = 0; k < 3; ++k) position.number(low[k]).raw(k < 2 ? "," : "],\"max\":[");
    for (size_t k = 0; k < 3; ++k) position.number(high[k]).raw(k < 2 ? "," : "]}");
    const size_t positionAccessor = accessors_.count - 1;

    size_t texCoordAccessor = 0;
    if (primitive.textured) {
      const size_t view = addBinaryPiece(keepGeometry(Piece::TexCoords, model, primitive),
                                         vertices * 8, kArrayBuffer);
      addAccessor(view, kFloat, vertices, "VEC2").raw("}");
      texCoordAccessor = accessors_.count - 1;
    }

    const size_t indexView =
        addBinaryPiece(keepGeometry(Piece::Indices, model, primitive),
                       indexCount_ * IndexBytes(vertices), kElementArrayBuffer);
    addAccessor(indexView, IndexBytes(vertices) == 2 ? kUnsignedShort : kUnsignedInt, indexCount_,
                "SCALAR")
        .raw("}");
    const size_t indexAccessor = accessors_.count - 1;

    mesh.raw("{\"attributes\":{\"POSITION\":").integer(positionAccessor);
    if (primitive.textured) mesh.raw(",\"TEXCOORD_0\":").integer(texCoordAccessor);
    mesh.raw("},\"indices\":").integer(indexAccessor);
    mesh.raw(",\"mode\":").integer(primitive.lines ? kModeLines : kModeTriangles);
    const int material = materialFor(library, primitive.material, primitive.textured);
    if (material >= 0) mesh.raw(",\"material\":").integer(static_cast<uint64_t>(material));
    mesh.raw("}");
  }

  // Indices of two bytes where every vertex number fits them.
  static size_t IndexBytes(size_t vertices) { return vertices <= 65536 ? 2 : 4; }

  // Each distinct corner of the primitive (vertex, and texture coordinate where the faces have
  // them) becomes one glTF vertex: the vertices in the order found, and the index of every corner.
  void findVertices(const ObjModel& model, const ObjPrimitive& primitive) {
    const size_t count = primitive.cornerCount();
    reserveScratch(count);
    // The first glTF vertex of each model vertex is remembered, marked with the primitive's
    // number so that marks of earlier primitives need no clearing; the others of the same model
    // vertex (other texture coordinates) follow in a chain from it.
    ++primitiveMark_;
    if (vertexMark_.size() < model.positions.size()) {
      vertexMark_.resize(model.positions.size(), 0);
      firstVertex_.resize(model.positions.size());
    }
    const uint32_t* cornerVertices = primitive.cornerVertices.data();
    const uint32_t* cornerTexCoords = primitive.cornerTexCoords.data();
    uint32_t* indices = indices_.data();
    gltf::ObjCorner* vertices = vertices_.data();
    uint32_t* next = nextWithPosition_.data();
    uint32_t* mark = vertexMark_.data();
    uint32_t* first = firstVertex_.data();
    const uint32_t primitiveMark = primitiveMark_;
    const bool textured = primitive.textured;
    uint32_t found = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t position = cornerVertices[i];
      const uint32_t texCoord = textured ? cornerTexCoords[i] : 0;
      if (mark[position] != primitiveMark) {
        mark[position] = primitiveMark;
        first[position] = found;
      } else {
        uint32_t vertex = first[position];
        while (vertices[vertex].texCoord != texCoord && next[vertex] != kNoVertex)
          vertex = next[vertex];
        if (vertices[vertex].texCoord == texCoord) {
          indices[i] = vertex;
          continue;
        }
        next[vertex] = found;
      }
      vertices[found] = {position, texCoord};
      next[found] = kNoVertex;
      indices[i] = found++;
    }
    vertexCount_ = found;
    indexCount_ = primitive.elementCornerCount();
  }

  // A picture's piece of the binary chunk, made again as it was measured, into `bytes`.
  void makePicture(const Piece& piece, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::span<const uint8_t> file = piece.pictureBytes;
    if (file.empty() && ReadWholeFile(piece.picturePath, piece.pictureFileSize, pictureFile_))
      file = pictureFile_;
    if (const std::optional<gltf::BmpPixels> pixels = gltf::FindBmpPixels(file))
      gltf::AppendPng(*pixels, bytes);
  }

  // The bytes of a primitive's piece, made from the vertices just found and kept until the file
  // is written: a primitive's vertices are found once.
  Piece keepGeometry(Piece::Kind kind, const ObjModel& model, const ObjPrimitive& primitive) {
    Piece piece(kind);
    piece.geometryAt = geometry_.size();
    const size_t vertices = vertexCount_;
    switch (kind) {
      case Piece::Positions: {
        geometry_.resizeUnset(piece.geometryAt + vertices * 12);
        uint8_t* at = geometry_.data() + piece.geometryAt;
        for (const gltf::ObjCorner& vertex : foundVertices()) {
          std::memcpy(at, model.positions[vertex.position].data(), 12);
          at += 12;
        }
        break;
      }
      case Piece::TexCoords: {
        // glTF counts v down from the top of the picture, OBJ up from the bottom.
        geometry_.resizeUnset(piece.geometryAt + vertices * 8);
        uint8_t* at = geometry_.data() + piece.geometryAt;
        for (const gltf::ObjCorner& vertex : foundVertices()) {
          const std::array<float, 2>& t = model.texCoords[vertex.texCoord];
          const float uv[2] = {t[0], 1.0f - t[1]};
          std::memcpy(at, uv, 8);
          at += 8;
        }
        break;
      }
      case Piece::Indices: {
        // The triangles of the faces, fanned from their first corner, or the segments.
        const uint32_t* indices = indices_.data();
        const size_t size = IndexBytes(vertices);
        geometry_.resizeUnset(piece.geometryAt + indexCount_ * size);
        uint8_t* at = geometry_.data() + piece.geometryAt;
        if (size == 2) {
          primitive.forEachElementCorner([&at, indices](size_t corner) {
            const auto shortIndex = static_cast<uint16_t>(indices[corner]);
            std::memcpy(at, &shortIndex, 2);
            at += 2;
          });
        } else {
          primitive.forEachElementCorner([&at, indices](size_t corner) {
            std::memcpy(at, &indices[corner], 4);
            at += 4;
          });
        }
        break;
      }
      case Piece::Picture:
        break;
    }
    return piece;
  }

  // Opens a new accessor over a buffer view, up to its type; the caller adds what follows (its
  // bounds) and the closing brace.
  Json& addAccessor(size_t view, int componentType, size_t count, const char* type) {
    Json& accessor = accessors_.add();
    accessor.raw("{\"bufferView\":")
        .integer(view)
        .raw(",\"componentType\":")
        .integer(static_cast<uint64_t>(componentType))
        .raw(",\"count\":")
        .integer(count)
        .raw(",\"type\":\"")
        .raw(type)
        .raw("\"");
    return accessor;
  }

  // A piece of `length` bytes, made when the file is written, as a new buffer view at the end of
  // the binary chunk, which is padded to 4 bytes after it; the view's index.
  size_t addBinaryPiece(Piece piece, size_t length, int target) {
    const size_t offset = binarySize_;
    piece.length = length;
    pieces_.push_back(std::move(piece));
    binarySize_ = (binarySize_ + length + 3) / 4 * 4;
    Json& view = bufferViews_.add();
    view.raw("{\"buffer\":0,\"byteOffset\":")
        .integer(offset)
        .raw(",\"byteLength\":")
        .integer(length);
    if (target != 0) view.raw(",\"target\":").integer(static_cast<uint64_t>(target));
    view.raw("}");
    return bufferViews_.count - 1;
  }

  Run& run_;
  JsonArray nodes_, meshes_, materials_, textures_, images_, accessors_, bufferViews_;
  // The binary chunk as it is to be written: its pieces in order and its size.
  std::vector<Piece> pieces_;
  size_t binarySize_ = 0;
  std::unordered_map<std::string, Library> libraries_;
  std::unordered_map<std::string, MaterialSlot> materialSlots_;
  std::unordered_map<std::string, int> textures_by_path_;
  std::vector<uint8_t> pictureFile_;  // the picture file being embedded
  // The bytes of every primitive's pieces, in the order of the pieces.
  gltf::GrownArray<uint8_t> geometry_;
  // Scratch of one primitive, reused: the glTF vertices as model corners, the next glTF vertex
  // of the same model vertex, the index of each corner.
  static constexpr uint32_t kNoVertex = UINT32_MAX;
  gltf::GrownArray<gltf::ObjCorner> vertices_;
  gltf::GrownArray<uint32_t> nextWithPosition_;
  gltf::GrownArray<uint32_t> indices_;
  size_t scratchCapacity_ = 0;
  // By model vertex: the primitive that last used it and its first glTF vertex there.
  std::vector<uint32_t, gltf::RegionAllocator<uint32_t>> vertexMark_, firstVertex_;
  uint32_t primitiveMark_ = 0;
  size_t vertexCount_ = 0;
  size_t indexCount_ = 0;
  std::span<const gltf::ObjCorner> foundVertices() const {
    return {vertices_.data(), vertexCount_};
  }
};

}  // namespace

// The model files' builders, one for each model file the run writes.
class TrackGlb::Recorders final : public ModelTextRecorders {
 public:
  ModelTextRecorder* recorderFor(const std::string& path, bool fresh) override {
    for (size_t i = 0; i < std::size(kModelFiles); ++i) {
      if (path != kModelFiles[i]) continue;
      if (fresh || !builders[i]) builders[i] = std::make_unique<gltf::ObjBuilder>();
      return builders[i].get();
    }
    return nullptr;
  }

  std::array<std::unique_ptr<gltf::ObjBuilder>, std::size(kModelFiles)> builders;
};

TrackGlb::TrackGlb(Run& run) : run_(run), recorders_(std::make_unique<Recorders>()) {
  run_.Outputs.recorders = recorders_.get();
}

TrackGlb::~TrackGlb() {
  if (run_.Outputs.recorders == recorders_.get()) run_.Outputs.recorders = nullptr;
}

bool TrackGlb::write(const std::string& path) {
  run_.Outputs.recorders = nullptr;
  GlbBuilder builder(run_);
  std::vector<ObjModel> models;
  size_t mostCorners = 0;
  for (std::unique_ptr<gltf::ObjBuilder>& recorded : recorders_->builders) {
    models.push_back(recorded ? recorded->finish() : ObjModel{});
    for (const ObjPrimitive& primitive : models.back().primitives)
      mostCorners = std::max(mostCorners, primitive.cornerCount());
  }
  builder.reserveScratch(mostCorners);
  for (size_t i = 0; i < models.size(); ++i) builder.addModelFile(kModelFiles[i], models[i]);
  return builder.write(run_.Outputs, path);
}

}  // namespace trackloom
