// tzset through the simulated shell: the "TZ" values and the records and
// globals they give, the cache, the absent variable, a failed allocation, a
// value too long for the narrow scratch, and mktime on top.
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <random>
#include <string>

#include "product_fixture.h"
#include "time_test_support.h"
#include "libc/errno.h"
#include "libc/runtime_block.h"
#include "time/zone_index.h"

namespace rt::testing_time {
namespace {

enum class Shell { Current, Legacy };

class TzsetTest : public rt::testing::ProductTest {
 protected:
  void SetUp() override { Start(Shell::Current); }

  void Start(Shell Which) {
    ProductTest::SetUp();
    reset_time_state_for_tests();
    if (Which == Shell::Current) {
      Fw.StartCurrentShell();
    } else {
      Fw.StartLegacyShell();
    }
    Fw.Attach();
    (void)ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
    ASSERT_TRUE(CreateRuntimeBlock());
    errno = 0;
    Fw.ClearCallLog();
  }

  void TearDown() override {
    // The record is never freed.
    if (local_zone != nullptr) Fw.AllowLeak(local_zone);
    ReleaseRuntimeBlock();
    runtime_block = nullptr;
    (void)ReleaseShell(Fw.ImageHandle());
    reset_time_state_for_tests();
    errno = 0;
    ProductTest::TearDown();
  }

  void SetTz(const std::string& Value) { Fw.SetEnv(u"TZ", sim::Widen(Value)); }

  size_t ZoneAllocations() const {
    size_t Count = 0;
    for (const sim::Call& Entry : Fw.Calls("AllocatePool")) {
      if (Entry.Arg == EfiLoaderData && Entry.Arg2 == sizeof(zone_rules)) ++Count;
    }
    return Count;
  }
};

struct SettingCase {
  const char* label;
  std::optional<std::string> value;  // nullopt: no "TZ" variable
  INT32 type_count;
  INT32 transition_count;
  INT32 standard_offset;  // utc_offset of the standard type (type 0 for empty)
  const char* abbreviations;  // abbrev_chars up to the second terminator
  const char* tzname0;
  const char* tzname1;
  INT32 timezone_west;
  INT32 daylight_flag;
};

class TzsetSetting : public TzsetTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(TzsetSetting, BuildsTheZoneAndPublishes) {
  const SettingCase& Case = GetParam();
  if (Case.value) SetTz(*Case.value);
  tzset();

  ASSERT_NE(local_zone, nullptr);
  ASSERT_EQ(1u, ZoneAllocations());
  EXPECT_EQ(1u, Fw.CallCount("AllocatePool"));
  EXPECT_EQ(Case.type_count, local_zone->type_count);
  EXPECT_EQ(Case.transition_count, local_zone->transition_count);
  EXPECT_EQ(Case.standard_offset,
            local_zone->time_types[Case.type_count == 2 ? 1 : 0].utc_offset);
  std::string Names(local_zone->abbrev_chars);
  if (Case.type_count == 2) Names += std::string(",") + (local_zone->abbrev_chars + Names.size() + 1);
  EXPECT_EQ(Case.abbreviations, Names);
  EXPECT_STREQ(Case.tzname0, tzname[0]);
  EXPECT_STREQ(Case.tzname1, tzname[1]);
  EXPECT_EQ(Case.timezone_west, rt::timezone);
  EXPECT_EQ(Case.daylight_flag, rt::daylight);
  EXPECT_EQ(0, errno);  // a rejected value is not an error

