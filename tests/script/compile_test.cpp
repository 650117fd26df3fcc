// Parsing and building: compile errors with their positions, and the shape of program trees.
#include <gtest/gtest.h>

#include "script/il_parser.h"
#include "script/script.h"
#include "script/statements.h"
#include "script/type_helpers.h"
#include "script_host.h"
#include "support/heapcount/heap_count.h"

namespace {

// Position is line:column, both counted from 1. A parse error usually points at the first
// character that does not fit: in '  x := ;' the semicolon is in column 8, so 2:8. A build error
// takes its position from a tree node, and for an undeclared name that is the column just past it:
// x in column 3 gives 2:4. Count again in this way when a source text changes.
struct TErrorCase {
  const char* Lang;
  const char* Source;
  const char* Position;
  const char* Message;
};

// Every entry of the grammars' error tables that a rule can reach, and the builder's errors.
const TErrorCase kErrors[] = {
    {"PasScript", "program ;\nbegin end.", "1:9", "Identifier expected"},
    {"PasScript", "begin\n  x := ;\nend.", "2:8", "Expression expected"},
    {"PasScript", "var i Integer;\nbegin end.", "1:7", "':' expected"},
    {"PasScript", "var i: Integer\nbegin end.", "2:1", "';' expected"},
    {"PasScript", "begin end", "1:10", "'.' expected"},   // at the end of a text without a last line break
    {"PasScript", "begin end\n", "2:1", "'.' expected"},  // and after the break of one that has it
    {"PasScript", "var i: Integer;\nbegin\n  i := (1 + 2;\nend.", "3:14", "')' expected"},
    {"PasScript", "var a: array[0..2 of Integer;\nbegin end.", "1:19", "']' expected"},
    {"PasScript", "const c 5;\nbegin end.", "1:9", "'=' expected"},
    {"PasScript", "var i: Integer;\nend.", "2:1", "'BEGIN' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  case i of 1: i := 2;\n  i := 3\nend.", "4:6", "'END' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  case i 1: i := 2; end;\nend.", "3:10", "'OF' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  if i = 1 i := 2;\nend.", "3:12", "'THEN' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  repeat i := 1; i = 2;\nend.", "3:20", "'UNTIL' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  for i := 1 too 5 do ;\nend.", "3:14", "'TO' or 'DOWNTO' expected"},
    {"PasScript", "var i: Integer;\nbegin\n  while i < 5 i := 1;\nend.", "3:15", "'DO' expected"},
    {"PasScript", "var x: Integer;\nbegin\n  try\n    x := 1;\n  end;\nend.", "5:3", "'FINALLY' or 'EXCEPT' expected"},
    {"PasScript", "var x: Variant;\nbegin\n  x := <abc;\nend.", "4:5", "'>' expected"},
    {"PasScript", "var x: Integer;\nbegin\n  x := 1\n  x := 2;\nend.", "4:3", "';' expected"},
    {"PasScript", "begin\n  x := 1;\nend.", "2:4", "Undeclared identifier: 'x'"},
    {"PasScript", "var s: String;\nbegin\n  s := 'a' + 1;\nend.", "3:13", "Incompatible types"},
    {"PasScript", "var i: Integer;\nbegin\n  i := 1.5;\nend.", "3:3", "Incompatible types: 'Integer', 'Extended'"},
    {"PasScript", "var i: Integer;\nvar i: String;\nbegin end.", "2:6", "Identifier redeclared: 'i'"},
    {"PasScript", "var s: String;\nbegin\n  for s := 1 to 2 do ;\nend.", "3:3",
     "For loop variable must be numeric variable"},
    {"PasScript", "var q: TFoo;\nbegin end.", "1:6", "Unknown type: 'TFoo'"},
    {"PasScript", "var s: String;\nbegin\n  s := Copy('abc', 1);\nend.", "3:12", "Not enough actual parameters"},
    {"PasScript", "var s: String;\nbegin\n  s := Copy('abc', 1, 2, 3);\nend.", "3:12", "Too many actual parameters"},
    {"PasScript", "var s: String;\nbegin\n  s := Format('%d', [1])('%d', [1]);\nend.", "3:14",
     "Too many actual parameters"},
    {"PasScript", "var s: String;\nbegin\n  s := Copy('abc', 1, 2, Nothing);\nend.", "3:12",
     "Too many actual parameters"},
    {"PasScript", "begin\n  True := False;\nend.", "2:3", "Left side cannot be assigned to"},
    {"PasScript", "var s: String;\nbegin\n  s.Length;\nend.", "3:11", "Strings doesn't have properties or methods"},
    {"PasScript", "var i: Integer;\nbegin\n  i[1] := 2;\nend.", "3:5", "Array type required"},
    {"PasScript", "var i: Integer;\nbegin\n  with i do i := 1;\nend.", "3:9", "Class type required"},
    {"PasScript", "var s: String;\nbegin\n  s := @Copy('a', 1, 1);\nend.", "3:9", "Variable required"},
    {"CppScript", "#define 5 1\n{\n}", "1:9", "Identifier expected"},
    {"CppScript", "{\n  int x;\n  x = ;\n}", "3:7", "Expression expected"},
    {"CppScript", "{\n  int x;\n  switch (x) { case 1 x = 2; }\n}", "3:23", "':' expected"},
    {"CppScript", "{\n  int x;\n  x = 1\n}", "4:1", "';' expected"},
    {"CppScript", "{\n  int x;\n  x = (1 + 2;\n}", "3:13", "')' expected"},
    {"CppScript", "int a[3;\n{\n}", "1:8", "']' expected"},
    {"CppScript", "int x;", "1:7", "'{' expected"},
    {"CppScript", "int x;\r\n  ", "2:3", "'{' expected"},
    {"CppScript", "{\n  int x;\n  x = 1;\n", "4:1", "'}' expected"},
    {"CppScript", "{\n  int x;\n  if x == 1) x = 2;\n}", "3:6", "'(' expected"},
    {"CppScript", "#defin X 1\n{\n}", "1:2", "'DEFINE' expected"},
    {"CppScript", "{\n  int x;\n  do x = 1; until (x);\n}", "3:13", "'WHILE' expected"},
    {"CppScript", "{\n  int x;\n  try { x = 1; } x = 2;\n}", "3:18", "'FINALLY' or 'EXCEPT' expected"},
    {"CppScript", "{\n  int x;\n  x = <abc;\n}", "4:2", "'>' expected"},
    {"CppScript", "{\n  int x;\n  If (x == 1) x = 2;\n}", "3:15", "';' expected"},  // If is a name, not a keyword
    {"BasScript", "Dim\n", "1:4", "Identifier expected"},
    {"BasScript", "x = \n", "1:5", "Expression expected"},
    {"BasScript", "x = 1 2\n", "1:7", "End of line expected"},
    {"BasScript", "Select Case x\nCase 1 y = 2\nEnd Select\n", "2:8", "':' expected"},
    {"BasScript", "x = (1 + 2\n", "1:11", "')' expected"},
    {"BasScript", "Dim a[3\n", "1:8", "']' expected"},
    {"BasScript", "For i 1 To 3\nNext\n", "1:7", "'=' expected"},
    {"BasScript", "For i = 1 Till 3\nNext\n", "1:11", "'TO' expected"},
    {"BasScript", "If x = 1 Then\n  y = 2\n", "3:1", "'END' expected"},
    {"BasScript", "If x = 1 y = 2\n", "1:10", "'THEN' expected"},
    {"BasScript", "Do\n  x = 1\nLoop Till x\n", "3:6", "'WHILE' expected"},
    {"BasScript", "Select x\nEnd Select\n", "1:8", "'CASE' expected"},
    {"BasScript", "Select Case x\nCase 1: y = 2\nEnd Sel\n", "3:5", "'SELECT' expected"},
    {"BasScript", "Try\n  x = 1\nEnd Try\n", "3:1", "'FINALLY' or 'CATCH' expected"},
    {"BasScript", "x = <abc\n", "2:1", "'>' expected"},
    {"BasScript", "While x < 3\n  x = x + 1\n", "3:1", "'WEND' expected"},
    {"BasScript", "For i = 1 To 3\n  x = i\n", "3:1", "'NEXT' expected"},
    {"BasScript", "With x\n  y = 1\nEnd\n", "3:4", "'WITH' expected"},
    {"BasScript", "Try\n  x = 1\nCatch\n  y = 2\nEnd\n", "5:4", "'TRY' expected"},
    {"BasScript", "Sub P\n  x = 1\nEnd Function\n", "3:5", "'SUB' expected"},
    {"BasScript", "Function F\n  x = 1\nEnd Sub\n", "3:5", "'FUNCTION' expected"},
    {"BasScript", "Select Case x\nCase 1: y = 2\nCase : y = 3\nEnd Select\n", "3:6", "'ELSE' expected"},
    {"BasScript", "If x = 1 Then\n  y = 2\nEnd\n", "3:4", "'IF' expected"},
    {"JsScript", "function (a) { }\n", "1:10", "Expression expected"},
    {"JsScript", "x = ;\n", "1:5", "Expression expected"},
    {"JsScript", "switch (x) { case 1 y = 2; }\n", "1:21", "':' expected"},
    {"JsScript", "for (i = 0 i < 3; i++) x = 1;\n", "1:12", "';' expected"},
    {"JsScript", "x = (1 + 2;\n", "1:11", "')' expected"},
    {"JsScript", "var a[3;\n", "1:8", "']' expected"},
    {"JsScript", "switch (x) case 1: y = 2;\n", "1:12", "'{' expected"},
    {"JsScript", "{ x = 1;\n", "2:1", "'}' expected"},
    {"JsScript", "if x == 1) y = 2;\n", "1:4", "'(' expected"},
    {"JsScript", "do x = 1; until (x);\n", "1:11", "'WHILE' expected"},
    {"JsScript", "try { x = 1; } y = 2;\n", "1:16", "'FINALLY' or 'EXCEPT' expected"},
    {"JsScript", "x = <abc;\n", "2:1", "'>' expected"},
};

}  // namespace

