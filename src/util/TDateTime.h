#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The ERP stores dates as day counts: whole days since 30 December 1899, the fraction being the
// time of day. Before that day the whole part counts backwards while the fraction still runs
// forwards (-1.25 is 29 December 1899, 06:00). Every conversion between these values and Qt's
// types goes through the functions below, so the ERP's values and ours never drift apart.
using TDateTime = double;
using TDate = double;

namespace datahora {

// The calendar day of a value; invalid when the value is not finite or lies beyond any calendar.
QDate paraQDate(TDateTime AValor);
// The time of day, to the millisecond (rounded to the nearest one).
QTime paraQTime(TDateTime AValor);
// Both together as local wall-clock time; a fraction that rounds up to 24:00 is the next day's
// midnight. Invalid when the day is.
QDateTime paraQDateTime(TDateTime AValor);

// The day count of a date at midnight; 0 (30 December 1899) for an invalid date.
TDateTime deQDate(const QDate& AData);
// The day count of a wall-clock date and time (its own date and time, whatever its time zone);
// 0 for an invalid value.
TDateTime deQDateTime(const QDateTime& AData);
TDateTime deQDateTime(const QDate& AData, const QTime& AHora);

} // namespace datahora
