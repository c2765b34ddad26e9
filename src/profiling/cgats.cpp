/*
 * Parses CGATS text in one pass. ForEachLine cuts the text into numbered lines, Tokenize cuts a
 * line into words, and Parser takes the words through a small state machine that fills the tables;
 * its Finish then refuses a file that stops midway. The first error throws a CgatsError, so no
 * partial result gets out. Limits are tested before the data they guard is stored.
 */
#include "profiling/cgats.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace tesso::profiling {
namespace {

// The quoted flag keeps "END_DATA" in quotes an ordinary value, while the bare word ends the data.
struct Token {
  std::string text;
  bool quoted = false;
};

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw CgatsError("line " + std::to_string(line) + ": " + what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words that give a table its structure; none of them is a keyword.
bool IsStructural(const Token& t) {
  if (t.quoted) return false;
  for (const char* w : {"BEGIN_DATA_FORMAT", "END_DATA_FORMAT", "BEGIN_DATA", "END_DATA", "NUMBER_OF_FIELDS",
                        "NUMBER_OF_SETS", "KEYWORD"})
    if (t.text == w) return true;
  return false;
}

// Splits one line (without its end) into tokens: bare words, and quoted
// strings that may hold blanks and '#'. A '#' at the start of a token
// comments out the rest of the line.
std::vector<Token> Tokenize(std::string_view line, std::size_t number) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    // Taken as unsigned because char may be signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative and fall under the control character test below.
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", unsigned(c));
      Fail(number, std::string("a control character (") + code + "); this is not a text file");
    }
    // Reached only where a token would start, so A#1 stays one word while "A #1" gives just A.
    if (line[i] == '#') break;
    if (tokens.size() == kCgatsMaxWords)
      Fail(number, "more than " + std::to_string(kCgatsMaxWords) + " words on one line");
    Token t;
    if (line[i] == '"') {
      // There are no escapes: a string ends at the next quote, which must be on the same line.
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) Fail(number, "a quoted string without its closing quote");
      t.text.assign(line.substr(i + 1, close - i - 1));
      t.quoted = true;
      i = close + 1;
      if (i < line.size() && !IsBlank(line[i])) Fail(number, "text right after a closing quote");
    } else {
      const std::size_t start = i;
      // A control character ends the word without being consumed, so the next turn of the outer
      // loop finds and refuses it.
      while (i < line.size() && !IsBlank(line[i]) && static_cast<unsigned char>(line[i]) >= 0x20 && line[i] != 0x7F)
        ++i;
      t.text.assign(line.substr(start, i - start));
    }
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// Reads the number of a NUMBER_OF_ line, which must be exactly the keyword and one value. For an
// unsigned type from_chars takes no sign, so -1 and +5 are refused; 12.0 fails because the parse
// stops at the dot, and a number too large for size_t fails through ec.
std::size_t Count(const std::vector<Token>& tokens, std::size_t line) {
  if (tokens.size() != 2) Fail(line, tokens[0].text + " takes one count");
  const std::string& s = tokens[1].text;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size())
    Fail(line, tokens[0].text + " needs a whole number, not \"" + s + "\"");
  return n;
}

// The parser's state across lines.
class Parser {
 public:
  // To be called once, after the last line, since it moves the result out. Only the Between state
  // is a proper end; the others mean that the last table is incomplete.
  CgatsFile Finish(std::size_t lastLine) {
    if (state_ == State::Format)
      Fail(lastLine, "the file ends inside BEGIN_DATA_FORMAT (line " + std::to_string(Current().formatLine) + ")");
    if (state_ == State::Data)
      Fail(lastLine, "the file ends inside BEGIN_DATA (line " + std::to_string(dataLine_) + "): END_DATA missing");
    if (state_ == State::Header) {
      const CgatsTable& t = Current();
      // The Header state holds both before and after the format, and formatLine tells which part
      // is missing.
      if (t.formatLine) Fail(t.formatLine, "a format with no BEGIN_DATA after it");
      Fail(t.line, "a table with no BEGIN_DATA_FORMAT and BEGIN_DATA");
    }
    if (file_.tables.empty()) throw CgatsError("no CGATS table: the file has no BEGIN_DATA_FORMAT and BEGIN_DATA");
    return std::move(file_);
  }