// Every entry gets a host of its own, so no error is left over from the one before. The checks are
// EXPECTs and the trace carries language and source, so one run shows every entry that is off.
TEST(ScriptCompile, ErrorsCarryMessageAndPosition) {
  for (const TErrorCase& C : kErrors) {
    SCOPED_TRACE(std::string(C.Lang) + ": " + C.Source);
    TScriptHost H;
    H.S.OnGetUnit = [](TscScript*, const std::string&, std::string& Text) { Text = "{\n}"; };
    EXPECT_FALSE(H.Compile(C.Lang, C.Source));
    EXPECT_EQ(H.S.ErrorText, C.Message);
    EXPECT_EQ(H.S.ErrorPosition, C.Position);
  }
}

// A chain of calls on one routine, Format('%d', [1])('%d', [1])..., gives the routine more
// arguments than it takes: the build stops at the first one too many, so what it makes before the
// refusal does not grow with the chain (it made every argument of a 4 MB chain: gigabytes).
TEST(ScriptCompile, ACallChainIsRefusedAtItsFirstArgumentTooMany) {
  // Returns how many allocations Build makes for a chain of Calls extra calls. The grammar accepts
  // such a chain; the refusal comes from the build.
  auto BuildAllocations = [](int Calls) {
    std::string Text = "var s: String;\nbegin\n  s := Format('%d', [1])";
    for (int I = 0; I < Calls; ++I) Text += "('%d', [1])";
    Text += ";\nend.\r\n";
    TscScript S;
    S.AddRTTI();
    TscILParser P(&S);
    P.SelectLanguage("PasScript");
    EXPECT_TRUE(P.Parse(Text));
    // The count starts only after Parse, whose own work grows with the text and would hide what
    // Build does.
    THeapCount Heap;
    P.Build();
    EXPECT_EQ(S.ErrorText, "Too many actual parameters");
    // Format stands in columns 8 to 13 and its node holds the column past its end, so the position
    // is the same whatever the chain's length.
    EXPECT_EQ(S.ErrorPosition, "3:14");
    return Heap.Allocations();
  };
  const uint64_t Short = BuildAllocations(1000), Long = BuildAllocations(2000);
  // Building the whole chain would make Long about twice Short. The factor 1.2 leaves room for
  // small differences but not for growth in step with the chain.
  EXPECT_LT(double(Long), 1.2 * double(Short)) << Short << " allocations, then " << Long;
}

