#include "core/material_text.h"

#include <algorithm>

namespace trackloom {

namespace {

bool IsNumberCharacter(char c) {
  return (c >= '0' && c <= '9') || c == '-';
}

// The longest text a number is looked up as: "-2147483648".
constexpr size_t kLongestNumberText = 11;

// A stretch of up to kLongestNumberText number characters as one key: each character a digit of
// base 12 counted from 1, so that stretches of different lengths never share a key.
uint64_t AddNumberCharacter(uint64_t key, char c) {
  return key * 12 + (c == '-' ? 11 : static_cast<uint64_t>(c - '0') + 1);
}

}  // namespace

void MaterialText::clear() {
  text_.clear();
  numberKeys_.clear();
  indexed_ = 0;
}

bool MaterialText::containsNumber(int32_t number) {
  indexNewText();
  uint64_t key = 0;
  for (const char c : std::to_string(number)) key = AddNumberCharacter(key, c);
  return numberKeys_.contains(key);
}

// A number (digits, maybe a minus sign) can occur only inside a run of such characters, so the
// set holds every stretch of every run up to the longest number: looking a number up costs one
// probe instead of a search through the whole text, which a damaged model with thousands of
// textures made once per texture. The text grows by whole lines, so no run continues past the end
// indexed before.
void MaterialText::indexNewText() {
  size_t at = indexed_;
  while (at < text_.size()) {
    if (!IsNumberCharacter(text_[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text_.size() && IsNumberCharacter(text_[end])) ++end;
    for (size_t first = at; first < end; ++first) {
      const size_t last = std::min(end, first + kLongestNumberText);
      uint64_t key = 0;
      for (size_t c = first; c < last; ++c) {
        key = AddNumberCharacter(key, text_[c]);
        numberKeys_.insert(key);
      }
    }
    at = end;
  }
  indexed_ = text_.size();
}

}  // namespace trackloom
