// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/Translate.h"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "locale/DisplayForms.h"

namespace
{

// The folder of the program file, from /proc/self/exe.
std::string program_folder()
{
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return {};
    std::string folder(path, static_cast<size_t>(length));
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Where the catalogues are: a program of the build tree uses the
// catalogues the build made, an installed one those under its prefix.
std::string catalogue_folder()
{
    const std::string build_tree = NIMBOLO_BUILD_DIR;
    std::string folder = program_folder();
    if (!folder.empty() && folder.compare(0, build_tree.size(), build_tree) == 0 &&
        (folder.size() == build_tree.size() || folder[build_tree.size()] == '/'))
        return NIMBOLO_BUILD_LOCALEDIR;
    return NIMBOLO_LOCALEDIR;
}

} // namespace

const char* translate_in_context(const char* key, const char* text)
{
    const char* found = dgettext(kTextDomain, key);
    return found == key ? text : found;
}

void start_translations()
{
    setlocale(LC_ALL, "");
    // Numbers stay C: strtod, printf and the settings file must not take
    // a comma for a point under de_DE. Times stay C: strftime and strptime
    // of HTTP dates must not speak German. Character classes keep UTF-8 but
    // ASCII's case rules: strcasecmp of a header name must not follow
    // Turkish (where I is not the capital of i).
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
    // C's own classes are ASCII's already, and C.UTF-8 would cost files
    // to read at every start under LANG=C.
    const char* ctype = setlocale(LC_CTYPE, nullptr);
    if (ctype != nullptr && strcmp(ctype, "C") != 0 && strcmp(ctype, "POSIX") != 0 &&
        setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        setlocale(LC_CTYPE, "C");
    std::string folder = catalogue_folder();
    bindtextdomain(kTextDomain, folder.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
}

locale_t c_locale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

const std::string& display_decimal_point()
{
    return display_forms().point;
}

std::string display_decimal(double value, int digits)
{
    char text[64];
    (void)snprintf(text, sizeof(text), "%.*f", digits, value);
    return localize_decimal(text);
}

std::string localize_decimal(std::string formatted)
{
    const std::string& point = display_decimal_point();
    if (point == ".")
        return formatted;
    size_t dot = formatted.find('.');
    if (dot != std::string::npos)
        formatted.replace(dot, 1, point);
    return formatted;
}
