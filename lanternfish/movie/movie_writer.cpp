#include "movie/movie_writer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace lanternfish {

namespace {

using EncoderFactory = MovieEncoder* (*)(int);

// The folder of the running program, from the kernel's link to it (empty if unreadable).
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<size_t>(length));
  const size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash);
}

struct LoadedModule {
  EncoderFactory factory = nullptr;
  std::string error;
};

// Looks for the module beside the program (a build folder) and then where the install rules put
// it, relative to the program's folder, so that an unpacked or relocated install finds its own
// copy. Only these two absolute paths are tried: no search path or environment variable decides
// which code is loaded. Loaded once; the module stays loaded until the program ends.
LoadedModule LoadModule() {
  LoadedModule loaded;
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    loaded.error = "cannot find the folder of the running program";
    return loaded;
  }
  std::string reasons;
  for (const std::string& candidate :
       {folder + "/lanternfish-movie.so",
        folder + "/" LANTERNFISH_MOVIE_MODULE_DIR "/lanternfish-movie.so"}) {
    if (access(candidate.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      reasons += std::string("; ") + (why != nullptr ? why : candidate);
      continue;
    }
    loaded.factory = reinterpret_cast<EncoderFactory>(dlsym(handle, kMovieEncoderFactory));
    if (loaded.factory != nullptr) return loaded;
    reasons += "; " + candidate + " has no encoder";
    dlclose(handle);
  }
  loaded.error = "the movie encoder (lanternfish-movie.so) is not installed" + reasons;
  return loaded;
}

const LoadedModule& Module() {
  static const LoadedModule module = LoadModule();
  return module;
}

}  // namespace

bool MovieContainerFor(const std::string& path, MovieContainer& container) {
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mkv") {
    container = MovieContainer::Matroska;
    return true;
  }
  if (extension == "mp4") {
    container = MovieContainer::Mp4;
    return true;
  }
  return false;
}

MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::open(const std::string& path, MovieContainer container, int32_t width,
                       int32_t height, double framesPerSecond, std::span<const MovieSound> sounds,
                       int threads, std::string& error) {
  const LoadedModule& module = Module();
  if (module.factory == nullptr) {
    error = module.error;
    return false;
  }
  encoder_.reset(module.factory(kMovieEncoderInterface));
  if (encoder_ == nullptr) {
    error = "the movie encoder (lanternfish-movie.so) is from another build";
    return false;
  }
  return encoder_->open(path, container, width, height, framesPerSecond, sounds, threads, error);
}

bool MovieWriter::addFrame(const CurrentPicture& picture, double seconds, std::string& error) {
  if (encoder_ == nullptr) {
    error = "the movie was not started";
    return false;
  }
  return encoder_->addFrame(picture, seconds, error);
}

bool MovieWriter::finish(double endSeconds, std::string& error) {
  if (encoder_ == nullptr) {
    error = "the movie was not started";
    return false;
  }
  return encoder_->finish(endSeconds, error);
}

}  // namespace lanternfish
