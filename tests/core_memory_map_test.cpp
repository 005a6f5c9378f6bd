// Tests of the memory map: the regions in both video window states, address handling, the key
// layout selector store and the dirty-range marking of video writes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core_fixture.h"

namespace {

uint8_t MemoryPattern(int a) { return static_cast<uint8_t>((a * 7 + (a >> 8)) | 0x01); }
uint8_t VideoPattern(int o) { return static_cast<uint8_t>((o * 13 + (o >> 8)) | 0x80); }

class MemoryMapTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    for (int a = 0; a < kMemorySize; ++a) memory[a] = MemoryPattern(a);
    for (int o = 0; o < kVideoSize; ++o) video[o] = VideoPattern(o);
    Mem48669 = 0x55;
  }
  void SetWindow(bool in) { in ? SwitchVideoWindowIn() : SwitchVideoWindowOut(); }
};

// ---- Regions ----

enum class Store { kMemory, kVideo, kNone };

struct RegionCase {
  bool window_in;
  int32_t address;
  Store read_from;  // kNone: reads 0
  Store write_to;   // kNone: dropped
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << (c.window_in ? "window in, " : "window out, ") << std::hex << c.address;
}

class RegionTest : public MemoryMapTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionTest, ReadsAndWritesReachTheRightStore) {
  const RegionCase c = GetParam();
  SetWindow(c.window_in);
  const int32_t a = c.address;
  ASSERT_NE(MemoryPattern(a), VideoPattern(a & 0x3FFF));  // the stores are told apart

  const int32_t expected_read = c.read_from == Store::kMemory  ? memory[a]
                                : c.read_from == Store::kVideo ? video[a - 0x4000]
                                                               : 0;
  EXPECT_EQ(do_read(a), expected_read);

  std::vector<uint8_t> want_memory(memory, memory + kMemorySize);
  std::vector<uint8_t> want_video(video, video + kVideoSize + 1);
  uint8_t v = 1;  // differs from both stores, so that the store it lands in shows
  while (v == memory[a] || v == video[a & 0x3FFF]) ++v;
  if (c.write_to == Store::kMemory) want_memory[a] = v;
  if (c.write_to == Store::kVideo) want_video[a - 0x4000] = v;
  const std::vector<uint8_t> want_ports(ports, ports + kPortCount + 1);

  do_write(a, v);
  EXPECT_EQ(std::vector<uint8_t>(memory, memory + kMemorySize), want_memory);
  EXPECT_EQ(std::vector<uint8_t>(video, video + kVideoSize + 1), want_video);
  EXPECT_EQ(std::vector<uint8_t>(ports, ports + kPortCount + 1), want_ports);
  EXPECT_EQ(Mem48669, 0x55);
  EXPECT_EQ(RedrawAllPending, 0);
  if (c.write_to != Store::kVideo) {
    EXPECT_EQ(VideoDirty, 0);
  }
}

constexpr bool kOut = false;
constexpr bool kIn = true;
using enum Store;

INSTANTIATE_TEST_SUITE_P(
    Regions, RegionTest,
    ::testing::Values(
        RegionCase{kOut, 0x0000, kMemory, kMemory}, RegionCase{kOut, 0x3FFF, kMemory, kMemory},
        RegionCase{kOut, 0x4000, kMemory, kMemory}, RegionCase{kOut, 0x7FFF, kMemory, kMemory},
        RegionCase{kOut, 0x8000, kMemory, kMemory}, RegionCase{kOut, 0xBFFF, kMemory, kMemory},
        RegionCase{kOut, 0xC000, kMemory, kNone}, RegionCase{kOut, 0xFFFF, kMemory, kNone},
        RegionCase{kIn, 0x0000, kNone, kNone}, RegionCase{kIn, 0x3FFF, kNone, kNone},
        RegionCase{kIn, 0x4000, kVideo, kVideo}, RegionCase{kIn, 0x5000, kVideo, kVideo},
        RegionCase{kIn, 0x7FFF, kVideo, kVideo}, RegionCase{kIn, 0x8000, kMemory, kMemory},
        RegionCase{kIn, 0xBFFF, kMemory, kMemory}, RegionCase{kIn, 0xC000, kMemory, kNone},
        RegionCase{kIn, 0xFFFF, kMemory, kNone}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
      char name[32];
      std::snprintf(name, sizeof name, "%s_%04X", info.param.window_in ? "In" : "Out",
                    static_cast<unsigned>(info.param.address));
      return std::string(name);
    });

// Bit 1 of latch 0xC2 alone decides, and an output takes effect at the very next access.
TEST_F(MemoryMapTest, WindowFollowsBitOneOfLatchC2AtTheNextAccess) {
  struct {
    int32_t latch;
    bool in;
  } const cases[] = {{0x00, true},  {0xFD, true},  {0xA5, true},
                     {0x02, false}, {0xFF, false}, {0x5A, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latch);
    do_out(0x02, c.latch);
    EXPECT_EQ(do_read(0x4000), c.in ? video[0] : memory[0x4000]);
    EXPECT_EQ(do_read(0x7FFF), c.in ? video[0x3FFF] : memory[0x7FFF]);
    EXPECT_EQ(do_read(0x2000), c.in ? 0 : memory[0x2000]);
  }
}

