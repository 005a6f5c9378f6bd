// The programmer's reference (docs/programming.md) against the system as built: its keyboard
// matrix table against the built-in key layout tables, its colour tables against the colour
// table, and its start-state tables against the image lumbrek-compose writes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "built_in_key_tables.h"
#include "color_table.h"
#include "key_layout.h"

namespace fs = std::filesystem;

namespace {

using Row = std::vector<std::string>;

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// "| a | b |" -> {"a", "b"}.
Row Cells(const std::string& line) {
  Row cells;
  std::string t = Trim(line);
  t = t.substr(1, t.size() - (t.back() == '|' ? 2 : 1));
  size_t start = 0;
  for (size_t bar; (bar = t.find('|', start)) != std::string::npos; start = bar + 1) {
    cells.push_back(Trim(t.substr(start, bar - start)));
  }
  cells.push_back(Trim(t.substr(start)));
  return cells;
}

// The rows of the document's table whose header row starts with `header_start`, header row
// first, the separator row left out. Fails the test when there is no such table.
std::vector<Row> Table(const std::string& header_start) {
  std::ifstream in(LUMBREK_PROGRAMMING_DOC);
  EXPECT_TRUE(in) << "cannot read " << LUMBREK_PROGRAMMING_DOC;
  std::vector<Row> rows;
  for (std::string line; std::getline(in, line);) {
    const std::string t = Trim(line);
    if (rows.empty()) {
      if (t.starts_with(header_start)) rows.push_back(Cells(t));
    } else if (t.starts_with("|---")) {
      continue;
    } else if (t.starts_with("|")) {
      rows.push_back(Cells(t));
    } else {
      break;
    }
  }
  EXPECT_FALSE(rows.empty()) << "no table starting \"" << header_start << "\" in "
                             << LUMBREK_PROGRAMMING_DOC;
  return rows;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos;) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// "0"..."9" -> 0..9; anything else -> -1.
int Digit(const std::string& text) {
  return text.size() == 1 && text[0] >= '0' && text[0] <= '9' ? text[0] - '0' : -1;
}

int Hex(const std::string& text) {
  size_t used = 0;
  int value = -1;
  if (text.starts_with("0x")) value = std::stoi(text, &used, 16);
  return used == text.size() ? value : -1;
}

// ---- The keyboard matrix table ------------------------------------------------------------------

// A position of the matrix as the document names it: "main 3 bit 0", "extra 1 bit 2".
std::string PositionName(bool extra, int row, int bit) {
  return std::string(extra ? "extra " : "main ") + std::to_string(row) + " bit " +
         std::to_string(bit);
}

std::vector<std::string> AllPositions() {
  std::vector<std::string> all;
  for (int row = 0; row < 8; ++row)
    for (int bit = 0; bit < 8; ++bit) all.push_back(PositionName(false, row, bit));
  for (int row = 0; row < 4; ++row)
    for (int bit = 0; bit < 4; ++bit) all.push_back(PositionName(true, row, bit));
  return all;
}

using KeysByPosition = std::map<std::string, std::set<int>>;  // position -> virtual-key codes

// Which keys reach each position under `table`; every code that maps a key must name a position
// a program can read.
KeysByPosition Reached(const uint16_t (&table)[256], const char* table_name) {
  KeysByPosition reached;
  for (const std::string& p : AllPositions()) reached[p];
  for (int vk = 0; vk < 256; ++vk) {
    const uint16_t code = table[vk];
    if (code == 0xFFFF) continue;
    const int main_row = code >> 12, main_bit = (code >> 8) & 0xF;
    const int extra_row = (code >> 4) & 0xF, extra_bit = code & 0xF;
    const bool main = main_row < 8 && main_bit < 8;
    const bool extra = extra_row < 4 && extra_bit < 4;  // the port reads extra bits 0-3 only
    if (main) reached[PositionName(false, main_row, main_bit)].insert(vk);
    if (extra) reached[PositionName(true, extra_row, extra_bit)].insert(vk);
    EXPECT_TRUE(main || extra) << table_name << ": key 0x" << std::hex << vk << " has code 0x"
                               << code << ", which names no position the document can list";
  }
  return reached;
}

// A cell of the key table: "—", or keys "NAME 0xNN" separated by ", ". Adds each key's name to
// `names` and fails on a key named differently elsewhere.
std::set<int> KeysInCell(const std::string& cell, std::map<int, std::string>& names) {
  std::set<int> keys;
  if (cell == "—") return keys;
  for (const std::string& item : Split(cell, ", ")) {
    const size_t n = item.size();
    const int vk = n > 5 && item[n - 5] == ' ' ? Hex(item.substr(n - 4)) : -1;
    EXPECT_TRUE(vk >= 0 && vk <= 0xFF)
        << "\"" << item << "\" in \"" << cell << "\" is not NAME 0xNN";
    if (vk < 0 || vk > 0xFF) continue;
    keys.insert(vk);
    const std::string name = item.substr(0, n - 5);
    const auto [known, fresh] = names.emplace(vk, name);
    EXPECT_TRUE(fresh || known->second == name)
        << "key 0x" << std::hex << vk << " is named both " << known->second << " and " << name;
  }
  return keys;
}

// The built-in tables, as InitKeyTables leaves them with no key layout file.
class KeyTableDoc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitBuiltInKeyTables(); }
};

