// The image marker as the image tools know it: the program's marker text ends in this tag and a
// colon, and the image is written right after the colon. The marker must occur exactly once in a
// program, so an image that holds it can never be embedded. The tools keep the tag alone, never
// followed by the colon, so that their own executables hold no marker.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kImageMarkerTag = "261abbada174c342cb6e5db891eca7c6";

// The marker, for messages.
inline std::string ImageMarkerText() { return std::string(kImageMarkerTag) + ':'; }

// The offset of the first marker in bytes[from..], or bytes.size() when there is none.
inline std::size_t FindImageMarker(const std::vector<unsigned char>& bytes, std::size_t from = 0) {
  while (from < bytes.size()) {
    const auto tag = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                 kImageMarkerTag.begin(), kImageMarkerTag.end());
    const auto at = static_cast<std::size_t>(tag - bytes.begin());
    const std::size_t colon = at + kImageMarkerTag.size();
    if (colon >= bytes.size()) break;
    if (bytes[colon] == ':') return at;
    from = at + 1;
  }
  return bytes.size();
}
