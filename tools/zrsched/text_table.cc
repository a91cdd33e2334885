/*
 * Pads text cells into columns as wide as their widest cell in display width, keeping the header
 * row first in rows_.
 */
#include "text_table.h"

#include <algorithm>

#include "display_text.h"

namespace zrcli {

TextTable::TextTable(std::vector<std::string> headers) { rows_.push_back(std::move(headers)); }

void TextTable::AddRow(std::vector<std::string> cells) {
  // Every row is resized to the header count, filling with empty cells or cutting extra cells.
  cells.resize(rows_.front().size());
  rows_.push_back(std::move(cells));
}

void TextTable::Print(std::ostream& out) const {
  const size_t columns = rows_.front().size();
  std::vector<size_t> widths(columns, 0);
  for (const auto& row : rows_) {
    for (size_t i = 0; i < columns; ++i) widths[i] = std::max(widths[i], DisplayWidth(row[i]));
  }
  for (const auto& row : rows_) {
    std::string line;
    for (size_t i = 0; i < columns; ++i) {
      line += row[i];
      // Two spaces separate the columns, and the last column gets no padding.
      if (i + 1 < columns) line += std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ');
    }
    out << line << "\n";
  }
}

}  // namespace zrcli
