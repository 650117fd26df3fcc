// TList and TStringList: text splitting and joining, delimited text, sorting, duplicates,
// name=value lines and code-page file I/O.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "classlib/lists.h"
#include "classlib/strings.h"
#include "test_files.h"

namespace {

// Puts TList and TStringList through edits, parsing, sorting and file I/O, and compares whole
// contents so that a stray extra item shows as well as a wrong one. Lines copies a string list
// into a vector for those comparisons. The table tests build a new list for each row, while the
// others push one list through a chain of edits in which every expectation rests on the steps
// before it, so those steps cannot be reordered. The file tests work in the test temporary
// directory and read raw bytes back with ReadAll, which checks encoding and line ends apart from
// the loader.
std::vector<std::string> Lines(const TStrings& L) {
  std::vector<std::string> R;
  for (int I = 0; I < L.Count(); ++I) R.push_back(L.Strings(I));
  return R;
}

// The list holds plain pointers, so items are told apart by address. After the insert it is C, A,
// B, null, and Pack drops the null.
TEST(TList, EditingAndBounds) {
  int A = 1, B = 2, C = 3;
  TList L;
  L.Add(&A);
  L.Add(&B);
  L.Add(nullptr);
  L.Insert(0, &C);
  EXPECT_EQ(L.Count(), 4);
  EXPECT_EQ(L.First(), &C);
  EXPECT_EQ(L.IndexOf(&B), 2);
  L.Pack();
  EXPECT_EQ(L.Count(), 3);
  L.Exchange(0, 2);
  EXPECT_EQ(L.List(), (std::vector<void*>{&B, &A, &C}));
  // Move takes the item out before putting it at its new index: B, A, C becomes A, C, B, whereas
  // Exchange would have given C, A, B.
  L.Move(0, 2);
  EXPECT_EQ(L.List(), (std::vector<void*>{&A, &C, &B}));
  EXPECT_EQ(L.Extract(&C), &C);
  EXPECT_EQ(L.Extract(&C), nullptr);
  // Remove returns the index the item had, here 0 because extracting C left A in front of B.
  EXPECT_EQ(L.Remove(&A), 0);
  EXPECT_EQ(L.Last(), &B);
  try {
    L.Items(5);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(L.Delete(-1), EListError);
  // One item is left, so index 3 lies beyond the end as well as beyond the last item.
  EXPECT_THROW(L.Insert(3, nullptr), EListError);
  L.Clear();
  EXPECT_THROW(L.First(), EListError);
}

TEST(TList, SortIsStableAndSurvivesABadCompare) {
  int V[6] = {3, 1, 3, 2, 1, 0};
  TList L;
  for (int& X : V) L.Add(&X);
  L.Sort([](void* P, void* Q) { return *static_cast<int*>(P) - *static_cast<int*>(Q); });
  // The two 1s and the two 3s must keep the order they were added in: V[1] before V[4] and V[0]
  // before V[2]. Comparing addresses rather than values is what makes this visible.
  std::vector<void*> Want = {&V[5], &V[1], &V[4], &V[3], &V[0], &V[2]};
  EXPECT_EQ(L.List(), Want);
  L.Sort([](void*, void*) { return -1; });  // not an order: items stay, order is whatever
  EXPECT_EQ(L.Count(), 6);
  for (int& X : V) EXPECT_GE(L.IndexOf(&X), 0);
}

TEST(TStringList, TextSplittingAndJoining) {
  struct Case { const char* In; std::vector<std::string> Out; };
  // CR LF is one break, but LF CR is two, so "a\n\rb" has an empty line in the middle. A break at
  // the end closes the last line and adds no empty one, which is why "\r\n" alone gives a single
  // empty item.
  const Case Cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"Строка 1\r\nСтрока 2", {"Строка 1", "Строка 2"}},
  };
  for (const Case& C : Cases) {
    TStringList L;
    L.SetText(C.In);
    EXPECT_EQ(Lines(L), C.Out) << C.In;
  }
  TStringList L;
  L.Add("a");
  L.Add("");
  L.Add("b");
  EXPECT_EQ(L.Text(), "a\r\n\r\nb\r\n");
  L.LineBreak = "\n";
  EXPECT_EQ(L.Text(), "a\n\nb\n");
  EXPECT_EQ(TStringList().Text(), "");
}

