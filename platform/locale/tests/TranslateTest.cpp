// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/Translate.h"
#include "locale/tests/ScopedLocale.h"
#include "support/Errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <strings.h>

// Without a catalogue every marker gives the English back, the context
// never leaks into what is shown, and plurals follow English's rule.
TEST(TranslateTest, TheSourceTextIsShownWithoutACatalogue)
{
    EXPECT_STREQ(_("Update"), "Update");
    EXPECT_STREQ(C_("menu", "Wind"), "Wind");
    EXPECT_STREQ(P_("%d minute ago", "%d minutes ago", 1), "%d minute ago");
    EXPECT_STREQ(P_("%d minute ago", "%d minutes ago", 5), "%d minutes ago");
    static const char* const kTable[] = {N_("Calm")};
    EXPECT_STREQ(_(kTable[0]), "Calm");
}

// Numbers, times and case rules stay C for the program, whatever LANG
// says; the messages follow it.
TEST(TranslateTest, NumbersAndTimesStayCAfterTheStart)
{
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    start_translations();
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", 2.5);
    EXPECT_STREQ(text, "2.5");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
    tm when = {};
    when.tm_year = 2027 - 1900;
    when.tm_mday = 5;
    when.tm_wday = 2;
    std::strftime(text, sizeof(text), "%a, %d %b", &when);
    EXPECT_STREQ(text, "Tue, 05 Jan");
    EXPECT_STREQ(setlocale(LC_MESSAGES, nullptr), "de_DE.UTF-8");
    EXPECT_EQ(strcasecmp("CONTENT-LENGTH", "content-length"), 0);
    unsetenv("LC_ALL");
    setlocale(LC_ALL, "C");
}

// The C locale for the _l functions, whatever the process's locale is.
TEST(TranslateTest, TheCLocaleNamesTimesInEnglish)
{
    ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    tm when = {};
    when.tm_year = 2027 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 2;
    when.tm_wday = 2;
    char text[32];
    strftime_l(text, sizeof(text), "%a, %d %b", &when, c_locale());
    EXPECT_STREQ(text, "Tue, 02 Mar");
    std::strftime(text, sizeof(text), "%a, %d %b", &when);
    EXPECT_STREQ(text, "Di, 02 Mär") << "the process's own locale is German here";
    setlocale(LC_ALL, "C");
}

// A Polish catalogue (compiled from tests/data/pl.po by the build): the
// count picks among three forms by the catalogue's own rule, not by
// English's one-or-many.
class PolishCatalogue : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fPolish.Active())
            << "the pl_PL.UTF-8 locale is not generated (tools/install-deps generates it)";
    }

    ScopedLocale fPolish{"pl_PL.UTF-8", NIMBOLO_TEST_LOCALEDIR};
};

TEST_F(PolishCatalogue, PluralsTakeTheLanguagesThreeForms)
{
    static const struct {
        long count;
        const char* shown;
    } kCases[] = {
        {1, "1 minutę temu"},     {2, "2 minuty temu"},    {4, "4 minuty temu"},
        {5, "5 minut temu"},      {12, "12 minut temu"},   {22, "22 minuty temu"},
        {25, "25 minut temu"},    {112, "112 minut temu"}, {0, "0 minut temu"},
        {104, "104 minuty temu"},
    };
    for (const auto& c : kCases) {
        char text[64];
        std::snprintf(text, sizeof(text), P_("%d minute ago", "%d minutes ago", c.count),
                      static_cast<int>(c.count));
        EXPECT_EQ(std::string(text), c.shown) << "count " << c.count;
    }
}

TEST_F(PolishCatalogue, ContextTellsTheSameEnglishApart)
{
    EXPECT_STREQ(_("Update"), "Aktualizuj");
    EXPECT_STREQ(_("Wind"), "Wiatr");
    EXPECT_STREQ(C_("menu", "Wind"), "Wiatr (menu)");
    // A text the catalogue lacks stays English, with or without context.
    EXPECT_STREQ(C_("row", "Wind"), "Wind");
    EXPECT_STREQ(_("Pressure"), "Pressure");
}

// The empty entry of a table is shown empty, never as the catalogue's
// header (which is what gettext keeps under the empty text).
TEST_F(PolishCatalogue, TheEmptyTextStaysEmpty)
{
    static const char* const kWords[] = {"", N_("Update")};
    EXPECT_STREQ(_(kWords[0]), "");
    EXPECT_STREQ(_(kWords[1]), "Aktualizuj");
}

// The errno words of a status reach the user in the language of their
// LC_MESSAGES, as glibc's catalogue words them; the applet's own texts
// come from the applet's catalogue (here the Polish fixture), never from
// glibc's; every text under C stays English.
TEST(TranslateTest, StatusTextsTakeTheirCataloguesWordsInTheUsersLanguage)
{
    const struct {
        const char* locale;
        const char* catalogues; // the applet's, nullptr: none bound
        const char* denied;     // B_PERMISSION_DENIED
        const char* refused;    // an errno without a code of its own
        const char* badData;    // the applet's own
    } kCases[] = {
        {"C", nullptr, "Permission denied", "Connection refused", "Bad data"},
        {"en_US.UTF-8", nullptr, "Permission denied", "Connection refused", "Bad data"},
        {"de_DE.UTF-8", nullptr, "Keine Berechtigung", "Verbindungsaufbau abgelehnt", "Bad data"},
        {"fr_FR.UTF-8", nullptr, "Permission non accordée", "Connexion refusée", "Bad data"},
        {"pl_PL.UTF-8", NIMBOLO_TEST_LOCALEDIR, "Brak dostępu", "Połączenie odrzucone",
         "Błędne dane"},
    };
    for (const auto& c : kCases) {
        ScopedLocale scope(c.locale, c.catalogues);
        ASSERT_TRUE(scope.Active()) << "tools/install-deps generates " << c.locale;
        EXPECT_STREQ(strerror_status(B_PERMISSION_DENIED), c.denied) << c.locale;
        EXPECT_STREQ(strerror_status(status_from_errno(ECONNREFUSED)), c.refused) << c.locale;
        EXPECT_STREQ(strerror_status(B_BAD_DATA), c.badData) << c.locale;
    }
    // Every status has words, or says it has none.
    EXPECT_TRUE(status_text_known(B_BAD_DATA));
    EXPECT_TRUE(status_text_known(status_from_errno(ECONNREFUSED)));
    EXPECT_FALSE(status_text_known(B_DONT_DO_THAT));
    EXPECT_STREQ(strerror_status(B_DONT_DO_THAT), "Unknown error");
}