  void Line(const std::vector<Token>& tokens, std::size_t line) {
    // Blank lines and lines with only a comment are skipped in all states, so they may stand
    // inside a format or between sets.
    if (tokens.empty()) return;
    switch (state_) {
      case State::Between:
        StartTable(line);
        // A lone bare word, such as CTI3, names the table. A first line like DESCRIPTOR "x" is a
        // keyword already, and the table's type stays empty.
        if (tokens.size() == 1 && !tokens[0].quoted && !IsStructural(tokens[0])) {
          Current().type = tokens[0].text;
          return;
        }
        Header(tokens, line);
        return;
      case State::Header: Header(tokens, line); return;
      case State::Format: Format(tokens, 0, line); return;
      case State::Data: Data(tokens, line); return;
    }
  }

 private:
  // A table runs from Between to Header, Format, back to Header, then Data and Between again. The
  // second Header stretch lets keywords and counts stand between the format and the data.
  enum class State { Between, Header, Format, Data };

  // Needs a started table. The reference does not outlast the next StartTable, which may move the
  // tables in memory.
  CgatsTable& Current() { return file_.tables.back(); }

  void StartTable(std::size_t line) {
    if (file_.tables.size() >= kCgatsMaxTables)
      Fail(line, "more than " + std::to_string(kCgatsMaxTables) + " tables in one file");
    file_.tables.emplace_back();
    Current().line = line;
    // These belong to one table and start afresh, whereas cells_, keywords_ and keywordBytes_ keep
    // adding up over the file.
    fieldsLine_ = setsLine_ = 0;
    declaredFields_ = declaredSets_ = 0;
    state_ = State::Header;
  }

