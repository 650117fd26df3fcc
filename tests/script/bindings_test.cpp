// The class-library and INI bindings as scripts use them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script_host.h"
#include "support/heapcount/heap_count.h"

// L is sorted before the search, so Find reports where a missing string would go: 'banana' belongs
// between apple and fig and gives 0 and 1, while 'fig' is found at 1. Sorted is switched off
// before Values adds its line, so that line stays at index 3, where Names[3] reads it; in sorted
// order it would come before pear. P holds only L, so Items[5] is out of range and must reach the
// script as an EListError it can catch.
TEST(ScriptBindings, StringListsAndLists) {
  TScriptHost H;
  EXPECT_EQ(H.Run("PasScript",
                  "var L: TStringList; i: Integer; found: Boolean; P: TList;\n"
                  "begin\n"
                  "  L := TStringList.Create;\n"
                  "  L.Add('pear'); L.Add('apple'); L.Add('fig');\n"
                  "  L.Sorted := True;\n"
                  "  Print(L.CommaText);\n"
                  "  found := L.Find('banana', i);\n"
                  "  Print(BoolToStr(found) + ' ' + IntToStr(i));\n"
                  "  found := L.Find('fig', i);\n"
                  "  Print(BoolToStr(found) + ' ' + IntToStr(i));\n"
                  "  Print(L[2] + L.Strings[0] + IntToStr(L.Count));\n"
                  "  L.Sorted := False;\n"
                  "  L.Values['key'] := 'значение';\n"
                  "  Print(L.Values['key'] + ' ' + L.Names[3]);\n"
                  "  L[0] := 'first';\n"
                  "  Print(L.IndexOf('first'));\n"
                  "  P := TList.Create;\n"
                  "  P.Add(L);\n"
                  "  Print(TStringList(P[0]).Count);\n"
                  "  try\n"
                  "    Print(P.Items[5] = nil);\n"
                  "  except\n"
                  "    Print(ExceptionClassName);\n"
                  "  end;\n"
                  "  P.Free;\n"
                  "  L.Free;\n"
                  "end."),
            "apple,fig,pear\n0 1\n-1 1\npearapple3\nзначение key\n0\n4\nEListError\n");
}

// TIniFile is freed before TMemIniFile reads, so the values must travel through the disk.
// ReadTStrings replaces what the list held: 'old' is gone and a,b,c is left. ReadSectionValuesEx
// gives values without their keys, hence Тест,3. WriteTStrings numbers its keys from 0, so three
// strings end at Items2.
TEST(ScriptBindings, IniFiles) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("script_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string File = (Dir / "s.ini").string();
  TScriptHost H;
  // Added before Run, because the script uses FileName without declaring it.
  H.S.AddVariable("FileName", "String", Variant(File));
  EXPECT_EQ(H.Run("PasScript",
                  "var F: TIniFile; M: TMemIniFile; L: TStringList;\n"
                  "begin\n"
                  "  F := TIniFile.Create(FileName);\n"
                  "  F.WriteString('Main', 'Name', 'Тест');\n"
                  "  F.WriteInteger('Main', 'Count', 3);\n"
                  "  L := TStringList.Create;\n"
                  "  L.Add('a'); L.Add('b'); L.Add('c');\n"
                  "  F.WriteTStrings('List', L);\n"
                  "  Print(F.FileName = FileName);\n"
                  "  F.Free;\n"
                  "  M := TMemIniFile.Create(FileName);\n"
                  "  Print(M.ReadString('Main', 'Name', '?') + ' ' + IntToStr(M.ReadInteger('Main', 'Count', 0)));\n"
                  "  L.Add('old');\n"
                  "  M.ReadTStrings('List', L);\n"
                  "  Print(L.CommaText);\n"
                  "  M.ReadSectionValuesEx('Main', L);\n"
                  "  Print(L.CommaText);\n"
                  "  Print(M.SectionExists('List') and not M.ValueExists('List', 'Items3'));\n"
                  "  M.Free;\n"
                  "  L.Free;\n"
                  "end."),
            "True\nТест 3\na,b,c\nТест,3\nTrue\n");
  // The file is read as plain text, past the INI classes, so a change of the key names cannot hide
  // behind a reader that changed with the writer.
  std::ifstream In(File);
  std::stringstream SS;
  SS << In.rdbuf();
  EXPECT_NE(SS.str().find("Items2=c"), std::string::npos);
  EXPECT_NE(SS.str().find("Count=3"), std::string::npos);
  // An EXPECT lets the test go on, so the directory is removed even when a check above fails.
  std::filesystem::remove_all(Dir);
}

