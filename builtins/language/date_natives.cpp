// The Date class: local and UTC getters and setters, the constructor and
// Date.UTC, over the calendar arithmetic and the host's time zone.
#include <cmath>
#include <cstdio>

#include "builtins/language/call_version.h"
#include "builtins/language/date_text.h"
#include "builtins/language/native_dispatchers.h"
#include "builtins/language/value_helpers.h"
#include "core/script/conversions.h"
#include "core/script/date_object.h"
#include "player/interpreter/native_call.h"
#include "core/script/script_object.h"
#include "platform/system/calendar_math.h"
#include "platform/system/time_zone.h"
#include "player/player.h"

namespace vxm {
namespace {

using namespace calendar;

// The values are the method indices of the native table, so their order is fixed. DateNatives
// relies on the field getters being 0 to 8, up to kGetMilliseconds, and on a UTC method being its
// local twin plus 128: 130 is kGetMonth in UTC.
enum DateMethod {
  kGetFullYear, kGetYear, kGetMonth, kGetDate, kGetDay, kGetHours, kGetMinutes, kGetSeconds,
  kGetMilliseconds, kSetFullYear, kSetMonth, kSetDate, kSetHours, kSetMinutes, kSetSeconds,
  kSetMilliseconds, kGetTime, kSetTime, kGetTimezoneOffset, kToString, kSetYear,
  kFirstUtcMethod = 128,
  kConstructor = 256,
  kUtc = 257,
};

// The slots are year, month, date, hours, minutes, seconds and milliseconds for the constructor
// and Date.UTC. The defaults complete a short list there: (2026, 0) means the first day of month 0
// at midnight, hence the 1 in the date slot. Setters read the slots by their own meaning.
struct DateArguments {
  double a[7] = {0, 0, 1, 0, 0, 0, 0};
  bool given[7] = {};
  int count = 0;

