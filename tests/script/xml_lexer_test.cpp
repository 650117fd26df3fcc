// The script XML tree and the lexer.
#include <gtest/gtest.h>

#include "classlib/streams.h"
#include "script/languages.h"
#include "script/lexer.h"
#include "script/sc_xml.h"

// The tests use the XML tree, the language registry and the lexer directly, without running a
// script. An XML item keeps its attributes as one escaped text, which SetProp edits and Prop
// decodes, and a document turns the tree into text and back. A TscParser is given its options and
// a source and then read token by token. It keeps options and position between calls, so where one
// parser serves several checks, the order of the steps matters.
TEST(ScriptXml, PropDecodesOnlyNumericReferencesAndQuot) {
  TscXMLItem I;
  I.Text = "a=\"&#34;x&quot;y\" b=\"&amp;lt;\" ab=\"1\"";
  EXPECT_EQ(I.Prop("a"), "\"x\"y");
  EXPECT_EQ(I.Prop("b"), "&amp;lt;");
  EXPECT_EQ(I.Prop("B"), "&amp;lt;");   // names ignore case
  TscXMLItem J;
  J.Text = "ab=\"1\"";
  EXPECT_EQ(J.Prop("b"), "");  // a name matches only at the start or after a blank
  // An existing &quot; counts as a quotation mark and becomes its numeric form. Other ampersands
  // are escaped themselves, as the next check shows with &#38;.
  EXPECT_EQ(ScXmlEscape("&quot;"), "&#34;");
  EXPECT_EQ(ScXmlEscape("<a&\"\r\n>"), "&#60;a&#38;&#34;&#13;&#10;&#62;");
  EXPECT_EQ(ScXmlUnescape("x&#60"), "x&#60");  // no terminator: stays as it is
}

TEST(ScriptXml, SetPropKeepsPlaceAndSeparatesByOneBlank) {
  TscXMLItem I;
  I.SetProp("a", "1");
  EXPECT_EQ(I.Text, "a=\"1\"");
  I.SetProp("b", "<2>");
  EXPECT_EQ(I.Text, "a=\"1\" b=\"&#60;2&#62;\"");
  // Setting an existing name replaces the value where it stands, so a stays in front of b and is
  // not appended again.
  I.SetProp("a", "x");
  EXPECT_EQ(I.Text, "a=\"x\" b=\"&#60;2&#62;\"");
}

TEST(ScriptXml, RootAssignAndRoundTrip) {
  TscXMLDocument D;
  D.Root()->Name = "r";
  TscXMLItem* C = D.Root()->Add();
  C->Name = "c";
  TscXMLItem* G = C->Add();
  G->Name = "g";
  TscXMLItem* GG = G->Add();
  GG->Name = "gg";
  GG->SetProp("v", "a\"b");
  EXPECT_EQ(GG->Root(), D.Root());
  TscXMLItem Detached;
  EXPECT_EQ(Detached.Root(), &Detached);

  TscXMLItem Copy;
  Copy.Name = "keep";
  Copy.Data = 7;
  // Assigning null is a no-op: the name and data set before must survive. Assigning an item copies
  // its whole subtree, down to the attributes of the grandchild.
  Copy.Assign(nullptr);
  EXPECT_EQ(Copy.Name, "keep");
  EXPECT_EQ(Copy.Data, 7);
  Copy.Assign(C);
  ASSERT_EQ(Copy.Count(), 1);
  ASSERT_EQ(Copy.Items(0)->Count(), 1);
  EXPECT_EQ(Copy.Items(0)->Items(0)->Prop("v"), "a\"b");

  TStringStream S("");
  D.SaveToStream(S);
  EXPECT_EQ(S.DataString(), "<?xml version=\"1.0\"?><r><c><g><gg v=\"a&#34;b\"/></g></c></r>");
  TscXMLDocument E;
  // Saving leaves the stream position behind the written text, so it is moved back to the start
  // before the text is loaded.
  S.Seek(0, TSeekOrigin::soBeginning);
  E.LoadFromStream(S);
  EXPECT_EQ(E.Root()->FindChild("c")->FindChild("g")->FindChild("gg")->Prop("v"), "a\"b");
}

TEST(ScriptXml, MalformedTextIsRejected) {
  TscXMLDocument D;
  // The three texts lack the <?xml header, close the wrong element, and open a tag inside another
  // one. The same document must still load a valid text afterwards, with a comment ahead of the
  // root.
  for (const char* Text : {"<root/>", "<?xml?><a><b></a>", "<?xml?><a <b>"}) {
    SCOPED_TRACE(Text);
    EXPECT_THROW(D.LoadFromString(Text), Exception);
  }
  EXPECT_NO_THROW(D.LoadFromString("<?xml version=\"1.0\"?><!-- note --><a><b/></a>"));
  EXPECT_EQ(D.Root()->Name, "a");
}

TEST(ScriptXml, GrammarsLoadWithTheirReferencesDecoded) {
  TscXMLDocument D;
  D.LoadFromString(GetLanguageGrammar("passcript"));
  TscXMLItem* Relop = D.Root()->FindChild("relop");
  ASSERT_NE(Relop, nullptr);
  // The expected text is a plain >=, so references in a grammar's attributes are decoded by the
  // time the tree is read.
  EXPECT_EQ(Relop->Items(0)->Items(0)->Items(1)->Prop("addtext"), ">=");
  EXPECT_THROW(GetLanguageGrammar("Cobol"), Exception);
  try {
    GetLanguageGrammar("Cobol");
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Language 'Cobol' not found");
  }
}

