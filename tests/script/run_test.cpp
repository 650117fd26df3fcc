// Running programs of the four languages, the system library and run-time errors.
#include <gtest/gtest.h>

#include <vector>

#include "script/sc_xml.h"
#include "script_host.h"

// The tests compile short scripts in the four languages through a TScriptHost, run them and
// compare the collected lines of Print with exact text. Where the state between the two steps or
// after a failure matters, a test calls Compile and S.Execute itself instead of Run. A compile
// error comes back from Run as a text that begins with "error", while a run-time error leaves as
// an Exception, and this difference tells the tests at which stage a script was refused. Out
// belongs to the host and grows over repeated runs, so cases that must not see one another's
// output or variables take a fresh host. Hooks such as OnRunLine are set on S before execution
// starts.
TEST(ScriptRun, PasScriptProgram) {
  TScriptHost H;
  const char* Text = R"(program Demo;
const
  Limit = 10;
var
  i, n: Integer;
  s, t: String;
  x: Extended;
  a: array[1..5] of Integer;
  m: array[0..1, 0..2] of Integer;

function Fact(k: Integer): Integer;
begin
  if k <= 1 then Result := 1 else Result := k * Fact(k - 1);
end;

procedure Swap(var p, q: Integer);
var t: Integer;
begin
  t := p; p := q; q := t;
end;

function Classify(v: Integer): String;
begin
  case v of
    0: Result := 'zero';
    1, 3..5: Result := 'small';
  else
    Result := 'other';
  end;
end;

begin
  Print(1 + 2 * 3);
  Print((1 + 2) * 3);
  Print(10 - 4 - 3);
  Print(7 / 2);
  Print(7 div 2);
  Print(-7 mod 3);
  Print(not False and True);
  Print(6 and 3);
  Print(1 shl 4);
  n := 0;
  for i := 1 to Limit do
  begin
    if i = 3 then continue;
    if i = 8 then break;
    n := n + i;
  end;
  Print(n);
  Print(i);
  n := 0;
  for i := 5 downto 1 do n := n * 10 + i;
  Print(n);
  i := 0;
  while True do begin i := i + 1; if i >= 4 then break; end;
  Print(i);
  repeat i := i - 1 until i = 0;
  Print(i);
  Print(Fact(10));
  i := 1; n := 2;
  Swap(i, n);
  Print(IntToStr(i) + ',' + IntToStr(n));
  s := 'Привет, мир';
  Print(Length(s));
  Print(s[1] + s[9]);
  s[1] := 'п';
  Print(s);
  Print(Copy(s, 9, 3));
  Print(Pos('мир', s));
  Print(UpperCase(s));
  for i := 1 to 5 do a[i] := i * i;
  Print(a[3] + a[5]);
  m[1, 2] := 7;
  Print(m[1, 2]);
  Print(4 in [1, 3..5]);
  Print(2 in [1, 3..5]);
  Print(Classify(0) + Classify(4) + Classify(9));
  try
    i := StrToInt('x1');
    Print('not reached');
  except
    Print('caught: ' + ExceptionMessage);
  end;
  try
    Print('body');
  finally
    Print('finally');
  end;
  x := 0;
  for i := 1 to 4 do x := x + (i * 0.5 + 3) / 2;
  Print(x);
end.)";
  // The first loop skips 3 and breaks at 8, so n = 1+2+4+5+6+7 = 25 and i keeps 8 after the break.
  // Indexes and lengths of texts count characters, not UTF-8 bytes: the Cyrillic greeting has
  // length 11, and its third word starts at 9. The final sum is (3.5 + 4 + 4.5 + 5) / 2 = 8.5,
  // which would differ if the loop variable were divided as an integer.
  EXPECT_EQ(H.Run("PasScript", Text),
            "7\n9\n3\n3.5\n3\n-1\nTrue\n2\n16\n25\n8\n54321\n4\n0\n3628800\n2,1\n11\nПм\nпривет, мир\nмир\n9\nПРИВЕТ, МИР\n34\n7\n"
            "True\nFalse\nzerosmallother\ncaught: 'x1' is not a valid integer value\nbody\nfinally\n8.5\n");
}

// The C-like language shares the run-time rules of the Pascal one: texts are indexed from 1 and a
// logical result prints as True. A matching case does not fall through into the next one, so the
// switch on 6 prints "six" without "other" although there is no break.
TEST(ScriptRun, CppScriptProgram) {
  TScriptHost H;
  const char* Text = R"(#define LIMIT 10
int fact(int k) { if (k <= 1) return 1; return k * fact(k - 1); }
void twice(int &v) { v *= 2; }
{
  int i, n = 0;
  for (i = 1; i <= LIMIT; i++) { if (i == 5) continue; if (i == 9) break; n += i; }
  Print(n);
  Print(fact(6));
  int a = 3;
  twice(a);
  Print(a);
  string s = "Ёж\x41\n";
  Print(Length(s));
  Print(s[1]);
  switch (a) { case 1: Print("one"); case 6: Print("six"); default: Print("other"); }
  i = 0;
  do { i++; } while (i < 5);
  Print(i);
  while (i > 0) i -= 2;
  Print(i);
  try { RaiseException("boom"); } except { Print(ExceptionMessage); }
  try { i = 1; } finally { Print("done"); }
  Print(7 % 3 + (1 << 3));
  Print((a == 6) && (n != 0));
  Print(1 + 2 * 3 - 4 / 2);
}
)";
  // The loop adds 1 to 8 without 5, which is 36 - 5 = 31. The text has 4 characters because the
  // hexadecimal escape and the line end count as one each. Counting down by 2 from 5 passes 3 and
  // 1 and leaves -1, and 7 % 3 + (1 << 3) is 1 + 8 = 9.
  EXPECT_EQ(H.Run("CppScript", Text), "31\n720\n6\n4\nЁ\nsix\n5\n-1\nboom\ndone\n9\nTrue\n5\n");
}