// An unknown language is accepted when it is set and raises from Compile, whereas a mistake in the
// source is reported through ErrorText.
TEST(ScriptCompile, UnknownLanguageRaises) {
  TScriptHost H;
  H.S.SyntaxType = "Cobol";
  H.S.SetText("x");
  EXPECT_THROW(H.S.Compile(), Exception);
}

namespace {
// Returns the program tree as XML, or 'error' with position and message when the text does not
// parse. Nothing is built, so undeclared names such as x are no error here. Pass Script when the
// parse needs its handlers, as for units.
std::string Tree(const std::string& Lang, const std::string& Text, TscScript* Script = nullptr) {
  TscScript Local;
  TscILParser P(Script ? Script : &Local);
  P.SelectLanguage(Lang);
  // The added line break moves an error at the end of the text to the next line: 'begin end' gives
  // 2:1 here but 1:10 in the table above.
  if (!P.Parse(Text + "\r\n")) return "error " + (Script ? Script : &Local)->ErrorPosition + ": " + (Script ? Script : &Local)->ErrorText;
  TscXMLDocument Doc;
  P.ProgramTree.ToDocument(Doc);
  // Without the copy of the grammar's types at the end.
  Doc.Root()->Delete(Doc.Root()->Count() - 1);
  // The first 21 characters are the XML declaration; the expected strings start at the root item.
  return Doc.SaveToString().substr(21);
}
}  // namespace