// Prop takes and gives the plain value, while Text shows the attribute with its angle brackets
// written as character references. Root of the found item leads back up to the top item. The
// script frees only D; the items belong to the document and go with it.
TEST(ScriptBindings, ScriptXmlDocument) {
  TScriptHost H;
  EXPECT_EQ(H.Run("PasScript",
                  "var D: TscXMLDocument; I: TscXMLItem;\n"
                  "begin\n"
                  "  D := TscXMLDocument.Create;\n"
                  "  D.Root.Name := 'root';\n"
                  "  I := D.Root.Add;\n"
                  "  I.Name := 'item';\n"
                  "  I.Prop['a'] := '<1>';\n"
                  "  Print(D.Root.Count);\n"
                  "  Print(D.Root[0].Prop['a'] + ' ' + I.Text);\n"
                  "  Print(D.Root.FindItem('item').Root.Name);\n"
                  "  D.Free;\n"
                  "end."),
            "1\n<1> a=\"&#60;1&#62;\"\nroot\n");
}

// The script makes C with Host as its owner and does not free it, so Host must still count it
// after the run. The two constants add up as 32 + 2 = 34.
TEST(ScriptBindings, ComponentsAndConstants) {
  TScriptHost H;
  // Declared after H and so destroyed before it: the component the script made goes with Owner
  // while the host still exists.
  TComponent Owner;
  Owner.SetName("Host");
  H.S.AddObject("Host", Variant(static_cast<TObject*>(&Owner)));
  EXPECT_EQ(H.Run("PasScript",
                  "var C: TComponent;\n"
                  "begin\n"
                  "  C := TComponent.Create(Host);\n"
                  "  Print(C.Owner = Host);\n"
                  "  Print(C.ClassName);\n"
                  "  Print(fmShareDenyWrite + dupError);\n"
                  "end."),
            "True\nTComponent\n34\n");
  EXPECT_EQ(Owner.ComponentCount(), 1);
  // A second script gets its own module instances and registrations.
  TScriptHost H2;
  EXPECT_NE(H2.S.FindClass("TStringList"), H.S.FindClass("TStringList"));
}

// One stream serves each class in turn, so it is cleared between uses and set back to position 0
// after each save, which leaves the position behind the data, where a read would find nothing. A
// request may exceed what is there: from position 1 of 'hello', asking for 100 bytes gives 4, buf
// becomes 'ello' and Size stays 5.
TEST(ScriptBindings, Streams) {
  TScriptHost H;
  EXPECT_EQ(H.Run("PasScript",
                  "var S: TMemoryStream; L: TStringList; buf: String; n: Integer; M: TMemIniFile; D: TscXMLDocument;\n"
                  "begin\n"
                  "  S := TMemoryStream.Create;\n"
                  "  Print(S.Write('hello', 5));\n"
                  "  S.Position := 1;\n"
                  "  n := S.Read(buf, 100);\n"
                  "  Print(IntToStr(n) + ' ' + buf + ' ' + IntToStr(S.Size));\n"
                  "  S.Clear;\n"
                  "  L := TStringList.Create;\n"
                  "  L.Add('one'); L.Add('two');\n"
                  "  L.SaveToStream(S);\n"
                  "  S.Position := 0;\n"
                  "  L.Clear;\n"
                  "  L.LoadFromStream(S);\n"
                  "  Print(L.CommaText);\n"
                  "  S.Clear;\n"
                  "  M := TMemIniFile.Create('');\n"
                  "  M.WriteString('A', 'k', 'v');\n"
                  "  M.SaveIniFileToStream(S);\n"
                  "  S.Position := 0;\n"
                  "  S.Read(buf, 100);\n"
                  "  Print(Pos('k=v', buf) > 0);\n"
                  "  S.Clear;\n"
                  "  D := TscXMLDocument.Create;\n"
                  "  D.Root.Name := 'r';\n"
                  "  D.SaveToStream(S);\n"
                  "  S.Position := 0;\n"
                  "  S.Read(buf, 100);\n"
                  "  Print(buf);\n"
                  "  D.Free; M.Free; L.Free; S.Free;\n"
                  "end."),
            "5\n4 ello 5\none,two\nTrue\n<?xml version=\"1.0\"?><r/>\n");
}

