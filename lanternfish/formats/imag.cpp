#include "formats/imag.h"

namespace lanternfish {

ImagResult LoadImag(CurrentPicture& picture, const std::string& path, ImagForm* form) {
  (void)picture;
  (void)path;
  if (form != nullptr) *form = ImagForm::None;
  return ImagResult::CannotOpen;
}

ImagResult LoadImagImage(CurrentPicture& picture, const FileImage& image, ImagForm* form) {
  (void)picture;
  (void)image;
  if (form != nullptr) *form = ImagForm::None;
  return ImagResult::NotAnImage;
}

}  // namespace lanternfish
