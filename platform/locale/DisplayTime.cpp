// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/DisplayTime.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "locale/DisplayForms.h"
#include "locale/Translate.h"

namespace
{

// "%T", "%r", "%R" and "%X" spelt out, so that the seconds can be found.
std::string expanded_clock(const char* format, locale_t locale, int depth = 0)
{
    std::string out;
    for (const char* p = format; *p != '\0'; p++) {
        if (p[0] != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        char c = *++p;
        const char* inner = nullptr;
        if (c == 'T')
            inner = "%H:%M:%S";
        else if (c == 'R')
            inner = "%H:%M";
        else if (c == 'r')
            inner = nl_langinfo_l(T_FMT_AMPM, locale);
        else if (c == 'X')
            inner = nl_langinfo_l(T_FMT, locale);
        if (inner != nullptr && inner[0] != '\0' && depth < 3) {
            out += expanded_clock(inner, locale, depth + 1);
        } else if (inner != nullptr) {
            out += c == 'r' ? "%I:%M:%S %p" : "%H:%M:%S";
        } else {
            out += '%';
            out += c;
        }
    }
    return out;
}

// `field` ("%S", "%M") taken out with the separator that joins it to the
// rest (":%S" or "%S:"), or unchanged when absent.
std::string without_field(std::string format, const char* field)
{
    size_t at = format.find(field);
    if (at == std::string::npos)
        return format;
    size_t from = at;
    size_t to = at + strlen(field);
    auto separator = [](char c) { return c == ':' || c == '.' || c == ' ' || c == 'h'; };
    if (from > 0 && separator(format[from - 1]))
        from--;
    else if (to < format.size() && separator(format[to]))
        to++;
    format.erase(from, to - from);
    return format;
}

// A 12-hour clock's hour without the zero or blank before one digit.
std::string unpadded_hours(std::string format)
{
    for (const char* hour : {"%I", "%l"}) {
        size_t at = format.find(hour);
        if (at != std::string::npos)
            format.insert(at + 1, "-");
    }
    return format;
}

bool is_c_locale(const char* name)
{
    return name == nullptr || strcmp(name, "POSIX") == 0 ||
           (name[0] == 'C' && (name[1] == '\0' || name[1] == '.'));
}

std::atomic<const DisplayForms*> gForms{nullptr};

DisplayForms* build_forms(const char* name)
{
    locale_t locale = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return nullptr;
    auto* forms = new DisplayForms;
    forms->locale = locale;
    forms->own = is_c_locale(nl_langinfo_l(_NL_LOCALE_NAME(LC_TIME), locale));
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    forms->point = radix != nullptr && radix[0] != '\0' ? radix : ".";
    std::string clock = expanded_clock(nl_langinfo_l(T_FMT, locale), locale);
    clock = unpadded_hours(without_field(clock, "%S"));
    if (clock.find("%M") == std::string::npos)
        clock = "%H:%M";
    forms->minute = clock;
    bool twelve = clock.find("%p") != std::string::npos || clock.find("%P") != std::string::npos;
    forms->hour = twelve ? without_field(clock, "%M") : clock;
    return forms;
}

// Every forms made: never freed, since a reader may still hold replaced
// ones, but kept here (reachable), and made once per locale name however
// often a program or a test switches between locales. The environment's
// ("") are read anew each time: the environment may have changed.
struct MadeForms {
    std::mutex lock;
    std::map<std::string, const DisplayForms*> byName;
    std::vector<const DisplayForms*> fromEnvironment;
};

MadeForms& made_forms()
{
    static MadeForms* made = new MadeForms;
    return *made;
}

const DisplayForms* make_forms(const char* name)
{
    MadeForms& made = made_forms();
    std::lock_guard<std::mutex> hold(made.lock);
    if (name[0] == '\0') {
        const DisplayForms* forms = build_forms(name);
        if (forms != nullptr)
            made.fromEnvironment.push_back(forms);
        return forms;
    }
    auto found = made.byName.find(name);
    if (found != made.byName.end())
        return found->second;
    const DisplayForms* forms = build_forms(name);
    if (forms != nullptr)
        made.byName.emplace(name, forms);
    return forms;
}

// The applet's own clock: "4:51 pm", "12:05 am", "3 pm". Written by hand:
// the decoder writes one for every report, and printf would cost more than
// the rest of the time group.
size_t own_clock(int hour, int minute, ClockForm form, char* text, size_t size)
{
    char out[16];
    size_t n = 0;
    int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    if (clockHour >= 10)
        out[n++] = '1';
    out[n++] = char('0' + clockHour % 10);
    if (form == ClockForm::Minute) {
        out[n++] = ':';
        out[n++] = char('0' + minute / 10 % 10);
        out[n++] = char('0' + minute % 10);
    }
    memcpy(out + n, hour < 12 ? " am" : " pm", 3);
    n += 3;
    size_t length = std::min(n, size - 1);
    memcpy(text, out, length);
    text[length] = '\0';
    return length;
}

} // namespace

const DisplayForms& display_forms()
{
    const DisplayForms* forms = gForms.load(std::memory_order_acquire);
    if (forms != nullptr)
        return *forms;
    const DisplayForms* made = make_forms("");
    if (made == nullptr)
        made = make_forms("C");
    const DisplayForms* expected = nullptr;
    // Another thread may have been first: its forms stand, these are kept
    // with every forms made.
    if (!gForms.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return *expected;
    return *made;
}

bool set_display_locale(const char* name)
{
    const DisplayForms* made = make_forms(name);
    if (made == nullptr)
        return false;
    gForms.store(made, std::memory_order_release);
    return true;
}

size_t display_clock(int hour, int minute, ClockForm form, char* text, size_t size)
{
    if (size == 0)
        return 0;
    const DisplayForms& forms = display_forms();
    if (forms.own)
        return own_clock(hour, minute, form, text, size);
    tm parts = {};
    parts.tm_hour = hour;
    parts.tm_min = minute;
    const std::string& format = form == ClockForm::Hour ? forms.hour : forms.minute;
    size_t length = strftime_l(text, size, format.c_str(), &parts, forms.locale);
    if (length == 0)
        text[0] = '\0';
    return length;
}

bool display_clock_has_day_halves()
{
    const DisplayForms& forms = display_forms();
    return forms.own || forms.minute.find("%p") != std::string::npos ||
           forms.minute.find("%P") != std::string::npos;
}

namespace
{

size_t display_named(const tm& parts, const char* format, char* text, size_t size)
{
    if (size == 0)
        return 0;
    size_t length = strftime_l(text, size, format, &parts, display_forms().locale);
    if (length == 0)
        text[0] = '\0';
    return length;
}

} // namespace

size_t display_weekday_day(const tm& parts, char* text, size_t size)
{
    // TRANSLATORS: a strftime format: a day of the forecast, "Mon 4" (the
    // names come from the system's locale; %-d is the day without a zero).
    // xgettext:no-c-format
    return display_named(parts, _("%a %-d"), text, size);
}

size_t display_date(const tm& parts, char* text, size_t size)
{
    // TRANSLATORS: a strftime format: a date, "Mon 4 Jan" (the names come
    // from the system's locale; %-d is the day without a zero).
    // xgettext:no-c-format
    return display_named(parts, _("%a %-d %b"), text, size);
}

size_t display_weekday(const tm& parts, char* text, size_t size)
{
    return display_named(parts, "%A", text, size);
}
