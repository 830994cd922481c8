// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WAutostart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "locale/Translate.h"
#include "storage/FindDirectory.h"
#include "storage/Path.h"
#include "support/Errors.h"

namespace
{

// The characters that make an Exec argument need quotes.
constexpr char kReserved[] = " \t\n\"'\\><~|&;$*?#()`";

// The installed desktop entry's comment, whose translations the catalogue
// already holds.
constexpr char kComment[] =
    N_("The current weather at your place, as an icon with the temperature");

// The language the catalogue in use is written in ("de", "pt_BR"), from its
// header (the catalogue's text for the empty text); empty when the texts
// stay English.
std::string catalogue_language()
{
    constexpr char kHeader[] = "";
    const char* header = dgettext(kTextDomain, kHeader);
    const char* at = strstr(header, "\nLanguage:");
    if (at == nullptr)
        return "";
    at += strlen("\nLanguage:");
    at += strspn(at, " ");
    return std::string(at, strspn(at, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_@"));
}

// `text` as a desktop entry's string value: a backslash and the breaks a
// line cannot hold escaped.
std::string entry_value(const char* text)
{
    std::string out;
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == '\\')
            out += "\\\\";
        else if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else if (*c == '\t')
            out += "\\t";
        else
            out += *c;
    }
    return out;
}

// The comment in English, and in the user's language as the catalogue has
// it, which a session manager shows when it lists what starts at login.
std::string comment_lines()
{
    std::string lines = std::string("Comment=") + kComment + "\n";
    const char* translated = _(kComment);
    std::string language = catalogue_language();
    if (strcmp(translated, kComment) != 0 && !language.empty())
        lines += "Comment[" + language + "]=" + entry_value(translated) + "\n";
    return lines;
}

std::string entry_text(const std::string& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Nimbolo\n" +
           comment_lines() + "Exec=" + exec_argument(program) +
           "\n"
           "Icon=nimbolo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool key_is(const char* line, const char* key, const char* value)
{
    size_t length = strlen(key);
    if (strncmp(line, key, length) != 0)
        return false;
    const char* at = line + length;
    while (*at == ' ')
        at++;
    if (*at++ != '=')
        return false;
    while (*at == ' ')
        at++;
    return strncmp(at, value, strlen(value)) == 0;
}

} // namespace

std::string exec_argument(const std::string& program)
{
    bool quote = program.find_first_of(kReserved) != std::string::npos;
    std::string out;
    if (quote)
        out += '"';
    for (char c : program) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += "\\\\"; // the quoting backslash, itself escaped for the file
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n"; // a line break would end the key
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string autostart_path()
{
    BPath settings;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) != B_OK)
        return "";
    return std::string(settings.Path()) + "/autostart/" + kAutostartFileName;
}

bool autostart_enabled()
{
    std::string path = autostart_path();
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "re");
    if (file == nullptr)
        return false;
    bool enabled = true;
    char line[512];
    bool inEntry = false;
    while (fgets(line, sizeof(line), file) != nullptr) {
        if (line[0] == '[')
            inEntry = strncmp(line, "[Desktop Entry]", 15) == 0;
        else if (inEntry && (key_is(line, "Hidden", "true") ||
                             key_is(line, "X-GNOME-Autostart-enabled", "false")))
            enabled = false;
    }
    fclose(file);
    return enabled;
}

status_t set_autostart(bool enabled, const std::string& program)
{
    std::string path = autostart_path();
    if (path.empty())
        return B_ENTRY_NOT_FOUND;
    if (!enabled)
        return unlink(path.c_str()) == 0 || errno == ENOENT ? B_OK : status_from_errno(errno);

    std::string folder = path.substr(0, path.rfind('/'));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return status_from_errno(errno);
    std::string temporary = folder + "/.nimbolo.desktop.XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return status_from_errno(errno);
    std::string text = entry_text(program);
    status_t status = B_OK;
    for (size_t written = 0; written < text.size() && status == B_OK;) {
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno != EINTR)
            status = status_from_errno(errno);
        else if (n > 0)
            written += size_t(n);
    }
    if (status == B_OK && (fchmod(fd, 0644) != 0 || fsync(fd) != 0))
        status = status_from_errno(errno);
    if (close(fd) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status == B_OK && rename(temporary.c_str(), path.c_str()) != 0)
        status = status_from_errno(errno);
    if (status != B_OK)
        unlink(temporary.c_str());
    return status;
}