TEST_F(KeyTableDoc, ListsEveryPositionWithTheKeysBothBuiltInTablesGiveIt) {
  const std::vector<Row> rows = Table("| Row | Bit | Code |");
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0], (Row{"Row", "Bit", "Code", "Table 1", "Table 2"}));
  const KeysByPosition expected[2] = {Reached(KeyTable1, "table 1"), Reached(KeyTable2, "table 2")};

  std::map<int, std::string> names;
  std::vector<std::string> listed;
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row& r = rows[i];
    ASSERT_EQ(r.size(), 5u) << "row " << i;
    const bool extra = r[0].starts_with("extra ");
    const int row = Digit(r[0].substr(r[0].find(' ') + 1));
    const int bit = Digit(r[1]);
    ASSERT_TRUE((extra || r[0].starts_with("main ")) && row >= 0 && bit >= 0)
        << "row " << i << ": \"" << r[0] << "\", \"" << r[1] << "\"";
    const std::string position = PositionName(extra, row, bit);
    listed.push_back(position);
    const int code = extra ? 0xFF00 | row << 4 | bit : row << 12 | bit << 8 | 0xFF;
    EXPECT_EQ(Hex(r[2]), code) << position << ": code " << r[2];
    for (int t = 0; t < 2; ++t) {
      const auto found = expected[t].find(position);
      if (found == expected[t].end()) continue;  // not a position: reported below
      EXPECT_EQ(KeysInCell(r[3 + t], names), found->second)
          << position << ", table " << t + 1 << ": \"" << r[3 + t] << "\"";
    }
  }
  EXPECT_EQ(listed, AllPositions()) << "the rows must be the 80 positions, main rows first";
}

TEST_F(KeyTableDoc, NamesThePositionsNoKeyReaches) {
  const std::vector<Row> rows = Table("| Table | Positions no PC key reaches |");
  ASSERT_EQ(rows.size(), 3u);
  const uint16_t(*tables[2])[256] = {&KeyTable1, &KeyTable2};
  for (int t = 0; t < 2; ++t) {
    ASSERT_EQ(rows[1 + t].size(), 2u);
    EXPECT_EQ(rows[1 + t][0], std::to_string(t + 1));
    std::vector<std::string> unreached;
    for (const auto& [position, keys] : Reached(*tables[t], "table")) {
      if (keys.empty()) unreached.push_back(position);
    }
    const std::string& cell = rows[1 + t][1];
    std::vector<std::string> listed = Split(cell, ", ");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, unreached) << "table " << t + 1 << ": \"" << cell << "\"";
  }
}

// ---- Colours ------------------------------------------------------------------------------------

const std::map<std::string, TColor> kColorNames = {
    {"black", 0x000000},  {"red", 0x0000FF},  {"green", 0x00FF00},   {"blue", 0xFF0000},
    {"yellow", 0x00FFFF}, {"cyan", 0xFFFF00}, {"magenta", 0xFF00FF}, {"white", 0xFFFFFF}};

TEST(ColourDoc, PaletteTableGivesEachIndexItsColour) {
  const std::vector<Row> rows = Table("| Palette |");
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0], (Row{"Palette", "Index 0", "Index 1", "Index 2", "Index 3"}));
  std::set<int> palettes;
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row& r = rows[i];
    ASSERT_EQ(r.size(), 5u) << "row " << i;
    const int p = Hex(r[0]);
    ASSERT_TRUE(p >= 0 && p <= 0xFF) << r[0];
    palettes.insert(p);
    for (int index = 0; index < 4; ++index) {
      const auto color = kColorNames.find(r[1 + index]);
      ASSERT_NE(color, kColorNames.end()) << "unknown colour " << r[1 + index];
      EXPECT_EQ(color->second, PaletteColor(static_cast<uint8_t>(p), BaseColors[index]))
          << std::hex << "palette " << r[0] << ", index " << index << ": " << r[1 + index];
    }
  }
  EXPECT_TRUE(palettes.count(0x8F)) << "the default palette 0x8F is missing";
}

