// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an Open-Meteo forecast answer with RapidJSON: iteratively (a
// hostile nesting depth costs heap, not stack), every value's type checked
// before it is read, every block's arrays as long as its times.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "locale/Translate.h"
#include "weather/WOutlook.h"

namespace
{

using Value = rapidjson::Value;

// Larger magnitudes are no weather, whatever the unit: refusing them keeps
// every later conversion and drawing finite.
constexpr double kMaxMagnitude = 100000.0;
// utc_offset_seconds: the world's offsets lie within 14 hours of UTC.
constexpr int32 kMaxUtcOffset = 18 * 3600;

// Carries the caller's text buffer through the readers so that the step that fails can word its
// own message. It does not own the buffer, which must outlive it. The readers take it by const
// reference and can still write, because only the pointer is const in a const method, not the text
// behind it.
class Reason
{
public:
    Reason(char* text, size_t size)
        : fText(text)
        , fSize(size)
    {
    }
    template <typename... Args>
    void Say(const char* format, Args... args) const
    {
        // A caller that wants no message passes a null buffer or a size of zero; the outcome of
        // the parse is the same. Longer messages are cut by snprintf, which still ends them with a
        // terminator.
        if (fText == nullptr || fSize == 0)
            return;
            // The formats are the literals of this file, or their translations.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        (void)snprintf(fText, fSize, format, args...);
#pragma GCC diagnostic pop
    }

private:
    char* fText;
    size_t fSize;
};

// What a value measures, and so which unit conversions apply to it.
enum class Quantity { Plain, Temperature, Speed, Length };

// The factor and offset that take a value in `unit` to the fixed unit of
// its quantity; false for a unit the reader does not know.
bool unit_conversion(Quantity quantity, const char* unit, double* factor, double* offset)
{
    *factor = 1.0;
    *offset = 0.0;
    // The fixed units are those that return with the factor 1 and offset 0 set above: degrees
    // Celsius, knots and millimetres. The result is value * factor + offset, so 68 degrees
    // Fahrenheit become 37.78 - 17.78 = 20, and 10 m/s become 10 * 3.6 / 1.852 = 19.44 knots.
    switch (quantity) {
    case Quantity::Plain:
        return true;
    case Quantity::Temperature:
        // The literal is in two pieces because a hex escape takes in every hex digit after it, and
        // both C and F are hex digits; joined, the letter would become part of the escape.
        if (strcmp(unit, "\xC2\xB0"
                         "C") == 0)
            return true;
        if (strcmp(unit, "\xC2\xB0"
                         "F") == 0) {
            *factor = 5.0 / 9.0;
            *offset = -32.0 * 5.0 / 9.0;
            return true;
        }
        return false;
    case Quantity::Speed:
        if (strcmp(unit, "kn") == 0)
            return true;
        if (strcmp(unit, "km/h") == 0) {
            *factor = 1.0 / 1.852;
            return true;
        }
        if (strcmp(unit, "m/s") == 0) {
            *factor = 3.6 / 1.852;
            return true;
        }
        if (strcmp(unit, "mp/h") == 0 || strcmp(unit, "mph") == 0) {
            *factor = 1.609344 / 1.852;
            return true;
        }
        return false;
    case Quantity::Length:
        if (strcmp(unit, "mm") == 0)
            return true;
        if (strcmp(unit, "inch") == 0) {
            *factor = 25.4;
            return true;
        }
        return false;
    }
    // Reached only by a value outside the enumerators; the cases above all return. A new quantity
    // needs its own case, or each of its units is refused.
    return false;
}

// One variable of a block and where its values go.
template <typename Row>
struct Column {
    const char* name;
    Quantity quantity;
    // A pointer to a member, so one read_columns fills any row type. It can name only a double,
    // which is why codes and day flags go through the Extra structs first.
    double Row::*field;
};

// The object must already be known to be one, since RapidJSON asserts on FindMember for any other
// type. A null result means the name is absent; a member whose value is JSON null still gives a
// pointer.
const Value* member_of(const Value& object, const char* name)
{
    Value::ConstMemberIterator member = object.FindMember(name);
    return member != object.MemberEnd() ? &member->value : nullptr;
}

// Reads "YYYY-MM-DD" and, when `withTime`, "THH:MM" with optional ":SS"
// after it, as the answer writes local times; nothing may follow.
bool read_local(const char* text, bool withTime, tm* parts)
{
    int year, month, day, hour = 0, minute = 0, second = 0;
    int used = 0;
    // The count of characters forces full widths: "2024-03-01" uses 10, while "2024-3-1" also
    // yields three numbers but uses 8 and is refused. %n does not add to the result of sscanf,
    // hence 3.
    if (sscanf(text, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return false;
    const char* rest = text + used;
    // The form is strict both ways: with `withTime` a bare date fails here, and without it a date
    // followed by a time fails below, where the rest must be empty.
    if (withTime) {
        int more = 0;
        if (sscanf(rest, "T%2d:%2d%n", &hour, &minute, &more) != 2 || more != 6)
            return false;
        rest += more;
        if (*rest == ':') {
            // ":30" is three characters, so a single digit of seconds is refused. `more` is
            // overwritten here, after the length of the hour and minute has been added to `rest`.
            if (sscanf(rest, ":%2d%n", &second, &more) != 1 || more != 3)
                return false;
            rest += more;
        }
    }
    for (const char* p = text; p < rest; p++) {
        if (*p == ' ' || *p == '+')
            return false; // sscanf skips blanks and takes signs
    }
    if (*rest != '\0' || year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    *parts = tm{};
    parts->tm_year = year - 1900;
    parts->tm_mon = month - 1;
    parts->tm_mday = day;
    parts->tm_hour = hour;
    parts->tm_min = minute;
    parts->tm_sec = second;
    // timegm normalises the struct it is given, so it works on a copy and *parts keeps the numbers
    // as written. For 2023-02-30 the copy becomes 2 March, and 2 differs from 30.
    tm check = *parts;
    time_t local = timegm(&check);
    // timegm carries a day the month lacks into the next month.
    return local != time_t(-1) && check.tm_mday == day;
}

// A time of the answer: a local ISO time of the place or a Unix time.
bool read_time(const Value& value, int32 utcOffset, bool withTime, time_t* when)
{
    // An integer is already a moment in UTC, so the offset is not applied to it; only the text
    // form below is local and has the offset taken off. A number written with a fraction is
    // neither and is refused.
    if (value.IsInt64()) {
        int64 seconds = value.GetInt64();
        if (seconds < 0 || seconds > int64(253402300799)) // up to year 9999
            return false;
        *when = time_t(seconds);
        return true;
    }
    if (!value.IsString())
        return false;
    tm parts;
    if (!read_local(value.GetString(), withTime, &parts))
        return false;
    *when = timegm(&parts) - utcOffset;
    return true;
}

// A null is a gap in the data, not an error: it gives the blank value, unconverted, so that
// callers can compare against it exactly. The magnitude limit is tested on the value as sent,
// before the factor and offset.
bool read_number(const Value& value, double factor, double offset, double* out)
{
    if (value.IsNull()) {
        *out = kBlankOutlook;
        return true;
    }
    if (!value.IsNumber())
        return false;
    double v = value.GetDouble();
    if (!std::isfinite(v) || std::fabs(v) > kMaxMagnitude)
        return false;
    *out = v * factor + offset;
    return true;
}

// Turns a number into a weather code, with -1 for none. A code that is blank, fractional or
// outside 0 to 99 does not fail the reply: 61 stays 61, while 61.5 and 100 give -1.
int32 code_of(double value)
{
    if (value == kBlankOutlook || value < 0 || value > 99 || value != std::floor(value))
        return -1;
    return int32(value);
}

// The unit of `name` from the block's units (`hourly_units`...), and the
// conversion it needs; without units the fixed ones are assumed.
bool conversion_for(const Value* units, const char* block, const char* name, Quantity quantity,
                    double* factor, double* offset, const Reason& reason)
{
    *factor = 1.0;
    *offset = 0.0;
    // The units must be null or an object. A plain quantity returns before its unit is looked at,
    // so whatever the reply states for a percentage or a code is ignored.
    const Value* unit = units != nullptr ? member_of(*units, name) : nullptr;
    if (unit == nullptr || quantity == Quantity::Plain)
        return true;
    if (!unit->IsString() || !unit_conversion(quantity, unit->GetString(), factor, offset)) {
        reason.Say(_("the unit of %s %s is not one the applet reads (%.20s)"), block, name,
                   unit->IsString() ? unit->GetString() : _("not a text"));
        return false;
    }
    return true;
}

// The arrays of one block: `time` and each column present; every array
// as long as `time`. Gives the number of times in *count.
bool check_block(const Value& block, const char* name, const char* const* columns,
                 size_t columnCount, const Value** times, const Reason& reason)
{
    if (!block.IsObject()) {
        reason.Say(_("the %s forecast is not an object"), name);
        return false;
    }
    *times = member_of(block, "time");
    if (*times == nullptr || !(*times)->IsArray()) {
        reason.Say(_("the %s forecast has no list of times"), name);
        return false;
    }
    size_t count = (*times)->Size();
    for (size_t i = 0; i < columnCount; i++) {
        const Value* values = member_of(block, columns[i]);
        // A missing column is allowed, and its field keeps the default of the row. Only columns
        // that are present have to be lists of the right length.
        if (values == nullptr)
            continue;
        if (!values->IsArray()) {
            reason.Say(_("%s %s is not a list"), name, columns[i]);
            return false;
        }
        // The readers index the columns by the position of a time without testing bounds, and rely
        // on this comparison. A column added to one of their tables must therefore be in the
        // kNames list of the same reader too.
        if (values->Size() != count) {
            reason.Say(_("%s %s has %zu values for %zu times"), name, columns[i],
                       size_t(values->Size()), count);
            return false;
        }
    }
    return true;
}

// Reads the numbers of the columns into rows[0, kept) of the block.
template <typename Row, size_t N>
bool read_columns(const Value& block, const Value* units, const char* name,
                  const Column<Row> (&columns)[N], std::vector<Row>* rows, const Reason& reason)
{
    // The rows must already have their final size, no larger than the block's number of times. The
    // conversion is worked out once per column, then applied to each row. A failure leaves the
    // rows partly filled, so the callers work on local rows and drop them.
    for (const Column<Row>& column : columns) {
        const Value* values = member_of(block, column.name);
        if (values == nullptr)
            continue;
        double factor, offset;
        if (!conversion_for(units, name, column.name, column.quantity, &factor, &offset, reason))
            return false;
        for (size_t i = 0; i < rows->size(); i++) {
            if (!read_number((*values)[rapidjson::SizeType(i)], factor, offset,
                             &((*rows)[i].*column.field))) {
                reason.Say(_("%s %s[%zu] is not a number"), name, column.name, i);
                return false;
            }
        }
    }
    return true;
}

// Holds the WMO codes and is_day values while they are read as numbers.
struct HourExtra {
    double code = kBlankOutlook;
    double isDay = kBlankOutlook;
};

// Builds the hours in a local vector and swaps it into *hours at the very end, so a failure at any
// step leaves *hours as it was. check_block has to come first, since everything after it indexes
// the arrays.
bool read_hourly(const Value& block, const Value* units, int32 utcOffset,
                 std::vector<WOutlookHour>* hours, const Reason& reason)
{
    static const char* const kNames[] = {
        "temperature_2m", "apparent_temperature", "precipitation_probability",
        "precipitation",  "weather_code",         "is_day",
        "wind_speed_10m", "wind_gusts_10m"};
    const Value* times;
    if (!check_block(block, "hourly", kNames, std::size(kNames), &times, reason))
        return false;
    // Hours past the limit are dropped without being read: a bad value there does not fail the
    // reply, though the array lengths were compared in full.
    size_t kept = std::min<size_t>(times->Size(), kMaxOutlookHours);
    std::vector<WOutlookHour> rows(kept);
    for (size_t i = 0; i < kept; i++) {
        if (!read_time((*times)[rapidjson::SizeType(i)], utcOffset, true, &rows[i].time)) {
            reason.Say(_("hourly time[%zu] is not a time"), i);
            return false;
        }
        // Strictly increasing, so a repeated time is refused as well. outlook_hour_from depends on
        // this order, because it stops at the first hour that has not ended.
        if (i > 0 && rows[i].time <= rows[i - 1].time) {
            reason.Say(_("the hourly times do not increase (at time[%zu])"), i);
            return false;
        }
    }
    static const Column<WOutlookHour> kColumns[] = {
        {"temperature_2m", Quantity::Temperature, &WOutlookHour::temp},
        {"apparent_temperature", Quantity::Temperature, &WOutlookHour::feelsLike},
        {"precipitation_probability", Quantity::Plain, &WOutlookHour::precipChance},
        {"precipitation", Quantity::Length, &WOutlookHour::precip},
        {"wind_speed_10m", Quantity::Speed, &WOutlookHour::wind},
        {"wind_gusts_10m", Quantity::Speed, &WOutlookHour::gusts},
    };
    if (!read_columns(block, units, "hourly", kColumns, &rows, reason))
        return false;
    std::vector<HourExtra> extra(kept);
    static const Column<HourExtra> kExtra[] = {
        {"weather_code", Quantity::Plain, &HourExtra::code},
        {"is_day", Quantity::Plain, &HourExtra::isDay},
    };
    if (!read_columns(block, units, "hourly", kExtra, &extra, reason))
        return false;
    for (size_t i = 0; i < kept; i++) {
        rows[i].code = code_of(extra[i].code);
        rows[i].knowsDay = extra[i].isDay != kBlankOutlook;
        // Without a flag the hour counts as day, and knowsDay tells that apart from a day the
        // service stated. Any number other than 0 is day.
        rows[i].isDay = !rows[i].knowsDay || extra[i].isDay != 0;
    }
    hours->swap(rows);
    return true;
}

struct DayExtra {
    double code = kBlankOutlook;
};

// Follows the same course as read_hourly, with dates instead of times, and swaps the finished rows
// into *days last.
bool read_daily(const Value& block, const Value* units, int32 utcOffset,
                std::vector<WOutlookDay>* days, const Reason& reason)
{
    static const char* const kNames[] = {"weather_code",
                                         "temperature_2m_max",
                                         "temperature_2m_min",
                                         "precipitation_sum",
                                         "precipitation_probability_max",
                                         "wind_gusts_10m_max",
                                         "sunrise",
                                         "sunset"};
    const Value* times;
    if (!check_block(block, "daily", kNames, std::size(kNames), &times, reason))
        return false;
    size_t kept = std::min<size_t>(times->Size(), kMaxOutlookDays);
    std::vector<WOutlookDay> rows(kept);
    time_t previous = 0;
    for (size_t i = 0; i < kept; i++) {
        time_t date;
        if (!read_time((*times)[rapidjson::SizeType(i)], utcOffset, false, &date)) {
            reason.Say(_("daily time[%zu] is not a date"), i);
            return false;
        }
        // The first date is compared with nothing: `previous` starts at 0, which a date before
        // 1970 would not exceed.
        if (i > 0 && date <= previous) {
            reason.Say(_("the daily dates do not increase (at time[%zu])"), i);
            return false;
        }
        previous = date;
        // Adding the offset back makes gmtime_r give the place's own calendar date. With an offset
        // of 3600, "2024-03-01" is stored as 23:00 UTC on 29 February; 3600 seconds later it is 1
        // March again. A date sent as a Unix time goes through the same step.
        time_t local = date + utcOffset;
        tm parts;
        gmtime_r(&local, &parts);
        rows[i].year = parts.tm_year + 1900;
        rows[i].month = parts.tm_mon + 1;
        rows[i].day = parts.tm_mday;
    }
    static const Column<WOutlookDay> kColumns[] = {
        {"temperature_2m_max", Quantity::Temperature, &WOutlookDay::high},
        {"temperature_2m_min", Quantity::Temperature, &WOutlookDay::low},
        {"precipitation_sum", Quantity::Length, &WOutlookDay::precip},
        {"precipitation_probability_max", Quantity::Plain, &WOutlookDay::precipChance},
        {"wind_gusts_10m_max", Quantity::Speed, &WOutlookDay::gusts},
    };
    if (!read_columns(block, units, "daily", kColumns, &rows, reason))
        return false;
    std::vector<DayExtra> extra(kept);
    static const Column<DayExtra> kExtra[] = {{"weather_code", Quantity::Plain, &DayExtra::code}};
    if (!read_columns(block, units, "daily", kExtra, &extra, reason))
        return false;
    for (size_t i = 0; i < kept; i++)
        rows[i].code = code_of(extra[i].code);
    for (const char* name : {"sunrise", "sunset"}) {
        const Value* values = member_of(block, name);
        if (values == nullptr)
            continue;
        // The fourth letter tells the names apart: "sunrise" has r there, "sunset" has s.
        bool rise = name[3] == 'r';
        for (size_t i = 0; i < kept; i++) {
            const Value& value = (*values)[rapidjson::SizeType(i)];
            time_t when = 0;
            // A null is accepted and leaves `when` at 0, so 0 in the row stands for no time given.
            // Anything else has to be a full local time or a Unix time.
            if (!value.IsNull() && !read_time(value, utcOffset, true, &when)) {
                reason.Say(_("daily %s[%zu] is not a time"), name, i);
                return false;
            }
            (rise ? rows[i].sunrise : rows[i].sunset) = when;
        }
    }
    days->swap(rows);
    return true;
}

// Here each name holds a single value, not a list, so there are no lengths to compare. The result
// is gathered in `read` and copied to *now only when every field was accepted.
bool read_current(const Value& block, const Value* units, int32 utcOffset, WOutlookNow* now,
                  const Reason& reason)
{
    if (!block.IsObject()) {
        reason.Say(_("the current weather is not an object"));
        return false;
    }
    WOutlookNow read;
    read.present = true;
    const Value* time = member_of(block, "time");
    if (time != nullptr && !read_time(*time, utcOffset, true, &read.time)) {
        reason.Say(_("the current time is not a time"));
        return false;
    }
    double code = kBlankOutlook;
    double isDay = kBlankOutlook;
    // Not static, unlike the tables of the other readers: it points at locals of this call. The
    // code and day flag go to plain doubles first because they need a further step below.
    const struct {
        const char* name;
        Quantity quantity;
        double* field;
    } kFields[] = {
        {"temperature_2m", Quantity::Temperature, &read.temp},
        {"apparent_temperature", Quantity::Temperature, &read.feelsLike},
        {"relative_humidity_2m", Quantity::Plain, &read.humidity},
        {"weather_code", Quantity::Plain, &code},
        {"is_day", Quantity::Plain, &isDay},
        {"wind_speed_10m", Quantity::Speed, &read.wind},
        {"wind_direction_10m", Quantity::Plain, &read.windDir},
        {"wind_gusts_10m", Quantity::Speed, &read.gusts},
        {"pressure_msl", Quantity::Plain, &read.pressure},
    };
    for (const auto& field : kFields) {
        const Value* value = member_of(block, field.name);
        if (value == nullptr)
            continue;
        double factor, offset;
        if (!conversion_for(units, "current", field.name, field.quantity, &factor, &offset, reason))
            return false;
        if (!read_number(*value, factor, offset, field.field)) {
            reason.Say(_("current %s is not a number"), field.name);
            return false;
        }
    }
    read.code = code_of(code);
    read.isDay = isDay == kBlankOutlook || isDay != 0;
    *now = read;
    return true;
}

// The service's own words for its refusal, without control bytes.
void service_reason(const Value& document, const Reason& reason)
{
    const Value* words = member_of(document, "reason");
    char text[160];
    snprintf(text, sizeof(text), "%s", _("no reason given"));
    if (words != nullptr && words->IsString()) {
        size_t n = std::min<size_t>(words->GetStringLength(), sizeof(text) - 1);
        // Escapes in JSON can put control characters, even a zero, into the string. Each becomes a
        // blank, so the message stays on one line and does not end early. At most 159 bytes are
        // taken, leaving room for the terminator.
        for (size_t i = 0; i < n; i++) {
            unsigned char c = static_cast<unsigned char>(words->GetString()[i]);
            text[i] = c < 0x20 || c == 0x7F ? ' ' : char(c);
        }
        text[n] = '\0';
    }
    reason.Say(_("the service says: %s"), text);
}

} // namespace

// Checks run from cheapest to most detailed, and each failure has its own result and message.
// *outlook is assigned only just before Read is returned, so after any other result it still holds
// the earlier forecast. The payload needs no terminator, as its length is passed along.
WOutlookParse parse_outlook(const char* payload, size_t length, WOutlook* outlook, char* reasonText,
                            size_t reasonSize)
{
    Reason reason(reasonText, reasonSize);
    if (length > kMaxOutlookReply) {
        reason.Say(_("the reply is larger than 1 MiB"));
        return WOutlookParse::TooLarge;
    }
    // RapidJSON takes a zero byte for the end of the text, so without this test a complete object
    // followed by a zero and anything else would pass as a whole reply.
    if (memchr(payload, '\0', length) != nullptr) {
        reason.Say(_("the reply is not JSON (it holds a zero byte)"));
        return WOutlookParse::NotJson;
    }
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(payload, length);
    if (document.HasParseError()) {
        reason.Say(_("the reply is not JSON (%s at byte %zu)"),
                   rapidjson::GetParseError_En(document.GetParseError()),
                   document.GetErrorOffset());
        return WOutlookParse::NotJson;
    }
    if (!document.IsObject()) {
        reason.Say(_("the reply is not a forecast (not a JSON object)"));
        return WOutlookParse::BadShape;
    }
    // Tested before the blocks are looked for, because a refusal carries no forecast and would
    // otherwise be reported as a reply without one. Only a literal true counts.
    if (const Value* error = member_of(document, "error"); error != nullptr && error->IsTrue()) {
        service_reason(document, reason);
        return WOutlookParse::ServiceError;
    }

    WOutlook read;
    // The offset must be known before any block is read, since every local time in them is turned
    // into UTC with it. One that is present but not an integer, such as 3600.0, fails the reply;
    // an absent one leaves the default.
    if (const Value* offset = member_of(document, "utc_offset_seconds"); offset != nullptr) {
        if (!offset->IsInt() || offset->GetInt() < -kMaxUtcOffset ||
            offset->GetInt() > kMaxUtcOffset) {
            reason.Say(_("utc_offset_seconds is not an offset in seconds"));
            return WOutlookParse::BadShape;
        }
        read.utcOffset = offset->GetInt();
    }
    if (const Value* zone = member_of(document, "timezone"); zone != nullptr && zone->IsString())
        snprintf(read.timezone, sizeof(read.timezone), "%.*s",
                 int(strnlen(zone->GetString(), sizeof(read.timezone) - 1)), zone->GetString());

    const Value* hourly = member_of(document, "hourly");
    const Value* daily = member_of(document, "daily");
    const Value* current = member_of(document, "current");
    // Current weather alone is not enough. A block that is present but null passes this test and
    // is then refused by its reader as not being an object.
    if (hourly == nullptr && daily == nullptr) {
        reason.Say(_("the reply has no hourly or daily forecast"));
        return WOutlookParse::BadShape;
    }
    // Units that are missing or not an object both become null, and conversion_for then assumes
    // the fixed units.
    auto units = [&](const char* name) {
        const Value* block = member_of(document, name);
        return block != nullptr && block->IsObject() ? block : nullptr;
    };
    if (hourly != nullptr &&
        !read_hourly(*hourly, units("hourly_units"), read.utcOffset, &read.hours, reason))
        return WOutlookParse::BadShape;
    if (daily != nullptr &&
        !read_daily(*daily, units("daily_units"), read.utcOffset, &read.days, reason))
        return WOutlookParse::BadShape;
    if (current != nullptr &&
        !read_current(*current, units("current_units"), read.utcOffset, &read.now, reason))
        return WOutlookParse::BadShape;
    *outlook = std::move(read);
    return WOutlookParse::Read;
}

// Finds the place's calendar day that holds the moment: with an offset of 7200, 23:00 UTC on 1
// March belongs to 2 March. The result points into outlook.days and is valid only while that
// vector is unchanged; it is null when no day matches.
const WOutlookDay* outlook_day_of(const WOutlook& outlook, time_t when)
{
    time_t local = when + outlook.utcOffset;
    tm parts;
    gmtime_r(&local, &parts);
    for (const WOutlookDay& day : outlook.days) {
        if (day.year == parts.tm_year + 1900 && day.month == parts.tm_mon + 1 &&
            day.day == parts.tm_mday)
            return &day;
    }
    return nullptr;
}

// Gives the index of the first hour not yet over. With hours at 10:00 and 11:00, 10:59 gives 0 and
// 11:00 gives 1, as an hour ends exactly when the next begins. When all are past, or there are
// none, the result equals hours.size() and must not be used as an index.
size_t outlook_hour_from(const WOutlook& outlook, time_t when)
{
    size_t i = 0;
    while (i < outlook.hours.size() && outlook.hours[i].time + 3600 <= when)
        i++;
    return i;
}
