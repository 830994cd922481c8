// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of the condition picture and the pictures stored in this
// test's own program file (as in the applet's).

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Message.h"
#include "app/Roster.h"
#include "interface/Bitmap.h"
#include "settings/WPrefs.h"
#include "storage/File.h"
#include "storage/Resources.h"
#include "support/alert.h"
#include "weather/WWeather.h"
#include "weather/tests/UpdateTestSupport.h"
#include "weather/tests/UtcTime.h"

namespace
{

// The roster maps this signature to a program file, and ChooseBitmap() takes its pictures from
// that file. Tests redirect it by registering another path.
constexpr char kSignature[] = "application/x-vnd.Quarvel-Nimbolo";
constexpr type_code kBitmapType = four_cc("BBMP");
// B_TRANSPARENT_32_BIT as a B_RGB32 word: blue 0x77, green 0x74, red 0x77,
// alpha 0.
constexpr uint32 kTransparentWord = 0x00777477;

// readlink() adds no terminator, so one byte is kept free for it. On failure n is -1 and the
// result is an empty string.
std::string own_program_file()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[n > 0 ? n : 0] = '\0';
    return path;
}

// Alerts are collected instead of shown.
std::mutex gAlertMutex;
std::vector<std::string> gAlerts;

// Installed as the alert sink. The lock lets alerts come from another thread while a test looks at
// the list.
void collect_alert(const char* text)
{
    std::lock_guard lock(gAlertMutex);
    gAlerts.emplace_back(text);
}

// Swaps the alert sink for the length of each test and makes records straight from report text, so
// that no service is needed for the choice of picture.
class ChooseBitmapTest : public ::testing::Test
{
protected:
    // The old sink is kept for TearDown(), and alerts left by an earlier test are cleared so that
    // counts start at zero.
    void SetUp() override
    {
        fPreviousSink = set_alert_sink(collect_alert);
        std::lock_guard lock(gAlertMutex);
        gAlerts.clear();
    }
    // The sink and the roster are shared by the whole process, and two tests register another
    // path, so both are put back for whatever runs next.
    void TearDown() override
    {
        set_alert_sink(fPreviousSink);
        // The program file is found by its own signature again.
        ASSERT_EQ(be_roster->AddAppPath(kSignature, own_program_file().c_str()), B_OK);
    }

    // A record holding only what this report decodes.
    std::unique_ptr<WWeather> Record(const char* report)
    {
        auto record = std::make_unique<WWeather>(&prefs, nullptr);
        // While this flag is set the choice is the update picture, whatever the report says.
        record->updating = false;
        // The report goes behind a line break and the same station name that parse_metar() is told
        // to look for.
        std::string reply = std::string("\nKXYZ ") + report;
        parse_metar(record.get(), "KXYZ", reply.data());
        return record;
    }

    WPrefs prefs{WPrefsStorage::MemoryOnly};
    alert_sink fPreviousSink = nullptr;
};

// The resource is a flattened BMessage holding an archived bitmap. Null means either that the
// resource is missing or that its bytes are no message; a bitmap that failed to build is still
// returned, so callers check InitCheck(). The data belongs to resources and is not freed here.
std::unique_ptr<BBitmap> load_resource(BResources& resources, int32 id)
{
    size_t size = 0;
    const void* data = resources.LoadResource(kBitmapType, id, &size);
    if (data == nullptr)
        return nullptr;
    BMessage archive;
    if (archive.Unflatten(static_cast<const char*>(data), ssize_t(size)) != B_OK)
        return nullptr;
    return std::make_unique<BBitmap>(&archive);
}

// The lengths are compared first so that memcmp() cannot read past the shorter one. Dimensions are
// not compared: bitmaps of different shape but equal length could match.
bool same_pixels(const BBitmap& a, const BBitmap& b)
{
    return a.BitsLength() == b.BitsLength() &&
           memcmp(a.Bits(), b.Bits(), size_t(a.BitsLength())) == 0;
}

} // namespace