  // Reads up to seven arguments, stopping at the first undefined one.
  void Read(NativeCall* call) {
    for (int i = 0; i < call->argc && i < 7; ++i) {
      ScriptValue v = call->argv[i].LookThrough();
      // An undefined argument hides those after it: (2026, undefined, 5) leaves count at 1.
      if (v.IsUndefined()) break;
      a[i] = v.IsNumber() ? v.NumberValue() : ToNumber(*call->player, v);
      given[i] = true;
      count = i + 1;
    }
  }
  // From here on the positions not read hold NaN.
  void ForgetAbsent() {
    // Setters need this, since otherwise a missing first argument would pass as the constructor's
    // default 0. Or() is unaffected because it looks at given, not at the value.
    for (int i = count; i < 7; ++i) a[i] = NAN;
  }
  double Or(int i, double fallback) const { return given[i] ? a[i] : fallback; }
};

// setMonth's date: from v7 the kept date is limited to the new month's days.
double DateForNewMonth(const DateArguments& args, double localTime, double year, double month,
                       int version) {
  // A date passed by the script is used unlimited; only the date kept from the old time is cut.
  // Moving from the 31st to month 1 of a 28-day February gives 28. A month outside 0 to 11 skips
  // the cut, as DaysInMonth is asked only about real months.
  if (args.given[1]) return args.a[1];
  double date = DateFromTime(localTime);
  double m = std::trunc(month);
  if (version >= 7 && m >= 0 && m <= 11 && date >= 1 && date <= 31) {
    double days = DaysInMonth(year, static_cast<int>(m));
    if (date > days) date = days;
  }
  return date;
}

// Expects a time already shifted to the wanted zone and not NaN; DateNatives sees to both. The
// default case is the milliseconds getter, as only indices 0 to 8 arrive here.
double Getter(int method, double t) {
  switch (method) {
    case kGetFullYear: return YearFromTime(t);
    case kGetYear: return YearFromTime(t) - 1900;
    case kGetMonth: return MonthFromTime(t);
    case kGetDate: return DateFromTime(t);
    case kGetDay: return WeekDay(t);
    case kGetHours: return HourFromTime(t);
    case kGetMinutes: return MinFromTime(t);
    case kGetSeconds: return SecFromTime(t);
    default: return MsFromTime(t);
  }
}

// The new time value of a setter before it leaves local time; false for
// indices that are no setters.
bool Setter(int method, const DateArguments& args, double t, int version, double* out) {
  const double* a = args.a;
  switch (method) {
    case kSetYear:
    case kSetFullYear: {
      double year = a[0];
      // Only setYear maps short years: 99 becomes 1999, while 100 stays 100.
      if (method == kSetYear && year >= 0 && year <= 99) year += 1900;
      double month = args.Or(1, MonthFromTime(t));
      double date = args.Or(2, DateFromTime(t));
      *out = MakeDay(year, month, date) * kMsPerDay + TimeWithinDay(t, version);
      return true;
    }
    case kSetMonth: {
      // A missing month is NaN after ForgetAbsent and counts as month 0.
      double month = std::isnan(a[0]) ? 0 : a[0];
      double year = YearFromTime(t);
      double date = DateForNewMonth(args, t, year, month, version);
      *out = MakeDay(year, month, date) * kMsPerDay + TimeWithinDay(t, version);
      return true;
    }
    case kSetDate:
      *out = MakeDay(YearFromTime(t), MonthFromTime(t), a[0]) * kMsPerDay + TimeWithinDay(t, version);
      return true;
    // The time setters keep the day of t and rebuild the time within it; parts not given are taken
    // from t.
    case kSetHours:
      *out = Day(t) * kMsPerDay + MakeTime(a[0], args.Or(1, MinFromTime(t)), args.Or(2, SecFromTime(t)),
                                           args.Or(3, MsFromTime(t)));
      return true;
    case kSetMinutes:
      *out = Day(t) * kMsPerDay + MakeTime(HourFromTime(t), TruncateToInt32(a[0]),
                                           TruncateToInt32(args.Or(1, SecFromTime(t))),
                                           TruncateToInt32(args.Or(2, MsFromTime(t))));
      return true;
    case kSetSeconds:
      *out = Day(t) * kMsPerDay + MakeTime(HourFromTime(t), MinFromTime(t), a[0], args.Or(1, MsFromTime(t)));
      return true;
    case kSetMilliseconds:
      *out = Day(t) * kMsPerDay + MakeTime(HourFromTime(t), MinFromTime(t), SecFromTime(t), a[0]);
      return true;
    default:
      return false;
  }
}

void SetText(NativeCall* call, double t, int version) {
  char text[kDateTextSize];
  DateToString(t, text);
  call->result.SetStringCopy(*call->player, text, version);
}

}  // namespace

void DateNatives(NativeCall* call) {
  Player& player = *call->player;
  int version = CallMovieVersion(call);
  int method = call->methodIndex;
  // Called without new, Date gives the current time as text and neither reads arguments nor
  // touches an object.
  if (method == kConstructor && !call->isConstruct) {
    SetText(call, GetCurrentTimeMs(), version);
    return;
  }
  DateArguments args;
  args.Read(call);
  if (method == kUtc) {
    // With fewer than two arguments Date.UTC leaves the result unset.
    if (args.count >= 2) {
      const double* a = args.a;
      call->result.SetNumber(player, FieldsToTime(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
    }
    return;
  }
  ScriptObject* self = ToObject(player, call->thisValue);
  if (self == nullptr) return;
  if (method == kConstructor) {
    const double* a = args.a;
    double t;
    if (args.count == 0) {
      t = GetCurrentTimeMs();
      // Rounds to a whole millisecond: 1000.5 becomes 1001.
      if (version >= 8) t = std::floor(t + 0.5);
    } else if (args.count == 1) {
      // One argument is a time value already in UTC, while two or more are local fields that need
      // UtcFromLocal.
      t = a[0];
    } else {
      t = UtcFromLocal(FieldsToTime(a[0], a[1], a[2], a[3], a[4], a[5], a[6]));
    }
    SetDateObjectTime(self, t);
    return;
  }
  // The constructor is handled above this test, so it accepts any object; the remaining methods
  // work on Date objects only.
  if (self->classCode() != kClassDate) return;
  args.ForgetAbsent();
  double t = DateObjectTime(self);
  switch (method) {
    case kGetTime:
      call->result.SetNumber(player, t);
      return;
    case kSetTime: {
      double clipped = TimeClip(args.a[0]);
      SetDateObjectTime(self, clipped);
      call->result.SetNumber(player, clipped);
      return;
    }
    case kGetTimezoneOffset:
      // Negative east of Greenwich: one hour ahead gives -3600000 / 60000 = -60.
      call->result.SetNumber(player, (t - LocalTime(t)) / kMsPerMinute);
      return;
    case kToString:
      SetText(call, t, version);
      return;
    default:
      break;
  }
  bool utc = method >= kFirstUtcMethod;
  // From here both variants share one index, and only utc tells them apart. Index 144 becomes 16,
  // which is neither a field getter nor known to Setter, so nothing happens.
  if (utc) method -= kFirstUtcMethod;
  if (method <= kGetMilliseconds) {
    if (std::isnan(t)) {
      call->result.SetNumber(player, NAN);
      return;
    }
    call->result.SetNumber(player, Getter(method, utc ? t : LocalTime(t)));
    return;
  }
  double updated;
  if (!Setter(method, args, utc ? t : LocalTime(t), version, &updated)) return;
  // Setter worked on local time, so its value goes back to UTC before TimeClip tests the range.
  // The clipped value is both stored and returned.
  if (!utc) updated = UtcFromLocal(updated);
  updated = TimeClip(updated);
  SetDateObjectTime(self, updated);
  call->result.SetNumber(player, updated);
}

}  // namespace vxm
