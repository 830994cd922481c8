// SPDX-License-Identifier: GPL-3.0-or-later
// Lining texts up in the columns of a terminal table. A UTF-8 text takes
// one column per character, not per byte: "°C", "Mär", "déc." are as wide
// as "xC", "Mar", "dec." though they hold more bytes, so printf's widths,
// which count bytes, would shift the columns after them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The columns `text` takes: its UTF-8 characters (every byte that does
// not continue a sequence counts once).
size_t text_columns(std::string_view text);

enum class ColumnAlign { Left, Right };

// `text` filled with blanks to `width` columns, on the right (Left) or the
// left (Right); unchanged when it is as wide already.
std::string padded_text(std::string_view text, size_t width, ColumnAlign align);

// A table's column: its narrowest width and where its texts stand in it.
struct TableColumn {
    size_t width;
    ColumnAlign align;
};

using TableRow = std::vector<std::string>;

// The rows (the headings first) as lines, their cells one blank apart in
// columns each as wide as its widest heading or value, so that a longer
// heading of a translation, "°C" or "Mär" keep the columns in line. Cells
// beyond the columns are left out; no line ends in blanks.
std::string aligned_table(const std::vector<TableColumn>& columns,
                          const std::vector<TableRow>& rows);
