// Left-aligned text columns, two spaces apart, for terminal tables.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ffglrender {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header) : m_rows{std::move(header)} {}

    // A row with fewer cells than the header leaves the rest empty.
    void AddRow(std::vector<std::string> cells) { m_rows.push_back(std::move(cells)); }

    // Each line starts with indent; trailing blanks are dropped.
    void Print(std::FILE* stream, const std::string& indent) const;

private:
    std::vector<std::vector<std::string>> m_rows; // the first is the header
};

} // namespace ffglrender
