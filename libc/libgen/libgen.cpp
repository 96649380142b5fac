#include "libc/libgen/libgen.h"

#include "libc/string/string_length.h"

namespace rt {

namespace {

constinit char dot[] = ".";
constinit char slash[] = "/";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The length of a leading mapping name with its ':' ("fs0:"), or 0.
size_t mapping_length(const char* path) {
  for (size_t index = 0; path[index] != 0; ++index) {
    if (is_separator(path[index])) return 0;
    if (path[index] == ':') return index + 1;
  }
  return 0;
}

// The end of path with trailing separators dropped, but never before from.
size_t trimmed_end(const char* path, size_t from, size_t end) {
  while (end > from && is_separator(path[end - 1])) --end;
  return end;
}

}  // namespace

char* basename(char* path) {
  if (path == nullptr || *path == 0) return dot;
  const size_t mapping = mapping_length(path);
  size_t end = trimmed_end(path, mapping, strlen(path));
  if (end == mapping) {
    // A root, or a mapping name alone: it names itself.
    if (mapping == 0) return slash;
    path[end + (is_separator(path[end]) ? 1 : 0)] = 0;
    return path;
  }
  path[end] = 0;
  size_t start = end;
  while (start > mapping && !is_separator(path[start - 1])) --start;
  return path + start;
}

char* dirname(char* path) {
  if (path == nullptr || *path == 0) return dot;
  const size_t mapping = mapping_length(path);
  const bool rooted = is_separator(path[mapping]);
  size_t end = trimmed_end(path, mapping, strlen(path));
  while (end > mapping && !is_separator(path[end - 1])) --end;  // the last name
  end = trimmed_end(path, mapping, end);
  if (end > mapping) {
    path[end] = 0;
    return path;
  }
  if (mapping == 0) return rooted ? slash : dot;
  path[mapping + (rooted ? 1 : 0)] = 0;
  return path;
}

}  // namespace rt
