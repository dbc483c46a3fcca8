/*
 * The date natives are called by index on objects made through their own constructor form, and the
 * fields, times and texts that come back are checked. Each test sets a time zone first, because
 * local fields and text depend on it. Where behaviour differs by movie version, the version is set
 * before the date is made. The last test goes through the class library from a movie instead of
 * calling the natives directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/date_object.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"
#include "tests/platform/system/zone_scope.h"

namespace vxm::test {
namespace {

// These are the indices the dispatcher switches on, so they must match it. The UTC forms lie 128
// above the local ones: getHours 5 becomes 133 and setHours 12 becomes 140.
enum : int32_t {
  kGetFullYear = 0, kGetMonth = 2, kGetDate = 3, kGetDay = 4, kGetHours = 5, kGetMinutes = 6,
  kSetMonth = 10, kSetDate = 11, kSetHours = 12, kSetMinutes = 13, kGetTime = 16, kSetTime = 17,
  kGetTimezoneOffset = 18, kToString = 19, kSetYear = 20, kGetUtcHours = 133, kSetUtcHours = 140,
  kConstructor = 256, kUtc = 257,
};

class DateNativesTest : public NativesTest {
 protected:
  // A new Date made by the constructor from these arguments.
  ScriptValue NewDate(std::initializer_list<ScriptValue> args) {
    ScriptValue self = NewObjectValue();
    // The final true marks a construct call, which turns the plain object itself into a Date. The
    // call's result is therefore not needed.
    CallNative(p(), &DateNatives, kConstructor, args, self, true);
    EXPECT_EQ(self.Object()->classCode(), kClassDate);
    return self;
  }
  double Call(ScriptValue self, int32_t index, std::initializer_list<ScriptValue> args = {}) {
    ScriptValue r = CallNative(p(), &DateNatives, index, args, self).result;
    // A result that is no number becomes -12345, which no test expects. NaN counts as a number and
    // passes through.
    return r.IsNumber() ? r.NumberValue() : -12345.0;
  }
  std::string DateText(ScriptValue self) {
    return NativesTest::Text(CallNative(p(), &DateNatives, kToString, {}, self).result);
  }
};

TEST_F(DateNativesTest, FieldsOverflowAndTwoDigitYears) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Months count from 0, so this is 31 February 2004. That February has 29 days, and the two extra
  // days lead to 2 March.
  ScriptValue feb31 = NewDate({Num(2004), Num(1), Num(31)});
  EXPECT_EQ(Call(feb31, kGetMonth), 2);
  EXPECT_EQ(Call(feb31, kGetDate), 2);
  EXPECT_EQ(Call(feb31, kGetHours), 0);  // local midnight
  // Both 99 and -1 have 1900 added to them.
  EXPECT_EQ(Call(NewDate({Num(99), Num(0)}), kGetFullYear), 1999);
  EXPECT_EQ(Call(NewDate({Num(-1), Num(0)}), kGetFullYear), 1899);
  // Arguments stop at the first undefined one.
  ScriptValue cut = NewDate({Num(2010), Num(5), ScriptValue::Undefined(), Num(7)});
  // The day falls back to 1, and the 7 behind the undefined argument never becomes the hour.
  EXPECT_EQ(Call(cut, kGetDate), 1);
  EXPECT_EQ(Call(cut, kGetHours), 0);
}

TEST_F(DateNativesTest, SetMonthLimitsTheDateFromVersionSeven) {
  ZoneScope zone("UTC0");
  // Moving 31 January 2004 to February stops at the 29th from version 7 on. Version 6 lets the
  // date run over to 2 March.
  struct Case { int version; double month, date; } cases[] = {{8, 1, 29}, {7, 1, 29}, {6, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    root()->security.version = c.version;  // the context that owns new objects
    ScriptValue d = NewDate({Num(2004), Num(0), Num(31)});
    Call(d, kSetMonth, {Num(1)});
    EXPECT_EQ(Call(d, kGetMonth), c.month);
    EXPECT_EQ(Call(d, kGetDate), c.date);
  }
}

TEST_F(DateNativesTest, NegativeTimeWithinDayBelowVersionEight) {
  ZoneScope zone("UTC0");
  struct Case { int version; double date; } cases[] = {{8, 15}, {7, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    root()->security.version = c.version;  // the context that owns new objects
    // One hour before the epoch is 31 December 1969, 23:00. Version 7 keeps the time within the
    // day as minus one hour, so day 15 becomes 23:00 on the 14th. Version 8 counts it as 23 hours
    // and stays on the 15th.
    ScriptValue d = NewDate({Num(-3600000)});
    Call(d, kSetDate, {Num(15)});
    EXPECT_EQ(Call(d, kGetMonth), 11);
    EXPECT_EQ(Call(d, kGetDate), c.date);
    EXPECT_EQ(Call(d, kGetHours), 23);
  }
}

TEST_F(DateNativesTest, GettersSettersAndNaN) {
  ZoneScope zone("UTC0");
  ScriptValue d = NewDate({Num(5 * 3600000.0 - 0.5)});
  EXPECT_EQ(Call(d, kGetHours), 5);  // half a millisecond rounds up to the hour
  // 1 January 1970 was a Thursday, which is day 4 counted from Sunday as 0.
  EXPECT_EQ(Call(d, kGetDay), 4);
  ScriptValue minutes = NewDate({Num(0)});
  double kept = Call(minutes, kSetMinutes, {Num(NAN)});
  EXPECT_FALSE(std::isnan(kept));  // NaN minutes become the lowest 32-bit integer
  EXPECT_EQ(kept, -2147483648.0 * 60000.0);
  ScriptValue hours = NewDate({Num(0)});
  // Unlike the minutes, NaN hours make the whole date invalid, and it stays so until a new time is
  // set.
  EXPECT_TRUE(std::isnan(Call(hours, kSetHours, {Num(NAN)})));
  EXPECT_TRUE(std::isnan(Call(hours, kGetFullYear)));
  EXPECT_EQ(DateText(hours), "Invalid Date");
  // Times beyond 8.64e15 milliseconds either side of the epoch are out of range and are stored as
  // NaN.
  EXPECT_TRUE(std::isnan(Call(hours, kSetTime, {Num(1e16)})));
  EXPECT_TRUE(std::isnan(DateObjectTime(hours.Object())));
  // A valid time brings the invalid date back, with its fraction cut off.
  EXPECT_EQ(Call(hours, kSetTime, {Num(86400000.7)}), 86400000);
  ScriptValue year = NewDate({Num(0)});
  Call(year, kSetYear, {Num(5)});
  EXPECT_EQ(Call(year, kGetFullYear), 1905);
}

TEST_F(DateNativesTest, LocalAndUtcForms) {
  ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  ScriptValue epoch = NewDate({Num(0)});
  EXPECT_EQ(DateText(epoch), "Thu Jan 1 01:00:00 GMT+0100 1970");
  EXPECT_EQ(Call(epoch, kGetHours), 1);
  EXPECT_EQ(Call(epoch, kGetUtcHours), 0);
  // The offset is UTC minus local time in minutes, so zones ahead of UTC give negative numbers:
  // -60 in winter and -120 in summer here.
  EXPECT_EQ(Call(epoch, kGetTimezoneOffset), -60);
  ScriptValue july = NewDate({Num(2026), Num(6), Num(1), Num(12)});
  EXPECT_EQ(Call(july, kGetTimezoneOffset), -120);
  EXPECT_EQ(DateText(july), "Wed Jul 1 12:00:00 GMT+0200 2026");
  Call(july, kSetUtcHours, {Num(3)});
  EXPECT_EQ(Call(july, kGetHours), 5);
  {
    ZoneScope west("EST5EDT,M3.2.0,M11.1.0");
    // The same object gives a different text in another zone, so it holds a UTC time and converts
    // it on each call.
    EXPECT_EQ(DateText(epoch), "Wed Dec 31 19:00:00 GMT-0500 1969");
  }
}

TEST_F(DateNativesTest, ConstructorAndUtcForms) {
  ZoneScope zone("UTC0");
  // A year alone is not enough for UTC, which then leaves undefined.
  EXPECT_TRUE(CallNative(p(), &DateNatives, kUtc, {Num(2004)}).result.IsUndefined());
  EXPECT_EQ(CallNative(p(), &DateNatives, kUtc, {Num(70), Num(0), Num(2)}).result.NumberValue(), 86400000);
  ScriptValue text;
  text.SetStringCopy(p(), "123", 8);
  // Text is converted as a number and not parsed as a date, so "123" is 123 milliseconds and "Jan
  // 1 2000" is NaN.
  EXPECT_EQ(Call(NewDate({text}), kGetTime), 123);
  text.SetStringCopy(p(), "Jan 1 2000", 8);
  EXPECT_TRUE(std::isnan(Call(NewDate({text}), kGetTime)));
  // Called as a function: the text of now, whatever the arguments.
  ScriptValue now = CallNative(p(), &DateNatives, kConstructor, {Num(0)}).result;
  char* nowText = ValueToCString(p(), now);
  ASSERT_NE(nowText, nullptr);
  EXPECT_NE(std::string(nowText).find("GMT+0000"), std::string::npos);
  MemFree(nowText);
  // Methods on objects that are no Date leave undefined.
  ScriptValue plain = NewObjectValue();
  EXPECT_TRUE(CallNative(p(), &DateNatives, kGetTime, {}, plain).result.IsUndefined());
}

TEST_F(DateNativesTest, MoviesReachDateAndMathThroughTheLibrary) {
  ZoneScope zone("UTC0");
  // Arguments are pushed last one first, followed by their count. The first block is therefore new
  // Date(2004, 1, 31), which runs over to 2 March.
  ASSERT_TRUE(Run(R"(
    Push "d", 31, 1, 2004, 3, "Date"
    ConstructNamed
    WriteVariable
    Push "day", 0, "d"
    ReadVariable
    Push "getDate"
    CallMember
    WriteVariable
    Push "utc", 2, 0, 70, 3, "Date"
    ReadVariable
    Push "UTC"
    CallMember
    WriteVariable
    Push "rounded", -2.5, 1, "Math"
    ReadVariable
    Push "round"
    CallMember
    WriteVariable
    Push "least", 4, 7, 2, "Math"
    ReadVariable
    Push "min"
    CallMember
    WriteVariable
  )"));
  EXPECT_EQ(Variable("day"), "2");
  EXPECT_EQ(Variable("utc"), "86400000");
  // A half rounds towards positive infinity, so -2.5 gives -2.
  EXPECT_EQ(Variable("rounded"), "-2");
  EXPECT_EQ(Variable("least"), "4");
}

}  // namespace
}  // namespace vxm::test
