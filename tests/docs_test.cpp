// The programmer's reference (docs/programming.md) against the system as built: its keyboard
// matrix tables and the paragraph on table 2 against the built-in key layout tables, its key code
// table against the translation of the keys the window system reports, its colour tables against
// the colour table and the test card's palettes, and its start-state tables and statements against
// the image lumbrek-compose writes (as does the README's list of them), the program's title and
// captions against those it sets, its table of reasons for not opening the window against what the
// program writes, and the README's refusals of a link to a file without its name against what the
// image tools write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "built_in_key_tables.h"
#include "color_table.h"
#include "i8080.h"
#include "key_layout.h"
#include "keyboard_matrix.h"
#include "keycodes.h"
#include "machine_image.h"
#include "machine_reset.h"
#include "machine_state.h"
#include "main_form.h"
#include "scratch_dir.h"
#include "startup.h"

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

// The whole of a text file with each run of blanks and line breaks made one blank, so that a
// statement reads the same however its lines are wrapped.
std::string FlatText(const char* path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::string text;
  for (char c; in.get(c);) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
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

// The name the document gives each key: letters and digits by themselves, F1 to F24, and these.
const std::map<int, std::string> kKeyNames = {
    {0x08, "Backspace"}, {0x09, "Tab"},     {0x0D, "Enter"},       {0x10, "Shift"},
    {0x11, "Ctrl"},      {0x12, "Alt"},     {0x13, "Pause"},       {0x14, "CapsLock"},
    {0x1B, "Esc"},       {0x20, "Space"},   {0x21, "Page Up"},     {0x22, "Page Down"},
    {0x23, "End"},       {0x24, "Home"},    {0x25, "Left"},        {0x26, "Up"},
    {0x27, "Right"},     {0x28, "Down"},    {0x2C, "PrintScreen"}, {0x2D, "Insert"},
    {0x2E, "Delete"},    {0x90, "NumLock"}, {0x91, "ScrollLock"},  {0xBA, "`;`"},
    {0xBB, "`=`"},       {0xBC, "`,`"},     {0xBD, "`-`"},         {0xBE, "`.`"},
    {0xBF, "`/`"},       {0xC0, "`` ` ``"}, {0xDB, "`[`"},         {0xDC, "`\\`"},
    {0xDD, "`]`"},       {0xDE, "`'`"}};

// The name of virtual-key code `vk`; "" when the document has none for it.
std::string KeyName(int vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  if (vk >= 0x70 && vk <= 0x87) return std::string("F").append(std::to_string(vk - 0x6F));
  const auto found = kKeyNames.find(vk);
  return found == kKeyNames.end() ? "" : found->second;
}

// The virtual-key code of the key named `name`; -1 when no key has that name.
int KeyCode(const std::string& name) {
  for (int vk = 1; vk < 256; ++vk) {
    if (!name.empty() && KeyName(vk) == name) return vk;
  }
  return -1;
}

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

// A cell of a key table: "—", or keys "NAME 0xNN" separated by ", ". Fails on a key whose name
// is not the one its code has.
std::set<int> KeysInCell(const std::string& cell) {
  std::set<int> keys;
  if (cell == "—") return keys;
  for (const std::string& item : Split(cell, ", ")) {
    const size_t n = item.size();
    const int vk = n > 5 && item[n - 5] == ' ' ? Hex(item.substr(n - 4)) : -1;
    EXPECT_TRUE(vk >= 0 && vk <= 0xFF)
        << "\"" << item << "\" in \"" << cell << "\" is not NAME 0xNN";
    if (vk < 0 || vk > 0xFF) continue;
    keys.insert(vk);
    EXPECT_EQ(item.substr(0, n - 5), KeyName(vk))
        << "key 0x" << std::hex << vk << " in \"" << cell << "\" is misnamed";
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
      EXPECT_EQ(KeysInCell(r[3 + t]), found->second)
          << position << ", table " << t + 1 << ": \"" << r[3 + t] << "\"";
    }
  }
  EXPECT_EQ(listed, AllPositions()) << "the rows must be the 80 positions, main rows first";
}

TEST_F(KeyTableDoc, NamesThePositionsAndKeysThatReachNothing) {
  const std::vector<Row> rows = Table("| Table | Positions no PC key reaches |");
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[0], (Row{"Table", "Positions no PC key reaches", "Keys that reach nothing"}));
  const uint16_t(*tables[2])[256] = {&KeyTable1, &KeyTable2};
  for (int t = 0; t < 2; ++t) {
    const Row& r = rows[1 + t];
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], std::to_string(t + 1));
    std::vector<std::string> unreached;
    for (const auto& [position, keys] : Reached(*tables[t], "table")) {
      if (keys.empty()) unreached.push_back(position);
    }
    std::vector<std::string> listed = Split(r[1], ", ");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, unreached) << "table " << t + 1 << ": \"" << r[1] << "\"";

    // The keys of the key table (those that reach a position under either table) that reach
    // nothing under this one.
    std::set<int> idle;
    for (int vk = 0; vk < 256; ++vk) {
      const bool in_key_table = KeyTable1[vk] != 0xFFFF || KeyTable2[vk] != 0xFFFF;
      if (in_key_table && (*tables[t])[vk] == 0xFFFF) idle.insert(vk);
    }
    EXPECT_EQ(KeysInCell(r[2]), idle) << "table " << t + 1 << ": \"" << r[2] << "\"";
  }
}