// An object a script was handed and that is gone since, freed by the script or by its owner, gives
// an error where it is used next; what the script did not make it may not free. Nothing here may
// touch freed memory (the sanitizer build would stop the test). Each case frees what it still
// holds in its finally part.
TEST(ScriptBindings, FreedObjectsAreErrorsNotFreedMemory) {
  // Body runs inside try, Finally in the finally part of the same script. Text before the bar in
  // Expected was printed, text after it is the error. In the last case, freeing an item takes it
  // out of its parent, so x counts 0 and x.Free does not meet it again.
  struct TCase {
    const char* Body;
    const char* Finally;
    const char* Expected;  // what was printed, then the error's message (empty: none)
  } Cases[] = {
      {"m := TMemoryStream.Create; m.Free; m.Free;", "", "|Object already freed"},
      {"L := TStringList.Create; K := L; L.Free; K.Add('x');", "", "|Object already freed"},
      {"m := TMemoryStream.Create; m.Free; L := TStringList.Create; L.SaveToStream(m);", "L.Free;",
       "|Object already freed"},
      // Freed by their owner: the items of a cleared XML item, the root of a freed document, the
      // components of a freed owner.
      {"x := TscXMLItem.Create; it := x.Add; x.Clear; it.Name := 'a';", "x.Free;", "|Object already freed"},
      {"d := TscXMLDocument.Create; x := d.Root; d.Free; Print(x.Count);", "", "|Object already freed"},
      {"c := TComponent.Create(nil); cc := TComponent.Create(c); c.Free; Print(cc.Owner = nil);", "",
       "|Object already freed"},
      // A list keeps the address of an object freed since: reading it back does not revive it.
      {"L := TStringList.Create; K := TStringList.Create; L.AddObject('a', K); K.Free; L.Objects[0].Free;", "L.Free;",
       "|Object already freed"},
      {"d := TscXMLDocument.Create; d.Root.Free;", "d.Free;", "|Object not created by the script: its owner frees it"},
      {"x := TscXMLItem.Create; x.Add.Free;", "x.Free;", "|Object not created by the script: its owner frees it"},
      // Free of nil does nothing; an object made where a freed one was is a live one.
      {"L := nil; L.Free; Print('nil');", "", "nil\n|"},
      {"L := TStringList.Create; L.Free; K := TStringList.Create; K.Add('b'); Print(K[0]);", "K.Free;", "b\n|"},
      {"x := TscXMLItem.Create; it := TscXMLItem.Create; x.AddItem(it); it.Free; Print(x.Count);", "x.Free;", "0\n|"},
  };
  // A new host for each case, so nothing known about freed objects is carried over from the case
  // before.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Body);
    TScriptHost H;
    std::string Error;
    // All bodies share the variables declared here. A body that does not compile ends the whole
    // test, since an ASSERT returns from the function.
    ASSERT_TRUE(H.Compile("PasScript",
                          std::string("var m: TMemoryStream; L, K: TStringList; x, it: TscXMLItem; d: TscXMLDocument;\n"
                                      "  c, cc: TComponent;\nbegin\n  try\n") +
                              C.Body + "\n  finally\n" + C.Finally + "\n  end;\nend."))
        << H.S.ErrorText;
    // The finally part frees but does not handle the error, which therefore still leaves Execute.
    // When nothing is raised, Error stays empty.
    try {
      H.S.Execute();
    } catch (const Exception& E) {
      Error = E.Message();
    }
    EXPECT_EQ(H.Out + "|" + Error, C.Expected);
  }
}

// Read sizes its buffer by what the stream holds from its position, not by the count asked for.
TEST(ScriptBindings, StreamReadTakesNoMoreMemoryThanTheStreamHolds) {
  // At position 2 of 6 bytes 4 are left, so the huge request gives 4 and 'cdef'. Position 10 lies
  // past the end: Read gives 0 and empties s, so 'cdef' does not linger.
  TScriptHost H;
  ASSERT_TRUE(H.Compile("PasScript",
                        "var m: TMemoryStream; s: String;\n"
                        "begin\n"
                        "  m := TMemoryStream.Create;\n"
                        "  m.Write('abcdef', 6);\n"
                        "  m.Position := 2;\n"
                        "  Print(m.Read(s, $7FFFFFFF));\n"
                        "  Print(s);\n"
                        "  m.Position := 10;\n"
                        "  Print(m.Read(s, 1000));\n"
                        "  Print(Length(s));\n"
                        "  m.Free;\n"
                        "end."));
  // Counting starts after the compile, so only the run is measured.
  THeapCount Heap;
  H.S.Execute();
  EXPECT_EQ(H.Out, "4\ncdef\n0\n0\n");
  // The limit is 1 MiB, far below the 2 GB that a buffer of the requested size would take.
  EXPECT_LT(Heap.Bytes(), 1u << 20);
}
