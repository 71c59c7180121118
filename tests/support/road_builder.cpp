#include "support/road_builder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace support {

RoadNode MakeRoadNode(uint8_t vergeLeft, uint8_t vergeRight, uint8_t barrierLeft,
                      uint8_t barrierRight, int32_t x, int32_t y, int32_t z) {
  RoadNode node;
  node.vergeLeft = vergeLeft;
  node.vergeRight = vergeRight;
  node.barrierLeft = barrierLeft;
  node.barrierRight = barrierRight;
  node.x = x;
  node.y = y;
  node.z = z;
  return node;
}

std::vector<uint8_t> RoadRecordBytes(const RoadNode& node, bool bigEndian) {
  std::vector<uint8_t> out = {node.vergeLeft, node.vergeRight, node.barrierLeft, node.barrierRight};
  for (int8_t flag : node.flags) out.push_back(static_cast<uint8_t>(flag));
  Append32(out, static_cast<uint32_t>(node.x), bigEndian);
  Append32(out, static_cast<uint32_t>(node.y), bigEndian);
  Append32(out, static_cast<uint32_t>(node.z), bigEndian);
  Append16(out, node.kept[0], bigEndian);
  Append16(out, node.kept[1], bigEndian);
  Append16(out, static_cast<uint16_t>(node.heading), bigEndian);
  Append16(out, node.kept[2], bigEndian);
  Append16(out, node.kept[3], bigEndian);
  Append16(out, static_cast<uint16_t>(node.slant), bigEndian);
  Append16(out, node.kept[4], bigEndian);
  Append16(out, node.kept[5], bigEndian);
  return out;
}

size_t PutRoad(TrackImage& track, const std::vector<RoadNode>& nodes, bool terminate) {
  size_t offset = track.sections().road;
  for (const RoadNode& node : nodes) {
    track.putBytes(offset, RoadRecordBytes(node, track.bigEndian()));
    offset += 36;
  }
  if (terminate) {
    track.putBytes(offset, RoadRecordBytes(RoadNode{}, track.bigEndian()));
    offset += 36;
  }
  return offset;
}

int16_t HeadingOf(double dx, double dz) {
  // The right-hand side points along (cos h, sin h) in (east, -z); it is the travel direction
  // turned a quarter turn, so a step along +z gives heading 0.
  const double pi = 3.141592653589793;
  double turns = (std::atan2(-dz, dx) + pi / 2) / (2 * pi);
  turns -= std::floor(turns);
  return static_cast<int16_t>(std::lround(turns * 16384) % 16384);
}

std::vector<RoadNode> SampleRoadNodes() {
  // A stadium loop in units: two straights of 25 joined by half circles of radius 8, one node
  // every half unit (200 nodes), climbing and falling 1.5 units once around.
  const double pi = 3.141592653589793;
  const double straight = 25, radius = 8, step = 0.5;
  const double length = 2 * straight + 2 * pi * radius;
  const int count = static_cast<int>(std::lround(length / step));

  // Position along the loop, anticlockwise seen from above: up the east straight along +z,
  // round the north bend, back down the west straight, round the south bend.
  struct Point {
    double x, z, bank;
  };
  auto at = [&](double s) -> Point {
    s = std::fmod(s, length);
    // On the straights the banking eases in over the last 3 units before a bend.
    auto ease = [&](double along) {
      return std::max(0.0, 1 - std::min(along, straight - along) / 3);
    };
    if (s < straight) return {radius, s - straight / 2, ease(s)};
    s -= straight;
    if (s < pi * radius) {
      const double a = s / radius;
      return {radius * std::cos(a), straight / 2 + radius * std::sin(a), 1};
    }
    s -= pi * radius;
    if (s < straight) return {-radius, straight / 2 - s, ease(s)};
    s -= straight;
    const double a = pi + s / radius;
    return {radius * std::cos(a), -straight / 2 + radius * std::sin(a), 1};
  };

  std::vector<RoadNode> nodes;
  for (int i = 0; i < count; ++i) {
    const double s = i * length / count;
    const Point p = at(s);
    const Point ahead = at(s + 0.01);
    const double height = 1.5 * std::sin(2 * pi * i / count);

    RoadNode node;
    node.x = static_cast<int32_t>(std::lround(p.x * 1e6));
    node.y = static_cast<int32_t>(std::lround(height * 1e6));
    node.z = static_cast<int32_t>(std::lround(p.z * 1e6));
    node.heading = HeadingOf(ahead.x - p.x, ahead.z - p.z);
    // The bends lean 6 degrees into the curve; the road and the run-off outside widen there.
    node.slant = static_cast<int16_t>(std::lround(p.bank * 6 * 65353 / 360));
    node.vergeLeft = static_cast<uint8_t>(std::lround(120 + 10 * p.bank));
    node.vergeRight = node.vergeLeft;
    node.barrierLeft = 200;
    node.barrierRight = static_cast<uint8_t>(std::lround(200 + 30 * p.bank));
    node.flags =
        p.bank > 0.5 ? std::array<int8_t, 4>{4, 6, 6, 3} : std::array<int8_t, 4>{3, 6, 6, 3};
    nodes.push_back(node);
  }
  return nodes;
}

namespace {
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
}  // namespace

ProgramResult RunTrackloom(const std::vector<std::string>& arguments) {
  ProgramResult result;
  const char* binary = std::getenv("TRACKLOOM_BIN");
  if (binary == nullptr) return result;
  char errName[] = "/tmp/trackloom-stderr-XXXXXX";
  const int errFd = ::mkstemp(errName);
  if (errFd < 0) return result;
  ::close(errFd);

  std::string command = ShellQuoted(binary);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += ShellQuoted(argument);
  }
  command += " </dev/null 2>";
  command += ShellQuoted(errName);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe != nullptr) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  std::ifstream err(errName, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::remove(errName);
  return result;
}

}  // namespace support