// Line ends matter in this language, so the script is written line by line with explicit \n. The
// name "remainder" is there because it begins with the comment word REM and still has to be read
// as a variable. The trailing underscore joins two lines into x = 1 + 2.
TEST(ScriptRun, BasScriptProgram) {
  TScriptHost H;
  const char* Text = "Function Fact(k)\n"
                     "  If k <= 1 Then\n"
                     "    Return 1\n"
                     "  End If\n"
                     "  Return k * Fact(k - 1)\n"
                     "End Function\n"
                     "Sub AddTo(ByRef t, v)\n"
                     "  t = t + v\n"
                     "End Sub\n"
                     "Dim a[3] As Integer\n"
                     "n = 0\n"
                     "For i = 10 To 1 Step -2\n"
                     "  n = n + i\n"
                     "Next\n"
                     "Print(n)\n"
                     "remainder = 7 ' a comment\n"
                     "REM a whole-line comment\n"
                     "Print(remainder)\n"
                     "Print(Fact(5))\n"
                     "s = \"Мир\" & \"!\"\n"
                     "Print(s)\n"
                     "Select Case n\n"
                     "Case 1: Print(\"one\")\n"
                     "Case 30: Print(\"thirty\")\n"
                     "Case Else: Print(\"else\")\n"
                     "End Select\n"
                     "If n > 100 Then Print(\"big\")\n"
                     "If n = 1 Then\n"
                     "  Print(\"a\")\n"
                     "ElseIf n = 30 Then\n"
                     "  Print(\"b\")\n"
                     "Else\n"
                     "  Print(\"c\")\n"
                     "End If\n"
                     "x = 1 + _\n"
                     "  2\n"
                     "Print(x)\n"
                     "AddTo(x, 4)\n"
                     "AddTo(x, 1)\n"
                     "Print(x)\n"
                     "a[2] = 5\n"
                     "Print(a[2] * 2)\n"
                     "i = 0\n"
                     "Do\n"
                     "  i = i + 1\n"
                     "Loop While i < 3\n"
                     "While i > 0\n"
                     "  i = i - 1\n"
                     "Wend\n"
                     "Print(i)\n"
                     "Try\n"
                     "  y = 1 \\ 0\n"
                     "Catch\n"
                     "  Print(ExceptionMessage)\n"
                     "End Try\n"
                     "Print((7 Mod 4 = 3) And Not False)\n";
  // The downward loop gives 10+8+6+4+2 = 30, which then selects both "thirty" and the ElseIf
  // branch. AddTo changes x through its ByRef parameter twice, 3 + 4 + 1 = 8, so a second call has
  // to start from the value the first one wrote back.
  EXPECT_EQ(H.Run("BasScript", Text), "30\n7\n120\nМир!\nthirty\nb\n3\n8\n10\n0\nDivision by zero\nTrue\n");
}

// Names such as i, x and undeclared are assigned without var, which this language accepts. The
// parameter marked with & writes back to the caller's variable, as addTo(n, 10) shows by turning
// 13 into 23.
TEST(ScriptRun, JsScriptProgram) {
  TScriptHost H;
  const char* Text = R"(function fact(k) { if (k <= 1) return 1; return k * fact(k - 1); }
function addTo(&v, d) { v += d; }
var n = 0, s = "абв";
for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 6) break; n = n + i; }
Print(n);
Print(fact(5));
Print(s[2] + IntToStr(Length(s)));
addTo(n, 10);
Print(n);
switch (n) { case 23: Print("twenty-three"); default: Print("other"); }
do n = n - 10; while (n > 0);
Print(n);
try { x = 1 / 0; } except { Print(ExceptionClassName); }
undeclared = 5;
Print(undeclared * 2);
)";
  // The loop adds 0+1+3+4+5 = 13. The do loop tests after its pass, so n goes 23, 13, 3, -7.
  // Dividing by zero with / raises EZeroDivide, and the handler reads the class name of the
  // exception rather than its message.
  EXPECT_EQ(H.Run("JsScript", Text), "13\n120\nб3\n23\ntwenty-three\n-7\nEZeroDivide\n10\n");
}