// ---- The paragraph on table 2 -------------------------------------------------------------------

// A key of a Russian ЙЦУКЕН keyboard: the Cyrillic letter it carries, and the name of the
// character KOI-7 pairs with that letter ("" when KOI-7 lacks the letter).
struct CyrillicKey {
  int vk;
  const char* letter;
  const char* paired;
};
constexpr CyrillicKey kJcuken[] = {
    {'Q', "Й", "J"},  {'W', "Ц", "C"},    {'E', "У", "U"},     {'R', "К", "K"},   {'T', "Е", "E"},
    {'Y', "Н", "N"},  {'U', "Г", "G"},    {'I', "Ш", "`[`"},   {'O', "Щ", "`]`"}, {'P', "З", "Z"},
    {0xDB, "Х", "H"}, {0xDD, "Ъ", "`_`"}, {'A', "Ф", "F"},     {'S', "Ы", "Y"},   {'D', "В", "W"},
    {'F', "А", "A"},  {'G', "П", "P"},    {'H', "Р", "R"},     {'J', "О", "O"},   {'K', "Л", "L"},
    {'L', "Д", "D"},  {0xBA, "Ж", "V"},   {0xDE, "Э", "`\\`"}, {'Z', "Я", "Q"},   {'X', "Ч", "`^`"},
    {'C', "С", "S"},  {'V', "М", "M"},    {'B', "И", "I"},     {'N', "Т", "T"},   {'M', "Ь", "X"},
    {0xBC, "Б", "B"}, {0xBE, "Ю", "`@`"}, {0xC0, "Ё", ""}};

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// The word of `text` that starts at `at`: up to the next blank, or the end.
std::string WordAt(const std::string& text, size_t at) {
  return text.substr(at, text.find(' ', at) - at);
}

// Whether table 2 gives the key the position table 1 gives to the key of its letter's pair.
bool FollowsThePairing(const CyrillicKey& key) {
  const int pair = KeyCode(key.paired);
  return pair >= 0 && KeyTable2[key.vk] != 0xFFFF && KeyTable2[key.vk] == KeyTable1[pair];
}

TEST_F(KeyTableDoc, ParagraphOnTable2NamesTheKeysThatFollowKoi7AndWhereTheOthersGo) {
  const std::string doc = FlatText(LUMBREK_PROGRAMMING_DOC);

  std::vector<std::string> letters_not_following, others_following;
  int following = 0;
  for (const CyrillicKey& key : kJcuken) {
    const bool letter = key.vk >= 'A' && key.vk <= 'Z';
    if (FollowsThePairing(key)) {
      ++following;
      if (!letter) others_following.push_back(KeyName(key.vk));
    } else if (letter) {
      letters_not_following.push_back(KeyName(key.vk));
    }
  }
  std::sort(letters_not_following.begin(), letters_not_following.end());
  std::sort(others_following.begin(), others_following.end(),
            [](const std::string& a, const std::string& b) { return KeyCode(a) < KeyCode(b); });
  const std::string rule = std::to_string(following) +
                           " keys that carry a Cyrillic letter there — every letter key A to Z"
                           " but " +
                           Listed(letters_not_following) + ", and the " + Listed(others_following) +
                           " keys — get in table 2 the position that table 1 gives to the key of"
                           " the character KOI-7 pairs with that letter.";
  EXPECT_NE(doc.find(rule), std::string::npos) << "the document does not say: " << rule;

  // Each "<key> carries <letter>..." up to the end of its clause: the letter, its pair, the
  // position table 2 gives the key, and where that position comes from.
  for (const CyrillicKey& key : kJcuken) {
    const std::string name = KeyName(key.vk);
    const std::string opening = " " + name + " carries ";
    const size_t at = doc.find(opening);
    if (at == std::string::npos) {
      EXPECT_TRUE(FollowsThePairing(key)) << "the key " << name << " (" << key.letter
                                          << ") follows no rule, and the document skips it";
      continue;
    }
    const size_t start = at + opening.size();
    const std::string clause =
        doc.substr(start, std::min(doc.find("; ", start), doc.find(". ", start)) - start);
    SCOPED_TRACE(name + " carries " + clause);
    ASSERT_TRUE(clause.starts_with(key.letter));
    const std::string after_letter = clause.substr(std::string(key.letter).size());
    if (after_letter.starts_with(", paired with ")) {
      const std::string pair = WordAt(after_letter, 14);  // "F," or "`[`,"
      EXPECT_EQ(pair.substr(0, pair.find(',')), key.paired);
    } else if (after_letter.starts_with(", which KOI-7 lacks")) {
      EXPECT_STREQ(key.paired, "");
    }
    const size_t hex_at = clause.find("0x");
    ASSERT_NE(hex_at, std::string::npos);
    const int position = Hex(clause.substr(hex_at, 6));
    EXPECT_EQ(position, KeyTable2[key.vk]) << "table 2's position for " << name;

    int sources = 0;  // the claims on where the position comes from
    if (const size_t p = clause.find("which table 1 gives to "); p != std::string::npos) {
      ++sources;
      const std::string other = WordAt(clause, p + 23);
      ASSERT_GE(KeyCode(other), 0) << other;
      EXPECT_EQ(KeyTable1[KeyCode(other)], position) << "table 1's position for " << other;
    }
    if (clause.find("which no key reaches under table 1") != std::string::npos) {
      ++sources;
      EXPECT_EQ(std::count(std::begin(KeyTable1), std::end(KeyTable1), position), 0);
    }
    if (const size_t p = clause.find("table 1's "); p != std::string::npos) {
      ++sources;
      const std::string other = WordAt(clause, p + 10);
      ASSERT_GE(KeyCode(other), 0) << other;
      EXPECT_EQ(KeyTable1[KeyCode(other)], position) << "table 1's position for " << other;
    }
    if (const size_t p = clause.find("'s table 1 position"); p != std::string::npos) {
      ++sources;
      const std::string other =
          clause.substr(clause.rfind(' ', p) + 1, p - clause.rfind(' ', p) - 1);
      ASSERT_GE(KeyCode(other), 0) << other;
      EXPECT_EQ(KeyTable1[KeyCode(other)], position) << "table 1's position for " << other;
    }
    if (clause.find("keeps its table 1 position") != std::string::npos) {
      ++sources;
      EXPECT_EQ(KeyTable1[key.vk], position) << "table 1's position for " << name;
    }
    EXPECT_EQ(sources, 1) << "the clause must say once where the position comes from";
  }
}

