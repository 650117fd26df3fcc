#include "report/xml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/sysutils.h"

namespace {

std::string Save(TrptXMLDocument& Doc) {
  TStringStream S;
  Doc.SaveToStream(S);
  return S.DataString();
}

void Load(TrptXMLDocument& Doc, const std::string& Text) {
  TStringStream S(Text);
  Doc.LoadFromStream(S);
}

// A compact textual dump of a tree: name[text](children).
std::string Dump(const TrptXMLItem* Item) {
  std::string S = Item->Name + "[" + Item->Text + "]";
  if (Item->Count() > 0) {
    S += "(";
    for (int I = 0; I < Item->Count(); ++I) S += (I ? "," : "") + Dump(Item->Items(I));
    S += ")";
  }
  return S;
}

TEST(XmlEscapeTest, EscapesAndUnescapesInOnePass) {
  struct { std::string Plain, Escaped; } Cases[] = {
      {"a\"b", "a&#34;b"},
      {"&quot;", "&#34;"},
      {"x & y", "x &#38; y"},
      {std::string(40, 'a') + "&" + std::string(40, 'b'), std::string(40, 'a') + "&#38;" + std::string(40, 'b')},
      {"<\r\n>", "&#60;&#13;&#10;&#62;"},
      {"Привет", "Привет"},
  };
  for (const auto& C : Cases) EXPECT_EQ(XmlEscape(C.Plain), C.Escaped) << C.Plain;
  for (const auto& C : Cases) {
    if (C.Plain == "&quot;") continue;  // reads back as one double quote
    EXPECT_EQ(XmlUnescape(C.Escaped), C.Plain) << C.Escaped;
  }
  EXPECT_EQ(XmlUnescape("&#34;"), "\"");
  // A decoded character is not examined again.
  EXPECT_EQ(XmlUnescape("&amp;lt;"), "&lt;");
  EXPECT_EQ(XmlUnescape("&quot;&lt;&gt;"), "\"<>");
  EXPECT_EQ(XmlUnescape("a&b&"), "a&b&");
  // A reference without its ';' stays inside the text, however many follow one another.
  EXPECT_EQ(XmlUnescape("&#12"), "&#12");
  EXPECT_EQ(XmlUnescape("&lt;&#x41&#&#x&#6"), "<&#x41&#&#x&#6");
}

// A character reference stands for the character of that number, written in decimal or (after
// "x") in hexadecimal, in the template's UTF-8; a reference to no character XML allows is an
// error naming it, not a byte of its number.
TEST(XmlEscapeTest, CharacterReferencesAreTheirCharacters) {
  struct { const char* Escaped; const char* Plain; } Read[] = {
      {"&#1071;", "Я"}, {"&#x42F;&#x42f;", "ЯЯ"}, {"it&#x27;s", "it's"}, {"&#200;", "È"},
      {"&#128512;", "\xF0\x9F\x98\x80"}, {"&#9;&#x0A;&#13;", "\t\n\r"}, {"&#0065;", "A"},
  };
  for (const auto& C : Read) EXPECT_EQ(XmlUnescape(C.Escaped), C.Plain) << C.Escaped;
  for (const char* Bad : {"&#x1;", "&#0;", "&#55296;", "&#xDFFF;", "&#1114112;", "&#99999999999;", "&#xZZ;", "&#X41;",
                          "&#-65;", "&#+65;", "&# 65;", "&#65 ;", "&#x;"}) {
    try {
      XmlUnescape(Bad);
      ADD_FAILURE() << Bad << ": read";
    } catch (const EConvertError& E) {
      EXPECT_NE(std::string(E.Message()).find(Bad), std::string::npos) << E.Message();
    }
  }
}

TEST(XmlEscapeTest, VariantsAsAttributeText) {
  EXPECT_EQ(VariantToXml(Variant(int32_t(-12))), "-12");
  EXPECT_EQ(VariantToXml(Variant(true)), "1");
  EXPECT_EQ(VariantToXml(Variant(false)), "0");
  EXPECT_EQ(VariantToXml(Variant(std::string("a<b"))), "a&#60;b");
  EXPECT_EQ(VariantToXml(Variant()), "");
  EXPECT_EQ(VariantToXml(Variant(2.5)), FloatToStr(2.5));
}

TEST(XmlItemTest, PropMatchesWholeNamesIgnoringCase) {
  TrptXMLItem Item;
  Item.Text = "ab=\"1\" Name=\"say &#34;hi&#34;\"";
  EXPECT_EQ(Item.Prop("b"), "");
  EXPECT_EQ(Item.Prop("AB"), "1");
  EXPECT_EQ(Item.Prop("name"), "say \"hi\"");
  EXPECT_EQ(Item.Prop("missing"), "");
}

TEST(XmlItemTest, SetPropKeepsPlacesAndAppendsNew) {
  TrptXMLItem Item;
  Item.SetProp("a", "1");
  EXPECT_EQ(Item.Text, "a=\"1\"");
  Item.SetProp("b", "x\"y");
  EXPECT_EQ(Item.Text, "a=\"1\" b=\"x&#34;y\"");
  Item.SetProp("A", "22");
  EXPECT_EQ(Item.Text, "A=\"22\" b=\"x&#34;y\"");
  EXPECT_EQ(Item.Prop("b"), "x\"y");
}

TEST(XmlItemTest, OwnershipAndMoves) {
  TrptXMLItem Root, Other;
  TrptXMLItem* A = Root.Add();
  A->Name = "a";
  TrptXMLItem* B = Root.FindItem("B");
  EXPECT_EQ(Root.Count(), 2);
  EXPECT_EQ(Root.FindItem("b"), B);
  Other.AddItem(A);
  EXPECT_EQ(Root.Count(), 1);
  EXPECT_EQ(A->Parent(), &Other);
  Root.InsertItem(0, A);
  EXPECT_EQ(Root.IndexOf(A), 0);
  EXPECT_EQ(Other.IndexOf(A), -1);
  delete B;  // a child destroyed directly leaves its parent
  EXPECT_EQ(Root.Count(), 1);
  EXPECT_THROW(Root.Items(1), EListError);
  TrptXMLItem Far;
  Far.SetFilePosition((int64_t(0xAB) << 32) | 0xFFFFFFF0);
  EXPECT_EQ(Far.FilePosition(), (int64_t(0xAB) << 32) | 0xFFFFFFF0);
}

// Children are held in place up to one and in a block beyond; elements come from blocks of a pool
// given back as they empty. Orders of growth, insertion and removal across both, with every element
// checked after each step (the address sanitizer build also sees any use of a given-back element).
TEST(XmlItemTest, ChildrenKeepOrderAcrossGrowthAndRemoval) {
  auto Names = [](const TrptXMLItem& P) {
    std::string S;
    for (int I = 0; I < P.Count(); ++I) S += P.Items(I)->Name + (P.Items(I)->Parent() == &P ? "" : "!") + ",";
    return S;
  };
  TrptXMLItem Root;
  TrptXMLItem* A = Root.Add();
  A->Name = "a";
  EXPECT_EQ(Names(Root), "a,");
  TrptXMLItem* C = Root.Add();
  C->Name = "c";
  TrptXMLItem* B = new TrptXMLItem;
  B->Name = "b";
  Root.InsertItem(1, B);
  TrptXMLItem* Z = new TrptXMLItem;
  Z->Name = "z";
  Root.InsertItem(-5, Z);
  EXPECT_EQ(Names(Root), "z,a,b,c,");
  Root.InsertItem(99, Z);  // moved within its own parent, to the end
  EXPECT_EQ(Names(Root), "a,b,c,z,");
  delete A;
  delete C;
  EXPECT_EQ(Names(Root), "b,z,");
  // One child taken back into place and out again.
  delete B;
  EXPECT_EQ(Names(Root), "z,");
  delete Z;
  EXPECT_EQ(Root.Count(), 0);
  TrptXMLItem* One = Root.Add();
  One->Name = "one";
  EXPECT_EQ(Names(Root), "one,");

  // Several pool blocks' worth, emptied every other one and from the back, then filled again.
  std::vector<TrptXMLItem*> Many;
  for (int I = 0; I < 5000; ++I) {
    Many.push_back(One->Add());
    Many.back()->Name = std::to_string(I);
  }
  for (size_t I = 0; I < Many.size(); I += 2) delete Many[I];
  for (size_t I = Many.size() - 1; I > 2500; I -= 2) delete Many[I];
  ASSERT_EQ(One->Count(), 1250);
  for (int I = 0; I < One->Count(); ++I) EXPECT_EQ(One->Items(I)->Name, std::to_string(2 * I + 1));
  for (int I = 0; I < 3000; ++I) One->Add()->Name = "n";
  EXPECT_EQ(One->Count(), 4250);
  EXPECT_EQ(One->Items(1249)->Name, "2499");
  EXPECT_EQ(One->Items(1250)->Name, "n");
  Root.Clear();
  EXPECT_EQ(Root.Count(), 0);
}

TEST(XmlDocumentTest, ReadsTagForms) {
  TrptXMLDocument Doc;
  Load(Doc,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
       "<!-- a -- comment - -->"
       "<root a=\"1\">text is skipped<e1/><e2 b=\"2\"/><e3 c=\"3\"></E3><!----><e4><x/></e4 ></Root>");
  EXPECT_EQ(Dump(Doc.Root()), "root[a=\"1\"](e1[],e2[b=\"2\"],e3[c=\"3\"],e4[](x[]))");
  EXPECT_TRUE(Doc.LegacyHeader());
}

// A document written with single quotes, blanks around "=" and between attributes reads as the
// same tree as the one this program writes; values keep what they hold (a '>', a quote).
TEST(XmlDocumentTest, ReadsAttributesAsXmlWritesThem) {
  TrptXMLDocument Plain, Other;
  Load(Plain,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"1\"><m Name=\"M\" Text=\"a &#62; b &#34;c&#34; it's\"/></r>");
  Load(Other,
       "<?xml version='1.0' encoding='utf-8'?>\r\n<r\ta = '1' >\r\n  <m\r\n    Name='M'\r\n"
       "    Text='a > b \"c\" it&apos;s' />\r\n</r>\r\n");
  EXPECT_EQ(Dump(Other.Root()), "r[a=\"1\"](m[Name=\"M\" Text=\"a > b &#34;c&#34; it&apos;s\"])");
  EXPECT_TRUE(Other.LegacyHeader());
  const TrptXMLItem* M = Other.Root()->Items(0);
  EXPECT_EQ(M->Prop("name"), "M");
  EXPECT_EQ(M->Prop("Text"), Plain.Root()->Items(0)->Prop("Text"));
  EXPECT_EQ(M->Prop("Text"), "a > b \"c\" it's");
}

TEST(XmlDocumentTest, HeaderDecidesLegacyStrings) {
  struct { const char* Header; bool Legacy; } Cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
      {"<?xml version=\"1.1\"?>", false},
      {"<?xml version=\"1.0\" standalone=\"no\"?>", false},
  };
  for (const auto& C : Cases) {
    TrptXMLDocument Doc;
    Load(Doc, std::string(C.Header) + "<r/>");
    EXPECT_EQ(Doc.LegacyHeader(), C.Legacy) << C.Header;
  }
}

