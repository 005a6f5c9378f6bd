// Whole-file reading and all-or-nothing file replacement, for the image tools.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Reads the whole regular file at `path` into `bytes` (and its mode into `*mode`, if given).
// Returns an empty string, or the reason it could not.
std::string ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                          mode_t* mode = nullptr);

// Writes `bytes` with permission bits `mode` to a new file beside `path` and renames it over
// `path`, so `path` only ever holds the old or the whole new contents. Returns an empty string,
// or a message saying what failed; then the temporary file is gone and `path` is untouched.
std::string ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes,
                        mode_t mode);