TEST(ScriptRun, SystemLibrary) {
  // Expr is one Pascal expression and Expected is the text Print makes of its value, without the
  // line end. The results therefore also pin how a value turns into text: a real number without a
  // fraction prints as "2", and a logical value as "True".
  struct TCase {
    const char* Expr;
    const char* Expected;
  } Cases[] = {
      {"BoolToStr(True)", "-1"},
      {"StrToBool('True')", "True"},
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Int(2.7)", "2"},
      {"Trunc(-2.7)", "-2"},
      {"Frac(2.5)", "0.5"},
      {"NameCase('aNNA mARIA')", "Anna Maria"},
      {"Length(12345)", "5"},
      {"Length(VarArrayCreate([0, 9], varVariant))", "10"},
      {"Format('%d-%s', [1, 'x'])", "1-x"},
      {"Format('%.2f', [2.5])", "2.50"},
      {"DaysInMonth(2000, 2)", "29"},
      {"DaysInMonth(1900, 2)", "28"},
      {"IsLeapYear(2024)", "True"},
      {"ValidInt('12a')", "False"},
      {"ValidInt('12')", "True"},
      {"ValidFloat('1.5')", "True"},
      {"Chr(198) + IntToStr(Ord('Ж'))", "Ж198"},  // Windows-1251 codes
      {"IntToStr(Ord('Я')) + Chr(223) + IntToStr(Ord(Chr(200)))", "223Я200"},
      {"Ord('A') + Ord(Chr(255))", "320"},
      {"Trim('  a b  ')", "a b"},
      {"LowerCase('AБВ')", "aбв"},
      {"CompareText('abc', 'ABD') < 0", "True"},
      {"Copy('abcdef', 3, 100)", "cdef"},
      {"Pos('z', 'abc')", "0"},
      {"FormatFloat('0.00', 3.14159)", "3.14"},
      {"FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29))", "2024-02-29"},
      {"DayOfWeek(EncodeDate(2024, 2, 29))", "5"},
      {"Sqrt(16) + Abs(-2)", "6"},
      {"ExtractFilePath('/a/b/c.txt')", "/a/b/"},
      {"VarType('x')", "256"},
      {"VarToStr(Null) + 'z'", "z"},
      {"Pi > 3.14", "True"},
  };
  // Rounding goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Ord and Chr use one-byte
  // Windows-1251 codes although the texts are UTF-8, which is why 65 + 255 makes 320. DayOfWeek
  // counts from Sunday as 1, so a Thursday gives 5.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expr);
    TScriptHost H;
    // The expression is pasted into a whole program, so a mistake in a new entry shows up as an
    // "error ..." text in the comparison and not as a crash.
    EXPECT_EQ(H.Run("PasScript", std::string("begin Print(") + C.Expr + "); end."), std::string(C.Expected) + "\n");
  }
}

TEST(ScriptRun, VarArgumentsOfTheSystemLibrary) {
  TScriptHost H;
  // Inc and Dec must write through to y and m: 2024 + 1 + 10 = 2035 and 2 - 1 = 1 add up to 2036.
  // SetLength pads 'abc' to 5 characters, Delete takes out the b, and Insert at 1 puts XY in
  // front. Trim hides the padding, so its length is checked separately before.
  EXPECT_EQ(H.Run("PasScript",
                  "var y, m, d: Integer; s: String; v: Variant;\n"
                  "begin\n"
                  "  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);\n"
                  "  Print(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d));\n"
                  "  s := 'abc'; SetLength(s, 5); Print(Length(s));\n"
                  "  Delete(s, 2, 1); Insert('XY', s, 1); Print(Trim(s));\n"
                  "  Inc(y); Inc(y, 10); Dec(m); Print(y + m);\n"
                  "  v := VarArrayCreate([0, 2], varVariant); SetLength(v, 5); Print(Length(v));\n"
                  "end."),
            "2024-2-29\n5\nXYac\n2036\n5\n");
}

TEST(ScriptRun, RunTimeErrorsStopTheScriptWithTheirMessage) {
  // Body is a statement placed between two Print calls, and it may use the variables i, s, v and a
  // declared around it. Message needs to be just a part of the error's text, which keeps entries
  // short where the full wording has more in it.
  struct TCase {
    const char* Body;
    const char* Message;
  } Cases[] = {
      {"i := 1 div 0", "Division by zero"},
      {"i := StrToInt('abc')", "'abc' is not a valid integer value"},
      {"RaiseException('custom failure')", "custom failure"},
      {"s := 'abc'; s := s[4]", "Range check error"},
      {"a[7] := 1", "out of bounds"},
      {"v := 'x'; i := v", "Could not convert variant of type (String) into type (Integer)"},
      {"i := DaysInMonth(2020, 13)", "month"},
      {"i := Ord('')", "Ord of an empty text"},
      // no OLE automation on this platform: the script ends at the call, with this message
      {"v := CreateOleObject('Word.Application'); v.Visible := True",
       "OLE automation is not supported on this platform"},
      {"i := Trunc(1e300)", "'1E300' is outside the range of integers"},
      {"i := Round(Exp(1000))", "'INF' is outside the range of integers"},
      {"s := DateToStr(1e300)", "'1E300' is not a valid date and time"},
      {"s := DateToStr(-1e300)", "'-1E300' is not a valid date and time"},
      {"DecodeDate(-1e300, i, i, i)", "'-1E300' is not a valid date and time"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TScriptHost H;
    // Compilation has to succeed first, otherwise the case would show a compile error and say
    // nothing about run time. A failed ASSERT leaves the whole test, so later entries are not
    // tried after it.
    ASSERT_TRUE(H.Compile("PasScript", std::string("var i: Integer; s: String; v: Variant; a: array[0..2] of Integer;\n"
                                                   "begin\n  Print('before');\n  ") +
                                           C.Body + ";\n  Print('after');\nend."))
        << H.S.ErrorText;
    try {
      // Execute is expected to throw. If it returns, ADD_FAILURE reports the case, since the catch
      // block with its check of the message would be skipped silently.
      H.S.Execute();
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(C.Message), std::string::npos) << E.Message();
    }
    // "before" without "after" shows that the statements ahead of the failing one took effect and
    // that nothing behind it ran.
    EXPECT_EQ(H.Out, "before\n");
    // The Running flag has to be cleared on the way out of an exception too, not just at a normal
    // end, or the script would still look busy to its owner.
    EXPECT_FALSE(H.S.Running);
  }
}