// Memory hidden by the window keeps its contents and shows them again once the window goes out.
TEST_F(MemoryMapTest, HiddenMemoryReappearsWhenTheWindowGoesOut) {
  SwitchVideoWindowIn();
  do_write(0x1000, 0x00);
  do_write(0x4000, 0x00);
  do_write(0x7FFF, 0x00);
  SwitchVideoWindowOut();
  EXPECT_EQ(do_read(0x1000), MemoryPattern(0x1000));
  EXPECT_EQ(do_read(0x4000), MemoryPattern(0x4000));
  EXPECT_EQ(do_read(0x7FFF), MemoryPattern(0x7FFF));
  do_write(0x4000, 0x11);  // with the window out, into memory; the video RAM keeps its byte
  EXPECT_EQ(video[0], 0x00);
  SwitchVideoWindowIn();
  EXPECT_EQ(do_read(0x4000), 0x00);
}

// ---- Address handling ----

// A read address is taken modulo 65536, whatever the argument.
TEST_F(MemoryMapTest, ReadAddressIsTakenModulo65536) {
  struct {
    int32_t argument, address;
  } const cases[] = {{0x10000, 0x0000}, {-1, 0xFFFF},        {0x1FFFF, 0xFFFF},
                     {0x14000, 0x4000}, {INT32_MIN, 0x0000}, {INT32_MAX, 0xFFFF}};
  for (const bool in : {false, true}) {
    SetWindow(in);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "window in " << in << ", argument " << c.argument);
      EXPECT_EQ(do_read(c.argument), do_read(c.address));
    }
  }
  SwitchVideoWindowOut();
  EXPECT_EQ(do_read(0x10000), memory[0]);
  EXPECT_EQ(do_read(-1), memory[0xFFFF]);
  SwitchVideoWindowIn();
  EXPECT_EQ(do_read(0x10000), 0);
  EXPECT_EQ(do_read(0x14000), video[0]);
}

// A write address above 0xFFFF counts as 0xFFFF, in the ROM: it is dropped, not wrapped.
TEST_F(MemoryMapTest, WriteAboveFFFFIsDropped) {
  for (const bool in : {false, true}) {
    SetWindow(in);
    ResetScreenUpdateState();
    // 0x10000 is the largest address a caller passes; the others lie outside every caller's range.
    for (const int32_t a : {0x10000, 0x1FFFF, 0x14000, 0x1BE1D, -1, INT32_MIN}) {
      SCOPED_TRACE(testing::Message() << "window in " << in << ", address " << a);
      do_write(a, 0x00);
      EXPECT_EQ(memory[0x0000], MemoryPattern(0x0000));
      EXPECT_EQ(memory[0xFFFF], MemoryPattern(0xFFFF));
      EXPECT_EQ(video[0], VideoPattern(0));
      EXPECT_EQ(Mem48669, 0x55);
      EXPECT_EQ(VideoDirty, 0);
    }
  }
}

TEST_F(MemoryMapTest, PairFormsAddressLowPlus256High) {
  struct {
    int32_t low, high, address;
  } const cases[] = {{0x00, 0x40, 0x4000},
                     {0xFF, 0x3F, 0x3FFF},
                     {0x1D, 0xBE, 0xBE1D},
                     {0xFF, 0xFF, 0xFFFF},
                     {0x01, 0x80, 0x8001}};
  for (const bool in : {false, true}) {
    SetWindow(in);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "window in " << in << ", address " << c.address);
      EXPECT_EQ(do_read_pair(c.low, c.high), do_read(c.address));
      const int32_t v = static_cast<uint8_t>(~do_read(c.address));
      do_write_pair(c.low, c.high, v);
      const bool dropped = c.address >= 0xC000 || (in && c.address < 0x4000);
      EXPECT_EQ(do_read(c.address), dropped ? static_cast<uint8_t>(~v) : v);
    }
  }
}

// ---- Key layout selector ----

TEST_F(MemoryMapTest, OnlyAStoreLandingAtBE1DSetsTheSelector) {
  struct {
    bool window_in;
    int32_t address;
    bool sets;
  } const cases[] = {{false, 0xBE1D, true},  {true, 0xBE1D, true},   {false, 0xBE1C, false},
                     {false, 0xBE1E, false}, {true, 0x7E1D, false},  {false, 0x7E1D, false},
                     {true, 0x3E1D, false},  {false, 0x3E1D, false}, {false, 0xFE1D, false},
                     {true, 0xFE1D, false},  {false, 0x10000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "window in " << c.window_in << ", address " << c.address);
    SetWindow(c.window_in);
    Mem48669 = 0x55;
    do_write(c.address, 0x80);
    EXPECT_EQ(Mem48669, c.sets ? 0x80 : 0x55);
    if (c.sets) {
      EXPECT_EQ(memory[0xBE1D], 0x80);
    }
  }
}

