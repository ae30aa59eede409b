/*
 * Splits a SQL script into its statements. Splitter walks the text one character at a time as a
 * small state machine (code, three kinds of quote, two kinds of comment) and cuts a statement at
 * the current delimiter only while in code. A "DELIMITER" line met at a line start in code changes
 * the delimiter and is itself left out of every statement. Each statement is trimmed, and one
 * holding only blanks and comments is dropped.
 */
#include "sql_script.h"

#include <cctype>
#include <cstddef>

namespace orvtest {
namespace {

bool IsBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// "DELIMITER xyz" at the start of a line (case-insensitive); gives xyz.
bool ParseDelimiterLine(const std::string& script, std::size_t lineStart,
                        std::size_t lineEnd, std::string* delimiter) {
  static const std::string kWord = "delimiter";
  std::size_t pos = lineStart;
  while (pos < lineEnd && IsBlank(script[pos])) ++pos;
  // Requires at least one character after the word, so the blank check below reads inside the
  // line; "DELIMITER $$" passes, a bare "DELIMITER" fails.
  if (lineEnd - pos <= kWord.size()) return false;
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(script[pos + i])) != kWord[i]) return false;
  }
  pos += kWord.size();
  if (!IsBlank(script[pos])) return false;
  std::string value = Trim(script.substr(pos, lineEnd - pos));
  if (value.empty()) return false;
  *delimiter = value.substr(0, value.find_first_of(" \t\r"));
  return true;
}

class Splitter {
 public:
  explicit Splitter(const std::string& script) : script_(script) {}

  std::vector<std::string> Run() {
    std::size_t pos = 0;
    while (pos < script_.size()) {
      // Checked only at a line start in code, so the word inside a quote, a block comment or
      // mid-line stays plain text.
      if (atLineStart_ && state_ == State::Code && HandleDelimiterLine(&pos)) continue;
      pos = Step(pos);
    }
    EndStatement();
    return std::move(statements_);
  }

 private:
  enum class State { Code, SingleQuote, DoubleQuote, Backtick, LineComment, BlockComment };

  bool HandleDelimiterLine(std::size_t* pos) {
    std::size_t lineEnd = script_.find('\n', *pos);
    if (lineEnd == std::string::npos) lineEnd = script_.size();
    std::string delimiter;
    if (!ParseDelimiterLine(script_, *pos, lineEnd, &delimiter)) return false;
    delimiter_ = delimiter;
    *pos = lineEnd < script_.size() ? lineEnd + 1 : lineEnd;
    return true;
  }

  // Consumes one character (or the delimiter) at pos; returns the next position.
  std::size_t Step(std::size_t pos) {
    const char c = script_[pos];
    // True only right after a newline. A line comment's closing newline also returns to code, so a
    // DELIMITER line can follow a comment line.
    atLineStart_ = (c == '\n');
    switch (state_) {
      case State::Code:
        return StepCode(pos);
      case State::SingleQuote:
        return StepQuoted(pos, '\'', true);
      case State::DoubleQuote:
        return StepQuoted(pos, '"', true);
      case State::Backtick:
        return StepQuoted(pos, '`', false);
      case State::LineComment:
        if (c == '\n') state_ = State::Code;
        current_ += c;
        return pos + 1;
      case State::BlockComment:
        if (c == '*' && pos + 1 < script_.size() && script_[pos + 1] == '/') {
          state_ = State::Code;
          current_ += "*/";
          return pos + 2;
        }
        current_ += c;
        return pos + 1;
    }
    return pos + 1;
  }

  std::size_t StepCode(std::size_t pos) {
    // The delimiter is tested before quotes and comments and is not copied into the statement.
    if (script_.compare(pos, delimiter_.size(), delimiter_) == 0) {
      EndStatement();
      return pos + delimiter_.size();
    }
    const char c = script_[pos];
    const char next = pos + 1 < script_.size() ? script_[pos + 1] : '\0';
    // "--" opens a comment only before a blank or the end, so "a--b" stays code; "#" always opens
    // one.
    if (c == '#' || (c == '-' && next == '-' && (pos + 2 >= script_.size() || IsBlank(script_[pos + 2])))) {
      state_ = State::LineComment;
    } else if (c == '/' && next == '*') {
      // "/*!...*/" and "/*M!...*/" are executed by the server, not ignored.
      if (script_.compare(pos, 3, "/*!") == 0 || script_.compare(pos, 4, "/*M!") == 0) hasCode_ = true;
      state_ = State::BlockComment;
      current_ += "/*";
      return pos + 2;
    } else if (c == '\'') {
      state_ = State::SingleQuote;
    } else if (c == '"') {
      state_ = State::DoubleQuote;
    } else if (c == '`') {
      state_ = State::Backtick;
    }
    // Comment openers never set hasCode_: a line comment is excluded here and a block comment
    // returns earlier.
    if (!IsBlank(c) && state_ != State::LineComment) hasCode_ = true;
    current_ += c;
    return pos + 1;
  }

  std::size_t StepQuoted(std::size_t pos, char quote, bool backslashEscapes) {
    const char c = script_[pos];
    current_ += c;
    // The escaped character is copied with the backslash, so in 'it\'s' the second quote does not
    // end the string; backticks take no escapes.
    if (backslashEscapes && c == '\\' && pos + 1 < script_.size()) {
      current_ += script_[pos + 1];
      return pos + 2;
    }
    if (c == quote) state_ = State::Code;
    return pos + 1;
  }

  void EndStatement() {
    // With hasCode_ false, text holding only comments or blanks, such as a trailing comment after
    // the last delimiter, yields no statement.
    if (hasCode_) statements_.push_back(Trim(current_));
    current_.clear();
    hasCode_ = false;
  }

  const std::string& script_;
  std::string delimiter_ = ";";
  State state_ = State::Code;
  bool atLineStart_ = true;
  bool hasCode_ = false;
  std::string current_;
  std::vector<std::string> statements_;
};

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& script) {
  return Splitter(script).Run();
}

}  // namespace orvtest