  void Header(const std::vector<Token>& tokens, std::size_t line) {
    CgatsTable& t = Current();
    const Token& first = tokens[0];
    if (first.quoted) Fail(line, "a quoted string where a keyword belongs");
    const std::string& w = first.text;
    if (w == "BEGIN_DATA_FORMAT") {
      // Lines are numbered from 1, so a line of 0 means "not seen yet", here and for fieldsLine_
      // and setsLine_.
      if (t.formatLine)
        Fail(line, "a second BEGIN_DATA_FORMAT (the first is on line " + std::to_string(t.formatLine) + ")");
      t.formatLine = line;
      state_ = State::Format;
      // Field names may follow on the same line, even with END_DATA_FORMAT after them; starting at
      // 1 skips the word just handled.
      Format(tokens, 1, line);
    } else if (w == "NUMBER_OF_FIELDS") {
      if (fieldsLine_) Fail(line, "NUMBER_OF_FIELDS given twice (also on line " + std::to_string(fieldsLine_) + ")");
      declaredFields_ = Count(tokens, line);
      fieldsLine_ = line;
      // The count may stand before or after the format. Whichever comes second does the
      // comparison, so it runs once per table and adds at most one warning.
      if (t.formatLine) CheckFieldCount(line);
    } else if (w == "NUMBER_OF_SETS") {
      if (setsLine_) Fail(line, "NUMBER_OF_SETS given twice (also on line " + std::to_string(setsLine_) + ")");
      declaredSets_ = Count(tokens, line);
      setsLine_ = line;
      // The first test also keeps the product in range: at most 2^21 sets times 1024 fields is
      // 2^31. When the format comes later the product is not tested here, but Data still limits
      // the cells really read.
      if (declaredSets_ > kCgatsMaxCells || (t.formatLine && declaredSets_ * t.fields.size() > kCgatsMaxCells))
        Fail(line, "NUMBER_OF_SETS " + std::to_string(declaredSets_) + " is more than this reader takes");
    } else if (w == "BEGIN_DATA") {
      if (tokens.size() != 1) Fail(line, "text after BEGIN_DATA");
      if (!t.formatLine) Fail(line, "BEGIN_DATA before BEGIN_DATA_FORMAT");
      dataLine_ = line;
      state_ = State::Data;
    } else if (w == "END_DATA_FORMAT" || w == "END_DATA") {
      Fail(line, w + " without " + (w == "END_DATA" ? "BEGIN_DATA" : "BEGIN_DATA_FORMAT"));
    } else {
      // KEYWORD "NAME" declares a keyword of the file's own; both it and
      // any other keyword are kept with their values.
      CgatsKeyword k;
      k.name = w;
      k.line = line;
      // Several words are joined by one blank, so 80 100 90 is kept as "80 100 90", which
      // WhiteLuminance splits again.
      for (std::size_t i = 1; i < tokens.size(); ++i) k.value += (i > 1 ? " " : "") + tokens[i].text;
      if (keywords_ == kCgatsMaxKeywords)
        Fail(line, "more than " + std::to_string(kCgatsMaxKeywords) + " keywords in one file");
      // Subtracting from the limit cannot wrap, because keywordBytes_ never passes it. The sum is
      // updated before the keyword is moved away, while its sizes are still known.
      if (k.name.size() + k.value.size() > kCgatsMaxKeywordBytes - keywordBytes_)
        Fail(line,
             "the keywords hold more than " + std::to_string(kCgatsMaxKeywordBytes >> 10) + " KiB of text in one file");
      ++keywords_;
      keywordBytes_ += k.name.size() + k.value.size();
      t.keywords.push_back(std::move(k));
    }
  }

  // Collects field names over as many lines as the format takes; from is the first word to read.
  void Format(const std::vector<Token>& tokens, std::size_t from, std::size_t line) {
    CgatsTable& t = Current();
    for (std::size_t i = from; i < tokens.size(); ++i) {
      const Token& tok = tokens[i];
      if (!tok.quoted && tok.text == "END_DATA_FORMAT") {
        if (i + 1 != tokens.size()) Fail(line, "text after END_DATA_FORMAT");
        if (t.fields.empty()) Fail(line, "a format with no field names");
        if (fieldsLine_) CheckFieldCount(line);
        state_ = State::Header;
        return;
      }
      if (IsStructural(tok)) Fail(line, tok.text + " inside the format (END_DATA_FORMAT missing?)");
      // Field gives the first match, so a second column of the same name could not be reached by
      // name.
      if (t.Field(tok.text) >= 0) Fail(line, "the field " + tok.text + " is named twice");
      if (t.fields.size() >= kCgatsMaxFields) Fail(line, "more than " + std::to_string(kCgatsMaxFields) + " fields");
      t.fields.push_back(tok.text);
    }
  }

  // NUMBER_OF_FIELDS only restates the format: where it disagrees, the
  // named fields are read (as ArgyllCMS reads them, whose own reference
  // files disagree so), and the file says so in a warning.
  void CheckFieldCount(std::size_t line) {
    const CgatsTable& t = Current();
    if (declaredFields_ != t.fields.size())
      file_.warnings.push_back("line " + std::to_string(line) + ": BEGIN_DATA_FORMAT (line " +
                               std::to_string(t.formatLine) + ") names " + std::to_string(t.fields.size()) +
                               " fields, but NUMBER_OF_FIELDS (line " + std::to_string(fieldsLine_) + ") says " +
                               std::to_string(declaredFields_) + "; the named fields are read");
  }