TEST(ScriptRun, BasicForWithZeroStepIsRefusedInsteadOfLoopingForever) {
  TScriptHost H;
  ASSERT_TRUE(H.Compile("BasScript", "For i = 1 To 3 Step 0\n  Print(i)\nNext\n"));
  // The script compiles, as the step is judged when the loop starts. The empty output that follows
  // shows the refusal comes before the first pass, so the body does not run even once.
  EXPECT_THROW(H.S.Execute(), Exception);
  EXPECT_EQ(H.Out, "");
  TScriptHost H2;
  // A negative step is still valid and counts down to the last value that is not below the bound:
  // from 10 by -2 this is 2, as 0 would lie past 1.
  EXPECT_EQ(H2.Run("BasScript", "For i = 10 To 1 Step -2\n  Print(i)\nNext\n"), "10\n8\n6\n4\n2\n");
}

TEST(ScriptRun, ForLoopEdges) {
  TScriptHost H;
  // A loop with no passes leaves its variable alone, so i keeps 42 and n stays 0. Equal bounds
  // give exactly one pass, also with downto. After a full run the variable holds the last value
  // used, 3, and not one step further as a C loop would leave it.
  EXPECT_EQ(H.Run("PasScript",
                  "var i, n: Integer;\nbegin\n  i := 42; n := 0;\n"
                  "  for i := 5 to 1 do n := n + 1;\n  Print(IntToStr(i) + ' ' + IntToStr(n));\n"
                  "  for i := 1 downto 1 do n := n + 1;\n  Print(n);\n"
                  "  for i := 1 to 3 do ;\n  Print(i);\nend."),
            "42 0\n1\n3\n");
}

TEST(ScriptRun, TerminateStopsARunningLoop) {
  TScriptHost H;
  int Lines = 0;
  // The hook runs on the script's own path of execution, so it can end an endless loop from
  // inside. Comparing with == calls Terminate once, at the 50th notification.
  H.S.OnRunLine = [&](TscScope* Sender, const std::string&, const std::string&) {
    if (++Lines == 50) H.S.Terminate();
  };
  ASSERT_TRUE(H.Compile("PasScript", "var i: Integer;\nbegin\n  while True do i := i + 1;\n  Print('after');\nend."));
  // Terminate is a normal return and not an error: Execute comes back without an exception, and
  // the statement after the loop is not run.
  H.S.Execute();
  EXPECT_EQ(H.Out, "");
  // One notification beyond the 50th is tolerated here, because the loop has a body statement of
  // its own that may still be announced.
  EXPECT_LE(Lines, 51);
}

// A loop whose passes notify nothing gave OnRunLine no chance: "while True do ;" in a user's
// report script froze the program. Such a pass now notifies the loop's own line.
TEST(ScriptRun, TerminateStopsALoopWhosePassesNotifyNothing) {
  struct Case {
    const char* Lang;
    const char* Text;
  };
  // The entries cover while, repeat, for and do loops whose bodies are empty or hold just a
  // continue. The for loops are finite but run for billions of passes, so without the hook the
  // test would seem to hang instead of failing.
  const Case Cases[] = {
      {"PasScript", "begin\n  while True do ;\n  Print('after');\nend."},
      {"PasScript", "begin\n  while True do continue;\n  Print('after');\nend."},
      {"PasScript", "begin\n  repeat until False;\n  Print('after');\nend."},
      {"PasScript", "var i: Integer;\nbegin\n  for i := -2147483647 to 2147483647 do ;\n  Print('after');\nend."},
      {"CppScript", "{\n  while (true) {}\n  Print(\"after\");\n}"},
      {"BasScript", "Dim i\nFor i = 1 To 2000000000\nNext\nPrint(\"after\")\n"},
      {"BasScript", "While True\nWend\nPrint(\"after\")\n"},
      {"JsScript", "do {} while (1 > 0);\nPrint(\"after\");\n"},
  };
  for (const Case& C : Cases) {
    TScriptHost H;
    int Lines = 0;
    H.S.OnRunLine = [&](TscScope*, const std::string&, const std::string&) {
      if (++Lines == 50) H.S.Terminate();
    };
    ASSERT_TRUE(H.Compile(C.Lang, C.Text)) << C.Text << ": " << H.S.ErrorText;
    H.S.Execute();
    EXPECT_EQ(H.Out, "") << C.Text;
    // The count is exact: once Terminate has been called at 50, no further line may be notified,
    // neither by the loop nor by the Print behind it.
    EXPECT_EQ(Lines, 50) << C.Text;
  }
}