// The trees are compared as whole strings, positions included. A statement holds the column where
// it starts, a name, type or number the column just past it: in 'begin x := 1 end.' the assignment
// is at 1:7 and x at 1:8, and Integer in columns 11 to 17 of the declaration gives 1:18.
TEST(ScriptCompile, ProgramTrees) {
  EXPECT_EQ(Tree("PasScript", "begin end."), "<program><compoundstmt pos=\"1:1\"/></program>");
  EXPECT_EQ(Tree("PasScript", "begin end"), "error 2:1: '.' expected");
  EXPECT_EQ(Tree("PasScript", "var a, b: Integer; begin end."),
            "<program><var pos=\"1:5\"><ident text=\"a\" pos=\"1:6\"/><ident text=\"b\" pos=\"1:9\"/>"
            "<type text=\"Integer\" pos=\"1:18\"/></var><compoundstmt pos=\"1:20\"/></program>");
  EXPECT_EQ(Tree("PasScript", "begin x := 1 end."),
            "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\"><node text=\"x\" pos=\"1:8\"/></dsgn>"
            "<expr pos=\"1:12\" pos1=\"1:13\"><number text=\"1\" pos=\"1:13\"/></expr></assignstmt></compoundstmt></program>");
  // ":" and "=" must be glued.
  EXPECT_EQ(Tree("PasScript", "begin x : = 1 end."), "error 1:11: '=' expected");
  // A case selector list may end with ";" before else and end.
  EXPECT_NE(Tree("PasScript", "begin case x of 1: y; 2: z; else w; end; end.").substr(0, 5), "error");
  // Text after the final "end." is not examined.
  EXPECT_NE(Tree("PasScript", "begin end. @@ garbage").substr(0, 5), "error");
  // CppScript ends in the same kinds of node. The increment and += carry a modificator, and
  // do..while becomes a repeatstmt with an inverse mark, because a repeat stops when its condition
  // is true while do..while goes on.
  EXPECT_EQ(Tree("CppScript", "{ x++; y += 2; do z(); while (a); }"),
            "<program><compoundstmt pos=\"1:1\"><callstmt pos=\"1:3\"><dsgn pos=\"1:3\"><node text=\"x\" pos=\"1:4\"/></dsgn>"
            "<modificator text=\"+\" pos=\"1:6\"/></callstmt><assignstmt pos=\"1:8\"><dsgn pos=\"1:8\"><node text=\"y\" pos=\"1:9\"/></dsgn>"
            "<modificator text=\"+\" pos=\"1:11\"/><expr pos=\"1:13\" pos1=\"1:14\"><number text=\"2\" pos=\"1:14\"/></expr></assignstmt>"
            "<repeatstmt pos=\"1:16\"><callstmt pos=\"1:19\"><dsgn pos=\"1:19\"><node text=\"z\" pos=\"1:20\"/></dsgn></callstmt>"
            "<expr pos=\"1:31\" pos1=\"1:32\"><dsgn pos=\"1:31\"><node text=\"a\" pos=\"1:32\"/></dsgn></expr><inverse text=\"\" pos=\"1:32\"/>"
            "</repeatstmt></compoundstmt></program>");
  // A token's text of any length, escaped in the tree and whole again where it is read.
  for (size_t Length : {size_t(126), size_t(127), size_t(20000)}) {
    const std::string Quoted = "'<" + std::string(Length, 'q') + "\"'";
    EXPECT_NE(Tree("PasScript", "begin x := " + Quoted + " end.")
                  .find("<string text=\"'&#60;" + std::string(Length, 'q') + "&#34;'\""),
              std::string::npos)
        << Length;
    TScriptHost H;
    // The run must see the unescaped text: the bracket, the q's and the double quote count, the
    // outer quotes do not, so 126 gives 128.
    EXPECT_EQ(H.Run("PasScript", "begin Print(Length(" + Quoted + ")) end."), std::to_string(Length + 2) + "\n");
  }
}