// ---- Key codes ----------------------------------------------------------------------------------

// The keys each row of the key code table names, as the scancodes the window system reports
// them by: one group per code the row lists, every scancode of a group giving that code.
struct KeyCodeRow {
  const char* keys;  // the row's first cell
  bool num_lock;
  std::vector<std::vector<int>> groups;
  std::vector<size_t> items = {};  // how many codes each item of the cell gives; none: one each
};

// Scancodes a to b, one group each.
std::vector<std::vector<int>> Each(int a, int b) {
  std::vector<std::vector<int>> groups;
  for (int s = a; s <= b; ++s) groups.push_back({s});
  return groups;
}

std::vector<std::vector<int>> Joined(std::vector<std::vector<int>> a,
                                     const std::vector<std::vector<int>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<KeyCodeRow> kKeyCodeRows = {
    {"A–Z", false, Each(4, 29), {26}},
    {"0–9 (main block)", false, Joined({{39}}, Each(30, 38)), {10}},
    {"F1–F12, F13–F24", false, Joined(Each(58, 69), Each(104, 115)), {12, 12}},
    {"Backspace, Tab, Enter (both), Esc, Space", false, {{42}, {43}, {40, 88}, {41}, {44}}},
    {"Shift, Ctrl, Alt (left and right alike)", false, {{225, 229}, {224, 228}, {226, 230}}},
    {"Pause, CapsLock, PrintScreen, ScrollLock, NumLock", false, {{72}, {57}, {70}, {71}, {83}}},
    {"Page Up, Page Down, End, Home", false, {{75}, {78}, {77}, {74}}},
    {"Left, Up, Right, Down", false, {{80}, {82}, {79}, {81}}},
    {"Insert, Delete", false, {{73}, {76}}},
    {"Left Windows, right Windows, Menu", false, {{227}, {231}, {101}}},
    {"`;` `=` `,` `-` `.` `/` `` ` ``", false, {{51}, {46}, {54}, {45}, {55}, {56}, {53}}},
    {"`[` `\\` `]` `'`", false, {{47}, {49}, {48}, {52}}},
    {"ISO `#` key (beside Enter), 102nd key (beside left Shift)", false, {{50}, {100}}},
    {"Keypad 0–9 and `.`, NumLock on", true, Joined(Joined({{98}}, Each(89, 97)), {{99}}), {10, 1}},
    {"Keypad 0–9 and `.`, NumLock off", false, Joined(Joined({{98}}, Each(89, 97)), {{99}})},
    {"Keypad `*` `+` `-` `/`", false, {{85}, {87}, {86}, {84}}},
    {"Keypad `=`, keypad separator (the extra `,` or `.` of some keypads)",
     false,
     {{103, 134}, {133}}},
    {"Volume mute, down, up", false, {{127, 262}, {129}, {128}}},
    {"Next track, previous track, stop, play/pause", false, {{258}, {259}, {260}, {261}}},
    {"Browser back, forward, refresh, stop, search, favourites, home",
     false,
     {{270}, {271}, {273}, {272, 120}, {268}, {274}, {269, 264}},
     {7}},
    {"Mail, media select, My Computer, Calculator", false, {{265}, {263}, {267}, {266}}},
    {"Sleep, Help, Select, Execute", false, {{282}, {117}, {119}, {116}}},
    {"Japanese keys: Henkan, Muhenkan, Katakana/Hiragana, Ro, Yen",
     false,
     {{138}, {139}, {136}, {135}, {137}}},
    {"Korean keys: Hangul, Hanja", false, {{144}, {145}}},
};

// A cell of codes: items "0xNN", ranges "0xNN–0xMM" and key names, separated by ", " or "; ".
// The codes of each item, in order.
std::vector<std::vector<int>> CodesInCell(const std::string& cell) {
  std::vector<std::vector<int>> items;
  for (const std::string& part : Split(cell, "; ")) {
    for (const std::string& item : Split(part, ", ")) {
      std::vector<int>& codes = items.emplace_back();
      const std::vector<std::string> range = Split(item, "–");
      if (range.size() == 2) {
        const int from = Hex(range[0]), to = Hex(range[1]);
        EXPECT_TRUE(from >= 0 && from <= to) << "\"" << item << "\" in \"" << cell << "\"";
        for (int code = from; from >= 0 && code <= to; ++code) codes.push_back(code);
      } else if (item.starts_with("0x")) {
        codes.push_back(Hex(item));
      } else {
        EXPECT_GE(KeyCode(item), 0) << "\"" << item << "\" in \"" << cell << "\" names no key";
        codes.push_back(KeyCode(item));
      }
    }
  }
  return items;
}

TEST(KeyCodeDoc, TableGivesEachKeyTheCodeItSends) {
  const std::vector<Row> rows = Table("| Keys | Codes |");
  ASSERT_FALSE(rows.empty());
  std::vector<std::string> listed;
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 2u) << "row " << i;
    listed.push_back(rows[i][0]);
    const auto row = std::find_if(kKeyCodeRows.begin(), kKeyCodeRows.end(),
                                  [&](const KeyCodeRow& r) { return r.keys == rows[i][0]; });
    if (row == kKeyCodeRows.end()) continue;  // reported below
    SCOPED_TRACE(rows[i][0] + " | " + rows[i][1]);
    std::vector<int> codes;
    std::vector<size_t> sizes;
    for (const std::vector<int>& item : CodesInCell(rows[i][1])) {
      codes.insert(codes.end(), item.begin(), item.end());
      sizes.push_back(item.size());
    }
    EXPECT_EQ(sizes, row->items.empty() ? std::vector<size_t>(row->groups.size(), 1) : row->items);
    ASSERT_EQ(codes.size(), row->groups.size());
    for (size_t k = 0; k < codes.size(); ++k) {
      for (int scancode : row->groups[k]) {
        EXPECT_EQ(VirtualKeyFromScancode(scancode, row->num_lock), codes[k])
            << "scancode " << scancode << " (key " << k + 1 << " of the row)";
      }
    }
  }
  std::vector<std::string> expected;
  for (const KeyCodeRow& r : kKeyCodeRows) expected.push_back(r.keys);
  EXPECT_EQ(listed, expected) << "the rows must be these, in this order";
}