// Passes that notify lines of their own add nothing; a silent pass adds the loop's line before
// the pass that follows it, never after the last one.
TEST(ScriptRun, LoopsNotifyTheirLineOnlyBeforeAPassAfterASilentOne) {
  TScriptHost H;
  std::vector<std::string> Seen;
  // The third argument is the position of the notified line as text, so recording it tells the
  // loop's own line from the line of its body.
  H.S.OnRunLine = [&](TscScope*, const std::string&, const std::string& Pos) { Seen.push_back(Pos); };
  ASSERT_TRUE(H.Compile("PasScript",
                        "var i, n: Integer;\nbegin\n  for i := 1 to 3 do n := n + 1;\n  for i := 1 to 3 do ;\nend."));
  H.S.Execute();
  // The first loop gives 1 notification for itself and 3 for its body. The second gives 1 for
  // itself and 2 more, ahead of its second and third pass, which makes 4 + 3 = 7. The size is
  // asserted because the checks below index up to 6.
  ASSERT_EQ(Seen.size(), 7u);
  // Entries 1 to 3 come from the body of the first loop, so they differ from the loop's own
  // position in entry 0. Entries 4 to 6 all repeat the position of the second loop.
  for (size_t k = 1; k < 4; ++k) EXPECT_NE(Seen[k], Seen[0]) << k;
  for (size_t k = 4; k < 7; ++k) EXPECT_EQ(Seen[k], Seen[4]) << k;
}

TEST(ScriptRun, StrayBreakDoesNotStopTheNextRun) {
  TScriptHost H;
  // A break outside a loop compiles and ends the main program at that point, so 2 is not printed.
  ASSERT_TRUE(H.Compile("PasScript", "begin\n  Print(1);\n  break;\n  Print(2);\nend."));
  H.S.Execute();
  // The same compiled script is run again without a new Compile. If the pending break outlived the
  // first run, the second would stop before its first statement. Out keeps the lines of both runs,
  // hence "1" twice.
  H.S.Execute();
  EXPECT_EQ(H.Out, "1\n1\n");
}

TEST(ScriptRun, TryFinallyKeepsControlFlow) {
  TScriptHost H;
  // In P the exit waits until the whole finally part has run, both f1 and f2, and then still
  // leaves the procedure, so 'after' is missing. In Q an exit inside finally works as well. The
  // break at i = 2 lets g2 and h print before the loop ends, and i stays 2.
  EXPECT_EQ(H.Run("PasScript",
                  "var i: Integer;\n"
                  "procedure P;\nbegin\n  try\n    Print('body');\n    exit;\n    Print('no');\n  finally\n    Print('f1');\n    Print('f2');\n  end;\n  Print('after');\nend;\n"
                  "procedure Q;\nbegin\n  try\n    Print('q');\n  finally\n    exit;\n  end;\n  Print('not after an exit in finally');\nend;\n"
                  "begin\n  P;\n  Q;\n  for i := 1 to 3 do\n    try\n      if i = 2 then break;\n    finally\n      Print('g' + IntToStr(i));\n      Print('h');\n    end;\n"
                  "  Print(i);\nend."),
            "body\nf1\nf2\nq\ng1\nh\ng2\nh\n2\n");
}

TEST(ScriptRun, RecursionRestoresLocalsAndKeepsVarWriteBack) {
  TScriptHost H;
  // Count passes its own local as the var argument of the nested call, which has a variable of the
  // same name. The caller's locals must be restored first and the result written into them
  // afterwards: 0, 1, 3, 6, 10. With the order reversed each level would add to 0, and Count(4, t)
  // would give 4.
  EXPECT_EQ(H.Run("PasScript",
                  "function Fib(n: Integer): Integer;\nbegin\n"
                  "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\nend;\n"
                  "procedure Count(n: Integer; var total: Integer);\nvar local: Integer;\nbegin\n"
                  "  local := 0;\n  if n > 0 then Count(n - 1, local);\n  total := local + n;\nend;\n"
                  "var t: Integer;\nbegin\n  Print(Fib(15));\n  Count(4, t);\n  Print(t);\nend."),
            "610\n10\n");
}

TEST(ScriptRun, EmptyCaseSelectorClaimsItsValues) {
  TScriptHost H;
  // The branch for 1 has no statement, yet it counts as the match, so else must not run for it.
  // Just x = 2 reaches else.
  EXPECT_EQ(H.Run("PasScript",
                  "var x: Integer;\nbegin\n  for x := 1 to 2 do\n    case x of\n      1: ;\n    else\n      Print('else ' + IntToStr(x));\n    end;\nend."),
            "else 2\n");
}

TEST(ScriptRun, FormatKeepsLongTexts) {
  TScriptHost H;
  // 300 characters plus the exclamation mark make 301, so the formatted text may not be cut to
  // some fixed buffer length.
  EXPECT_EQ(H.Run("PasScript", "var s: String; i: Integer;\nbegin\n  for i := 1 to 300 do s := s + 'x';\n"
                               "  Print(Length(Format('%s!', [s])));\nend."),
            "301\n");
}

TEST(ScriptRun, FunctionWithoutResultGivesTheKindsEmptyValue) {
  TScriptHost H;
  // A function that does not set Result returns 0 for Integer and an empty text for String. For
  // Variant it returns a value of type code 0, the empty variant, and not Null, whose code is 1.
  EXPECT_EQ(H.Run("PasScript", "function A: Integer; begin end;\nfunction B: String; begin end;\n"
                               "function C: Variant; begin end;\n"
                               "begin Print(A); Print('[' + B + ']'); Print(VarType(C)); end."),
            "0\n[]\n0\n");
}

TEST(ScriptRun, DefaultParametersAreFilledIn) {
  TScriptHost H;
  // The missing third argument takes its default, 1*100 + 2*10 + 7 = 127, and a given one replaces
  // it, which makes 123. A global variable may also carry a starting value.
  EXPECT_EQ(H.Run("PasScript", "function F(a, b: Integer; c: Integer = 7): Integer;\nbegin Result := a * 100 + b * 10 + c; end;\n"
                               "var i: Integer = 5;\nbegin Print(F(1, 2)); Print(F(1, 2, 3)); Print(i); end."),
            "127\n123\n5\n");
}

