#include "road/road.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "core/byte_reader.h"
#include "core/platform.h"
#include "core/run.h"
#include "core/sphere_cut.h"
#include "core/warning.h"

namespace trackloom {

namespace {

constexpr double kPi = 3.141592653589793;
// Road records of a 3DO track get these flag bytes in "Al1_new.trk".
constexpr uint8_t kFixedRoadFlags[4] = {3, 6, 6, 3};

// The files of the road pass, opened before the first record in this order (the 3DO copy first).
struct RoadFiles {
  std::optional<OutputFile> trackCopy;  // "Al1_new.trk", 3DO tracks only
  OutputFile verges;
  OutputFile model;
  OutputFile spline;
  OutputFile materials;
  OutputFile flags;

  RoadFiles(OutputHealth& health, bool threeDO)
      : trackCopy(threeDO ? std::optional<OutputFile>(std::in_place, health, "Al1_new.trk",
                                                      OutputFile::Mode::CreateBinary)
                          : std::nullopt),
        verges(health, "VirtRdVergesAndBarriers.txt", OutputFile::Mode::Create),
        model(health, "VirtRdOBJ.obj", OutputFile::Mode::Append),
        spline(health, "VirtRdSpline.obj", OutputFile::Mode::Append),
        materials(health, "VirtRdOBJ.mtl", OutputFile::Mode::Append),
        flags(health, "VirtRdFlags.txt", OutputFile::Mode::Append) {}