// ---- Colours ------------------------------------------------------------------------------------

const std::map<std::string, TColor> kColorNames = {
    {"black", 0x000000},  {"red", 0x0000FF},  {"green", 0x00FF00},   {"blue", 0xFF0000},
    {"yellow", 0x00FFFF}, {"cyan", 0xFFFF00}, {"magenta", 0xFF00FF}, {"white", 0xFFFFFF}};

// The palettes the test card's F2 steps through, in order, from the one in force at start: the
// card run from its image through the machine core, F2 tapped until the first one is back.
std::vector<int> TestCardPalettes() {
  std::ifstream in(LUMBREK_TESTCARD_IMAGE, std::ios::binary);
  const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  EXPECT_EQ(image.size(), kImageSize) << LUMBREK_TESTCARD_IMAGE;
  if (image.size() != kImageSize) return {};
  ZeroMachineState();
  std::copy_n(&image[kImageMemoryOffset], kMemorySize, memory);
  std::copy_n(&image[kImageVideoOffset], kVideoSize, video);
  std::copy_n(&image[kImagePortsOffset], kPortCount, ports);
  std::copy_n(&image[kImageRegsOffset], 12, Regs + 1);
  ResetComp();
  constexpr int32_t kTick = 70000;
  for (int tick = 0; tick < 10; ++tick) i8080_do_opcodes(kTick);  // the card draws itself
  std::vector<int> palettes = {ports[0xC1]};
  for (int press = 0; press < 64; ++press) {
    kbd_ext[1] |= 0x08;  // F2: extra row 1 bit 3
    i8080_do_opcodes(kTick);
    kbd_ext[1] &= ~0x08;
    i8080_do_opcodes(kTick);
    if (ports[0xC1] == palettes[0]) return palettes;
    palettes.push_back(ports[0xC1]);
  }
  ADD_FAILURE() << "F2 never brought the first palette back";
  return palettes;
}