TEST(TStringList, CommaTextQuoting) {
  struct Case { std::vector<std::string> Items; const char* Text; };
  // An item with a blank, a comma or a quote is quoted, and its inner quotes are doubled. A single
  // empty item is written as a pair of quotes, since empty text already means an empty list.
  // Between other items an empty one needs no quotes.
  const Case Cases[] = {
      {{"a", "b", "c"}, "a,b,c"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"say \"hi\"", "x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{}, ""},
  };
  for (const Case& C : Cases) {
    TStringList L;
    for (auto& S : C.Items) L.Add(S);
    EXPECT_EQ(L.CommaText(), C.Text);
    TStringList Back;
    Back.SetCommaText(C.Text);
    EXPECT_EQ(Lines(Back), C.Items) << C.Text;
  }
  struct ParseCase { const char* In; std::vector<std::string> Out; };
  // These inputs are not in the form CommaText writes, but must still parse: an unclosed quote
  // runs to the end of the text, and a closing quote ends its item even with no comma after it.
  const ParseCase Parse[] = {
      {"a b,c", {"a", "b", "c"}},       // blanks separate when not strict
      {"  a , b ", {"a", "b"}},
      {"a,", {"a", ""}},
      {"\"unclosed, text", {"unclosed, text"}},
      {"\"x\"y,z", {"x", "y", "z"}},
  };
  for (const ParseCase& C : Parse) {
    TStringList L;
    L.SetCommaText(C.In);
    EXPECT_EQ(Lines(L), C.Out) << C.In;
  }
}

TEST(TStringList, DelimitedTextWithStrictDelimiter) {
  TStringList L;
  L.Delimiter = ';';
  L.QuoteChar = '\'';
  L.StrictDelimiter = true;
  // With the strict delimiter a blank is ordinary text, so the second item keeps its leading
  // blank. The quotes keep the semicolon inside the last item.
  L.SetDelimitedText("a b; c;'d;e'");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a b", " c", "d;e"}));
  EXPECT_EQ(L.DelimitedText(), "a b; c;'d;e'");
  L.StrictDelimiter = false;
  L.SetDelimitedText("a b;c");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TStringList, SortedFindAndDuplicates) {
  struct Case { TDuplicates Dup; std::vector<std::string> After; bool Throws; };
  const Case Cases[] = {
      {dupIgnore, {"apple", "Banana", "cherry"}, false},
      {dupAccept, {"apple", "banana", "Banana", "cherry"}, false},  // goes before its equals
      {dupError, {"apple", "Banana", "cherry"}, true},
  };
  for (const Case& C : Cases) {
    TStringList L;
    L.Duplicates = C.Dup;
    L.Add("cherry");
    L.Add("Banana");
    L.Add("apple");
    // The items go in unsorted, so turning sorting on has to reorder what is already there.
    L.SetSorted(true);
    EXPECT_EQ(Lines(L), (std::vector<std::string>{"apple", "Banana", "cherry"}));
    if (C.Throws) {
      try {
        L.Add("banana");
        ADD_FAILURE();
      } catch (const EStringListError& E) {
        EXPECT_EQ(E.Message(), "String list does not allow duplicates");
      }
    } else {
      L.Add("banana");
    }
    EXPECT_EQ(Lines(L), C.After);
    int Index = -1;
    EXPECT_TRUE(L.Find("BANANA", Index));
    EXPECT_EQ(Index, 1);
    // On a miss Find still sets the index to where the text would go: "blueberry" belongs just
    // before "cherry", at 2 in a list of three and at 3 when the duplicate was accepted.
    EXPECT_FALSE(L.Find("blueberry", Index));
    EXPECT_EQ(Index, int(C.After.size()) - 1);
    EXPECT_FALSE(L.Find("zzz", Index));
    EXPECT_EQ(Index, int(C.After.size()));
    // A sorted list picks positions itself, so inserting at a given index is refused.
    EXPECT_THROW(L.Insert(0, "x"), EStringListError);
  }
}

TEST(TStringList, CaseSensitiveAndCyrillicOrder) {
  TStringList L;
  L.SetText("яблоко\nАрбуз\nарбуз\nБанан");
  L.SetSorted(true);
  EXPECT_EQ(L.IndexOf("АРБУЗ"), 0);
  // Changing the case rule must sort the list again: the two spellings were equal before, and now
  // the lower-case one goes first.
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf("АРБУЗ"), -1);
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"арбуз", "Арбуз", "Банан", "яблоко"}));
  // Subtracting A's length from B's puts the longest first. The winner has six letters and the
  // others five.
  L.CustomSort([](TStringList* List, int A, int B) { return Length(List->StringRef(B)) - Length(List->StringRef(A)); });
  EXPECT_EQ(L.Strings(0), "яблоко");
}