// What cannot be read is refused with what is wrong and the line it stands on.
TEST(XmlDocumentTest, MalformedAndCutOffInputIsRefusedWithItsLine) {
  const struct {
    const char* Data;
    const char* Message;
  } Cases[] = {
      {"<root/>", "Invalid file format, line 1: the data does not begin with an XML header"},
      {"<?xml version=\"1.0\"?>\n<a\n<b/></a>", "Invalid file format, line 3: a \"<\" inside a tag"},
      {"<?xml version=\"1.0\"?>\n<a>\n<b>\n</c></a>", "Invalid file format, line 4: </c> closes <b>"},
      {"<?xml version=\"1.0\"?>\n<a><b x=\"1", "Invalid file format, line 2: the data ends inside a tag"},
      {"<?xml version=\"1.0\"?>\n<a><b x='1>\n</a>", "Invalid file format, line 3: a \"<\" inside a tag"},
      {"<?xml version=\"1.0\"?><a><b/>\n<c x=\"1\"></c>",
       "Invalid file format, line 2: the data ends before element <a> is closed"},
      {"<?xml version=\"1.0\"?><a>\n<b/><c/>\n", "Invalid file format, line 3: the data ends before element <a> is closed"},
      {"<?xml version=\"1.0\"?>\r\n<a>\r\n<b\r\n x=\"1\"\r\n y=2/>\r\n</a>",
       "Invalid file format, line 5: an attribute of <b> cannot be read: y=2/"},
      {"<?xml version=\"1.0\"?>\n<a>\n<b x=\"1\"y=\"2\" z=\"3\"/></a>",
       "Invalid file format, line 3: an attribute of <b> cannot be read: y=\"2\" z=\"3\"/"},
      {"<?xml version=\"1.0\"?>\n<a>\n<b Text=\"" "0123456789012345678901234567890123456789" "\" x/></a>",
       "Invalid file format, line 3: an attribute of <b> cannot be read: x/"},
      {"<?xml version=\"1.0\"?>\n<a>\n<b x=1234567890123456789012345678901234567890123/></a>",
       "Invalid file format, line 3: an attribute of <b> cannot be read: x=12345678901234567890123456789012345678..."},
      {"<?xml version=\"1.0\"?>\n<a>\n<b x=1 y=\"" "ПримерПримерПримерПример" "\"/></a>",
       "Invalid file format, line 3: an attribute of <b> cannot be read: x=1 y=\"ПримерПримерПрим..."},
      {"<?xml version=\"1.0\"?>", "Invalid file format: the document has no root element"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Data);
    TrptXMLDocument Doc;
    try {
      Load(Doc, C.Data);
      ADD_FAILURE() << "accepted";
    } catch (const TrptInvalidXMLException& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  {
    // nesting far deeper than any template: refused, not a stack overflow
    std::string Deep = "<?xml version=\"1.0\"?>";
    for (int I = 0; I < 200000; ++I) Deep += "<a>";
    TrptXMLDocument Doc;
    EXPECT_THROW(Load(Doc, Deep.c_str()), TrptInvalidXMLException);
  }
  TrptXMLDocument Doc;
  try {
    Load(Doc, "<?xml version=\"1.0\"?><report><page><memo/>");
    FAIL();
  } catch (const TrptInvalidXMLException& E) {
    EXPECT_NE(E.Message().find("<page>"), std::string::npos) << E.Message();
  }
  // What was read stays in the tree.
  EXPECT_EQ(Doc.Root()->Name, "report");
}

TEST(XmlDocumentTest, SavesOneLineOrIndentedAndReadsBack) {
  TrptXMLDocument Doc;
  Doc.Root()->Name = "report";
  Doc.Root()->SetProp("Version", "1");
  TrptXMLItem* Page = Doc.Root()->Add();
  Page->Name = "page";
  Page->SetProp("Text", "a\r\nb");
  Page->Add()->Name = "memo";
  TrptXMLItem* Note = Doc.Root()->Add();
  Note->Name = "note";
  Note->SetValue("v");
  std::string One = Save(Doc);
  EXPECT_EQ(One,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><report Version=\"1\"><page Text=\"a&#13;&#10;b\">"
            "<memo/></page><note>v</note></report>");
  Doc.IndentOutput = true;
  EXPECT_EQ(Save(Doc),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<report Version=\"1\">\r\n"
            "  <page Text=\"a&#13;&#10;b\">\r\n    <memo/>\r\n  </page>\r\n  <note>v</note>\r\n</report>\r\n");
  TrptXMLDocument Back;
  Load(Back, One);
  EXPECT_EQ(Back.Root()->Items(0)->Prop("Text"), "a\r\nb");
  EXPECT_EQ(Dump(Back.Root()), "report[Version=\"1\"](page[Text=\"a&#13;&#10;b\"](memo[]),note[])");
}

TEST(XmlDocumentTest, LargeDocumentCrossesBufferBoundaries) {
  TrptXMLDocument Doc;
  Doc.Root()->Name = "r";
  for (int I = 0; I < 3000; ++I) Doc.Root()->Add()->SetProp("n", std::to_string(I));
  for (int I = 0; I < 3000; ++I) Doc.Root()->Items(I)->Name = "i";
  std::string Text = Save(Doc);
  TrptXMLDocument Back;
  Load(Back, Text);
  ASSERT_EQ(Back.Root()->Count(), 3000);
  EXPECT_EQ(Back.Root()->Items(2999)->Prop("n"), "2999");
}

const char* const kPages =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><doc><page n=\"1\" ld=\"0\"><m a=\"x\"/></page>"
    "<page n=\"2\" ld=\"0\"><m a=\"y\"/><m a=\"z\"/></page></doc>";

TEST(XmlDocumentTest, LoadOnDemandKeepsMarkedSubtreesOnTheStream) {
  TrptXMLDocument Doc;
  Doc.LoadOnDemand(std::make_unique<TStringStream>(kPages));
  TrptXMLItem* P2 = Doc.Root()->Items(1);
  EXPECT_EQ(P2->Count(), 0);
  EXPECT_FALSE(P2->Loaded);
  EXPECT_TRUE(P2->Unloadable);
  EXPECT_EQ(P2->Text, "n=\"2\"");
  Doc.LoadItem(P2);
  EXPECT_TRUE(P2->Loaded);
  EXPECT_EQ(Dump(P2), "page[n=\"2\"](m[a=\"y\"],m[a=\"z\"])");
  // Saving writes the full subtrees of unloaded items and leaves them unloaded.
  EXPECT_EQ(Save(Doc), kPages);
  EXPECT_FALSE(Doc.Root()->Items(0)->Loaded);
  EXPECT_EQ(Doc.Root()->Items(0)->Count(), 0);
  // A whole load reads everything and drops the marker.
  TrptXMLDocument Whole;
  Load(Whole, kPages);
  EXPECT_TRUE(Whole.Root()->Items(0)->Loaded);
  EXPECT_EQ(Whole.Root()->Items(0)->Count(), 1);
  EXPECT_EQ(Whole.Root()->Items(0)->Text, "n=\"1\"");
}

TEST(XmlDocumentTest, UnloadMovesSubtreesToATemporaryFileAndBack) {
  TrptXMLDocument Doc;
  Doc.LoadOnDemand(std::make_unique<TStringStream>(kPages));
  TrptXMLItem* P1 = Doc.Root()->Items(0);
  Doc.LoadItem(P1);
  // A page built in memory, marked by the caller.
  TrptXMLItem* P3 = Doc.Root()->Add();
  P3->Name = "page";
  P3->SetProp("n", "3");
  P3->Unloadable = true;
  P3->Add()->SetProp("a", "w");
  P3->Items(0)->Name = "m";
  Doc.UnloadItem(P3);
  Doc.UnloadItem(P1);
  ASSERT_TRUE(Doc.OwnsTempFile());
  std::string TempName = Doc.TempFileName();
  EXPECT_TRUE(FileExists(TempName));
  EXPECT_EQ(ExtractFileName(TempName).substr(0, 2), "fr");
  EXPECT_EQ(P3->Count(), 0);
  EXPECT_FALSE(P3->Loaded);
  // Items from the source stream and from the temporary file both stay readable.
  EXPECT_EQ(Save(Doc),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><doc><page n=\"1\" ld=\"0\"><m a=\"x\"/></page>"
            "<page n=\"2\" ld=\"0\"><m a=\"y\"/><m a=\"z\"/></page><page n=\"3\" ld=\"0\"><m a=\"w\"/></page></doc>");
  Doc.LoadItem(P3);
  EXPECT_EQ(Dump(P3), "page[n=\"3\"](m[a=\"w\"])");
  Doc.Clear();
  EXPECT_FALSE(FileExists(TempName));
  EXPECT_FALSE(Doc.OwnsTempFile());
}

// A spool stream gives back what was written, in any pieces, however many blocks it takes; it
// reads once, so a second read from its start is refused instead of giving other data.
TEST(SpoolStreamTest, GivesBackWhatWasWrittenOnce) {
  std::string Data;
  uint32_t X = 12345;
  for (int I = 0; I < 400000; ++I) {
    X = X * 1103515245u + 12345u;
    // Half text that packs well, half noise that does not: several deflated blocks.
    Data += I % 2 ? char('a' + I % 7) : char(X >> 24);
  }
  TrptSpoolStream S;
  for (size_t At = 0, Piece = 1; At < Data.size(); At += Piece, Piece = Piece * 7 % 9973 + 1)
    S.WriteBuffer(Data.data() + At, int32_t(std::min(Piece, Data.size() - At)));
  EXPECT_EQ(S.Size(), int64_t(Data.size()));
  S.SetPosition(0);
  std::string Back;
  char Buf[5000];
  for (int32_t Got; (Got = S.Read(Buf, int32_t(sizeof Buf))) > 0;) Back.append(Buf, size_t(Got));
  EXPECT_TRUE(Back == Data);
  EXPECT_EQ(S.Position(), S.Size());
  S.SetPosition(0);
  EXPECT_THROW(S.Read(Buf, 10), EStreamError);
  EXPECT_THROW(S.Write("x", 1), EStreamError);
}

// A document saved into a spool stream loads back the same.
TEST(SpoolStreamTest, HoldsADocument) {
  TrptXMLDocument Doc;
  TStringStream In(kPages);
  Doc.LoadFromStream(In);
  TrptSpoolStream S;
  Doc.SaveToStream(S);
  S.SetPosition(0);
  TrptXMLDocument Back;
  Back.LoadFromStream(S);
  EXPECT_EQ(Save(Back), Save(Doc));
}

}  // namespace