  // Closed in the order verges, model, spline, materials, flags, track copy.
  void close() {
    verges.close();
    model.close();
    spline.close();
    materials.close();
    flags.close();
    if (trackCopy) trackCopy->close();
  }
};

// Decodes the 36 bytes of one record: the single bytes as they are, the interpreted numbers in
// the file's byte order. The 16-bit fields other than Heading and Slant carry nothing we use.
VirtRdRecord DecodeRoadRecord(std::span<const uint8_t, road_record::kSize> bytes, bool bigEndian) {
  ByteReader reader(bytes, bigEndian);
  VirtRdRecord record;
  reader.seek(road_record::kVergeLeft);
  record.VergeLeft = reader.u8();
  record.VergeRight = reader.u8();
  record.BarrierLeft = reader.u8();
  record.BarrierRight = reader.u8();
  reader.seek(road_record::kRoadFlags);
  for (int8_t& flag : record.RoadFlags) flag = reader.s8();
  reader.seek(road_record::kPosX);
  record.PosX = reader.s32();
  record.PosY = reader.s32();
  record.PosZ = reader.s32();
  reader.seek(road_record::kHeading);
  record.Heading = reader.s16();
  reader.seek(road_record::kSlant);
  record.Slant = reader.s16();
  return record;
}

// The road's direction in degrees: 1/16384 of a turn, values above a half turn taken as negative.
double HeadingDegrees(int16_t heading) {
  double h = heading;
  if (h > 8192) h -= 16384;
  return h * 0.00006103515625 * 360;
}

// One side point: the point at distance byte/120 from the centre, against the direction D.
// D is in the order (east, negated third axis, height); the result in OBJ axes.
Vec3f SidePoint(const Vec3f& centre, Vec3f direction, uint8_t distance) {
  const float r = static_cast<float>(distance / 120.0);
  Vec3f nearPoint = centre;
  Vec3f farPoint;
  SphereCut(centre, direction, centre, r, nearPoint, farPoint);
  return {nearPoint.x, nearPoint.z, nearPoint.y};
}

// The material name: the four signed flag bytes run together ("3663", "3-163").
void WriteFlagName(OutputFile& file, const char* keyword, int32_t f0, int32_t f1, int32_t f2,
                   int32_t f3) {
  file.printf("%s%d%d%d%d\n", keyword, f0, f1, f2, f3);
}

// Everything one non-terminating record writes into the road files.
void WriteRoadRecord(Run& run, RoadFiles& files, const VirtRdRecord& record, int n) {
  const int j = n + 1;

  // The centre in OBJ axes (east, height, negated third axis). The third axis is negated as an
  // integer, so 0 stays 0 rather than -0, but in 64 bits so the most negative value cannot
  // overflow.
  const double east = record.PosX / 1000000.0;
  const double height = record.PosY / 1000000.0;
  const double third = static_cast<double>(-static_cast<int64_t>(record.PosZ)) / 1000000.0;
  run.Road.RoadCentres[static_cast<size_t>(n)] = {
      static_cast<float>(east), static_cast<float>(third), static_cast<float>(height)};

  const double degrees = HeadingDegrees(record.Heading);
  run.Road.RoadHeadings[static_cast<size_t>(n)] = static_cast<float>(degrees);
  const float angleDegrees = static_cast<float>(degrees + 180);
  const float angle = static_cast<float>(angleDegrees * kPi / 180);
  const float c = platform::CosF(angle);
  const float s = platform::SinF(angle);

  const float slantDegrees = static_cast<float>(record.Slant / 65353.0 * 360);
  const float slant = static_cast<float>(slantDegrees * kPi / 180);
  const float sigma = platform::SinF(slant);

  const Vec3f centre{static_cast<float>(east), static_cast<float>(third),
                     static_cast<float>(height)};
  const Vec3f right{c, s, -sigma};
  const Vec3f left{-c, -s, sigma};
  const Vec3f points[5] = {
      SidePoint(centre, left, record.BarrierLeft),
      SidePoint(centre, left, record.VergeLeft),
      {},
      SidePoint(centre, right, record.VergeRight),
      SidePoint(centre, right, record.BarrierRight),
  };

  files.verges.printf("VergeLeft= 0x%x\nVergeRight= 0x%x\nBarrierLeft= 0x%x\nBarrierRight= 0x%x\n",
                      record.VergeLeft, record.VergeRight, record.BarrierLeft, record.BarrierRight);

  const int f0 = record.RoadFlags[0], f1 = record.RoadFlags[1], f2 = record.RoadFlags[2],
            f3 = record.RoadFlags[3];
  files.flags.printf("VirtRd index - %d\n%d %d %d %d\n\n", j, f0, f1, f2, f3);

  WriteFlagName(files.materials, "newmtl ", f0, f1, f2, f3);
  files.materials.printf("Kd %f %f %f\n", static_cast<double>(static_cast<float>(f0) / 100.0f),
                         static_cast<double>(static_cast<float>(f1) / 100.0f),
                         static_cast<double>(static_cast<float>(f3) / 10.0f));

  OutputFile& model = files.model;
  model.printf("\no VirtRd%d\n", j);
  for (int k = 0; k < 5; ++k) {
    if (k == 2) {
      model.vertex(east, height, third);
    } else {
      model.vertex(points[k].x, points[k].y, points[k].z);
    }
  }
  // Wireframe: across the record, and from each point of the previous record to the same point.
  int32_t& g = run.RoadLineCounter;
  ++g;
  for (int k = 0; k < 4; ++k) {
    ++g;
    model.line(g, g + 1);
    if (k == 0 && g > 5) {
      for (int p = 0; p < 5; ++p) model.line(g - 5 + p, g + p);
    }
  }

  files.spline.vertex(east, height, third);
  if (n > 0) files.spline.line(n, n + 1);
}

// The surfaces between consecutive records, one material and four faces per strip.
void WriteRoadFaces(const RoadModel& road, OutputFile& model) {
  for (int s = 0; s + 2 <= road.RoadCount; ++s) {
    const size_t i = static_cast<size_t>(s);
    WriteFlagName(model, "usemtl ", road.RoadFlagTable[0][i], road.RoadFlagTable[1][i],
                  road.RoadFlagTable[2][i], road.RoadFlagTable[3][i]);
    for (int k = 0; k < 4; ++k) {
      const int base = 5 * s + 1 + k;
      const int corners[4] = {base, base + 1, base + 6, base + 5};
      model.normalFace(corners, s + 1);
    }
  }
}

}  // namespace

void ReadVirtualRoad(Run& run) {
  const std::span<const uint8_t> track(run.TrackFile);
  const TrackLayout layout = run.layout();
  if (track.size() < 4) {
    WarnAt(run.TrackName, 0, "the file ends inside the edition word (%zu bytes)", track.size());
  }
  PrintBanner(layout, "virtual road");
  const bool threeDO = layout.isThreeDO();

  RoadFiles files(run.Outputs, threeDO);
  // Everything before the first road record goes into the copy unchanged.
  if (files.trackCopy)
    files.trackCopy->write(track.first(std::min<size_t>(layout.roadOffset, track.size())));
  files.model.text("# Virtual Road data\n");
  files.spline.text("# Virtual Road Center spline data\n");
  files.materials.text("# Materials based on Virtual road flags\n");
  files.flags.text("# Virtual road flags\n");

  RoadModel& road = run.Road;
  VirtRdRecord& current = run.CurrentRoadRecord();
  const bool bigEndian = layout.bigEndian;
  size_t offset = layout.roadOffset;
  for (int n = 0; n < kRoadCapacity; ++n) {
    if (offset >= track.size()) {
      WarnAt(run.TrackName, offset, "road record #%d lies past the end of the file (%zu bytes)",
             n + 1, track.size());
      break;
    }
    if (track.size() - offset < road_record::kSize) {
      WarnAt(run.TrackName, offset, "road record #%d is cut short by the end of the file", n + 1);
      break;
    }
    const std::span<const uint8_t, road_record::kSize> bytes =
        track.subspan(offset).first<road_record::kSize>();
    offset += road_record::kSize;

    RoadRecord& stored = road.RoadRecords[static_cast<size_t>(n)];
    std::copy(bytes.begin(), bytes.end(), stored.Bytes.begin());
    stored.RecordNumber = n + 1;
    current = DecodeRoadRecord(bytes, bigEndian);
    for (size_t k = 0; k < 4; ++k)
      road.RoadFlagTable[k][static_cast<size_t>(n)] = current.RoadFlags[k];

    if (files.trackCopy) {
      uint8_t copy[road_record::kSize];
      std::copy(bytes.begin(), bytes.end(), copy);
      std::copy(std::begin(kFixedRoadFlags), std::end(kFixedRoadFlags),
                copy + road_record::kRoadFlags);
      files.trackCopy->write(copy);
    }

    files.verges.text("\n");
    if (current.BarrierLeft == 0 && current.BarrierRight == 0) {
      road.RoadEnd = n + 1;
      std::printf("\nVirtual road data #%d has zero values. Truncating zero records below.\n",
                  n + 1);
      break;
    }
    WriteRoadRecord(run, files, current, n);
    road.RoadCount = n + 1;
  }

  WriteRoadFaces(road, files.model);
  // The rest of the track after the last record read, so the copy keeps the input's length.
  if (files.trackCopy) {
    files.trackCopy->write(track.subspan(std::min(offset, track.size())));
  }
  files.close();
}

}  // namespace trackloom
