/*
 * Builds the German warnings for a failed open or save by putting the path into a fixed sentence.
 */
#include "common/file_save.h"

#include <string>

namespace tarvo::common {

namespace {

std::string WithFileName(std::string_view format, std::string_view path) {
  std::string text(format);
  // The format must hold %s, else replace throws std::out_of_range.
  text.replace(text.find("%s"), 2, path);
  return text;
}

}  // namespace

std::string OpenFailureText(std::string_view path) {
  return WithFileName("Datei '%s' kann nicht geöffnet werden!", path);
}

std::string SaveFailureText(std::string_view path) {
  return WithFileName("Datei '%s' kann nicht gespeichert werden!", path);
}

}  // namespace tarvo::common
