// TWideStrings: line splitting, the odd replacing Insert, streams with and without the UTF-16
// mark, conversions to and from string lists, and form streaming of its lines.
#include <gtest/gtest.h>

#include "classlib/filer.h"
#include "classlib/strings.h"
#include "classlib/widestrings.h"

namespace {

// Copies the lines out so that a whole list can be compared, and printed on failure, in one
// expectation.
std::vector<std::u16string> Lines(const TWideStrings& W) {
  std::vector<std::u16string> out;
  for (int i = 0; i < W.Count(); ++i) out.push_back(W.Strings(i));
  return out;
}

TEST(WideStrings, TextSplitsAtEveryKindOfBreak) {
  struct TCase {
    const char* Name;
    std::u16string Text;
    std::vector<std::u16string> Lines;
  };
  // Only CR followed by LF counts as a single break; in the reverse order each ends a line,
  // leaving an empty one between. The NUL row passes its length explicitly, because the string
  // would otherwise stop before the NUL reached SetText.
  const TCase cases[] = {
      {"CR LF", u"a\r\nb", {u"a", u"b"}},
      {"lone CR, lone LF, U+2028", u"a\rb\nc\u2028d", {u"a", u"b", u"c", u"d"}},
      {"LF CR is two breaks", u"a\n\rb", {u"a", u"", u"b"}},
      {"a break at the end adds nothing", u"a\r\n", {u"a"}},
      {"two breaks at the end", u"a\r\n\r\n", {u"a", u""}},
      {"empty", u"", {}},
      {"one character", u"x", {u"x"}},
      {"NUL ends the text", std::u16string(u"a\0b", 3), {u"a"}},
  };
  for (const TCase& c : cases) {
    TWideStrings w;
    w.SetText(c.Text);
    EXPECT_EQ(Lines(w), c.Lines) << c.Name;
  }
  TWideStrings w;
  w.SetText(u"a\r\nb");
  // Every line is written with CR LF after it, the last included, so Text can be longer than what
  // was set. With no lines it is empty.
  EXPECT_EQ(w.Text(), u"a\r\nb\r\n");
  EXPECT_EQ(TWideStrings().Text(), u"");
}

TEST(WideStrings, InsertReplacesInsideAndAppendsAtTheEnd) {
  TWideStrings w;
  TObject tag;
  w.SetText(u"a\r\nb\r\nc");
  w.SetObjects(0, &tag);
  w.Insert(0, u"x");  // replaces, keeps the object
  EXPECT_EQ(w.Count(), 3);
  EXPECT_EQ(w.Strings(0), u"x");
  EXPECT_EQ(w.Objects(0), &tag);
  // An index equal to Count appends. With four lines present, 5 lies beyond that and raises.
  w.Insert(3, u"d");
  EXPECT_EQ(w.Count(), 4);
  try {
    w.Insert(5, u"e");
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Wide String Out of Bounds");
  }
  EXPECT_THROW(w.Insert(-1, u"e"), Exception);
  EXPECT_EQ(w.Count(), 4);
  // Reads outside the list are forgiving and give empty text or nullptr, and SetObjects does
  // nothing, whereas Insert and Delete raise.
  EXPECT_EQ(w.Strings(9), u"");
  EXPECT_EQ(w.Objects(-1), nullptr);
  w.SetObjects(9, &tag);  // ignored
  EXPECT_EQ(w.IndexOf(u"d"), 3);
  EXPECT_EQ(w.IndexOf(u"D"), -1);
  // The object goes with its line, so "b", now first, has none. Three lines remain, which makes
  // index 3 invalid for the next Delete.
  w.Delete(0);
  EXPECT_EQ(w.Objects(0), nullptr);
  EXPECT_THROW(w.Delete(3), EListError);
}

TEST(WideStrings, StreamsWithAndWithoutTheMark) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::u16string> Lines;
  };
  // The literals are split after \xFE because a hex escape would otherwise swallow the following A
  // as another digit. Lengths are explicit wherever a zero byte occurs. The mark counts only if
  // something follows it: alone, its two bytes are read as text and each becomes U+FFFD.
  const TCase cases[] = {
      {"UTF-16 with the mark", std::string("\xFF\xFE" "A\0", 4), {u"A"}},
      {"odd final byte dropped", std::string("\xFF\xFE" "A\0B", 5), {u"A"}},
      {"ANSI text", "A\r\nB", {u"A", u"B"}},
      {"two bytes only are text", "\xFF\xFE", {u"\uFFFD\uFFFD"}},
      {"Cyrillic", "Я", {u"Я"}},
  };
  for (const TCase& c : cases) {
    TMemoryStream s;
    s.WriteBuffer(c.Bytes.data(), int32_t(c.Bytes.size()));
    s.SetPosition(0);
    TWideStrings w;
    w.LoadFromStream(s);
    EXPECT_EQ(Lines(w), c.Lines) << c.Name;
  }
  TWideStrings w;
  w.SetText(u"Я");
  TMemoryStream out;
  w.SaveToStream(out);
  // The mark, then U+042F, CR and LF, each as two bytes with the low byte first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size())),
            std::string("\xFF\xFE\x2F\x04\x0D\x00\x0A\x00", 8));
}