// Pictures come in pairs, the even id for the window and the next odd one for the Deskbar, so CLR
// gives 4 and 5. Weather outranks the sky, and among the groups of one report the thunderstorm
// wins over rain or hail.
TEST_F(ChooseBitmapTest, PictureForTheWeatherInWindowAndDeskbar)
{
    struct Case {
        const char* report;
        int32 id;
    } cases[] = {
        {"121651Z 19011KT 10SM", 0}, // nothing to show
        {"CLR", 4},
        {"BKN020", 6},
        {"SCT020", 6},
        {"FEW020", 6},
        {"OVC020", 8},
        {"FEW010 BKN020 CLR", 4}, // the last sky group
        {"FEW010 BR", 8},
        {"BKN010 -RA", 10},
        {"-RA", 10}, // no sky group at all
        {"OVC010 DZ", 10},
        {"GR", 10},
        {"GS", 10},
        {"UP", 10},
        {"SCT010 SN", 12},
        {"SG", 12},
        {"IC", 12},
        {"PE", 12},
        {"OVC010 TSRA", 14}, // the thunderstorm beats the rain
        {"CLR TSGR", 14},
        {"SQ", 14},
        {"VC+FC", 14}, // a tornado: +FC after a descriptor
        {"FC", 8},
        {"+FC", 8}, // alone, a heavy funnel cloud
        {"FG", 8},
        {"FU", 8},
        {"VA", 8},
        {"SA", 8},
        {"HZ", 8},
        {"PY", 8},
        {"DU", 8},
        {"SS", 8},
        {"DS", 8},
        {"PO", 8},
    };
    for (const Case& c : cases) {
        std::unique_ptr<WWeather> record = Record(c.report);
        // The record holds a pointer to prefs, so the setting can change between calls without a
        // new record.
        prefs.opInDeskbar = false;
        EXPECT_EQ(record->ChooseBitmapId(), c.id) << c.report;
        prefs.opInDeskbar = true;
        EXPECT_EQ(record->ChooseBitmapId(), c.id + 1) << c.report << " in the Deskbar";
        // While an update is under way, the update picture, whatever the
        // record still holds.
        record->updating = true;
        prefs.opInDeskbar = false;
        EXPECT_EQ(record->ChooseBitmapId(), 2) << c.report;
        prefs.opInDeskbar = true;
        EXPECT_EQ(record->ChooseBitmapId(), 3) << c.report;
    }
}

TEST_F(ChooseBitmapTest, TheSunPicturesHaveNightFormsAfterSunsetAtTheStation)
{
    // January 2027.
    auto utc = [](int day, int hour, int minute) {
        return weathertest::utc_time(2027, 1, day, hour, minute);
    };
    const time_t denverNoon = utc(4, 19, 0);        // 12:00 MST
    const time_t denverEvening = utc(5, 0, 30);     // 17:30 MST, after the 16:47 sunset
    const time_t denverBeforeDusk = utc(4, 23, 30); // 16:30 MST
    struct Case {
        const char* station;
        time_t observed;
        const char* report;
        int32 id;
    } cases[] = {
        {"KDEN", denverNoon, "CLR", 4},
        {"KDEN", denverBeforeDusk, "CLR", 4},
        {"KDEN", denverEvening, "CLR", 16},
        {"KDEN", denverEvening, "FEW020", 18},
        {"KDEN", denverEvening, "SCT020", 18},
        {"KDEN", denverEvening, "BKN020", 18},
        {"KDEN", denverNoon, "FEW020", 6},
        // Pictures without the sun are the same by night.
        {"KDEN", denverEvening, "OVC020", 8},
        {"KDEN", denverEvening, "CLR -RA", 10},
        {"KDEN", denverEvening, "FEW020 BR", 8},
        {"KDEN", denverEvening, "CLR TSRA", 14},
        {"KDEN", denverEvening, "121651Z 19011KT", 0},
        // The same moment is night in Zurich and day in Auckland.
        {"LSZH", denverEvening, "CLR", 16},
        {"NZAA", denverEvening, "CLR", 4},
        // Without the station's place or the report's time: by day.
        {"ZZZZ", denverEvening, "CLR", 4},
        {"KDEN", 0, "CLR", 4},
    };
    for (const Case& c : cases) {
        std::unique_ptr<WWeather> record = Record(c.report);
        copy_setting(record->place.code, c.station);
        record->status.observed = c.observed;
        std::string what = std::string(c.station) + " " + c.report;
        prefs.opInDeskbar = false;
        EXPECT_EQ(record->ChooseBitmapId(), c.id) << what;
        prefs.opInDeskbar = true;
        EXPECT_EQ(record->ChooseBitmapId(), c.id + 1) << what << " in the Deskbar";
        record->updating = true;
        EXPECT_EQ(record->ChooseBitmapId(), 3) << what << " while updating";
    }

    // The picture loaded is the moon's.
    BFile file(own_program_file().c_str(), B_READ_ONLY);
    BResources resources(&file);
    std::unique_ptr<WWeather> record = Record("CLR");
    copy_setting(record->place.code, "KDEN");
    record->status.observed = denverEvening;
    prefs.opInDeskbar = false;
    std::unique_ptr<BBitmap> bitmap(record->ChooseBitmap());
    std::unique_ptr<BBitmap> moon = load_resource(resources, 16);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(moon, nullptr);
    EXPECT_TRUE(same_pixels(*bitmap, *moon)) << "l moon";
}

