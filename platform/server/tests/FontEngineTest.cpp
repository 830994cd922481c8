// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "server/FontEngine.h"

using display::FontEngine;
using display::PlacedGlyph;

// Needs the DejaVu fonts installed. The face indices have to differ by style and stay the same
// when a face is looked up again.
TEST(FontEngine, FindsDejaVuPlainAndBold)
{
    FontEngine& engine = FontEngine::Default();
    int32 plain = engine.FindFace("DejaVu Sans", "Book");
    int32 bold = engine.FindFace("DejaVu Sans", "Bold");
    ASSERT_GE(plain, 0) << "fonts-dejavu-core is missing";
    ASSERT_GE(bold, 0);
    EXPECT_NE(plain, bold);
    std::string family, style;
    ASSERT_EQ(engine.GetFaceNames(bold, &family, &style), B_OK);
    EXPECT_EQ(family, "DejaVu Sans");
    EXPECT_EQ(style, "Bold");
    EXPECT_EQ(engine.FindFace("DejaVu Sans", "Book"), plain); // remembered
}

TEST(FontEngine, WidthIsTheSumOfAdvancesAndGrowsWithSize)
{
    FontEngine& engine = FontEngine::Default();
    int32 face = engine.FindFace("DejaVu Sans", "Book");
    ASSERT_GE(face, 0);
    const char* text = "Temperature: 21\xc2\xb0";
    std::vector<PlacedGlyph> glyphs;
    int32 advance = engine.Layout(face, 12, text, int32(strlen(text)), &glyphs);
    // StringWidth() and Layout() have to agree exactly, or text would be measured differently from
    // how it is placed.
    EXPECT_EQ(float(advance), engine.StringWidth(face, 12, text, int32(strlen(text))));
    // The text is 17 bytes long but 16 characters, as the degree sign takes two bytes in UTF-8.
    ASSERT_EQ(glyphs.size(), 16u); // the degree sign is one glyph
    EXPECT_EQ(glyphs[0].x, 0);
    // Each glyph starts where the one before it ends, with no kerning in between.
    for (size_t i = 1; i < glyphs.size(); i++)
        EXPECT_EQ(glyphs[i].x, glyphs[i - 1].x + glyphs[i - 1].image->advance);
    // 32 / 12 is about 2.67; the limit of 2.5 leaves room for advances rounded to whole units.
    EXPECT_GT(engine.StringWidth(face, 32, text, int32(strlen(text))), 2.5f * float(advance));
    // A length stops the walk; so does a NUL inside it.
    EXPECT_EQ(engine.StringWidth(face, 12, "ab", 1), engine.StringWidth(face, 12, "a", 1));
    // The length 3 is given by hand because strlen() would stop at the NUL and the case would not
    // be tested.
    EXPECT_EQ(engine.StringWidth(face, 12, "a\0b", 3), engine.StringWidth(face, 12, "a", 1));
}

TEST(FontEngine, MalformedUtf8NeverReadsPastTheEnd)
{
    FontEngine& engine = FontEngine::Default();
    int32 face = engine.FindFace("DejaVu Sans", "Book");
    ASSERT_GE(face, 0);
    // Cut sequences at the very end: each bad byte becomes one glyph.
    const char* cases[] = {"\xc2", "\xe2\x82", "\xf0\x9f\x98", "\xff\xfe", "\xed\xa0\x80"};
    // The first three are sequences of two, three and four bytes, each lacking its last byte. 0xff
    // and 0xfe occur nowhere in UTF-8, and ed a0 80 would encode the surrogate U+D800. So the last
    // case has to give three glyphs, not one.
    for (const char* text : cases) {
        std::vector<PlacedGlyph> glyphs;
        engine.Layout(face, 12, text, int32(strlen(text)), &glyphs);
        EXPECT_EQ(glyphs.size(), strlen(text)) << "input of " << strlen(text) << " bytes";
    }
}