TEST(ColourDoc, PaletteTableIsTheTestCardsPalettesWithTheirColours) {
  const std::vector<int> card = TestCardPalettes();
  ASSERT_GE(card.size(), 2u);
  const std::string doc = FlatText(LUMBREK_PROGRAMMING_DOC);
  const std::string default_is = "The default palette is ";
  const size_t at = doc.find(default_is);
  ASSERT_NE(at, std::string::npos) << "the document no longer names the default palette";
  EXPECT_EQ(Hex(doc.substr(at + default_is.size(), 4)), card[0]) << "the palette at start";
  const char* const kCounts[] = {"",      "",      "two",  "three", "four",   "five",  "six",
                                 "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  ASSERT_LT(card.size(), std::size(kCounts));
  const std::string rows_are = std::string("the rows below are the ") + kCounts[card.size()] +
                               " palettes the test card's F2 steps through";
  EXPECT_NE(doc.find(rows_are), std::string::npos) << "the document does not say: " << rows_are;

  const std::vector<Row> rows = Table("| Palette |");
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0], (Row{"Palette", "Index 0", "Index 1", "Index 2", "Index 3"}));
  std::vector<int> listed;
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row& r = rows[i];
    ASSERT_EQ(r.size(), 5u) << "row " << i;
    const int p = Hex(r[0]);
    ASSERT_TRUE(p >= 0 && p <= 0xFF) << r[0];
    listed.push_back(p);
    for (int index = 0; index < 4; ++index) {
      const auto color = kColorNames.find(r[1 + index]);
      ASSERT_NE(color, kColorNames.end()) << "unknown colour " << r[1 + index];
      EXPECT_EQ(color->second, PaletteColor(static_cast<uint8_t>(p), BaseColors[index]))
          << std::hex << "palette " << r[0] << ", index " << index << ": " << r[1 + index];
    }
  }
  EXPECT_EQ(listed, card) << "the rows must be the card's palettes, in the order F2 steps";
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
  static constexpr uint8_t kProgram[3] = {0x00, 0xC3, 0x01};

  static void SetUpTestSuite() {
    const ScratchDir scratch("lumbrek-docs-");
    const fs::path dir = scratch.path();
    std::ofstream(dir / "p.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(kProgram), sizeof kProgram);
    const std::string command = std::string(LUMBREK_COMPOSE) + " --load 0x9000 --entry 0x9001" +
                                " --output '" + (dir / "p.img").string() + "' '" +
                                (dir / "p.bin").string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(dir / "p.img", std::ios::binary);
    image_ = std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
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
  const std::string doc = FlatText(LUMBREK_PROGRAMMING_DOC);
  const std::string said = "`lumbrek-compose` writes every image with memory and video RAM ";
  const size_t at = doc.find(said);
  ASSERT_NE(at, std::string::npos) << "the document no longer says what the rest of memory holds";
  const std::string fill = WordAt(doc, at + said.size());
  ASSERT_EQ(WordAt(doc, at + said.size() + fill.size() + 1), "except") << said << fill;
  const int value = fill == "zero" ? 0 : Hex(fill);
  ASSERT_GE(value, 0) << "\"" << fill << "\" is no byte value";
  for (int a = 0; a < 0x14000; ++a) {
    if (a >= kLoad && a < kLoad + 3) {
      ASSERT_EQ(image_[a], kProgram[a - kLoad]) << "program byte 0x" << std::hex << a;
    } else {
      ASSERT_EQ(image_[a], value) << "image byte 0x" << std::hex << a;
    }
  }
}

// The README's own list: "the rest of memory and the video RAM are zero, the port latches are
// C0=00, ... and FF elsewhere, and the other registers are B=00 ... SP=AFB2."
TEST_F(StartStateDoc, ReadmeListsWhatComposeWrites) {
  const std::string readme = FlatText(LUMBREK_README);
  const std::string rest = "the rest of memory and the video RAM are zero, ";
  const std::string latches_are = "the port latches are ";
  const std::string registers_are = "and the other registers are ";
  const size_t latches_at = readme.find(rest + latches_are);
  ASSERT_NE(latches_at, std::string::npos) << "no \"" << rest << latches_are << "\"";
  const size_t from = latches_at + rest.size() + latches_are.size();
  const size_t registers_at = readme.find(registers_are, from);
  ASSERT_NE(registers_at, std::string::npos) << "no \"" << registers_are << "\"";
  const std::string latches = readme.substr(from, registers_at - from);
  const size_t regs_from = registers_at + registers_are.size();
  const std::string registers = readme.substr(regs_from, readme.find('.', regs_from) - regs_from);
  for (int a = 0; a < 0x14000; ++a) {
    if (a < kLoad || a >= kLoad + 3) {
      ASSERT_EQ(image_[a], 0) << "image byte 0x" << std::hex << a;
    }
  }

  const std::regex assignment(R"(\b([0-9A-Z]+)=([0-9A-F]+)\b)");
  std::set<int> named;
  for (std::sregex_iterator m(latches.begin(), latches.end(), assignment), end; m != end; ++m) {
    const int latch = std::stoi((*m)[1], nullptr, 16);
    named.insert(latch);
    EXPECT_EQ(image_[0x14000 + latch], std::stoi((*m)[2], nullptr, 16)) << m->str();
  }
  std::smatch others;
  ASSERT_TRUE(std::regex_search(latches, others, std::regex(R"(and ([0-9A-F]{2}) elsewhere)")))
      << latches;
  for (int latch = 0; latch < 256; ++latch) {
    if (named.count(latch)) continue;
    EXPECT_EQ(image_[0x14000 + latch], std::stoi(others[1], nullptr, 16))
        << "latch " << std::hex << latch;
  }

  const std::map<std::string, int> kRegisterValues = {
      {"B", image_[0x14100]},
      {"C", image_[0x14101]},
      {"D", image_[0x14102]},
      {"E", image_[0x14103]},
      {"H", image_[0x14104]},
      {"L", image_[0x14105]},
      {"A", image_[0x14106]},
      {"F", image_[0x14107]},
      {"SP", image_[0x14108] | image_[0x14109] << 8}};
  std::set<std::string> listed;
  for (std::sregex_iterator m(registers.begin(), registers.end(), assignment), end; m != end; ++m) {
    const auto reg = kRegisterValues.find((*m)[1]);
    ASSERT_NE(reg, kRegisterValues.end()) << m->str();
    listed.insert(reg->first);
    EXPECT_EQ(reg->second, std::stoi((*m)[2], nullptr, 16)) << m->str();
  }
  EXPECT_EQ(listed.size(), kRegisterValues.size()) << "registers named: " << registers;
}

// The title and the two captions, in that order, exactly as the program sets them.
TEST(RunningDoc, TextsTableHoldsTheTitleAndTheCaptions) {
  const std::vector<Row> rows = Table("| What | Text |");
  const std::vector<std::string> want = {std::string("`") + kApplicationTitle + "`",
                                         std::string("`") + kMainCaption + "`",
                                         std::string("`") + kPauseCaption + "`"};
  std::vector<std::string> texts;
  for (size_t i = 1; i < rows.size(); ++i) texts.push_back(rows[i].at(1));
  EXPECT_EQ(texts, want);
}

// ---- What the programs write --------------------------------------------------------------------

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a program wrote and how it ended.
struct Ran {
  std::string out, err;
  int status = -1;  // the exit status; minus the signal's number when a signal ended it
};

// Runs `argv` in `dir` with the environment `env` and nothing else, standard input from /dev/null,
// standard output and error kept in files in `dir`. Descriptors the test opened without O_CLOEXEC
// stay open in it. A run still going after 30 s is killed and fails the test.
Ran RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const fs::path& dir) {
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  args.push_back(nullptr);
  vars.push_back(nullptr);
  const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
  const pid_t pid = fork();
  if (pid == 0) {  // async-signal-safe calls only
    const int in_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  Ran ran;
  if (pid < 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return ran;
  }
  int wait_status = 0;
  pid_t ended = 0;
  for (int tries = 0; tries < 3000 && (ended = waitpid(pid, &wait_status, WNOHANG)) == 0; ++tries) {
    usleep(10'000);
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &wait_status, 0);
    ADD_FAILURE() << argv[0] << " still ran after 30 s";
  }
  if (WIFEXITED(wait_status)) ran.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) ran.status = -WTERMSIG(wait_status);
  ran.out = FileText(out);
  ran.err = FileText(err);
  return ran;
}

