// The JSON that "info --json" and "list --json" print: objects of named fields in the order they
// are added, written as one line each inside an array, so that a script may read the whole
// output as JSON or take it line by line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lanternfish {

class JsonObject {
 public:
  JsonObject& add(std::string_view key, std::string_view text);
  JsonObject& add(std::string_view key, const char* text) {
    return add(key, std::string_view(text));
  }
  JsonObject& add(std::string_view key, long long number);
  JsonObject& add(std::string_view key, uint64_t number);
  JsonObject& add(std::string_view key, uint32_t number) { return add(key, uint64_t{number}); }
  JsonObject& add(std::string_view key, int number) {
    return add(key, static_cast<long long>(number));
  }
  // Seconds and rates, to the millisecond or thousandth.
  JsonObject& add(std::string_view key, double number);
  JsonObject& add(std::string_view key, bool flag);
  JsonObject& add(std::string_view key, const std::vector<JsonObject>& objects);
  bool has(std::string_view key) const;
  // Adds the fields of another object after these.
  JsonObject& merge(const JsonObject& other);
  std::string text() const;

 private:
  JsonObject& field(std::string_view key, const std::string& value);
  std::vector<std::pair<std::string, std::string>> fields_;
};

// "[\n{...},\n{...}\n]\n": every object on a line of its own.
std::string JsonLines(const std::vector<JsonObject>& objects);

}  // namespace lanternfish