TEST(TStringList, NamesAndValues) {
  TStringList L;
  L.SetText("Port=COM3\nspeed=9600\nnoequals\nEmpty=");
  EXPECT_EQ(L.Values("PORT"), "COM3");
  EXPECT_EQ(L.Values("missing"), "");
  EXPECT_EQ(L.Names(1), "speed");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.ValueFromIndex(1), "9600");
  EXPECT_EQ(L.IndexOfName("empty"), 3);
  // The whole line is replaced, so the name takes the spelling of this call. An unknown name is
  // appended, and setting an empty value deletes the line, though a line loaded as "Empty=" stays.
  L.SetValues("Speed", "115200");
  L.SetValues("Parity", "N");
  L.SetValues("port", "");
  EXPECT_EQ(Lines(L), (std::vector<std::string>{"Speed=115200", "noequals", "Empty=", "Parity=N"}));
  L.NameValueSeparator = ':';
  L.Add("k:v");
  EXPECT_EQ(L.Values("K"), "v");
}

TEST(TStringList, ObjectsAssignAndChangeEvents) {
  TObject A, B;
  TStringList L;
  int Changes = 0, Changings = 0;
  L.OnChange = [&](TObject*) { ++Changes; };
  L.OnChanging = [&](TObject*) { ++Changings; };
  L.AddObject("a", &A);
  L.AddObject("b", &B);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(Changings, 2);
  EXPECT_EQ(L.IndexOfObject(&B), 1);
  L.Exchange(0, 1);
  EXPECT_EQ(L.Objects(0), &B);
  L.BeginUpdate();
  L.Add("c");
  L.Delete(0);
  // The exchange made the third notice. The add and the delete inside the update are held back
  // until EndUpdate.
  EXPECT_EQ(Changes, 3);
  L.EndUpdate();
  EXPECT_EQ(Changes, 4);  // one notice for the whole update
  TStringList Copy;
  Copy.Assign(&L);
  EXPECT_EQ(Lines(Copy), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(Copy.Objects(0), &A);
  Copy.AddStrings(L);
  EXPECT_EQ(Copy.Count(), 4);
  TObject* Bad = &A;
  EXPECT_THROW(Copy.Assign(dynamic_cast<TPersistent*>(Bad)), EConvertError);  // null source
  EXPECT_THROW(L.Strings(9), EStringListError);
}


TEST(TStringList, FilesInWindows1251AndUtf8) {
  std::string Dir = std::string(::testing::TempDir());
  std::string Path = Dir + "f2_strings_test.txt";
  TStringList L;
  L.Add("Высота=120");
  L.Add("ok");
  L.SaveToFile(Path);
  // The default encoding writes one byte for a Cyrillic letter and puts no mark in front.
  EXPECT_EQ(ReadAll(Path), "\xC2\xFB\xF1\xEE\xF2\xE0=120\r\nok\r\n");
  TStringList Back;
  Back.LoadFromFile(Path);
  EXPECT_EQ(Lines(Back), Lines(L));

  L.SaveToFile(Path, TStringsEncoding::seUTF8);
  EXPECT_EQ(ReadAll(Path).substr(0, 3), "\xEF\xBB\xBF");
  Back.Clear();
  Back.LoadFromFile(Path);  // the byte-order mark wins over the default
  EXPECT_EQ(Lines(Back), Lines(L));

  L.SaveToFile(Path, TStringsEncoding::seUTF8NoBOM);
  // With no byte-order mark in the file, the reader has to be told that it is UTF-8.
  Back.LoadFromFile(Path, TStringsEncoding::seUTF8);
  EXPECT_EQ(Lines(Back), Lines(L));
  EXPECT_THROW(Back.LoadFromFile(Dir + "f2_no_such_file.txt"), EFOpenError);
  EXPECT_EQ(Back.Count(), 2);  // a failed load leaves the list as it was
}

TEST(TStringList, FailedSaveKeepsTheOldFile) {
  std::string Path = std::string(::testing::TempDir()) + "f2_blocked_list.txt";
  {
    // The inner braces close the stream, so the old bytes are in the file before the save is
    // tried.
    std::ofstream F(Path, std::ios::binary);
    F << "old\r\n";
  }
  // A directory where the temporary file would go makes the save fail, for root as well.
  std::string Blocker = AtomicTempName(Path);
  // The result is ignored because usually there is nothing to remove. A leftover directory would
  // make the mkdir below fail.
  rmdir(Blocker.c_str());  // left over from an interrupted run
  ASSERT_EQ(mkdir(Blocker.c_str(), 0755), 0);
  TStringList L;
  L.Add("new");
  EXPECT_THROW(L.SaveToFile(Path), EStreamError);
  // The blocker has to go before the second save, which uses the same path and is expected to
  // succeed.
  rmdir(Blocker.c_str());
  EXPECT_EQ(ReadAll(Path), "old\r\n");
  L.SaveToFile(Path);
  EXPECT_EQ(ReadAll(Path), "new\r\n");
}

}  // namespace