TEST_F(MemoryMapTest, StoreAtBE1DSetsTheSelectorEvenWithTheValueAlreadyThere) {
  memory[0xBE1D] = 0x80;
  do_write_pair(0x1D, 0xBE, 0x80);
  EXPECT_EQ(Mem48669, 0x80);
  do_write(0xBE1D, 0x00);
  EXPECT_EQ(Mem48669, 0x00);
  EXPECT_EQ(memory[0xBE1D], 0x00);
  SetMem48669(0x12345);  // the setter keeps all 32 bits
  EXPECT_EQ(Mem48669, 0x12345);
}

// ---- Dirty range ----

class MarkingTest : public MemoryMapTest {
 protected:
  void SetUp() override {
    MemoryMapTest::SetUp();
    SwitchVideoWindowIn();
    std::memset(VideoShadow, 0x00, sizeof VideoShadow);
    ResetScreenUpdateState();
  }
  static void ExpectRange(int32_t dirty, uint32_t low, uint32_t high) {
    EXPECT_EQ(VideoDirty, dirty);
    EXPECT_EQ(DirtyLow, low);
    EXPECT_EQ(DirtyHigh, high);
    EXPECT_EQ(RedrawAllPending, 0);
  }
};

// The first marking write after a reset sets both bounds to its offset.
TEST_F(MarkingTest, FirstMarkingWriteSetsBothBounds) {
  struct {
    int32_t address;
    uint32_t offset;
  } const cases[] = {{0x5000, 0x1000}, {0x7FFF, 0x3FFF}, {0x4000, 0x0000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ResetScreenUpdateState();
    do_write(c.address, 0x01);
    ExpectRange(1, c.offset, c.offset);
  }
}

TEST_F(MarkingTest, MarkingWritesWidenTheRange) {
  do_write(0x5000, 0x01);
  ExpectRange(1, 0x1000, 0x1000);
  do_write(0x4000, 0x01);
  ExpectRange(1, 0x0000, 0x1000);
  do_write(0x7FFF, 0x01);
  ExpectRange(1, 0x0000, 0x3FFF);
  do_write(0x5000, 0x02);  // inside: nothing moves
  ExpectRange(1, 0x0000, 0x3FFF);
}

// The comparison is with the drawn byte in VideoShadow, not with the byte video held before.
TEST_F(MarkingTest, MarkingComparesWithVideoShadow) {
  VideoShadow[0x10] = 0x12;
  video[0x10] = 0x34;
  do_write(0x4010, 0x12);  // stored, but equal to what is drawn
  EXPECT_EQ(video[0x10], 0x12);
  ExpectRange(0, 0x3FFF, 0);
  do_write(0x4010, 0x12);  // equal to video and to the shadow
  ExpectRange(0, 0x3FFF, 0);
  video[0x20] = 0x56;
  VideoShadow[0x20] = 0x00;
  do_write(0x4020, 0x56);  // equal to video, but not to what is drawn
  ExpectRange(1, 0x20, 0x20);
}

// A byte changed and then written back to its drawn value stays inside the range.
TEST_F(MarkingTest, RangeIsNeverNarrowed) {
  do_write(0x5000, 0x01);
  do_write(0x6000, 0x01);
  do_write(0x5000, 0x00);
  do_write(0x6000, 0x00);
  EXPECT_EQ(video[0x1000], 0x00);
  ExpectRange(1, 0x1000, 0x2000);
  do_write(0x4000, 0x00);  // equal to the shadow: neither marks nor widens
  do_write(0x7FFF, 0x00);
  ExpectRange(1, 0x1000, 0x2000);
}

// Only a write that lands in the video RAM marks.
TEST_F(MarkingTest, WritesOutsideTheVideoWindowDoNotMark) {
  struct {
    bool window_in;
    int32_t address;
  } const cases[] = {{false, 0x4000}, {false, 0x7FFF}, {false, 0x5000}, {true, 0x0000},
                     {true, 0x3FFF},  {true, 0x8000},  {true, 0xC000},  {true, 0x10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "window in " << c.window_in << ", address " << c.address);
    SetWindow(c.window_in);
    do_write(c.address, 0xEE);
    ExpectRange(0, 0x3FFF, 0);
    EXPECT_EQ(video[c.address & 0x3FFF], VideoPattern(c.address & 0x3FFF));
  }
}

// Before the first refresh DirtyLow is 0, not 0x3FFF: a marking write lowers nothing.
TEST_F(MemoryMapTest, MarkingBeforeTheFirstRefresh) {
  SwitchVideoWindowIn();
  do_write(0x5000, static_cast<uint8_t>(VideoShadow[0x1000] + 1));
  EXPECT_EQ(VideoDirty, 1);
  EXPECT_EQ(DirtyLow, 0u);
  EXPECT_EQ(DirtyHigh, 0x1000u);
  EXPECT_EQ(RedrawAllPending, 0);
}

}  // namespace
