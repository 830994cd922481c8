// The settings file behind WPrefs, on both attribute stores: extended
// attributes and the store beside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "settings/SettingsFile.h"
#include "settings/WPrefs.h"
#include "settings/tests/TempSettingsDir.h"
#include "storage/Node.h"
#include "support/TypeConstants.h"
#include "support/alert.h"

namespace
{

std::vector<std::string> gAlerts;

void capture_alert(const char* text)
{
    gAlerts.emplace_back(text);
}

const char kOldAlert[] = "Nimbolo Error: Your preferences are old. They are being deleted and "
                         "filled with default values.";

class SettingsFile : public ::testing::TestWithParam<AttributeBackend>
{
protected:
    void SetUp() override
    {
        set_attribute_backend(GetParam());
        gAlerts.clear();
        fOldSink = set_alert_sink(capture_alert);
    }
    void TearDown() override
    {
        set_alert_sink(fOldSink);
        set_attribute_backend(AttributeBackend::Automatic);
    }

    std::string Path() const { return fSettings.File(kSettingsFileName); }

    // The stored bytes of an attribute, read past the record.
    std::string Stored(const char* name)
    {
        BNode node(Path().c_str());
        attr_info info;
        if (node.GetAttrInfo(name, &info) != B_OK)
            return "<missing>";
        std::string value(size_t(info.size), '\0');
        EXPECT_EQ(node.ReadAttr(name, info.type, 0, value.data(), value.size()),
                  ssize_t(value.size()));
        return value;
    }
    type_code StoredType(const char* name)
    {
        BNode node(Path().c_str());
        attr_info info;
        return node.GetAttrInfo(name, &info) == B_OK ? info.type : 0;
    }
    void Store(const char* name, type_code type, const std::string& bytes)
    {
        BNode node(Path().c_str());
        ASSERT_EQ(node.WriteAttr(name, type, 0, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void StoreInt(const char* name, int32 value)
    {
        Store(name, B_INT32_TYPE, std::string(reinterpret_cast<const char*>(&value), 4));
    }
    void CreateFile()
    {
        BFile file(Path().c_str(), B_READ_WRITE | B_CREATE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
    }
    std::vector<std::string> Names()
    {
        BNode node(Path().c_str());
        std::vector<std::string> names;
        char name[B_ATTR_NAME_LENGTH];
        while (node.GetNextAttrName(name) == B_OK)
            names.emplace_back(name);
        return names;
    }

    TempSettingsDir fSettings;
    alert_sink fOldSink = nullptr;
};

std::string le32(uint32 value)
{
    std::string out;
    for (int i = 0; i < 4; i++)
        out.push_back(char(value >> (8 * i)));
    return out;
}

std::string rect_bytes(float l, float t, float r, float b)
{
    std::string out;
    for (float f : {l, t, r, b}) {
        uint32 bits;
        memcpy(&bits, &f, 4);
        out += le32(bits);
    }
    return out;
}

TEST_P(SettingsFile, NoFile_IsCreatedEmptyWithEveryDefaultWritten)
{
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty()) << gAlerts.front();
        EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 434));
        EXPECT_STREQ(prefs.opLocCode, "----");
        struct stat info;
        ASSERT_EQ(stat(Path().c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(Stored("version"), le32(150));
        for (size_t i = 0; i < kSettingCount; i++)
            EXPECT_NE(Stored(kSettings[i].name), "<missing>") << kSettings[i].name;
        EXPECT_EQ(Names().size(), kSettingCount);
    }
    EXPECT_EQ(Stored("opUpdateSpeed"), le32(15));
    EXPECT_EQ(Stored("opWinRect"), rect_bytes(10, 30, 110, 110));
    EXPECT_EQ(Stored("opMetric"), std::string(1, '\1'));
    EXPECT_EQ(Stored("opInDeskbar"), std::string(1, '\0'));
    EXPECT_EQ(Stored("rgb"), le32(0xFFD8D8D8));
}

TEST_P(SettingsFile, NoSettingsDirectory_IsCreated)
{
    std::string nested = fSettings.Path() + "/new/config";
    setenv("XDG_CONFIG_HOME", nested.c_str(), 1);
    {
        WPrefs prefs;
    }
    struct stat info;
    EXPECT_EQ(stat((nested + "/" + kSettingsFileName).c_str(), &info), 0);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_P(SettingsFile, FileWithoutVersion_IsReplacedByDefaults)
{
    CreateFile();
    Store("opMetric", B_BOOL_TYPE, std::string(1, '\0'));
    Store("opLocCode", B_STRING_TYPE, std::string("PADK", 5));
    {
        WPrefs prefs;
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], kOldAlert);
        EXPECT_TRUE(prefs.opMetric);
        EXPECT_STREQ(prefs.opLocCode, "----");
        EXPECT_EQ(prefs.opInfoRect, BRect(200, 200, 600, 418));
        // The new file has every setting but no version until the next Save.
        EXPECT_EQ(Stored("version"), "<missing>");
        EXPECT_EQ(Stored("opLocCode"), std::string("----", 5));
        EXPECT_EQ(Stored("opInfoRect"), rect_bytes(200, 200, 600, 434));
    }
    EXPECT_EQ(Stored("version"), le32(150));
    EXPECT_EQ(Stored("opInfoRect"), rect_bytes(200, 200, 600, 418));
}

TEST_P(SettingsFile, Version140_KeepsSettingsAndCorrectsTheInfoRect)
{
    CreateFile();
    StoreInt("version", 140);
    Store("opInfoRect", B_RECT_TYPE, rect_bytes(5, 6, 300, 250));
    Store("opLocName", B_STRING_TYPE, std::string("Adak", 5));
    StoreInt("opUpdateSpeed", 30);
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_EQ(prefs.opInfoRect, BRect(5, 6, 300, 234));
        EXPECT_STREQ(prefs.opLocName, "Adak");
        EXPECT_EQ(prefs.opUpdateSpeed, 30);
        EXPECT_EQ(Stored("opInfoRect"), rect_bytes(5, 6, 300, 250)); // until Save
        EXPECT_EQ(Stored("version"), le32(140));
    }
    EXPECT_EQ(Stored("opInfoRect"), rect_bytes(5, 6, 300, 234));
    EXPECT_EQ(Stored("version"), le32(150));
}

TEST_P(SettingsFile, Version150_IsReadWithoutChange)
{
    CreateFile();
    StoreInt("version", 151);
    Store("opInfoRect", B_RECT_TYPE, rect_bytes(5, 6, 300, 250));
    WPrefs prefs;
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(prefs.opInfoRect, BRect(5, 6, 300, 250));
}

TEST_P(SettingsFile, OldDefaultServers_MoveToTodaysAndAreWrittenBack)
{
    const char kNewMetar[] =
        "https://tgftp.nws.noaa.gov/data/observations/metar/stations/{STATION}.TXT";
    const char kNewIwin[] = "https://tgftp.nws.noaa.gov/data/forecasts/zone/{st}/{zone}.txt";
    struct Case {
        const char* metar; // stored
        const char* iwin;
        const char* metarAfter;
        const char* iwinAfter;
    } cases[] = {
        // The old defaults, exactly.
        {"http://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin/",
         kNewMetar, kNewIwin},
        // The user's own values, also near-copies of the old defaults.
        {"http://127.0.0.1:8080/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin",
         "http://127.0.0.1:8080/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin"},
        {"https://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", "http://iwin.nws.noaa.gov/iwin/",
         "https://weather.noaa.gov/cgi-bin/mgetmetar.pl?cccc=", kNewIwin},
    };
    CreateFile();
    StoreInt("version", 150);
    for (const Case& c : cases) {
        Store("opMetarServer", B_STRING_TYPE, std::string(c.metar, strlen(c.metar) + 1));
        Store("opIwinServer", B_STRING_TYPE, std::string(c.iwin, strlen(c.iwin) + 1));
        {
            WPrefs prefs;
            EXPECT_STREQ(prefs.opMetarServer, c.metarAfter);
            EXPECT_STREQ(prefs.opIwinServer, c.iwinAfter);
            // Written back when loaded, not only at the next Save.
            EXPECT_EQ(Stored("opMetarServer"), std::string(c.metarAfter, strlen(c.metarAfter) + 1));
            EXPECT_EQ(Stored("opIwinServer"), std::string(c.iwinAfter, strlen(c.iwinAfter) + 1));
        }
        EXPECT_TRUE(gAlerts.empty());
    }
}

TEST_P(SettingsFile, ByteForms_OfATextARectAndThePackedColour)
{
    {
        WPrefs prefs;
        copy_setting(prefs.opLocName, "None");
        prefs.opPrefRect = BRect(1.5f, -2, 300, 400.25f);
        prefs.rgb = rgb_color{1, 2, 3, 255};
        prefs.opProxyPort = 8080;
    }
    struct Case {
        const char* name;
        type_code type;
        std::string bytes;
    } cases[] = {
        {"opLocName", B_STRING_TYPE, std::string("None", 5)},
        {"opPrefRect", B_RECT_TYPE, rect_bytes(1.5f, -2, 300, 400.25f)},
        {"rgb", B_INT32_TYPE, std::string("\x03\x02\x01\xFF", 4)},
        {"opProxyPort", B_INT32_TYPE, std::string("\x90\x1F\0\0", 4)},
        {"opUseProxy", B_BOOL_TYPE, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.name), c.bytes) << c.name;
        EXPECT_EQ(StoredType(c.name), c.type) << c.name;
        if (GetParam() == AttributeBackend::Automatic) {
            // The extended attribute itself: the type code in character
            // order, then the value.
            char raw[64];
            ssize_t n =
                getxattr(Path().c_str(), (std::string("user.") + c.name).c_str(), raw, sizeof(raw));
            ASSERT_EQ(n, ssize_t(4 + c.bytes.size())) << c.name;
            std::string type{char(c.type >> 24), char(c.type >> 16), char(c.type >> 8),
                             char(c.type)};
            EXPECT_EQ(std::string(raw, 4), type) << c.name;
            EXPECT_EQ(std::string(raw + 4, size_t(n) - 4), c.bytes) << c.name;
        }
    }
    WPrefs again;
    EXPECT_EQ(again.rgb, (rgb_color{1, 2, 3, 255}));
    EXPECT_EQ(again.opPrefRect, BRect(1.5f, -2, 300, 400.25f));
}