TEST(ScriptRun, RunawayNestingIsAnErrorNotACrash) {
  TScriptHost H;
  ASSERT_TRUE(H.Compile("PasScript", "function F(n: Integer): Integer; begin Result := F(n + 1); end;\nbegin Print(F(0)); end."));
  // The recursion has no end condition, so the interpreter must stop it by its own limit before
  // the native stack is used up. The error arrives as an ordinary Exception with the process
  // intact.
  try {
    H.S.Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_NE(E.Message().find("Stack overflow"), std::string::npos);
  }
  // Deep but finite recursion still works.
  TScriptHost H1;
  EXPECT_EQ(H1.Run("PasScript", "function G(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := 1 + G(n - 1); end;\n"
                               "begin Print(G(300)); end."),
            "300\n");

  // Nesting in the source is limited as well, because the failure has to come from Compile with
  // its own message. 3000 parentheses are refused, while the 60 tried below must still pass.
  std::string Deep = "begin Print(" + std::string(3000, '(') + "1" + std::string(3000, ')') + "); end.";
  TScriptHost H2;
  EXPECT_FALSE(H2.Compile("PasScript", Deep));
  EXPECT_EQ(H2.S.ErrorText, "Program nested too deeply");

  TScriptHost H5;
  EXPECT_EQ(H5.Run("PasScript", "begin Print(" + std::string(60, '(') + "7" + std::string(60, ')') + "); end."), "7\n");

  // A long flat sum is a different limit from deep nesting and has its own message. 3000 additions
  // are too many, and 1000 are accepted and give 1 + 1000 = 1001.
  std::string Long = "begin Print(1";
  for (int I = 0; I < 3000; ++I) Long += " + 1";
  Long += "); end.";
  TScriptHost H3;
  EXPECT_FALSE(H3.Compile("PasScript", Long));
  EXPECT_EQ(H3.S.ErrorText, "Expression too complex");
  std::string Fine = "begin Print(1";
  for (int I = 0; I < 1000; ++I) Fine += " + 1";
  TScriptHost H4;
  EXPECT_EQ(H4.Run("PasScript", Fine + "); end."), "1001\n");

  // The XML reader gets the same treatment with 100000 opening signs and then 5000 nested
  // elements. Both texts must end in an Exception instead of a crash.
  TscXMLDocument D;
  EXPECT_THROW(D.LoadFromString("<?xml?>" + std::string(100000, '<') ), Exception);
  std::string Nested = "<?xml?>";
  for (int I = 0; I < 5000; ++I) Nested += "<a>";
  EXPECT_THROW(D.LoadFromString(Nested), Exception);
}

// Each running call of a recursion keeps its locals aside, and a nested call that writes to a
// large local array copies it. The locals kept aside count at their full size (whether a frame
// writes or not), and a recursion whose frames would hold more than 256 MB ends with an error:
// here after 16 frames of 16,000,000 bytes, instead of copying the array into each of 600.
TEST(ScriptRun, RecursionWithLargeLocalArraysIsBounded) {
  TScriptHost H;
  ASSERT_TRUE(H.Compile("CppScript",
                        "int depth = 0;\n"
                        "void f(int n) { int a[1000000]; depth = depth + 1; if (n > 0) f(n - 1); }\n"
                        "{ f(40); }"))
      << H.S.ErrorText;
  try {
    H.S.Execute();
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Stack overflow: the local variables of nested calls hold more than 256 MB");
  }
  // An array of 1,000,000 elements takes 16,000,000 bytes. 16 frames hold 256,000,000 bytes, below
  // the bound of 268,435,456, and a 17th would bring it to 272,000,000. So the 17th call still
  // raises depth, and its own nested call fails.
  EXPECT_EQ(H.S.Find("depth")->Value.AsInteger(), 17);
  // A recursion whose frames stay within the bound runs, each frame with its own values.
  TScriptHost Small;
  // Here 500 outer frames of 16,000 bytes come to about 8 MB. Every level writes its own n into
  // a[0] before going deeper, so the outermost call returns 500 only if its array survived all the
  // nested ones.
  EXPECT_EQ(Small.Run("CppScript",
                      "int f(int n) { int a[1000]; a[0] = n; if (n > 0) f(n - 1); return a[0]; }\n"
                      "{ Print(f(500)); }"),
            "500\n");
}

