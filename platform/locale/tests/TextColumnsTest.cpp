// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/TextColumns.h"

#include <gtest/gtest.h>

// A character takes one column whatever its bytes; padding fills to the
// width in columns and never cuts a wider text.
TEST(TextColumns, CharactersNotBytesAreCounted)
{
    const struct {
        const char* text;
        size_t columns;
        const char* left6;
        const char* right6;
    } kCases[] = {
        {"", 0, "      ", "      "},
        {"12 °C", 5, "12 °C ", " 12 °C"},
        {"Mär", 3, "Mär   ", "   Mär"},
        {"déc.", 4, "déc.  ", "  déc."},
        {"Böen km/h", 9, "Böen km/h", "Böen km/h"},
        {"Wetter", 6, "Wetter", "Wetter"},
        {"\xE2\x80\xA6", 1, "\xE2\x80\xA6     ", "     \xE2\x80\xA6"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(text_columns(c.text), c.columns) << c.text;
        EXPECT_EQ(padded_text(c.text, 6, ColumnAlign::Left), c.left6) << c.text;
        EXPECT_EQ(padded_text(c.text, 6, ColumnAlign::Right), c.right6) << c.text;
    }
}

// Each column is as wide as its widest cell in characters: a heading
// longer than its column widens it for every row, accented values and "°"
// do not shift what follows, and the English widths stand as the least.
TEST(TextColumns, TableColumnsGrowToTheirWidestCell)
{
    const std::vector<TableColumn> columns = {
        {5, ColumnAlign::Left}, {6, ColumnAlign::Right}, {4, ColumnAlign::Right}};
    const struct {
        const char* what;
        std::vector<TableRow> rows;
        const char* table;
    } kCases[] = {
        {"English",
         {{"Day", "High", "Wind"}, {"Mon 4", "12 °C", "5"}, {"Tue 5", "-3 °C", "12"}},
         "Day     High Wind\n"
         "Mon 4  12 °C    5\n"
         "Tue 5  -3 °C   12\n"},
        {"a heading longer than its column",
         {{"Tag", "Höchstwert", "Wind"}, {"Mo 4.", "12 °C", "5"}, {"Mär 5.", "-3 °C", "12"}},
         "Tag    Höchstwert Wind\n"
         "Mo 4.       12 °C    5\n"
         "Mär 5.      -3 °C   12\n"},
        {"empty cells and a short row",
         {{"Jour", "Max.", ""}, {"", "", ""}, {"lun. 4"}},
         "Jour     Max.\n"
         "\n"
         "lun. 4\n"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(aligned_table(columns, c.rows), c.table) << c.what;
}