TEST_P(SettingsFile, Save_WritesVersionFirstAndTheProxyPortLast)
{
    // Without a settings file every access fails and says so, in order.
    std::string blocker = fSettings.File("plain-file");
    {
        BFile file(blocker.c_str(), B_READ_WRITE | B_CREATE_FILE);
    }
    setenv("XDG_CONFIG_HOME", (blocker + "/sub").c_str(), 1);
    {
        WPrefs prefs;
        EXPECT_EQ(gAlerts.size(), kSettingCount); // one per attribute read
        for (const std::string& text : gAlerts)
            EXPECT_EQ(text.find("Nimbolo Error: Unknown error reading "), 0u) << text;
        gAlerts.clear();
        prefs.Save();
        ASSERT_EQ(gAlerts.size(), kSettingCount);
        EXPECT_EQ(gAlerts.front(),
                  "Nimbolo Error: Unknown error writing version:\nInitialization failed\n");
        EXPECT_EQ(gAlerts.back().find("Nimbolo Error: Unknown error writing opProxyPort:\n"), 0u);
        gAlerts.clear();
    }
    EXPECT_EQ(gAlerts.size(), kSettingCount); // the destructor saves again
}

TEST_P(SettingsFile, UnreadableAttribute_ShowsTheAlertAndLoadingGoesOn)
{
    CreateFile();
    StoreInt("version", 150);
    StoreInt("opUpdateSpeed", 45);
    if (GetParam() == AttributeBackend::Automatic) {
        // Too short to carry a type code: not ours, cannot be read.
        ASSERT_EQ(setxattr(Path().c_str(), "user.opMetric", "\1", 1, 0), 0);
        WPrefs prefs;
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "Nimbolo Error: Unknown error reading opMetric:\nBad data\n");
        EXPECT_TRUE(prefs.opMetric); // keeps its default
        EXPECT_EQ(prefs.opUpdateSpeed, 45);
    } else {
        // A store that cannot be read at all: every attribute says so.
        std::string store = fSettings.File(".Nimbolo_settings.attr");
        ASSERT_EQ(remove(store.c_str()), 0);
        ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
        WPrefs prefs;
        EXPECT_EQ(gAlerts.size(), kSettingCount);
        EXPECT_EQ(gAlerts.back().find("Nimbolo Error: Unknown error reading opProxyPort:\n"), 0u);
        EXPECT_EQ(prefs.opUpdateSpeed, 15);
        EXPECT_STREQ(prefs.opLocCode, "----");
        // No "version" could be read: the file is not taken for an old one.
        struct stat info;
        EXPECT_EQ(stat(Path().c_str(), &info), 0);
        gAlerts.clear();
    }
}

