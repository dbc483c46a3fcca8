// Calendar arithmetic on time values: milliseconds since 1970-01-01 UTC held
// as doubles, proleptic Gregorian, in the manner of the script Date class.
// Every result is a double; the "integer" ones are integral or NaN.
#pragma once

namespace vxm::calendar {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;

// NaN for NaN, infinities and |t| > 8.64e15; else t truncated toward zero.
double TimeClip(double t);
double Day(double t);
// The remainder of t within its day; below version 8 a negative remainder
// stays negative.
double TimeWithinDay(double t, int version);
double DayFromYear(double year);
bool IsLeapYear(double year);
double YearFromTime(double t);
double MonthFromTime(double t);
double DateFromTime(double t);
double WeekDay(double t);
double HourFromTime(double t);
double MinFromTime(double t);
double SecFromTime(double t);
double MsFromTime(double t);
double MakeTime(double hour, double minute, double second, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
// MakeDay x msPerDay + MakeTime, with years below 100 (negative ones too)
// taken as 1900 + year.
double FieldsToTime(double year, double month, double date, double hour, double minute,
                    double second, double ms);
// Days of a month (0..11) in a year.
int DaysInMonth(double year, int month);

}  // namespace vxm::calendar