// An X display that no server on this machine listens on.
std::string UnusedXDisplay() {
  const std::string sockets = FileText("/proc/net/unix");
  for (int n = 600; n < 1000; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (!fs::exists(socket) && !fs::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
        sockets.find(socket + "\n") == std::string::npos) {
      return std::string(":").append(std::to_string(n));
    }
  }
  ADD_FAILURE() << "no free X display number";
  return ":0";
}

// "text", quotes included.
std::string InQuotes(const std::string& text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

// A way to keep the program from opening its window: the environment beyond what every run gets,
// with ":N" standing for an X display no server listens on, and the reason the table gives for it.
struct WindowFailure {
  std::vector<std::string> env;
  const char* reason;
};

constexpr const char* kAnyDriverFails = R"(SDL_VIDEODRIVER is "DRIVER": …)";
constexpr const char* kDriverShowsNothing =
    R"(no display: the video driver "DRIVER" shows no window)";

const WindowFailure kWindowFailures[] = {
    {{}, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {{"DISPLAY="}, "no display: DISPLAY is empty and WAYLAND_DISPLAY is not set"},
    {{"WAYLAND_DISPLAY="}, "no display: DISPLAY is not set and WAYLAND_DISPLAY is empty"},
    {{"DISPLAY=", "WAYLAND_DISPLAY="}, "no display: DISPLAY and WAYLAND_DISPLAY are empty"},
    {{"DISPLAY=:N"}, R"(cannot connect to the X display ":N")"},
    {{"WAYLAND_DISPLAY=lumbrek-no-compositor"}, R"(cannot connect to the Wayland display "NAME")"},
    {{"DISPLAY=:N", "WAYLAND_DISPLAY=lumbrek-no-compositor"},
     R"(cannot connect to the X display ":N" nor to the Wayland display "NAME")"},
    {{"SDL_VIDEODRIVER=x11"}, kAnyDriverFails},
    {{"SDL_VIDEODRIVER=lumbrek-no-driver", "DISPLAY=:N"}, kAnyDriverFails},
    {{"SDL_VIDEODRIVER=", "DISPLAY=:N"}, R"(cannot connect to the X display ":N")"},
    {{"SDL_VIDEODRIVER=offscreen"}, kDriverShowsNothing},
    {{"SDL_VIDEODRIVER=dummy"}, kDriverShowsNothing},
    {{"SDL_VIDEODRIVER=evdev"}, kDriverShowsNothing},
};

// The reasons no run here can give (SDL failing to start at all): the code must hold each up to its
// "…" as a string.
const char* const kReasonsOfTheCodeAlone[] = {"cannot start SDL: …"};

// The table's reasons are those of kWindowFailures and kReasonsOfTheCodeAlone. For each failure the
// program writes the one line of its reason, placeholders filled in from the run's environment, and
// nothing else, and ends with status 1; with a rejected key layout file, the file's error and then
// the same reason after "Cannot show the error box: ".
TEST(RunningDoc, WindowFailureTableGivesWhatTheProgramWrites) {
  const std::string prefix = "Cannot open the window: ";
  EXPECT_NE(FlatText(LUMBREK_PROGRAMMING_DOC).find("`" + prefix + "` followed by the reason"),
            std::string::npos)
      << "the document no longer gives the line's start";
  const std::vector<Row> rows = Table("| Reason |");
  ASSERT_FALSE(rows.empty());
  ASSERT_EQ(rows[0], (Row{"Reason", "What it means"}));
  std::vector<std::string> reasons;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::string& cell = rows[i].at(0);
    ASSERT_TRUE(cell.size() > 2 && cell.front() == '`' && cell.back() == '`') << cell;
    reasons.push_back(cell.substr(1, cell.size() - 2));
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), reasons.back()), 1) << cell;
  }

  const ScratchDir scratch("lumbrek-docs-");
  const fs::path runtime = scratch.path() / "runtime";  // no Wayland socket in it
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const std::string display = UnusedXDisplay();
  const fs::path rejected_key_file = scratch.path() / "short-key-file";
  fs::create_directory(rejected_key_file);
  std::ofstream(rejected_key_file / "Kestrova.key") << "0123456789";
  // Where each variable's value shows in a reason.
  const std::map<std::string, std::string> placeholders = {
      {"DISPLAY", "\":N\""}, {"WAYLAND_DISPLAY", "\"NAME\""}, {"SDL_VIDEODRIVER", "\"DRIVER\""}};
  std::set<std::string> given;
  for (const WindowFailure& failure : kWindowFailures) {
    std::vector<std::string> env = {
        "HOME=" + scratch.path().string(), "XDG_RUNTIME_DIR=" + runtime.string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
        std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + LUMBREK_LSAN_SUPPRESSIONS};
    std::string want = failure.reason;
    std::string trace;
    for (std::string var : failure.env) {
      ReplaceAll(var, ":N", display);
      env.push_back(var);
      trace += var + " ";
      const size_t equals = var.find('=');
      ReplaceAll(want, placeholders.at(var.substr(0, equals)), InQuotes(var.substr(equals + 1)));
    }
    SCOPED_TRACE(trace + failure.reason);
    EXPECT_TRUE(std::find(reasons.begin(), reasons.end(), failure.reason) != reasons.end())
        << "the table lacks this reason";
    given.insert(failure.reason);

    // The last line of standard error: the reason after `start`, SDL's words in place of "…".
    const auto expect_reason = [&want](const std::string& line, const std::string& start) {
      const size_t any = want.find("…");
      if (any == std::string::npos) {
        EXPECT_EQ(line, start + want);
      } else {
        const std::string fixed = start + want.substr(0, any);
        EXPECT_TRUE(line.starts_with(fixed) && line.size() > fixed.size()) << line;
      }
    };
    const Ran ran = RunProgram({LUMBREK_TESTCARD}, env, scratch.path());
    EXPECT_EQ(ran.status, 1) << ran.err;
    EXPECT_EQ(ran.out, "");
    ASSERT_TRUE(ran.err.ends_with("\n")) << ran.err;
    EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
    expect_reason(ran.err.substr(0, ran.err.size() - 1), prefix);

    // The box of a rejected key layout file: its error, then the same reason.
    const Ran boxed = RunProgram({LUMBREK_TESTCARD}, env, rejected_key_file);
    EXPECT_EQ(boxed.status, 1) << boxed.err;
    const size_t first_end = boxed.err.find('\n');
    ASSERT_NE(first_end, std::string::npos) << boxed.err;
    EXPECT_NE(boxed.err.substr(0, first_end).find("1024 bytes are needed"), std::string::npos)
        << boxed.err;
    const std::string rest = boxed.err.substr(first_end + 1);
    ASSERT_TRUE(rest.ends_with("\n")) << boxed.err;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << boxed.err;
    expect_reason(rest.substr(0, rest.size() - 1), "Cannot show the error box: ");
  }

  const std::string code = FileText(LUMBREK_SDL_BACKEND_SOURCE);
  for (const std::string reason : kReasonsOfTheCodeAlone) {
    given.insert(reason);
    const size_t any = reason.find("…");
    ASSERT_NE(any, std::string::npos) << reason;
    EXPECT_NE(code.find(InQuotes(reason.substr(0, any))), std::string::npos)
        << "\"" << reason << "\" is no text of " << LUMBREK_SDL_BACKEND_SOURCE;
  }
  EXPECT_EQ(std::set<std::string>(reasons.begin(), reasons.end()), given)
      << "the table's reasons must be those the program gives";
}