  void Data(const std::vector<Token>& tokens, std::size_t line) {
    CgatsTable& t = Current();
    if (IsStructural(tokens[0])) {
      if (tokens[0].text != "END_DATA") Fail(line, tokens[0].text + " inside the data (END_DATA missing?)");
      if (tokens.size() != 1) Fail(line, "text after END_DATA");
      // Too few sets show only here at the end; too many are refused below, at the first extra
      // row.
      if (setsLine_ && t.SetCount() != declaredSets_)
        Fail(line, std::to_string(t.SetCount()) + " sets, but NUMBER_OF_SETS (line " + std::to_string(setsLine_) +
                       ") says " + std::to_string(declaredSets_));
      state_ = State::Between;
      return;
    }
    // Cell finds a value at set * fields.size() + field, which holds only if each row has exactly
    // that many cells.
    if (tokens.size() != t.fields.size())
      Fail(line, std::to_string(tokens.size()) + " values, but the format (line " + std::to_string(t.formatLine) +
                     ") has " + std::to_string(t.fields.size()) + " fields");
    if (setsLine_ && t.SetCount() == declaredSets_)
      Fail(line, "more sets than NUMBER_OF_SETS (line " + std::to_string(setsLine_) + ") says (" +
                     std::to_string(declaredSets_) + "), or END_DATA missing");
    if (tokens.size() > kCgatsMaxCells - cells_) Fail(line, "more data than this reader takes");
    cells_ += tokens.size();
    for (const Token& tok : tokens) {
      // Cell ends are kept in 32 bits. Testing before the text is appended keeps the cast below
      // from losing bits.
      if (tok.text.size() > UINT32_MAX - t.cellText.size()) Fail(line, "more data than this reader takes");
      t.cellText += tok.text;
      // The cells 1 and 20 give the text "120" with the ends 1 and 3, and Cell cuts them apart
      // again.
      t.cellEnds.push_back(uint32_t(t.cellText.size()));
    }
    // SetCount counts these lines, so a set is counted only once all its cells are stored.
    t.setLines.push_back(line);
  }

  CgatsFile file_;
  State state_ = State::Between;
  std::size_t fieldsLine_ = 0, setsLine_ = 0, dataLine_ = 0;
  std::size_t declaredFields_ = 0, declaredSets_ = 0;
  std::size_t cells_ = 0, keywords_ = 0, keywordBytes_ = 0;  // of the whole file
};

// Calls f(line, number) for each line, whatever ends it: "\n", "\r\n" or
// "\r". A UTF-8 byte order mark at the start is skipped.
template <typename F>
std::size_t ForEachLine(std::string_view text, F&& f) {
  // Returns the number of the last line: 0 for empty text, and 1 for "a\n", as no empty line is
  // counted after a final line end.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t number = 0, pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(pos, end - pos), ++number);
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
  }
  return number;
}

}  // namespace

// Names must match exactly, case included. The result is signed so that -1 can mean absent, and
// callers must test it before using it as a column.
long CgatsTable::Field(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return long(i);
  return -1;
}

const CgatsKeyword* CgatsTable::Keyword(std::string_view name) const {
  // Counts down without letting the unsigned index wrap in use. All keywords of a name are kept,
  // and the last one given wins.
  for (std::size_t i = keywords.size(); i-- > 0;)
    if (keywords[i].name == name) return &keywords[i];
  return nullptr;
}

CgatsFile ParseCgats(std::string_view text) {
  Parser parser;
  // Tokenize runs first, so a bad character is reported before the parser judges the line. The
  // line count goes to Finish for its messages about a file that ends too early.
  const std::size_t lines = ForEachLine(
      text, [&](std::string_view line, std::size_t number) { parser.Line(Tokenize(line, number), number); });
  return parser.Finish(lines);
}

bool StartsAsJson(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // Empty or blank text gives false and so counts as CGATS. Only the one character is looked at;
  // whether the JSON is valid is not checked.
  return start != std::string_view::npos && (text[start] == '{' || text[start] == '[');
}

}  // namespace tesso::profiling