  // The name was widened into the scratch area and asked of the shell.
  ASSERT_EQ(1u, Fw.CallCount("Shell.GetEnv"));
  EXPECT_EQ(u"TZ", Fw.Calls("Shell.GetEnv")[0].Text);
  EXPECT_EQ(runtime_block->wide_scratch, Fw.Calls("Shell.GetEnv")[0].Target);
}

const std::string Name327(327, 'D');

INSTANTIATE_TEST_SUITE_P(
    Values, TzsetSetting,
    ::testing::Values(
        SettingCase{"Absent", std::nullopt, 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"Empty", "", 0, 0, 0, "GMT", "WILDABBR", "WILDABBR", 0, 0},
        SettingCase{"Colon", ":Europe/Paris", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"ColonAlone", ":", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"ColonBeforeRule", ":EST5EDT", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"StandardOnly", "EST5", 1, 0, -18000, "EST", "EST", "WILDABBR", 18000, 0},
        SettingCase{"HalfHourEast", "IST-5:30", 1, 0, 19800, "IST", "IST", "WILDABBR", -19800, 0},
        SettingCase{"DefaultRule", "EST5EDT", 2, 136, -18000, "EST,EDT", "EST", "EDT", 18000, 1},
        SettingCase{"ExplicitRule", "CET-1CEST,M3.5.0,M10.5.0/3", 2, 136, 3600, "CET,CEST", "CET",
                    "CEST", -3600, 1},
        SettingCase{"NameTooShort", "AB5", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"NoOffset", "EST", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"NoDaylightName", "EST5,M3.2.0,M11.1.0", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"MonthOutOfRange", "EST5EDT,M13.1.0,M10.5.0", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"SemicolonInName", "EST5EDT;M3.2.0,M11.1.0", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        SettingCase{"OffsetTooLarge", "EST168", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0},
        // 331 characters fill the narrow scratch with its terminator (see
        // below); one more does not fit and counts as invalid, rule or not.
        SettingCase{"BeyondTheScratch", "EST5" + Name327 + "D", 1, 0, 0, "GMT", "GMT", "WILDABBR", 0, 0}),
    [](const auto& Info) { return std::string(Info.param.label); });

TEST_F(TzsetTest, AValueThatFillsTheScratchIsParsed) {
  SetTz("EST5" + Name327);
  tzset();
  ASSERT_NE(local_zone, nullptr);
  EXPECT_EQ(2, local_zone->type_count);
  EXPECT_EQ(Name327, std::string(tzname[1]));
  EXPECT_EQ(332, local_zone->abbrev_length);
  EXPECT_EQ(0, tz_cache_state);  // 256 or more: not cached
}

TEST_F(TzsetTest, AValueTooLongForTheScratchStaysInsideIt) {
  // The block is the last allocation; anything written past narrow_scratch
  // would reach the padding behind it, or beyond the block (which the
  // sanitizer reports).
  auto* Block = reinterpret_cast<UINT8*>(runtime_block);
  const size_t End = offsetof(RuntimeBlock, narrow_scratch) + NarrowScratchLength;
  SetMem(Block + End, sizeof(RuntimeBlock) - End, 0x5C);
  SetMem(runtime_block->narrow_scratch, NarrowScratchLength, 0x11);
  for (size_t Length : {size_t(332), size_t(333), size_t(5000)}) {
    SetTz("EST5EDT" + std::string(Length - 7, 'x'));
    tzset();
    ASSERT_NE(local_zone, nullptr);
    EXPECT_STREQ("GMT", local_zone->abbrev_chars) << Length;
    EXPECT_EQ(1, local_zone->type_count);
    EXPECT_STREQ("GMT", tzname[0]);
    EXPECT_EQ(0, tz_cache_state);
    for (size_t Offset = End; Offset < sizeof(RuntimeBlock); ++Offset) {
      ASSERT_EQ(0x5C, Block[Offset]) << Length << " wrote at " << Offset;
    }
  }
  // A valid value afterwards is parsed as usual.
  SetTz("EST5EDT");
  tzset();
  EXPECT_STREQ("EDT", tzname[1]);
}

TEST_F(TzsetTest, TheSameValueTwiceIsParsedOnce) {
  SetTz("EST5EDT");
  tzset();
  ASSERT_EQ(1, tz_cache_state);
  EXPECT_STREQ("EST5EDT", tz_cached_value);
  // Marks that a second parse or publication would overwrite.
  tzname[0] = "conversion";
  local_zone->abbrev_length = 999;
  tzset();
  EXPECT_STREQ("conversion", tzname[0]);
  EXPECT_EQ(999, local_zone->abbrev_length);
  EXPECT_EQ(2u, Fw.CallCount("Shell.GetEnv"));
  EXPECT_EQ(1u, ZoneAllocations());
  // A changed value is parsed again, into the same record.
  zone_rules* Record = local_zone;
  SetTz("EST5EDT4");
  tzset();
  EXPECT_EQ(Record, local_zone);
  EXPECT_STREQ("EST", tzname[0]);
  EXPECT_EQ(8, local_zone->abbrev_length);
  EXPECT_STREQ("EST5EDT4", tz_cached_value);
  // A value that the cached one is a prefix of, and one that is a prefix of
  // the cached one, are both new.
  for (const char* Next : {"EST5EDT4,M3.2.0,M11.1.0", "EST5EDT"}) {
    SetTz(Next);
    local_zone->abbrev_length = 999;
    tzset();
    EXPECT_EQ(8, local_zone->abbrev_length) << Next;
    EXPECT_STREQ(Next, tz_cached_value);
  }
}

// The value that the shell gives, at a chosen place, for the test below.
const CHAR16* PlacedValue = nullptr;
const CHAR16* EFIAPI GetPlacedValue(const CHAR16*) { return PlacedValue; }

// The cached value is recognised in the shell's own text, a word of units at a
// time where the text is aligned: as the narrowed copy would be, whatever the
// high bytes of the units, wherever the text starts, and only while it fits
// the narrow scratch.
TEST_F(TzsetTest, TheCachedValueIsRecognisedWhereverTheShellKeepsIt) {
  const std::u16string First = u"EST5EDT4,M3.2.0/2,M11.1.0/2";
  struct Row {
    std::u16string value;
    bool parsed;
    const char* guards;
  };
  std::u16string HighBytes = First;
  for (char16_t& Unit : HighBytes) Unit = char16_t(Unit | 0x4100);
  std::vector<Row> Rows = {
      {First, false, "the same value"},
      {HighBytes, false, "units are compared by their low bytes, as narrowed"},
      {First + u"\u0100xyz", false, "a unit with a zero low byte ends the narrowed text"},
      {First + u"\u0100" + std::u16string(400, u'x'), true, "which must still fit the scratch"},
      {First.substr(0, First.size() - 1), true, "a prefix of the cached value"},
      {First + u"x", true, "the cached value a prefix"},
      {u"", true, "the empty value"},
  };
  for (size_t Position = 0; Position < First.size(); ++Position) {
    std::u16string Changed = First;
    Changed[Position] = u'#';
    Rows.push_back({Changed, true, "one unit differs"});
  }
  alignas(16) char16_t Place[512];
  EFI_SHELL_PROTOCOL* ShellProtocol = ShellContext.ShellProtocol;
  const auto RealGetEnv = ShellProtocol->GetEnv;
  for (const Row& Case : Rows) {
    for (size_t Start = 0; Start < 8; ++Start) {
      SCOPED_TRACE(std::string(Case.guards) + ", starting at unit " + std::to_string(Start));
      ShellProtocol->GetEnv = RealGetEnv;
      SetTz("EST5EDT4,M3.2.0/2,M11.1.0/2");
      tzset();
      ASSERT_EQ(1, tz_cache_state);
      local_zone->type_count = 77;  // every load of a setting rewrites it
      std::copy(Case.value.begin(), Case.value.end(), Place + Start);
      Place[Start + Case.value.size()] = 0;
      PlacedValue = Place + Start;
      ShellProtocol->GetEnv = GetPlacedValue;
      tzset();
      EXPECT_EQ(Case.parsed, local_zone->type_count != 77);
    }
  }
  ShellProtocol->GetEnv = RealGetEnv;
}

TEST_F(TzsetTest, ValuesOf255CharactersAreCachedAndLongerOnesParsedEveryTime) {
  for (size_t Length : {size_t(255), size_t(256), size_t(300)}) {
    const std::string Value = "EST5" + std::string(Length - 4, 'D');
    SetTz(Value);
    tzset();
    EXPECT_EQ(Length < 256 ? 1 : 0, tz_cache_state) << Length;
    if (Length < 256) {
      EXPECT_EQ(Value, std::string(tz_cached_value));
      // The copy fills the rest of the 256 bytes with zeros.
      EXPECT_EQ(0, tz_cached_value[255]);
    }
    local_zone->abbrev_length = 999;
    tzset();
    EXPECT_EQ(Length < 256 ? 999 : INT32(Length) + 1, local_zone->abbrev_length)
        << Length;
  }
}

TEST_F(TzsetTest, TheAbsentVariableIsSetUpOnce) {
  tzset();
  ASSERT_NE(local_zone, nullptr);
  EXPECT_EQ(-1, tz_cache_state);
  EXPECT_STREQ("GMT", tzname[0]);
  EXPECT_STREQ("WILDABBR", tzname[1]);
  tzname[0] = "conversion";
  local_zone->abbrev_length = 999;
  tzset();
  load_utc_default();
  EXPECT_STREQ("conversion", tzname[0]);
  EXPECT_EQ(999, local_zone->abbrev_length);
  EXPECT_EQ(1u, ZoneAllocations());
  // A value after the absence is always parsed, and the absence afterwards
  // sets the zone up again.
  SetTz("EST5");
  tzset();
  EXPECT_STREQ("EST", tzname[0]);
  EXPECT_EQ(18000, rt::timezone);
  Fw.UnsetEnv(u"TZ");
  tzset();
  EXPECT_STREQ("GMT", tzname[0]);
  EXPECT_EQ(0, rt::timezone);
  EXPECT_EQ(1u, ZoneAllocations());
}

class TzsetLegacyTest : public TzsetTest {
 protected:
  void SetUp() override { Start(Shell::Legacy); }
};

TEST_F(TzsetLegacyTest, TheLegacyShellIsAskedToo) {
  SetTz("EST5EDT");
  tzset();
  EXPECT_EQ(1u, Fw.CallCount("ShellEnv.GetEnv"));
  EXPECT_STREQ("EDT", tzname[1]);
}

struct FailedAllocationCase {
  const char* label;
  std::optional<std::string> value;
  size_t attempts_after_second_call;
};

class TzsetFailedAllocation : public TzsetTest,
                              public ::testing::WithParamInterface<FailedAllocationCase> {};

// Without a record every local conversion is UTC, and the allocation is not
// tried again while the value, or the absence, stays the same; a value of 256
// characters or more is not cached, so each call tries again.
TEST_P(TzsetFailedAllocation, LeavesUtcAndRetriesOnlyUncachedValues) {
  const FailedAllocationCase& Case = GetParam();
  if (Case.value) SetTz(*Case.value);
  Fw.FailAllocation(1, sim::Repeat::FromThenOn);
  last_efi_status = EFI_SUCCESS;
  tzset();
  EXPECT_EQ(nullptr, local_zone);
  EXPECT_EQ(ENOMEM, errno);
  EXPECT_EQ(EFI_SUCCESS, last_efi_status);
  EXPECT_STREQ("GMT", tzname[0]);
  EXPECT_STREQ("GMT", tzname[1]);
  EXPECT_EQ(0, rt::timezone);
  EXPECT_EQ(0, rt::daylight);
  tzset();
  EXPECT_EQ(Case.attempts_after_second_call, Fw.FailedAllocations());

  struct tm Local = {};
  local_seconds_to_tm(8146800, &Local);
  EXPECT_EQ(7, Local.tm_hour);
  EXPECT_EQ(0, Local.tm_isdst);
  struct tm Summer = MakeTm(2000, 7, 1, 12, 0, 0, -1);
  EXPECT_EQ(962452800, mktime(&Summer));
  Summer.tm_isdst = 1;
  EXPECT_EQ(-1, mktime(&Summer));
  Fw.ClearAllocationFailures();
}

INSTANTIATE_TEST_SUITE_P(
    Values, TzsetFailedAllocation,
    ::testing::Values(FailedAllocationCase{"Cached", "EST5EDT", 1},
                      FailedAllocationCase{"Absent", std::nullopt, 1},
                      FailedAllocationCase{"Uncached", "EST5" + std::string(300, 'D'), 2}),
    [](const auto& Info) { return std::string(Info.param.label); });

TEST_F(TzsetTest, MktimeReadsTheVariableEachTime) {
  struct tm Summer = MakeTm(2000, 7, 1, 12, 0, 0, -1);
  struct tm Record = Summer;
  EXPECT_EQ(962452800, mktime(&Record));  // no variable: UTC
  EXPECT_EQ(0, Record.tm_isdst);
  SetTz("EST5EDT");
  Record = Summer;
  EXPECT_EQ(962467200, mktime(&Record));
  EXPECT_EQ(1, Record.tm_isdst);
  EXPECT_EQ(6, Record.tm_wday);
  EXPECT_EQ(182, Record.tm_yday);
  EXPECT_STREQ("EDT", tzname[1]);
  SetTz("CET-1CEST,M3.5.0,M10.5.0/3");
  Record = Summer;
  EXPECT_EQ(962445600, mktime(&Record));
  EXPECT_STREQ("CEST", tzname[1]);
  SetTz(":Europe/Paris");
  Record = Summer;
  EXPECT_EQ(962452800, mktime(&Record));
  SetTz("");  // no types: offset 0, and the conversion names "GMT"
  Record = Summer;
  EXPECT_EQ(962452800, mktime(&Record));
  EXPECT_STREQ("GMT", tzname[0]);
  EXPECT_STREQ("WILDABBR", tzname[1]);
  Record = Summer;
  Record.tm_isdst = 1;
  EXPECT_EQ(-1, mktime(&Record));
  EXPECT_EQ(1u, ZoneAllocations());
}

// The round trip of the differential test, through mktime and the simulated
// shell's "TZ", on fewer instants: the host's localtime_r gives the clock
// time, and mktime here must give the instant back.
TEST_F(TzsetTest, MktimeThroughTheShellInvertsTheHostsLocalTime) {
  std::mt19937 Random(99);
  for (const char* Spec : {"EST5EDT,M4.1.0,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                           "XXX3YYY,J60,J300/1:30", "IST-5:30"}) {
    SetTz(Spec);
    setenv("TZ", Spec, 1);
    ::tzset();
    for (int Round = 0; Round < 3000; ++Round) {
      const INT32 Time = INT32(Random() % 2145916800u);
      const ::time_t HostTime = Time;
      struct ::tm Host = {};
      ASSERT_NE(nullptr, localtime_r(&HostTime, &Host));
      struct tm Record = MakeTm(Host.tm_year + 1900, Host.tm_mon + 1, Host.tm_mday, Host.tm_hour,
                                Host.tm_min, Host.tm_sec, Host.tm_isdst);
      ASSERT_EQ(Time, mktime(&Record)) << Spec << " " << Describe(Record);
      ASSERT_EQ(Host.tm_wday, Record.tm_wday);
      ASSERT_EQ(Host.tm_yday, Record.tm_yday);
      ASSERT_STREQ(Host.tm_zone, tzname[Record.tm_isdst]);
    }
  }
  unsetenv("TZ");
  ::tzset();
  EXPECT_EQ(1u, ZoneAllocations());
}

}  // namespace
}  // namespace rt::testing_time