TEST_P(SettingsFile, OddStoredValues_NeverOverflowAField)
{
    CreateFile();
    StoreInt("version", 150);
    Store("opLocCode", B_STRING_TYPE, "ABCDEFGHIJ");             // too long, no terminator
    Store("opLocZone", B_STRING_TYPE, "AKZ");                    // no terminator
    Store("opLocRadar", B_STRING_TYPE, std::string("d\0ca", 4)); // ends at its zero
    Store("opUseProxy", B_BOOL_TYPE, std::string("\x02\0\0\0", 4));
    Store("opProxyPort", B_INT32_TYPE, le32(3128) + le32(77)); // longer: the first 4 bytes
    Store("opWinRect", B_RECT_TYPE, rect_bytes(1, 2, 3, 4).substr(0, 8)); // shorter: missing
    Store("opUpdateSpeed", B_INT32_TYPE, "");
    Store("opProxyServer", B_STRING_TYPE, std::string(2000, 'p'));
    {
        WPrefs prefs;
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_STREQ(prefs.opLocCode, "ABCD");
        EXPECT_STREQ(prefs.opLocZone, "AKZ");
        EXPECT_STREQ(prefs.opLocRadar, "d");
        EXPECT_TRUE(prefs.opUseProxy);
        EXPECT_EQ(prefs.opProxyPort, 3128);
        EXPECT_EQ(prefs.opWinRect, BRect(10, 30, 110, 110));
        EXPECT_EQ(prefs.opUpdateSpeed, 15);
        EXPECT_EQ(std::string(prefs.opProxyServer), std::string(kProxyServerSize - 1, 'p'));
        // The defaults of the short values are written back at once.
        EXPECT_EQ(Stored("opWinRect"), rect_bytes(10, 30, 110, 110));
        EXPECT_EQ(Stored("opUpdateSpeed"), le32(15));
    }
    EXPECT_EQ(Stored("opLocCode"), std::string("ABCD", 5));
    EXPECT_EQ(Stored("opUseProxy"), std::string(1, '\1'));
}

