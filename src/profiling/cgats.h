// A reader of CGATS text files, the form in which measurement instruments
// and ArgyllCMS (.ti1, .ti3) write their charts: per table an identifier
// line (e.g. "CTI3"), keywords with values, the field names between
// BEGIN_DATA_FORMAT and END_DATA_FORMAT, and the sets between BEGIN_DATA and
// END_DATA, one set a line. '#' starts a comment; values may be "quoted".
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "profiling/messages.h"

namespace tesso::profiling {

// Bad CGATS text; the message starts with the line, e.g.
// "line 30: 6 values, but the format has 7 fields".
class CgatsError : public Failure {
 public:
  explicit CgatsError(const std::string& message) : Failure(TessoErrorBadValue, message) {}
};

struct CgatsKeyword {
  std::string name, value;  // value without its quotes; "" when none given
  std::size_t line = 0;
};

struct CgatsTable {
  std::string type;      // the identifier line, e.g. "CTI3"; "" when the table has none
  std::size_t line = 0;  // the table's first line
  std::vector<CgatsKeyword> keywords;
  std::vector<std::string> fields;
  std::size_t formatLine = 0;  // the line of BEGIN_DATA_FORMAT
  // The sets, row by row: fields.size() cells each, their texts one after
  // another in cellText (cell i ends at cellEnds[i] and starts where the
  // one before it ends): some bytes a cell, where a string each would cost
  // some ten times the text.
  std::string cellText;
  std::vector<uint32_t> cellEnds;
  std::vector<std::size_t> setLines;  // the line of each set

  std::size_t SetCount() const { return setLines.size(); }
  std::size_t CellCount() const { return cellEnds.size(); }
  std::string_view Cell(std::size_t set, std::size_t field) const {
    const std::size_t i = set * fields.size() + field;
    const uint32_t begin = i ? cellEnds[i - 1] : 0;
    return std::string_view(cellText).substr(begin, cellEnds[i] - begin);
  }
  // The index of a field, or -1.
  long Field(std::string_view name) const;
  // The last keyword of that name, or null.
  const CgatsKeyword* Keyword(std::string_view name) const;
};

struct CgatsFile {
  std::vector<CgatsTable> tables;  // at least one, each with its data
  // What was read though the file disagrees with itself, one line each
  // ("line 23: ..."): a NUMBER_OF_FIELDS that is not the count of the named
  // fields. At most one per table.
  std::vector<std::string> warnings;
};

// What one file may hold; more is refused before it is stored. Fields count
// per table; cells, and keywords with their names' and values' text
// together, per file.
constexpr std::size_t kCgatsMaxFields = 1024;
constexpr std::size_t kCgatsMaxCells = std::size_t(1) << 21;
constexpr std::size_t kCgatsMaxTables = 64;
constexpr std::size_t kCgatsMaxKeywords = 1024;
constexpr std::size_t kCgatsMaxKeywordBytes = std::size_t(1) << 20;
// The words one line may hold: a format line's fields with BEGIN_DATA_FORMAT
// and END_DATA_FORMAT around them.
constexpr std::size_t kCgatsMaxWords = kCgatsMaxFields + 2;

// Parses a whole file. Throws CgatsError.
CgatsFile ParseCgats(std::string_view text);

// Whether text is to be read as JSON rather than CGATS: its first byte
// but blanks (and a UTF-8 byte-order mark) is '{' or '['.
bool StartsAsJson(std::string_view text);

}  // namespace tesso::profiling
