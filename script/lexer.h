#pragma once
// The one configurable tokenizer of the four script languages.
#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// "line:column" of position P (from 1) of a text whose lines begin at LineStarts (none: a text
// read as one line).
std::string ScPositionText(const std::vector<int>* LineStarts, int P);
// The same line and column as numbers.
void ScLineColumn(const std::vector<int>& LineStarts, int P, int& Line, int& Col);

class TscParser {
public:
  TscParser();

  bool CaseSensitive = false;
  std::string BlockComment1, BlockComment2;
  std::string LineComment1, LineComment2;
  std::string HexPrefix;
  std::bitset<256> IdentChars;
  std::vector<std::string> KeywordList;  // reserved words as given
  int TokenStart = 1;
  int Position = 1;
  int TextLength = 0;
  std::string SkipChar;
  bool SkipLineEnds = true;
  bool AutoSkip = true;
  std::string QuoteChars;
  bool TrackLines = true;
  bool SpecialStringChar = false;
  // Where the last block comment that ran to the end of the text without its closing
  // mark began (0: none since the source was set).
  int UnclosedCommentAt = 0;

  void ApplyDefaults();
  void SetCommentBlock1(const std::string& S);
  void SetCommentBlock2(const std::string& S);
  void SetIdentChars(const std::string& S);
  void AddKeyword(const std::string& Word);
  void SetSource(const std::string& S);
  void SetSource(std::string&& S);
  const std::string& Source() const { return FSource; }
  void SetPosition(int P) { Position = TokenStart = P; }

  void SkipBlanks();
  bool ReadLineEnds();
  std::string ReadWord();
  // The same word where it lies in the source.
  std::string_view ReadWordView();
  bool IsKeyword(const std::string& S) const;
  std::string ReadIdent();
  std::string ReadChar();
  std::string ReadNumber();
  std::string ReadString();
  std::string ReadBracketText();
  std::string PositionText() const;
  std::string PositionTextAt(int P) const;
  // Where each line of the source begins (before its first character; none when lines are not
  // tracked), kept by whoever still names positions in this source after it is set anew.
  const std::shared_ptr<const std::vector<int>>& LineStarts() const { return FLineStarts; }
  int PositionOf(int Col, int Line) const;

private:
  unsigned char Ch(int P) const { return static_cast<unsigned char>(FSource[size_t(P - 1)]); }
  bool At(int P, const std::string& S) const;
  bool MaySkipAt(unsigned char C) const;
  bool LineCommentAt(int P, const std::string& Marker) const;
  bool ReadInteger();

  std::vector<std::string> FUpperKeywords;  // sorted, upper case
  std::string FSource;  // text followed by one NUL
  std::shared_ptr<const std::vector<int>> FLineStarts;
  std::string FBlock1Open, FBlock1Close, FBlock2Open, FBlock2Close;
};