// Saving and loading are inverse, also for texts an ANSI reading would mangle.
TEST(WideStrings, SaveAndLoadAreInverse) {
  // No lines and one empty line must stay distinct. The empty list cannot be saved as a bare mark,
  // since those two bytes would load as text.
  const std::vector<std::vector<std::u16string>> cases = {
      {}, {u""}, {u"A"}, {u"Привет", u"", u"мир ✓"}, {u"\U0001F600 surrogates"}, {u"", u""},
  };
  for (const auto& lines : cases) {
    TWideStrings w;
    for (const auto& l : lines) w.Add(l);
    TMemoryStream s;
    w.SaveToStream(s);
    s.SetPosition(0);
    TWideStrings back;
    // Loading has to replace the old content, not add to it.
    back.Add(u"stale");
    back.LoadFromStream(s);
    EXPECT_EQ(Lines(back), lines) << lines.size();
  }
}

TEST(WideStrings, AssignsToAndFromStringLists) {
  TStringList list;
  TObject tag;
  list.AddObject("один", &tag);
  list.Add("two");
  TWideStrings w;
  w.Assign(&list);
  EXPECT_EQ(Lines(w), (std::vector<std::u16string>{u"один", u"two"}));
  // Only the pointer is carried over; both lists refer to the same tag.
  EXPECT_EQ(w.Objects(0), &tag);
  TStringList back;
  back.Assign(&w);
  EXPECT_EQ(back.Text(), list.Text());
  EXPECT_EQ(back.Objects(0), &tag);
  TWideStrings copy;
  copy.Assign(&w);
  EXPECT_EQ(Lines(copy), Lines(w));
}

TEST(WideStrings, FormStreamingWritesUtf8AndReadsBothProperties) {
  TWideStrings w;
  w.SetText(u"Высота\r\nb");
  TMemoryStream s;
  // The temporary writer is destroyed at the end of this statement, before the stream is rewound
  // and read.
  TWriter(s).WriteDefinedProperties(&w);
  s.SetPosition(0);
  TReader r(s);
  EXPECT_EQ(r.ReadStr(), "UTF8");  // only UTF8: Strings is never written
  r.ReadListBegin();
  EXPECT_EQ(r.ReadString(), "Высота");
  EXPECT_EQ(r.ReadString(), "b");
  r.ReadListEnd();
  EXPECT_TRUE(r.AtEnd());
  s.SetPosition(0);
  TWideStrings back;
  back.SetText(u"old");
  TReader(s).ReadProperties(&back);
  EXPECT_EQ(Lines(back), Lines(w));
  // the older "Strings" property, with a wide value among them
  TMemoryStream old;
  {
    // The inner block ends the writer's life before the stream is read back.
    TWriter ow(old);
    ow.WritePropName("Strings");
    ow.WriteListBegin();
    ow.WriteString("a");
    ow.WriteValue(TValueType::vaWString);
    // A four-byte count of 1, low byte first, then the single UTF-16 unit 0x042F. The count is in
    // characters, not bytes.
    const char wide[] = {1, 0, 0, 0, 0x2F, 0x04};
    ow.Write(wide, 6);
    ow.WriteListEnd();
  }
  old.SetPosition(0);
  TReader(old).ReadProperties(&back);
  EXPECT_EQ(Lines(back), (std::vector<std::u16string>{u"a", u"Я"}));
  // an empty list writes nothing
  TWideStrings empty;
  TMemoryStream none;
  TWriter(none).WriteDefinedProperties(&empty);
  EXPECT_EQ(none.Size(), 0);
}

}  // namespace