TEST(ScriptLanguages, RegisteringAgainReplacesAndNamesIgnoreCase) {
  // Registered languages are shared by the whole process, so the real grammar is saved and put
  // back below. Otherwise later tests would compile Pascal with an empty grammar.
  std::string Saved = GetLanguageGrammar("PasScript");
  RegisterLanguage("passcript", "<?xml version=\"1.0\"?><language/>");
  EXPECT_EQ(GetLanguageGrammar("PASSCRIPT"), "<?xml version=\"1.0\"?><language/>");
  RegisterLanguage("PasScript", Saved);
  EXPECT_FALSE(LanguageIsCaseSensitive("PasScript"));
  EXPECT_TRUE(LanguageIsCaseSensitive("CppScript"));
}

namespace {
struct TLexCase {
  const char* Source;
  const char* Reader;  // "string", "number", "word", "ident"
  const char* Expected;
  // Special sets SpecialStringChar, which turns on backslash escapes, and Hex sets the prefix of
  // hexadecimal numbers. The defaults fit Pascal.
  bool Special = false;
  const char* Hex = "$";
};
}  // namespace

TEST(ScriptLexer, Tokens) {
  // Strings come back in single quotes with doubled quotes reduced to one, and an unknown escape
  // just loses its backslash. Hexadecimal numbers are returned with $ whatever their prefix.
  // "1..2" yields 1, so a range is not taken for a fraction. An empty result means that no such
  // token starts there.
  const TLexCase Cases[] = {
      {"'It''s'", "string", "'It's'"},
      {"'a'#13#10'b'", "string", "'a\r\nb'"},
      {"#$41'x'", "string", "'Ax'"},
      {"'a\\tb'", "string", "'atb'", true},
      {"'\\x41\\n'", "string", "'A\n'", true},
      {"'ab\ncd'", "string", "", true},
      {"'ab\ncd'", "string", ""},
      {"$1F", "number", "$1F"},
      {"0x1F", "number", "$1F", false, "0x"},
      {"1.5e3", "number", "1.5e3"},
      {"1e", "number", "1"},
      {"1..2", "number", "1"},
      {"12.", "number", "12"},
      {"begin", "word", "begin"},
      {"begin", "ident", ""},
      {"_x1 y", "ident", "_x1"},
      {"1abc", "word", ""},
  };
  for (const TLexCase& C : Cases) {
    SCOPED_TRACE(C.Source);
    TscParser L;
    L.SpecialStringChar = C.Special;
    L.HexPrefix = C.Hex;
    L.AddKeyword("begin");
    L.SetSource(C.Source);
    std::string R = C.Reader;
    std::string Got = R == "string" ? L.ReadString() : R == "number" ? L.ReadNumber() : R == "word" ? L.ReadWord() : L.ReadIdent();
    EXPECT_EQ(Got, C.Expected);
  }
}

TEST(ScriptLexer, CommentsAndLineEnds) {
  TscParser L;
  L.SetSource("{ a } (* b *) // c\r\n  x");
  EXPECT_EQ(L.ReadWord(), "x");
  L.SetSource("x{");
  L.ReadWord();
  L.SkipBlanks();
  EXPECT_EQ(L.ReadChar(), "{");  // an opener as the very last character is no comment

  // Line-sensitive: a comment after code keeps the line end, one on its own line does not.
  L.SkipLineEnds = false;
  L.LineComment1 = "'";
  L.SetSource("a ' note\r\nb");
  L.ReadWord();
  // The line end after the trailing comment must still be there, as it ends the statement. A
  // comment that fills its line disappears together with its line end, so the next read finds b at
  // once.
  EXPECT_TRUE(L.ReadLineEnds());
  EXPECT_EQ(L.ReadWord(), "b");
  L.SetSource("' note\r\nb");
  EXPECT_EQ(L.ReadWord(), "b");
}

TEST(ScriptLexer, WordMarkerCommentsAreWholeWords) {
  // A marker made of letters must not swallow identifiers that begin with it.
  TscParser L;
  L.LineComment2 = "rem";
  L.SetSource("remainder");
  EXPECT_EQ(L.ReadWord(), "remainder");
  L.SetSource("rem note\nx");
  EXPECT_EQ(L.ReadWord(), "x");
  L.SetSource("REM note\nx");
  EXPECT_EQ(L.ReadWord(), "x");
}

TEST(ScriptLexer, CaseSensitiveKeywordsAndPositions) {
  TscParser L;
  L.CaseSensitive = true;
  L.AddKeyword("if");
  EXPECT_FALSE(L.IsKeyword("If"));
  EXPECT_TRUE(L.IsKeyword("if"));
  L.SetSource("ab\ncd\r\nef");
  EXPECT_EQ(L.PositionText(), "1:1");
  L.SetPosition(3);
  EXPECT_EQ(L.PositionText(), "1:3");  // the LF belongs to the line it ends
  L.SetPosition(4);
  EXPECT_EQ(L.PositionText(), "2:1");
  L.SetPosition(9);
  EXPECT_EQ(L.PositionText(), "3:2");
  // PositionOf takes the column first and the line second, and gives -1 for a line that does not
  // exist.
  EXPECT_EQ(L.PositionOf(1, 2), 4);
  EXPECT_EQ(L.PositionOf(1, 9), -1);
}

TEST(ScriptLexer, BracketText) {
  TscParser L;
  L.SetSource("a[1] > 'x>' \"y>\" <b>> rest");
  // Reading stops at the first > that closes nothing and lies outside quotes. In the second source
  // <c> and 'q>' are passed over, and the closing > itself stays unread for the caller.
  EXPECT_EQ(L.ReadBracketText(), "a[1] ");
  L.SetSource("f(<c>) 'q>' >tail");
  EXPECT_EQ(L.ReadBracketText(), "f(<c>) 'q>' ");
  EXPECT_EQ(L.ReadChar(), ">");
}
