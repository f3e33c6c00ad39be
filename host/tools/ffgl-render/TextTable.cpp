/*
 * Prints the rows as left-aligned columns: one pass finds each column's widest cell, and a second
 * pads each cell to that width plus the gap.
 */
#include "TextTable.h"

#include <algorithm>

namespace ffglrender {

namespace {
constexpr size_t kColumnGap = 2;
}

void TextTable::Print(std::FILE* stream, const std::string& indent) const
{
    // The header's cell count fixes the number of columns, so cells past it in a longer row are
    // neither measured nor printed.
    std::vector<size_t> widths(m_rows.front().size(), 0);
    for (const auto& row : m_rows) {
        for (size_t column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    for (const auto& row : m_rows) {
        std::string line = indent;
        for (size_t column = 0; column < widths.size(); ++column) {
            const std::string cell = column < row.size() ? row[column] : "";
            line += cell;
            if (column + 1 < widths.size())
                line += std::string(widths[column] - cell.size() + kColumnGap, ' ');
        }
        // A line of only spaces becomes empty, because npos plus one is zero.
        line.erase(line.find_last_not_of(' ') + 1);
        std::fprintf(stream, "%s\n", line.c_str());
    }
}

} // namespace ffglrender
