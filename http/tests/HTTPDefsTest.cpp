// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "http/HTTPDefs.h"

// Checks the lookups from status code to text and between method names and values, the in-place
// conversion of header names, a few fixed strings, and a lock that several threads share. Codes
// and methods outside the known set get a fallback instead of an error or a null pointer. The lock
// is also taken by a static object while it is built, which records the outcome for a later test
// to read.
TEST(GetStatusStr, KnownAndUnknownCodes)
{
    const struct {
        int32 code;
        const char* text;
    } cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {206, "Partial Content"},
        {302, "Moved Temporarily"},
        {404, "Not Found"},
        {414, "Request-URI Too Long"},
        {503, "Service Unavailable"},
        {0, "Undefined Response"},
        {203, "Undefined Response"},
        {405, "Undefined Response"},
        {999, "Undefined Response"},
        {-200, "Undefined Response"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(get_status_str(c.code), c.text) << c.code;
}

TEST(HttpFindMethod, ByNameIsExactAndCaseSensitive)
{
    EXPECT_EQ(http_find_method("GET"), METHOD_GET);
    EXPECT_EQ(http_find_method("POST"), METHOD_POST);
    EXPECT_EQ(http_find_method("HEAD"), METHOD_HEAD);
    EXPECT_EQ(http_find_method("OPTIONS"), METHOD_OPTIONS);
    EXPECT_EQ(http_find_method("PUT"), METHOD_PUT);
    EXPECT_EQ(http_find_method("DELETE"), METHOD_DELETE);
    EXPECT_EQ(http_find_method("TRACE"), METHOD_TRACE);
    // None of these may match: wrong case, a trailing blank, a mere prefix, the fallback's own
    // name and an empty string.
    for (const char* name : {"get", "GET ", "GE", "UNKNOWN", ""})
        EXPECT_EQ(http_find_method(name), METHOD_UNKNOWN) << "\"" << name << "\"";
}

TEST(HttpFindMethod, ByValueGivesUnknownOutsideTheRange)
{
    EXPECT_STREQ(http_find_method(METHOD_POST), "POST");
    EXPECT_STREQ(http_find_method(METHOD_TRACE), "TRACE");
    EXPECT_STREQ(http_find_method(METHOD_UNKNOWN), "UNKNOWN");
    EXPECT_STREQ(http_find_method(http_method(100)), "UNKNOWN");
    EXPECT_STREQ(http_find_method(http_method(-1)), "UNKNOWN");
}

TEST(HttpToCgiHeader, UpperCasesAndReplacesDashesInPlace)
{
    char name[] = "If-Modified-Since";
    // Compares addresses, not text: the function returns the buffer it was given. It writes into
    // that buffer, which is why the names are arrays rather than pointers to literals.
    EXPECT_EQ(http_to_cgi_header(name), name);
    EXPECT_STREQ(name, "IF_MODIFIED_SINCE");
    char type[] = "Content-Type";
    EXPECT_STREQ(http_to_cgi_header(type), "CONTENT_TYPE");
    char empty[] = "";
    EXPECT_STREQ(http_to_cgi_header(empty), "");
}

TEST(Vocabulary, HeaderNamesAndConstants)
{
    EXPECT_STREQ(kHEAD_LENGTH, "Content-Length");
    EXPECT_STREQ(kHEAD_AGENT, "User-Agent");
    EXPECT_STREQ(kHEAD_AUTHENTICATE, "WWW-Authenticate");
    EXPECT_STREQ(kHEAD_CONTENT_RANGE, "Content-Range");
    EXPECT_STREQ(kCRLF, "\r\n");
    EXPECT_STREQ(kHTTP_DATE, "%a, %d %b %Y %H:%M:%S GMT");
}

TEST(BrTimeLock, UsableFromSeveralThreads)
{
    // A plain int, so 4 times 1000 is certain only if the lock admits one thread at a time.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; i++) {
                BAutolock hold(brTimeLock);
                counter++;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4000);
}

// A static object of another file that uses the lock while it is built and
// torn down: the lock must exist at both moments.
namespace
{
struct EarlyUser {
    bool locked = false;
    EarlyUser()
    {
        // Kept for a test to check, because this runs during static initialisation, outside any
        // test.
        locked = brTimeLock.Lock();
        brTimeLock.Unlock();
    }
    ~EarlyUser()
    {
        brTimeLock.Lock();
        brTimeLock.Unlock();
    }
} gEarlyUser;
} // namespace

TEST(BrTimeLock, ExistsForStaticObjectsOfOtherFiles)
{
    EXPECT_TRUE(gEarlyUser.locked);
}
