// The class-library and INI bindings as scripts use them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script_host.h"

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

TEST(ScriptBindings, IniFiles) {
  std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("script_ini_" + std::to_string(::getpid()));
  std::filesystem::create_directories(Dir);
  std::string File = (Dir / "s.ini").string();
  TScriptHost H;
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
  std::ifstream In(File);
  std::stringstream SS;
  SS << In.rdbuf();
  EXPECT_NE(SS.str().find("Items2=c"), std::string::npos);
  EXPECT_NE(SS.str().find("Count=3"), std::string::npos);
  std::filesystem::remove_all(Dir);
}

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

TEST(ScriptBindings, ComponentsAndConstants) {
  TScriptHost H;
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