// The refusals the README quotes, each brought about for both tools: a tool writes the README's
// line, with its own name and the descriptor's number, and ends with status 1; the file keeps its
// contents and nothing is left beside it.
TEST(ToolsDoc, ReadmeQuotesTheRefusalsOfLinks) {
  const std::string readme = FileText(LUMBREK_README);
  enum class Made { kNameRemoved, kOneOfTwoNamesRemoved, kAppending, kDangling };
  const struct {
    Made made;
    std::string line;  // as the README quotes it
  } kRefusals[] = {
      {Made::kNameRemoved, "lumbrek-compose: /dev/fd/3: the file has no name (deleted)"},
      {Made::kOneOfTwoNamesRemoved,
       "lumbrek-compose: /dev/fd/3: the file is not found under the name its symbolic link gives"},
      {Made::kAppending,
       "lumbrek-compose: /dev/fd/3: open for appending; the file would be replaced whole, not "
       "added "
       "to"},
      {Made::kDangling, "lumbrek-compose: my.img: not writing through a dangling symbolic link"},
  };
  for (const auto& refusal : kRefusals) {
    EXPECT_NE(readme.find("\n    " + refusal.line + "\n"), std::string::npos)
        << "the README does not quote " << refusal.line;
    for (const std::string tool : {"lumbrek-compose", "lumbrek-embed"}) {
      SCOPED_TRACE(tool + ": " + refusal.line);
      const ScratchDir scratch("lumbrek-docs-");
      const fs::path dir = scratch.path();
      std::ofstream(dir / "p.bin", std::ios::binary).write("\x00\xC3\x00\x90", 4);
      std::ofstream(dir / "out") << "old";
      std::set<std::string> want_left = {"p.bin", "stdout", "stderr"};
      int fd = -1;  // kept across exec
      std::string path = "my.img";
      switch (refusal.made) {
        case Made::kNameRemoved:
        case Made::kOneOfTwoNamesRemoved:
          fd = open((dir / "out").c_str(), O_RDWR);
          if (refusal.made == Made::kOneOfTwoNamesRemoved) {
            fs::create_hard_link(dir / "out", dir / "other");
            want_left.insert("other");
          }
          fs::remove(dir / "out");
          break;
        case Made::kAppending:
          fd = open((dir / "out").c_str(), O_WRONLY | O_APPEND);
          want_left.insert("out");
          break;
        case Made::kDangling:
          fs::remove(dir / "out");
          fs::create_symlink("missing", dir / path);
          want_left.insert(path);
          break;
      }
      if (refusal.made != Made::kDangling) {
        ASSERT_GE(fd, 0);
        path = "/dev/fd/" + std::to_string(fd);
      }
      std::string want = refusal.line;
      ReplaceAll(want, "lumbrek-compose", tool);
      ReplaceAll(want, "/dev/fd/3", path);
      const std::vector<std::string> argv =
          tool == "lumbrek-compose"
              ? std::vector<std::string>{LUMBREK_COMPOSE,
                                         "--load",
                                         "0x9000",
                                         "--entry",
                                         "0x9000",
                                         "--output",
                                         path,
                                         (dir / "p.bin").string()}
              : std::vector<std::string>{LUMBREK_EMBED, path, LUMBREK_TESTCARD_IMAGE};
      const Ran ran = RunProgram(argv, {}, dir);
      struct stat info {};
      if (fd >= 0) {
        fstat(fd, &info);
        close(fd);
        EXPECT_EQ(info.st_size, 3) << "written through";
      }
      EXPECT_EQ(ran.err, want + "\n");
      EXPECT_EQ(ran.status, 1);
      std::set<std::string> left;
      for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        left.insert(e.path().filename().string());
      }
      EXPECT_EQ(left, want_left);
    }
  }
}

}  // namespace