// The parser refuses the operator past the limit where it reads it: the text after it is never
// read, so a syntax error further on is not what is reported (a megabyte-long sum is refused as
// quickly as this one).
TEST(ScriptRun, LongExpressionIsRefusedAtItsOperatorPastTheLimit) {
  // This builds 2001 plus signs, one more than is accepted. The suffixes begin with " 1", so the
  // text after the sum is a syntax error that would be reported if the parser read that far.
  std::string Terms = "1";
  for (int I = 0; I < 2001; ++I) Terms += "+1";
  const struct {
    const char* Lang;
    std::string Prefix, Suffix;
  } Cases[] = {
      {"PasScript", "begin Print(", " 1); end."},
      {"CppScript", "{ Print(", " 1); }"},
      {"BasScript", "Print(", " 1)\r\n"},
      {"JsScript", "Print(", " 1);"},
  };
  for (const auto& C : Cases) {
    TScriptHost H;
    // The column is the one just after the 2001st plus sign: the prefix, the first digit and 2001
    // pairs of characters. For the Pascal prefix of 12 characters this is 12 + 1 + 4002 = 4015.
    EXPECT_EQ(H.Run(C.Lang, C.Prefix + Terms + C.Suffix),
              "error 1:" + std::to_string(C.Prefix.size() + 1 + 2 * 2001) + ": Expression too complex")
        << C.Lang;
  }
  // Parentheses belong to the expression around them and count with it; each argument of a call
  // is an expression of its own.
  std::string Grouped = "begin Print(1";
  // A group is 6 characters long and has two plus signs. The error stands just after the plus that
  // opens group 501, at column 13 + 3000 + 2 = 3015. Only 1000 plus signs come before that one, so
  // a group uses up more of the limit than its two operators.
  for (int I = 0; I < 501; ++I) Grouped += "+(1+1)";
  TScriptHost G;
  EXPECT_EQ(G.Run("PasScript", Grouped + "); end."),
            "error 1:" + std::to_string(13 + 6 * 500 + 2) + ": Expression too complex");
  std::string Half = "1";
  for (int I = 0; I < 1500; ++I) Half += "+1";
  TScriptHost A;
  // The four arguments have about 6000 additions together but at most 1501 each, so the program
  // passes only if they are counted apart. Half is 1501, which makes the result (1501 - 1501) +
  // (1502 - 1501) = 1.
  EXPECT_EQ(A.Run("PasScript",
                  "function F(a, b: Integer): Integer; begin Result := a - b; end;\n"
                  "begin Print(F(" +
                      Half + ", " + Half + ") + F(1 + " + Half + ", " + Half + ")); end."),
            "1\n");
}

TEST(ScriptRun, LazyBooleansAndScopesOfUndeclaredNames) {
  TScriptHost H;
  // Touch leaves a trace in Out when it is called, which makes the evaluation of an operand
  // visible. It is added before Run so that the compiler finds the name.
  H.S.AddMethod("function Touch: Boolean", [&H](TObject*, const TscClassRef*, const std::string&, TscMethodHelper*) {
    H.Out += "touched\n";
    return Variant(true);
  });
  // The right side is skipped once the left decides the result, so "touched" appears just for True
  // and Touch. Between integers the same word works on bits and needs both sides: 6 and 3 is 2.
  EXPECT_EQ(H.Run("PasScript", "begin Print(False and Touch); Print(True or Touch); Print(6 and 3); Print(True and Touch); end."),
            "False\nTrue\n2\ntouched\nTrue\n");
  // Without declarations, a name first assigned inside a function lives in the main script.
  TScriptHost J;
  // The function assigns z and the main script reads it after the call, which works only if the
  // variable outlives the function. FindLocal on the script then confirms where it was made.
  EXPECT_EQ(J.Run("JsScript", "function f() { z = 5; }\nf();\nPrint(z + 1);\n"), "6\n");
  ASSERT_NE(J.S.FindLocal("z"), nullptr);
}

TEST(ScriptRun, NestedWithStatementsGetTheirOwnHiddenVariables) {
  TScriptHost H;
  // Add names no object, so it belongs to the innermost with, K. The total of 1 alone would not
  // tell which list received the text, but it does show that it was added once.
  ASSERT_TRUE(H.Compile("PasScript",
                        "var L, K: TStringList;\nbegin\n  L := TStringList.Create; K := TStringList.Create;\n"
                        "  with L do with K do Add('k');\n  Print(K.Count + L.Count);\n  K.Free; L.Free;\nend."))
      << H.S.ErrorText;
  // The hidden variables exist after Compile, before anything has run. Two distinct names are
  // needed, since a shared one would let the inner with overwrite the object of the outer.
  EXPECT_NE(H.S.FindLocal("_WithList_0"), nullptr);
  EXPECT_NE(H.S.FindLocal("_WithList_1"), nullptr);
  H.S.Execute();
  EXPECT_EQ(H.Out, "1\n");
}

// Arrays of strings are arrays to Length and SetLength in every language that declares them.
TEST(ScriptRun, LengthAndSetLengthOfArraysOfStrings) {
  struct TCase {
    const char* Lang;
    const char* Text;
    const char* Out;
  };
  const TCase Cases[] = {
      {"PasScript",
       "var b: array[1..3] of String; n: array[1..3] of Integer;\n"
       "begin Print(Length(b)); b[2] := 'x'; SetLength(b, 5); Print(Length(b)); Print(b[2]); SetLength(n, 2); "
       "Print(Length(n)); end.",
       // The high bound becomes L - 1 whatever the low bound: 1..4 and 1..1.
       "3\n4\nx\n1\n"},
      {"CppScript", "{ string b[3]; Print(Length(b)); }", "3\n"},
      {"BasScript", "Dim b[3] As String\nPrint(Length(b))\n", "3\n"},
  };
  for (const TCase& C : Cases) {
    TScriptHost H;
    EXPECT_EQ(H.Run(C.Lang, C.Text), C.Out) << C.Lang;
  }
}