TEST(FontEngine, MetricsScaleWithSize)
{
    FontEngine& engine = FontEngine::Default();
    int32 face = engine.FindFace("DejaVu Sans", "Book");
    ASSERT_GE(face, 0);
    display::FaceMetrics m12 = engine.Metrics(face, 12);
    display::FaceMetrics m24 = engine.Metrics(face, 24);
    EXPECT_GT(m12.ascent, 9);
    EXPECT_LT(m12.ascent, 13);
    EXPECT_GT(m12.descent, 1);
    // The tolerance demands metrics that are not rounded: 11.4 and 22.8 rounded to 11 and 23 would
    // miss by 1.
    EXPECT_NEAR(m24.ascent, 2 * m12.ascent, 0.01);
    // Nonsense sizes are clamped, not passed on.
    EXPECT_GT(engine.Metrics(face, -5).ascent, 0);
    EXPECT_EQ(engine.Metrics(face, 1e9f).ascent,
              engine.Metrics(face, display::kMaxFontSize).ascent);
    // An index that belongs to no face gives zero metrics instead of failing.
    EXPECT_EQ(engine.Metrics(99, 12).ascent, 0); // unknown face
}

namespace
{

// The glyph offsets and coverage of a text, to compare two faces pixel for pixel.
std::vector<std::pair<int32, std::vector<uint8>>> rendering(FontEngine& engine, int32 face,
                                                            const char* text)
{
    std::vector<PlacedGlyph> glyphs;
    engine.Layout(face, 12, text, int32(strlen(text)), &glyphs);
    std::vector<std::pair<int32, std::vector<uint8>>> result;
    result.reserve(glyphs.size());
    // The coverage is copied, so results from different engines are compared by content and not by
    // the address of a cached image.
    for (const PlacedGlyph& glyph : glyphs)
        result.emplace_back(glyph.x, glyph.image->coverage);
    return result;
}

} // namespace

// Four engines have to draw the same pixels: one with the default directory, one as the fontconfig
// reference, one with a directory that does not exist and one with misleading files.
TEST(FontEngine, SystemFacesOpenWithoutFontconfigAndDrawAsItsMatch)
{
    // A directory whose "DejaVuSans.ttf" is really the bold face, and whose
    // bold face is cut short: neither may be taken.
    char dir[] = "/tmp/font-engine-XXXXXX";
    // mkdtemp() writes the final name into dir, so it has to be a writable array, and the paths
    // below can be built only after this call.
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string wrong = std::string(dir) + "/DejaVuSans.ttf";
    ASSERT_EQ(symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", wrong.c_str()), 0);
    std::string cut = std::string(dir) + "/DejaVuSans-Bold.ttf";
    {
        // Copies at most the first 16384 bytes, so the file begins like a real font but lacks the
        // rest. gcount() is the number of bytes actually read. Both files are closed before an
        // engine looks at them.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
        std::vector<char> head(16384);
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
    }

    FontEngine direct;
    FontEngine viaConfig("");
    FontEngine missing("/nonexistent");
    FontEngine misnamed(dir);
    const char* text = "Partly Cloudy 21\xc2\xb0";
    for (const char* style : {"Book", "Bold"}) {
        SCOPED_TRACE(style);
        int32 face = direct.FindFace("DejaVu Sans", style);
        ASSERT_GE(face, 0) << "fonts-dejavu-core is missing";
        // Has to be checked before the DejaVu Serif lookup further down, which makes this same
        // engine load fontconfig.
        EXPECT_FALSE(direct.ConfigLoaded());
        auto expected = rendering(viaConfig, viaConfig.FindFace("DejaVu Sans", style), text);
        EXPECT_EQ(rendering(direct, face, text), expected);
        EXPECT_EQ(rendering(missing, missing.FindFace("DejaVu Sans", style), text), expected);
        int32 checked = misnamed.FindFace("DejaVu Sans", style);
        // Had the engine trusted the file name, "Book" would be drawn with the bold face and
        // differ here. The style name checked below shows the same from the font's own data.
        EXPECT_EQ(rendering(misnamed, checked, text), expected);
        std::string family, realStyle;
        ASSERT_EQ(misnamed.GetFaceNames(checked, &family, &realStyle), B_OK);
        EXPECT_EQ(realStyle, style);
    }
    // Both engines had to fall back on fontconfig, so the equal drawings above really compare the
    // two ways of finding a face.
    EXPECT_TRUE(viaConfig.ConfigLoaded());
    EXPECT_TRUE(missing.ConfigLoaded());
    // Other families still go through fontconfig.
    EXPECT_GE(direct.FindFace("DejaVu Serif", "Book"), 0);
    EXPECT_TRUE(direct.ConfigLoaded());
    // rmdir() removes only an empty directory, so the two entries go first. Unlinking the symbolic
    // link leaves the installed font alone.
    unlink(wrong.c_str());
    unlink(cut.c_str());
    rmdir(dir);
}