// A byte with the one bit the table gives sets that colour-index bit of that one pixel.
TEST(ColourDoc, PixelBitTableMatchesTheColourTable) {
  const std::vector<Row> rows = Table("| Pixel k (x mod 4) |");
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0], (Row{"Pixel k (x mod 4)", "0", "1", "2", "3"}));
  const struct {
    std::string label;
    int index;  // the colour index the bit alone gives
  } kinds[2] = {{"Low bit of the colour index", 1}, {"High bit of the colour index", 2}};
  for (int kind = 0; kind < 2; ++kind) {
    const Row& r = rows[1 + kind];
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0], kinds[kind].label);
    for (int k = 0; k < 4; ++k) {
      const int bit = r[1 + k].starts_with("bit ") ? Digit(r[1 + k].substr(4)) : -1;
      ASSERT_TRUE(bit >= 0 && bit <= 7) << r[1 + k];
      const uint8_t byte = static_cast<uint8_t>(1 << bit);
      FillColorEntry(0x8F, byte);
      for (int pixel = 0; pixel < 4; ++pixel) {
        EXPECT_EQ(ColorTable[0x8F][byte][pixel], BaseColors[pixel == k ? kinds[kind].index : 0])
            << r[0] << ", pixel " << k << ": " << r[1 + k] << " shows on pixel " << pixel;
      }
    }
  }
}

// ---- Start state --------------------------------------------------------------------------------

// What lumbrek-compose writes around a three-byte program at 0x9000 entered at 0x9001.
class StartStateDoc : public ::testing::Test {
 protected:
  static constexpr int kLoad = 0x9000, kEntry = 0x9001;

  static void SetUpTestSuite() {
    const fs::path dir = fs::temp_directory_path() / ("lumbrek-docs-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const uint8_t program[3] = {0x00, 0xC3, 0x01};
    std::ofstream(dir / "p.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(program), sizeof program);
    const std::string command = std::string(LUMBREK_COMPOSE) + " --load 0x9000 --entry 0x9001" +
                                " --output '" + (dir / "p.img").string() + "' '" +
                                (dir / "p.bin").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "p.img", std::ios::binary);
    image_ = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    ASSERT_EQ(image_.size(), 82188u);
  }

  static std::vector<uint8_t> image_;
};
std::vector<uint8_t> StartStateDoc::image_;

TEST_F(StartStateDoc, LatchTableIsWhatComposeWrites) {
  const std::vector<Row> rows = Table("| Latch | 0xC0 |");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), rows[1].size());
  ASSERT_EQ(rows[1][0], "Value");
  std::set<int> named;
  int others = -1;
  for (size_t i = 1; i < rows[0].size(); ++i) {
    const int value = Hex(rows[1][i]);
    if (rows[0][i] == "others") {
      others = value;
      continue;
    }
    const int latch = Hex(rows[0][i]);
    ASSERT_TRUE(latch >= 0 && latch <= 0xFF) << rows[0][i];
    named.insert(latch);
    EXPECT_EQ(image_[0x14000 + latch], value) << "latch " << rows[0][i];
  }
  for (int latch = 0; latch < 256; ++latch) {
    if (named.count(latch)) continue;
    EXPECT_EQ(image_[0x14000 + latch], others) << "latch 0x" << std::hex << latch;
  }
}

TEST_F(StartStateDoc, RegisterTableIsWhatComposeWrites) {
  const std::vector<Row> rows = Table("| Register |");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0], (Row{"Register", "B", "C", "D", "E", "H", "L", "A", "F", "SP"}));
  ASSERT_EQ(rows[1].size(), rows[0].size());
  const uint8_t* regs = &image_[0x14100];  // B C D E H L A F, SP low/high, PC low/high
  for (int i = 0; i < 8; ++i) EXPECT_EQ(regs[i], Hex(rows[1][1 + i])) << rows[0][1 + i];
  EXPECT_EQ(regs[8] | regs[9] << 8, Hex(rows[1][9])) << "SP";
  EXPECT_EQ(regs[10] | regs[11] << 8, kEntry) << "PC is the entry point";
}

TEST_F(StartStateDoc, MemoryAndVideoAreZeroButTheProgram) {
  for (int a = 0; a < 0x14000; ++a) {
    if (a >= kLoad && a < kLoad + 3) continue;  // the program
    ASSERT_EQ(image_[a], 0) << "image byte 0x" << std::hex << a;
  }
}

}  // namespace