// The handler notes each request and returns a unit with one variable, so Asked shows the order of
// the requests and the tree the order of the result. For 'a', 'b' the parser asks for b, then a,
// and b's items stand first.
TEST(ScriptCompile, UnitsAreSplicedInReverseOrderAndOnce) {
  TscScript S;
  std::vector<std::string> Asked;
  S.OnGetUnit = [&](TscScript*, const std::string& Name, std::string& Text) {
    Asked.push_back(Name);
    Text = "var v" + Name + ": Integer; begin end.";
  };
  std::string T = Tree("PasScript", "uses 'a', 'b'; begin end.", &S);
  EXPECT_EQ(Asked, (std::vector<std::string>{"b", "a"}));  // the last listed goes in first
  size_t PA = T.find("unit=\"a\""), PB = T.find("unit=\"b\"");
  // Without this check a missing unit a would pass the order check below, since npos is larger
  // than any position.
  ASSERT_NE(PA, std::string::npos);
  ASSERT_NE(PB, std::string::npos);
  EXPECT_LT(PB, PA);
  Asked.clear();
  // A unit named twice is asked for once and spliced once; a second copy would declare its
  // variable again.
  T = Tree("PasScript", "uses 'c', 'c'; begin end.", &S);
  EXPECT_EQ(Asked, (std::vector<std::string>{"c"}));
  EXPECT_EQ(T.find("unit=\"c\"", T.find("unit=\"c\"") + 1), std::string::npos);
}

// The program itself is right and the mistake is in the unit, so the unit's name must come with
// the error: a position alone does not tell which text it belongs to.
TEST(ScriptCompile, UnitErrorsNameTheUnit) {
  TScriptHost H;
  H.S.OnGetUnit = [](TscScript*, const std::string&, std::string& Text) { Text = "var : Integer; begin end."; };
  EXPECT_FALSE(H.Compile("PasScript", "uses 'broken'; begin end."));
  EXPECT_EQ(H.S.ErrorText, "Identifier expected");
  EXPECT_EQ(H.S.ErrorUnitName, "broken");
}

// The body has no begin and does not declare x, which PasScript would refuse, so the output 6
// shows that the directive won over the language given to Run.
TEST(ScriptCompile, LanguageDirectiveOverridesSyntaxType) {
  TScriptHost H;
  EXPECT_EQ(H.Run("PasScript", "#language JsScript\nx = 2; Print(x * 3);"), "6\n");
}

// Op holds the operator when the assignment is turned into one step on x, and a space when it
// stays plain. With x on the right the operands must be exchangeable: 1 + x becomes '+' for an
// Integer, but 2 - x is not x - 2. 'a' + x joins strings, where order counts, and a Variant may
// turn out to hold a string, so both stay plain.
TEST(ScriptCompile, IncrementOfPlainVariableBecomesCompoundAssignment) {
  struct TCase {
    const char* Decl;
    const char* Expr;
    char Op;
  } Cases[] = {
      {"x: Integer", "x + 1", '+'}, {"x: Integer", "1 + x", '+'}, {"x: Extended", "x * 2", '*'},
      {"x: Integer", "x - 1", '-'}, {"x: String", "'a' + x", ' '}, {"x: Variant", "1 + x", ' '},
      {"x: Integer", "2 - x", ' '},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expr);
    TScriptHost H;
    ASSERT_TRUE(H.Compile("PasScript", std::string("var ") + C.Decl + "; begin x := " + C.Expr + "; end."));
    ASSERT_EQ(H.S.MainBlock.Count(), 1);
    // The cast gives null for another kind of statement, and the ASSERT stops before Op is read
    // through it.
    auto* A = dynamic_cast<TscAssignmentStmt*>(H.S.MainBlock.Items[0].get());
    ASSERT_NE(A, nullptr);
    EXPECT_EQ(A->Op, C.Op);
  }
}