TEST_F(ChooseBitmapTest, EveryResourceIsABitmapOfItsSize)
{
    const char* const names[] = {"l blank", "s blank", "l update", "s update",    "l sun",
                                 "s sun",   "l part",  "s part",   "l cloud",     "s cloud",
                                 "l rain",  "s rain",  "l snow",   "s snow",      "l light",
                                 "s light", "l moon",  "s moon",   "l moon part", "s moon part"};
    BFile file(own_program_file().c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK);
    BResources resources(&file);
    ASSERT_EQ(resources.InitCheck(), B_OK);
    for (int32 id = 0; id < int32(std::size(names)); id++) {
        SCOPED_TRACE(names[id]);
        std::unique_ptr<BBitmap> bitmap = load_resource(resources, id);
        ASSERT_NE(bitmap, nullptr) << "no resource or no message";
        ASSERT_EQ(bitmap->InitCheck(), B_OK);
        float edge = id % 2 == 0 ? 47 : 15;
        EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, edge, edge));
        EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
        EXPECT_TRUE(resources.HasResource(kBitmapType, names[id]));

        const uint32* pixels = static_cast<const uint32*>(bitmap->Bits());
        size_t count = size_t(bitmap->BitsLength() / 4);
        size_t transparent = 0, opaque = 0;
        for (size_t i = 0; i < count; i++) {
            transparent += pixels[i] == kTransparentWord;
            opaque += pixels[i] >> 24 == 0xff;
        }
        // Corners are outside every drawing.
        EXPECT_EQ(pixels[0], kTransparentWord);
        EXPECT_EQ(pixels[count - 1], kTransparentWord);
        if (id < 2) {
            EXPECT_EQ(transparent, count) << "the blank pair is fully transparent";
        } else {
            EXPECT_GT(opaque, count / 10) << "too little is drawn";
            EXPECT_GT(transparent, count / 10) << "the picture fills its square";
        }
    }
}

// The same program file is read twice, once through ChooseBitmap() and once directly by id, and
// the pixels have to agree.
TEST_F(ChooseBitmapTest, LoadsThePictureOfTheRightSize)
{
    BFile file(own_program_file().c_str(), B_READ_ONLY);
    BResources resources(&file);
    std::unique_ptr<WWeather> record = Record("CLR");
    for (bool deskbar : {false, true}) {
        prefs.opInDeskbar = deskbar;
        // The caller owns the bitmap that ChooseBitmap() returns.
        std::unique_ptr<BBitmap> bitmap(record->ChooseBitmap());
        ASSERT_NE(bitmap, nullptr);
        ASSERT_EQ(bitmap->InitCheck(), B_OK);
        std::unique_ptr<BBitmap> sun = load_resource(resources, deskbar ? 5 : 4);
        ASSERT_NE(sun, nullptr);
        EXPECT_EQ(bitmap->Bounds(), sun->Bounds());
        EXPECT_TRUE(same_pixels(*bitmap, *sun)) << (deskbar ? "s sun" : "l sun");
    }
    std::lock_guard lock(gAlertMutex);
    EXPECT_TRUE(gAlerts.empty());
}

