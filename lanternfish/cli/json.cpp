/*
 * Builds JSON text without a library. Each JsonObject keeps its fields as name/value pairs whose
 * values are already JSON text: the add() overloads turn strings, numbers, flags and lists of
 * objects into that text as they are added, and text() only joins the pairs in the order they were
 * added. Keys and string values pass through Quoted. Keys are not checked against each other, and
 * merge() appends another object's fields as they are, so has() is how a caller finds out whether
 * a key is already there. JsonLines puts each object on a line of its own inside one array.
 */
#include "cli/json.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace lanternfish {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace

JsonObject& JsonObject::field(std::string_view key, const std::string& value) {
  fields_.emplace_back(std::string(key), value);
  return *this;
}

JsonObject& JsonObject::add(std::string_view key, std::string_view text) {
  return field(key, Quoted(text));
}

JsonObject& JsonObject::add(std::string_view key, long long number) {
  return field(key, std::to_string(number));
}

JsonObject& JsonObject::add(std::string_view key, uint64_t number) {
  return field(key, std::to_string(number));
}

JsonObject& JsonObject::add(std::string_view key, double number) {
  // JSON has no infinities or NaN.
  if (!std::isfinite(number)) return field(key, "null");
  char text[64];
  // Three decimals, so 1.5 is written as 1.500 and 2.0004 as 2.000.
  std::snprintf(text, sizeof text, "%.3f", number);
  return field(key, text);
}

JsonObject& JsonObject::add(std::string_view key, bool flag) {
  return field(key, flag ? "true" : "false");
}

JsonObject& JsonObject::add(std::string_view key, const std::vector<JsonObject>& objects) {
  std::string list = "[";
  // A size above 1 means something follows the "[", so every object except the first is preceded
  // by a comma.
  for (const JsonObject& object : objects) list += (list.size() > 1 ? "," : "") + object.text();
  return field(key, list + "]");
}

bool JsonObject::has(std::string_view key) const {
  for (const auto& [name, value] : fields_) {
    if (name == key) return true;
  }
  return false;
}

JsonObject& JsonObject::merge(const JsonObject& other) {
  fields_.insert(fields_.end(), other.fields_.begin(), other.fields_.end());
  return *this;
}

std::string JsonObject::text() const {
  std::string text = "{";
  for (const auto& [name, value] : fields_) {
    text += (text.size() > 1 ? "," : "") + Quoted(name) + ":" + value;
  }
  return text + "}";
}

std::string JsonLines(const std::vector<JsonObject>& objects) {
  std::string text = "[\n";
  for (size_t i = 0; i < objects.size(); ++i) {
    // Every object but the last ends with ",\n", so the whole output parses as an array and each
    // line holds exactly one object.
    text += objects[i].text() + (i + 1 < objects.size() ? ",\n" : "\n");
  }
  return text + "]\n";
}

}  // namespace lanternfish