TEST(ScriptCompile, TheLinesThatHoldStatementsAreRecorded) {
  TScriptHost H;
  // Statements on lines 3, 4 and 1,004 (the record grows past its first room), none elsewhere.
  ASSERT_TRUE(H.Compile("PasScript",
                        "var x: Integer;\nbegin\n  x := 1;\n  x := 2;\n" + std::string(999, '\n') + "  x := 3;\nend."));
  const TscLineSet& Lines = H.S.CodeLines[""];
  for (int Line : {3, 4, 1004}) EXPECT_TRUE(Lines.Contains(Line)) << Line;
  // Contains must also answer for numbers outside the record: -1 and 0 are no lines at all, and
  // 100000 is far past the last one. The neighbours 2, 5, 1003 and 1005 catch a number that is off
  // by one.
  for (int Line : {-1, 0, 1, 2, 5, 1003, 1005, 100000}) EXPECT_FALSE(Lines.Contains(Line)) << Line;
}

// The script's lines hold their text in one piece; they split, read and change as a string list.
TEST(ScriptCompile, ScriptLinesBehaveAsAStringList) {
  // The ASSERT leaves only this lambda and keeps the loop from reading past the end of a shorter
  // B.
  auto Same = [](const TStrings& A, const TStrings& B, const std::string& Where) {
    ASSERT_EQ(A.Count(), B.Count()) << Where;
    for (int I = 0; I < A.Count(); ++I) EXPECT_EQ(A.Strings(I), B.Strings(I)) << Where << " line " << I;
    EXPECT_EQ(A.Text(), B.Text()) << Where;
  };
  using namespace std::string_literals;
  // The s suffix keeps the full length of each text; made from a plain literal, the one with a NUL
  // inside would end there.
  for (const std::string& T :
       {""s, "a"s, "\n"s, "a\n"s, "a\r\nb"s, "\r\r\n\n\r"s, "a\rb\nc\r\n\r\n"s, "x\n\ny"s, "a\0b\nc"s,
        // CR-only line ends, and CRs before a LF far on (the LF is looked for once, not per line)
        "a\rbb\r\rc\r"s, "a\rb\r\nc\rd\ne\r\r"s, "x\ry\rz\r\r\r\n\nw"s}) {
    TStringList Expected;
    Expected.SetText(T);
    TscScript Moved, Copied;
    // One script gets a temporary string and the other a named one, so SetText is tried with an
    // argument it may move from and with one it must leave as it was.
    Moved.SetText(std::string(T));
    Copied.SetText(T);
    Same(Moved.Lines, Expected, "moved " + T);
    Same(Copied.Lines, Expected, "copied " + T);
    EXPECT_EQ(Moved.Text(), Expected.Text()) << T;
  }
  TStringList Expected;
  TscScript S;
  // Both lists go through the same edits. Insert(4) on four lines appends, so an insert may use
  // the count itself as its index. After Delete(0) the lines are inserted, two, three, last; at
  // the end they are an empty one, the long one, three, last, added. One replacement is longer and
  // one shorter than the old line, so the text behind them has to move both ways.
  for (TStrings* L : {static_cast<TStrings*>(&Expected), static_cast<TStrings*>(&S.Lines)}) {
    L->SetText("one\ntwo\nthree");
    L->Insert(1, "inserted");
    L->Insert(4, "last");
    L->Delete(0);
    L->SetStrings(1, "a longer second line");
    L->SetStrings(0, "");
    L->Add("added");
  }
  Same(S.Lines, Expected, "edited");
  EXPECT_THROW(S.Lines.Strings(S.Lines.Count()), EStringListError);
  EXPECT_THROW(S.Lines.Insert(-1, "x"), EStringListError);
  EXPECT_THROW(S.Lines.Delete(S.Lines.Count()), EStringListError);
  S.Lines.Assign(&Expected);
  Same(S.Lines, Expected, "assigned");
}

