// SPDX-License-Identifier: GPL-3.0-or-later
#include "locale/TextColumns.h"

#include <algorithm>

// Measures, pads and lines up UTF-8 texts by characters instead of bytes. aligned_table goes over
// the rows twice: first it widens each column to its widest cell with text_columns, then it pads
// each cell to that width with padded_text and joins the cells into lines.
size_t text_columns(std::string_view text)
{
    size_t columns = 0;
    for (char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return columns;
}

std::string padded_text(std::string_view text, size_t width, ColumnAlign align)
{
    size_t columns = text_columns(text);
    std::string out;
    // Returning here also keeps width - columns below from wrapping round, since size_t has no
    // negative values.
    if (columns >= width)
        return out.assign(text);
    // Bytes of the text plus the missing blanks: "12 °C" has 6 bytes in 5 columns, so a width of 6
    // needs 7 bytes.
    out.reserve(text.size() + width - columns);
    if (align == ColumnAlign::Right)
        out.append(width - columns, ' ');
    out.append(text);
    if (align == ColumnAlign::Left)
        out.append(width - columns, ' ');
    return out;
}

std::string aligned_table(const std::vector<TableColumn>& columns,
                          const std::vector<TableRow>& rows)
{
    std::vector<size_t> widths;
    for (const TableColumn& column : columns)
        widths.push_back(column.width);
    for (const TableRow& row : rows) {
        for (size_t i = 0; i < row.size() && i < widths.size(); i++)
            widths[i] = std::max(widths[i], text_columns(row[i]));
    }
    std::string out;
    for (const TableRow& row : rows) {
        size_t start = out.size();
        for (size_t i = 0; i < row.size() && i < columns.size(); i++) {
            if (i > 0)
                out += ' ';
            out += padded_text(row[i], widths[i], columns[i].align);
        }
        // A left-aligned last cell, or empty ones, would end the line in blanks.
        while (out.size() > start && out.back() == ' ')
            out.pop_back();
        out += '\n';
    }
    return out;
}