TEST(ScriptRun, ArraysStartEmptyAndVarArrayCreateKeepsItsElementType) {
  TScriptHost H;
  // Elements of a declared array start as the empty variant, code 0, even when the declared type
  // is Integer or String. VarArrayCreate fills by its type code instead: 3 for integers, so v[1] +
  // 1 is 1, and 256 for strings, while varVariant leaves the elements empty.
  EXPECT_EQ(H.Run("PasScript", "var a: array[1..3] of Integer; s: array[0..1] of String; v: Variant;\n"
                               "begin Print(VarType(a[1])); Print(VarType(s[0]));\n"
                               "  v := VarArrayCreate([0, 2], varInteger); Print(VarType(v[0])); Print(v[1] + 1);\n"
                               "  v := VarArrayCreate([0, 1], varString); Print(VarType(v[1]));\n"
                               "  v := VarArrayCreate([0, 1], varVariant); Print(VarType(v[1])); end."),
            "0\n0\n3\n1\n256\n0\n");
  TScriptHost Bad;
  // An unknown element type is an error when the call runs, so it comes as an exception and not as
  // the text of a compile error.
  EXPECT_THROW(Bad.Run("PasScript", "var v: Variant; begin v := VarArrayCreate([0, 1], 999); end."), Exception);
}

TEST(ScriptRun, ProceduresAreNoValues) {
  TScriptHost H;
  // rfind with start 0 returns 0 only if the text begins with the given words, so the rest of the
  // message is left open. Column 7 is the variable being assigned, not the procedure to the right
  // of it.
  EXPECT_EQ(H.Run("PasScript", "var i: Integer;\nbegin i := Randomize; end.").rfind("error 2:7: Incompatible types", 0), 0u);
  TScriptHost F;
  EXPECT_EQ(F.Run("PasScript", "var i: Integer;\nbegin i := Length('ab'); Print(i); end."), "2\n");
}

// A line that cannot start a statement is an error where it stands, never a quiet end of
// the program; blanks and comments after the program are fine.
TEST(ScriptRun, TextLeftAfterTheProgramIsACompileError) {
  struct TCase {
    const char* Lang;
    const char* Text;
    const char* Out;
  };
  // In the failing entries the first Print is valid, yet "1" is missing from the output, because
  // nothing runs when compilation fails. An unclosed comment or string is reported at its opening
  // character. Pascal differs: its program is over at the final "end.", and what follows is
  // ignored.
  const TCase Cases[] = {
      {"JsScript", "Print(1);\n)\nPrint(2);\n", "error 2:1: Statement expected"},
      {"JsScript", "Print(1);\n/* never closed\nPrint(2);\n", "error 2:1: Statement expected"},
      {"JsScript", "Print(1);\n// a comment\n/* another */\n", "1\n"},
      {"BasScript", "Print(1)\n)\nPrint(2)\n", "error 2:1: Statement expected"},
      {"BasScript", "Print(1)\n\"open\nPrint(2)\n", "error 2:1: Statement expected"},
      {"BasScript", "Print(1)\n' a comment\n\n", "1\n"},
      {"CppScript", "{ Print(1); }\n)", "error 2:1: Statement expected"},
      {"PasScript", "begin Print(1); end. text after the final end is not read", "1\n"},
  };
  for (const TCase& C : Cases) {
    TScriptHost H;
    EXPECT_EQ(H.Run(C.Lang, C.Text), C.Out) << C.Lang << ": " << C.Text;
  }
}

// A script's texts and arrays are bounded: asking for more stops the script with a run-time error
// (a declared array, with a compile error) before the memory is taken; the largest of each is made.
TEST(ScriptRun, TextsAndArraysPastTheBoundAreAnErrorNotAnAbort) {
  // The bounds are 2^24 bytes and 2^22 elements. Doubling 'ab' reaches 2^24 after 23 rounds, so
  // the 24th of the 40 is refused. SetLength(a, 4194306) on an array from 1 makes the high bound
  // 4194305, one element too many. The full integer range has 2^32 elements, a count that would
  // wrap to 0 in 32 bits.
  const std::string Text = "Out of memory: a script may make no text of more than 16777216 bytes";
  const std::string Array = "Out of memory: a script may make no array of more than 4194304 elements";
  struct TCase {
    const char* Lang;
    std::string Body;
    std::string Result;  // the output, or the error's message
  } Cases[] = {
      {"PasScript", "var s: String; i: Integer;\nbegin s := 'ab'; for i := 1 to 40 do s := s + s; end.", Text},
      {"CppScript", "{ string s; SetLength(s, 8388609); s += s; }", Text},
      {"PasScript", "var s: String;\nbegin SetLength(s, 16777217); end.", Text},
      {"PasScript", "var s: String;\nbegin SetLength(s, 16777216); Print(Length(s)); Insert('x', s, 1); end.",
       "16777216\n" + Text},
      {"PasScript", "var a: array[-2147483648..2147483647] of Integer;\nbegin end.", "error 1:37: " + Array},
      {"PasScript", "var a: array[1..4194304] of Integer;\nbegin Print(Length(a)); SetLength(a, 4194306); end.",
       "4194304\n" + Array},
      {"PasScript", "var v: Variant;\nbegin v := VarArrayCreate([2147483647, 2147483647, -2147483648, 2147483647], 3); end.",
       Array},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TScriptHost H;
    std::string Got;
    try {
      Got = H.Run(C.Lang, C.Body);
    } catch (const Exception& E) {
      // A run-time error passes through Run, so its return value is lost and the lines printed
      // before the error are taken from the host. Compile errors arrive in Got through the normal
      // return.
      Got = H.Out + E.Message();
    }
    EXPECT_EQ(Got, C.Result);
  }
}