// Even on failure there is an object to hold, so it is InitCheck() and not a null pointer that
// tells of it.
TEST_F(ChooseBitmapTest, ProgramFileThatCannotBeOpenedGivesAnAlertAndAnEmptyBitmap)
{
    ASSERT_EQ(be_roster->AddAppPath(kSignature, "/nonexistent/nimbolo"), B_OK);
    std::unique_ptr<WWeather> record = Record("CLR");
    std::unique_ptr<BBitmap> bitmap(record->ChooseBitmap());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap->InitCheck(), B_OK);
    EXPECT_EQ(bitmap->Bits(), nullptr);
    std::lock_guard lock(gAlertMutex);
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Nimbolo Error: Cannot load icons");
}

// The counterpart of the test before: this file opens, so a missing picture gives the same kind of
// empty bitmap but no alert.
TEST_F(ChooseBitmapTest, MissingPictureGivesAnEmptyBitmapWithoutAlert)
{
    // A program file with its signature but without the pictures.
    char path[] = "/tmp/nimbolo-icons-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    BResourceSetWriter writer;
    // The size includes the terminating zero of the signature.
    writer.AddResource(four_cc("MIMS"), 1, "NIMBOLO:APP_SIG", kSignature, sizeof(kSignature));
    std::string set = writer.Flatten();
    ASSERT_EQ(write(fd, set.data(), set.size()), ssize_t(set.size()));
    close(fd);
    // Registered only after the file has been written and closed, so that it is complete when it
    // is opened.
    ASSERT_EQ(be_roster->AddAppPath(kSignature, path), B_OK);

    std::unique_ptr<WWeather> record = Record("CLR");
    std::unique_ptr<BBitmap> bitmap(record->ChooseBitmap());
    // The file is needed until ChooseBitmap() has looked for its picture, so it is removed only
    // now.
    unlink(path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(bitmap->InitCheck(), B_OK);
    EXPECT_EQ(bitmap->Bits(), nullptr);
    std::lock_guard lock(gAlertMutex);
    EXPECT_TRUE(gAlerts.empty());
}

// Here the record is filled by real updates against a local service while this thread keeps asking
// for its picture. Without a race detector it still shows that a whole bitmap comes back at every
// moment of an update.
TEST_F(ChooseBitmapTest, ReadsTheRecordWhileAnUpdateWritesIt)
{
    // Run under TSan: the view chooses its picture while the update thread
    // decodes into the same record.
    updatetest::FakeService service([](const std::string&, const std::string& target) {
        return updatetest::seattle_reply(target);
    });
    updatetest::use_service(prefs, service.Port(), "KSEA", "WAZ558");
    auto record = std::make_unique<WWeather>(&prefs, nullptr);
    record->updating = false;
    int rounds = 0;
    for (int update = 0; update < 3; update++) {
        record->Update();
        // The cap counts over all three updates together, so a thread that does not end cannot
        // hold the loop forever; the wait below then reports it.
        while (updatetest::update_thread_running() && rounds < 100000) {
            std::unique_ptr<BBitmap> bitmap(record->ChooseBitmap());
            ASSERT_EQ(bitmap->InitCheck(), B_OK);
            rounds++;
        }
        ASSERT_TRUE(eventually([] { return !updatetest::update_thread_running(); }));
    }
    // The last report is decoded and no update is under way, so the choice is the large cloud
    // picture and not the update one.
    EXPECT_EQ(record->ChooseBitmapId(), 8) << "mist";
}
