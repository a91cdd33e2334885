#pragma once

// A table of text cells printed in columns as wide as their widest cell
// (counted in terminal columns, not bytes or characters), so that long and
// non-ASCII texts never run into the next column. The table is printed whole, once every
// row is known.

#include <ostream>
#include <string>
#include <vector>

namespace zrcli {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headers);
  // Cells are shown as they are: pass texts already made readable.
  void AddRow(std::vector<std::string> cells);
  void Print(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> rows_;  // the headers first
};

}  // namespace zrcli
