// The whole track as one glTF 2.0 binary file: every model file of the run that holds faces or
// lines becomes a mesh and a node of its name, with its materials and the pictures they show
// embedded as PNG. It holds only what the run wrote: the model files' geometry is taken in as
// their text is written, the material files and pictures are read once every output is written.
#pragma once

#include <memory>
#include <string>

namespace trackloom {

struct Run;

class TrackGlb {
 public:
  // Starts taking in the model files the run writes from now on.
  explicit TrackGlb(Run& run);
  ~TrackGlb();
  TrackGlb(const TrackGlb&) = delete;
  TrackGlb& operator=(const TrackGlb&) = delete;

  // Writes the file at `path` (replaced in one step) once the run's outputs are written; false
  // when it could not be written (reported on stderr, the run then incomplete).
  bool write(const std::string& path);

 private:
  class Recorders;
  Run& run_;
  std::unique_ptr<Recorders> recorders_;
};

}  // namespace trackloom
