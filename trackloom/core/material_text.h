// The text this run has appended to the 3D models' material file, kept so that a model's
// materials are looked up without reading the file back, with an index of the numbers it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace trackloom {

class MaterialText {
 public:
  // Adds whole lines.
  void append(std::string_view lines) { text_ += lines; }
  // Empties the text, as the material file is emptied.
  void clear();
  // Whether the decimal text of number occurs anywhere in the text.
  bool containsNumber(int32_t number);
  const std::string& text() const { return text_; }

 private:
  void indexNewText();

  std::string text_;
  // Every stretch of up to 11 characters (the longest 32-bit number) of the runs of digits and
  // minus signs in the first `indexed_` characters, each as a key of base 12: a number occurs in
  // the text exactly when its key is one of them.
  std::unordered_set<uint64_t> numberKeys_;
  size_t indexed_ = 0;
};

}  // namespace trackloom
