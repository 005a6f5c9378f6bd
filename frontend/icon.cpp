// The program's icon, drawn here as text: one character per pixel, mapped to colours below;
// blanks are transparent.
#include "icon.h"

#include <array>

namespace {

// A monitor with a red/green/blue test card on a keyboard base.
constexpr std::array<const char*, 16> kPicture = {
    "                ",  //
    " ############## ",  //
    " #kkkkkkkkkkkk# ",  //
    " #kRRRGGGBBBYk# ",  //
    " #kRRRGGGBBBYk# ",  //
    " #kRRRGGGBBBYk# ",  //
    " #kWWWWWWWWWWk# ",  //
    " #kkkkkkkkkkkk# ",  //
    " ############## ",  //
    "      ####      ",  //
    "    ########    ",  //
    "                ",  //
    "################",  //
    "#w.w.w.w.w.w.w.#",  //
    "#.w.w.wwwww.w.w#",  //
    "################",  //
};

uint32_t ColorOf(char c) {
  switch (c) {
    case '#': return 0xFF808080;  // grey case
    case 'k': return 0xFF000000;  // black screen border
    case 'R': return 0xFF0000FF;
    case 'G': return 0xFF00FF00;
    case 'B': return 0xFFFF0000;
    case 'Y': return 0xFF00FFFF;
    case 'W': return 0xFFFFFFFF;
    case 'w': return 0xFFE0E0E0;  // key caps
    case '.': return 0xFF404040;  // gaps between the keys
    default: return 0x00000000;   // transparent
  }
}

}  // namespace

const TIcon& LumbrekIcon() {
  static const TIcon icon = [] {
    TIcon result;
    result.pixels.reserve(256);
    for (const char* row : kPicture) {
      for (int x = 0; x < 16; ++x) result.pixels.push_back(ColorOf(row[x]));
    }
    return result;
  }();
  return icon;
}