TEST_P(SettingsFile, ChangesReachTheFileWhenTheRecordGoes)
{
    {
        WPrefs prefs;
        ASSERT_EQ(prefs.sem.get(), B_OK);
        copy_setting(prefs.opLocCode, "KIAD");
        prefs.opMetric = false;
        prefs.sem.rel();
    }
    WPrefs prefs;
    EXPECT_STREQ(prefs.opLocCode, "KIAD");
    EXPECT_FALSE(prefs.opMetric);
}

INSTANTIATE_TEST_SUITE_P(Stores, SettingsFile,
                         ::testing::Values(AttributeBackend::Automatic, AttributeBackend::Fallback),
                         [](const auto& info) {
                             return info.param == AttributeBackend::Automatic ? "Xattr"
                                                                              : "BesideTheFile";
                         });

TEST(SettingsTable, NamesTypesAndSizes)
{
    ASSERT_EQ(kSettingCount, 19u);
    EXPECT_STREQ(kSettings[0].name, "version");
    EXPECT_STREQ(kSettings[kSettingCount - 1].name, "opProxyPort");
    for (size_t i = 0; i < kSettingCount; i++) {
        const WSetting& s = kSettings[i];
        EXPECT_EQ(find_setting(s.name), &s);
        switch (s.kind) {
        case SettingKind::Bool:
            EXPECT_EQ(s.type, four_cc("BOOL"));
            EXPECT_EQ(s.size, 1u);
            break;
        case SettingKind::Int:
        case SettingKind::Color:
            EXPECT_EQ(s.type, four_cc("LONG"));
            EXPECT_EQ(s.size, 4u);
            break;
        case SettingKind::Rect:
            EXPECT_EQ(s.type, four_cc("RECT"));
            EXPECT_EQ(s.size, 16u);
            break;
        case SettingKind::Text:
            EXPECT_EQ(s.type, four_cc("CSTR"));
            EXPECT_EQ(s.size, 0u);
            break;
        }
    }
    EXPECT_EQ(find_setting("opNothing"), nullptr);
    EXPECT_EQ(pack_color(rgb_color{1, 2, 3, 255}), 0xFF010203u);
    EXPECT_EQ(unpack_color(0xFF010203u), (rgb_color{1, 2, 3, 255}));
}

} // namespace