// A statement keeps its position in a word; whatever a tree said comes back as it was.
TEST(ScriptCompile, StatementPositionsComeBackAsGiven) {
  // 4294967295 and 2147483647 are the largest values of 32 and 31 bits, and the texts after them
  // go one past each. 007:1 or 1:01 cannot be made again from two numbers, which would give 7:1
  // and 1:1, so such texts must come back by another way than the numbers.
  for (const char* Text : {"", "1:1", "0:0", "12:345", "4294967295:2147483647", "4294967296:1", "1:2147483648", "007:1",
                           "1:01", "line 9", ":", "1:", ":1", "-1:2", "1:2:3", "1:2 ", "12345678901:1"})
    EXPECT_EQ(TscSourcePos(Text).Text(), Text);
}

// A body of blank lines gives no statement at all, not an empty one, and a compile without errors
// leaves ErrorPosition empty.
TEST(ScriptCompile, EmptyMainBlockAndHiddenWithVariables) {
  TScriptHost H;
  ASSERT_TRUE(H.Compile("PasScript", "begin\n\nend."));
  EXPECT_EQ(H.S.MainBlock.Count(), 0);
  EXPECT_EQ(H.S.ErrorPosition, "");
}

// AddMethod reads a Pascal declaration; the handler is nullptr because nothing here calls the
// methods. The second half checks how a token's text becomes a value.
TEST(ScriptCompile, DeclarationTextsAndTokens) {
  TscScript S;
  S.AddRTTI();
  TscMethodHelper* M = S.AddMethod("function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", nullptr);
  ASSERT_EQ(M->ParamCount(), 3);
  // Band and Flags have defaults, so only Expr must be given.
  EXPECT_EQ(M->RequiredParamCount(), 1);
  EXPECT_EQ(M->Param(1)->DefaultValue.AsInteger(), 0);
  M = S.AddMethod("procedure P(var a, b: Integer; c, d: String = 'x')", nullptr);
  ASSERT_EQ(M->ParamCount(), 4);
  // var holds for the whole group a, b and ends at the semicolon, so c is no var parameter.
  EXPECT_TRUE(M->Param(0)->IsVar && M->Param(1)->IsVar && !M->Param(2)->IsVar);
  EXPECT_FALSE(M->Param(2)->Optional);  // only the last name of a group takes the default
  EXPECT_TRUE(M->Param(3)->Optional);
  // macrofunction stands in the place of function; it sets IsMacro and is no part of Name.
  M = S.AddMethod("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", nullptr);
  EXPECT_TRUE(M->IsMacro);
  EXPECT_EQ(M->Name, "IIF");

  // 4000000000 is beyond 2147483647, the largest signed 32-bit value, so the token becomes an
  // Int64.
  EXPECT_EQ(TokenToVariant("4000000000").Type(), varInt64);
  EXPECT_EQ(TokenToVariant("12").Type(), varInteger);
  EXPECT_EQ(TokenToVariant("$1F").AsInteger(), 31);
  // FormatSettings is global and is put back after the check, or the comma would reach later tests
  // in this process. A number in a script uses the point whatever the separator is, so 1.5 must
  // still be read as 1.5.
  TFormatSettings Saved = FormatSettings;
  FormatSettings.DecimalSeparator = ',';
  EXPECT_DOUBLE_EQ(TokenToVariant("1.5").AsDouble(), 1.5);
  FormatSettings = Saved;
  EXPECT_EQ(TokenToVariant("'a'").AsString(), "a");
  EXPECT_TRUE(TokenToVariant("").IsNull());
}

// The tree handler supplies lib, while the source handler offers a unit without Answer. The output
// 42 can therefore come only from the tree; with the source unit, Answer would be undeclared.
TEST(ScriptCompile, PrecompiledUnitsAndCyrillicNames) {
  TScriptHost H;
  // A host can hand over a unit as a program tree instead of source text.
  H.S.OnGetILUnit = [](TscScript*, const std::string& Name, std::string& Text) {
    if (Name == "lib")
      Text = "<?xml version=\"1.0\"?><program><const pos=\"1:1\"><ident text=\"Answer\" pos=\"1:2\"/>"
             "<expr pos=\"1:3\" pos1=\"1:4\"><number text=\"42\" pos=\"1:4\"/></expr></const></program>";
  };
  H.S.OnGetUnit = [](TscScript*, const std::string&, std::string& Text) { Text = "begin end."; };
  EXPECT_EQ(H.Run("PasScript", "uses 'lib';\nvar Счёт: Integer;\nbegin\n  Счёт := Answer;\n  Print(Счёт);\nend."), "42\n");
}
