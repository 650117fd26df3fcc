// Variant arithmetic, comparison and conversion rules, and variant arrays.
#include <gtest/gtest.h>

#include <limits>

#include "classlib/variant.h"

namespace {

// FormatSettings is global, so a test that depends on the separator holds one of these for its
// whole scope. Saved is initialised before the body changes anything, and the destructor puts back
// the complete settings, including other fields the test altered meanwhile.
struct TDotScope {
  explicit TDotScope(char Dec) : Saved(FormatSettings) { FormatSettings.DecimalSeparator = Dec; }
  ~TDotScope() { FormatSettings = Saved; }
  TFormatSettings Saved;
};

// Type and text of a result, e.g. "Integer 5".
std::string Show(const Variant& V) { return VarTypeAsText(V.Type()) + " " + VarToStrDef(V, "-"); }

TEST(Variant, ArithmeticTable) {
  // Must come before the table: the results are computed while Cases is being built, and "1.5"
  // would not parse under another separator.
  TDotScope Dot('.');
  Variant Date = VarFromDateTime(EncodeDate(2024, 1, 1));
  // Result holds a finished value, not a deferred expression. An operation that raises therefore
  // ends the test before the loop runs, which is why failing operations have a test of their own.
  struct Case { const char* Name; Variant Result; const char* Expected; };
  // True counts as -1, so true + 1 is 0. Null on either side gives Null, shown as "-", while
  // Unassigned acts as 0 or as empty text. The / operator yields a Double even for 6 / 3. Integer
  // division truncates toward zero, so -7 div 2 is -3 with remainder -1, and a real operand is
  // rounded first: 7.5 becomes 8, and 8 div 2 is 4. A sum too large for 32 bits becomes Int64.
  const Case Cases[] = {
      {"int+int", Variant(2) + Variant(3), "Integer 5"},
      {"int+real", Variant(2) + Variant(0.5), "Double 2.5"},
      {"overflow widens", Variant(INT32_MAX) + Variant(1), "Int64 2147483648"},
      {"int64*int", Variant(int64_t(1) << 40) * Variant(2), "Int64 2199023255552"},
      {"str+int", Variant("2") + Variant(3), "Integer 5"},
      {"str+str", Variant("2") + Variant("3"), "String 23"},
      {"real str+int", Variant("1.5") + Variant(1), "Double 2.5"},
      {"null+int", Null + Variant(1), "Null -"},
      {"int*null", Variant(1) * Null, "Null -"},
      {"empty+int", Unassigned + Variant(1), "Integer 1"},
      {"empty+str", Unassigned + Variant("a"), "String a"},
      {"bool+int", Variant(true) + Variant(1), "Integer 0"},
      {"int/int", Variant(7) / Variant(2), "Double 3.5"},
      {"exact /", Variant(6) / Variant(3), "Double 2"},
      {"div", VarIntDiv(Variant(7), Variant(2)), "Integer 3"},
      {"neg div", VarIntDiv(Variant(-7), Variant(2)), "Integer -3"},
      {"neg mod", VarMod(Variant(-7), Variant(2)), "Integer -1"},
      {"real div", VarIntDiv(Variant(7.5), Variant(2)), "Integer 4"},
      {"and ints", Variant(6) & Variant(3), "Integer 2"},
      {"and bools", Variant(true) & Variant(false), "Boolean False"},
      {"or bools", Variant(true) | Variant(false), "Boolean True"},
      {"xor", Variant(5) ^ Variant(1), "Integer 4"},
      {"shl", Variant(1) << Variant(4), "Integer 16"},
      {"shr", Variant(256) >> Variant(4), "Integer 16"},
      {"neg", -Variant(5), "Integer -5"},
      {"neg real", -Variant(2.5), "Double -2.5"},
      {"neg null", -Null, "Null -"},
      {"not bool", VarNot(Variant(true)), "Boolean False"},
      {"not int", VarNot(Variant(0)), "Integer -1"},
      {"date+int", Date + Variant(1), "Date 02.01.2024"},
      {"date-date", Date - VarFromDateTime(EncodeDate(2023, 12, 31)), "Double 1"},
      {"script loop step", (Variant(3) * Variant(0.5) + Variant(3)) / Variant(2), "Double 2.25"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Show(C.Result), C.Expected) << C.Name;
}

TEST(Variant, StringsConvertWithTheDecimalSeparator) {
  {
    // The separator rules both directions: "1,5" + 1 is read as 1.5 + 1 and printed as "2,5". The
    // dot is not accepted as an alternative, so "1.5" raises here.
    TDotScope Comma(',');
    EXPECT_EQ(Show(Variant("1,5") + Variant(1)), "Double 2,5");
    EXPECT_THROW(Variant("1.5") + Variant(1), EVariantError);
    EXPECT_EQ(Variant(0.25).AsString(), "0,25");
  }
  TDotScope Dot('.');
  EXPECT_THROW(Variant("1,5") + Variant(1), EVariantError);
}

TEST(Variant, ArithmeticErrors) {
  EXPECT_THROW(Variant("abc") + Variant(1), EVariantError);
  // Integer division by zero raises EDivByZero, while the / operator works on reals and raises
  // EZeroDivide, or EInvalidOp for zero by zero.
  EXPECT_THROW(VarIntDiv(Variant(1), Variant(0)), EDivByZero);
  EXPECT_THROW(VarMod(Variant(1), Variant(0)), EDivByZero);
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(0.0) / Variant(0), EInvalidOp);
  EXPECT_THROW(VarArrayOf({1}) + Variant(1), EVariantError);
  // The one 32-bit quotient that does not fit: -2147483648 div -1 is 2147483648. It has to be
  // widened before dividing, as the 32-bit division would overflow.
  EXPECT_EQ(Show(VarIntDiv(Variant(INT32_MIN), Variant(-1))), "Int64 2147483648");
}

TEST(Variant, ComparisonTable) {
  TDotScope Dot('.');
  // Set after Dot was built, so its destructor undoes these two changes as well. The rows that
  // compare a date with text such as "05.03.2024" need this format to parse it.
  FormatSettings.DateSeparator = '.';
  FormatSettings.ShortDateFormat = "dd.mm.yyyy";
  struct Case { Variant A, B; TVariantRelationship R; };
  using R = TVariantRelationship;
  // Two booleans compare as false before true, although true equals the number -1, which would
  // sort below 0. Null equals Null and sorts before 0 and before empty text, whereas Unassigned
  // equals both. A string against a date is read as a date, so 23:00 on the 4th comes before the
  // 5th.
  const Case Cases[] = {
      {Variant(1), Variant(1.0), R::vrEqual},
      {Variant(2), Variant(10), R::vrLessThan},
      {Variant("10"), Variant("9"), R::vrLessThan},    // two strings compare as text
      {Variant("10"), Variant(9), R::vrGreaterThan},   // a string against a number as a number
      {Variant("abc"), Variant("ABC"), R::vrGreaterThan},  // case-sensitive
      {Null, Null, R::vrEqual},
      {Null, Variant(0), R::vrLessThan},
      {Variant(""), Null, R::vrGreaterThan},
      {Unassigned, Variant(0), R::vrEqual},
      {Unassigned, Variant(""), R::vrEqual},
      {Unassigned, Unassigned, R::vrEqual},
      {Variant(true), Variant(-1), R::vrEqual},
      {Variant(false), Variant(true), R::vrLessThan},
      {Variant("True"), Variant(true), R::vrEqual},
      {VarFromDateTime(1.5), VarFromDateTime(2.0), R::vrLessThan},
      {VarFromDateTime(2.0), Variant(2), R::vrEqual},
      {Variant(int64_t(1) << 40), Variant(1.0), R::vrGreaterThan},
      {VarFromDateTime(EncodeDate(2024, 3, 5)), Variant("05.03.2024"), R::vrEqual},
      {Variant("04.03.2024 23:00"), VarFromDateTime(EncodeDate(2024, 3, 5)), R::vrLessThan},
  };
  // Rows have no names, so a failure reports the zero-based row index.
  for (size_t I = 0; I < std::size(Cases); ++I) EXPECT_EQ(VarCompareValue(Cases[I].A, Cases[I].B), Cases[I].R) << I;
  EXPECT_TRUE(Variant(3) == Variant("3"));
  EXPECT_TRUE(Null != Variant(0));
  EXPECT_TRUE(Variant(1) <= Variant(1.5));
  EXPECT_FALSE(Variant("b") < Variant("a"));
  // Against a number the text must itself be a number. There is no fallback to comparing as text.
  EXPECT_THROW(Variant("x") < Variant(1), EVariantError);
}

TEST(Variant, ConversionTable) {
  TDotScope Dot('.');
  struct IntCase { Variant In; int32_t Out; };
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text goes
  // through the same rounding, so "2.5" is also 2. Blanks around a number are ignored and $ marks
  // hexadecimal, making " $10 " 16.
  for (const IntCase& C : {IntCase{Variant(2.5), 2}, IntCase{Variant(3.5), 4}, IntCase{Variant(-2.5), -2},
                           IntCase{Variant("12"), 12}, IntCase{Variant("2.5"), 2}, IntCase{Variant(true), -1},
                           IntCase{Unassigned, 0}, IntCase{Variant(" $10 "), 16}})
    EXPECT_EQ(C.In.AsInteger(), C.Out) << Show(C.In);
  struct StrCase { Variant In; const char* Out; };
  // Large reals switch to exponent form without a plus sign or padding, and 0.1 prints in its
  // short form. A date with a time part prints both.
  for (const StrCase& C : {StrCase{Variant(true), "True"}, StrCase{Variant(false), "False"},
                           StrCase{Variant(0.1), "0.1"}, StrCase{Variant(1e20), "1E20"},
                           StrCase{Variant(int64_t(-5)), "-5"}, StrCase{Unassigned, ""},
                           StrCase{VarFromDateTime(EncodeDate(2024, 3, 5) + EncodeTime(1, 2, 3, 0)), "05.03.2024 01:02:03"}})
    EXPECT_EQ(C.In.AsString(), C.Out);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  // Tests for non-zero on the real itself; rounding to an integer first would turn 0.1 into false.
  EXPECT_TRUE(Variant(0.1).AsBoolean());
  EXPECT_DOUBLE_EQ(Variant("2.5e1").AsDouble(), 25);
  try {
    // Null has no integer value and raises, unlike Unassigned, which converts to 0 in the table
    // above.
    Null.AsInteger();
    FAIL();
  } catch (const EVariantError& E) {
    EXPECT_EQ(E.Message(), "Could not convert variant of type (Null) into type (Integer)");
  }
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantError);
  // Out-of-range values raise instead of being cut down: 2^40 does not fit 32 bits, nor 1e300 64
  // bits.
  EXPECT_THROW(Variant(int64_t(1) << 40).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(1e300).AsInt64(), EVariantError);
  // VarToStr and VarToStrDef are the lenient ways to get text from Null. VarAsType to varString,
  // below, raises.
  EXPECT_EQ(VarToStr(Null), "");
  EXPECT_EQ(VarToStrDef(Null, "x"), "x");
  EXPECT_EQ(VarType(VarAsType(Variant("3"), varInteger)), varInteger);
  EXPECT_EQ(VarAsType(Variant(1), varString).AsString(), "1");
  EXPECT_EQ(VarType(VarAsType(Variant(1), varDate)), varDate);
  EXPECT_THROW(VarAsType(Null, varString), EVariantError);
  EXPECT_TRUE(VarIsStr(Variant("")));
  EXPECT_TRUE(VarIsNumeric(Variant(1.5)));
  // VarIsNumeric judges the type held, not the content: the string "1" is not numeric, a boolean
  // is, and a date is not although it holds a number.
  EXPECT_FALSE(VarIsNumeric(Variant("1")));
  EXPECT_TRUE(VarIsNumeric(Variant(true)));
  EXPECT_FALSE(VarIsNumeric(VarFromDateTime(1)));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_TRUE(VarIsNull(Null));
}

TEST(Variant, CopiesShareStringsSafely) {
  Variant A("Ракета");
  Variant B = A;
  // B is moved from and then assigned again, so a moved-from Variant must remain a valid target.
  Variant C = std::move(B);
  B = C;
  // Overwriting one holder must leave the text intact for the other two.
  A = Variant(1);
  EXPECT_EQ(B.AsString(), "Ракета");
  EXPECT_EQ(C.AsString(), "Ракета");
  // Self-assignment must not release the string before taking it back.
  C = C;
  EXPECT_EQ(C.AsString(), "Ракета");
  TObject Obj;
  // Holds the address of Obj, and AsObject returns that same pointer.
  Variant O(&Obj);
  EXPECT_EQ(O.AsObject(), &Obj);
  EXPECT_THROW(Variant(1).AsObject(), EVariantError);
}

TEST(Variant, Arrays) {
  // Bounds come in low, high pairs, both inclusive, so {1, 3} is one dimension of three elements
  // with indexes 1 to 3. Dimensions are themselves numbered from 1 in the bound functions.
  Variant A = VarArrayCreate({1, 3});
  EXPECT_TRUE(VarIsArray(A));
  EXPECT_EQ(VarArrayDimCount(A), 1);
  EXPECT_EQ(VarArrayLowBound(A, 1), 1);
  EXPECT_EQ(VarArrayHighBound(A, 1), 3);
  EXPECT_TRUE(VarArrayGet(A, {2}).IsEmpty());
  VarArrayPut(A, Variant("x"), {2});
  Variant Copy = A;  // value semantics: a later write does not show in the copy
  VarArrayPut(A, Variant(5), {2});
  EXPECT_EQ(Copy[2].AsString(), "x");
  EXPECT_EQ(A[2].AsInteger(), 5);
  // Too low, too high, and one index too many for a single dimension: each is an error, not a
  // clamped access.
  EXPECT_THROW(VarArrayGet(A, {0}), EVariantError);
  EXPECT_THROW(VarArrayGet(A, {4}), EVariantError);
  EXPECT_THROW(VarArrayGet(A, {1, 1}), EVariantError);

  // Two dimensions, 0..1 by 10..12, six elements in all. With a fixed element type they start at 0
  // rather than Empty.
  Variant M = VarArrayCreate({0, 1, 10, 12}, varInteger);
  EXPECT_EQ(VarArrayDimCount(M), 2);
  EXPECT_EQ(VarArrayHighBound(M, 2), 12);
  EXPECT_EQ(M.GetElement({1, 11}).AsInteger(), 0);
  // The value is converted to the element type on writing, so the string "7" is stored as an
  // integer.
  M.PutElement({1, 11}, Variant("7"));
  EXPECT_EQ(VarType(M.GetElement({1, 11})), varInteger);
  EXPECT_EQ(M.GetElement({1, 11}).AsInteger(), 7);
  // Same second index in the other row: a mistake in flattening the indexes could make the write
  // above show up here.
  EXPECT_EQ(M.GetElement({0, 11}).AsInteger(), 0);
  EXPECT_EQ(VarType(M), varArray | varInteger);

  Variant L = VarArrayOf({1, "a", 2.5});
  EXPECT_EQ(VarArrayHighBound(L, 1), 2);
  EXPECT_EQ(L[1].AsString(), "a");
  VarArrayPut(L, L, {0});  // an array holding its former self
  EXPECT_EQ(L[0][1].AsString(), "a");
  // A high bound two below the low one is refused, while one below gives an empty dimension, as
  // the next test shows.
  EXPECT_THROW(VarArrayCreate({3, 1}), EVariantError);
  EXPECT_THROW(VarArrayLowBound(Variant(1), 1), EVariantError);
}

// Bounds at the ends of the integer range, and products of dimensions that would wrap a 64-bit
// count, are counted exactly; arrays past VarArrayMaxCount elements are refused before any memory
// is taken.
TEST(Variant, ArrayBoundsAtTheIntegerLimits) {
  constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
  // Doubles as a marker: VarArrayBoundsCount gives this value for whatever exceeds the limit, so
  // counts beyond 64 bits need no representation.
  const uint64_t Refused = VarArrayMaxCount + 1;
  // {Min, Max} spans 2^32 elements, more than an int difference can hold. A later empty dimension
  // makes the total 0 even after such a span. 2^14 by 2^14 lands exactly on the limit, and one
  // more row passes it. Four dimensions of 65536 multiply to 2^64, which would wrap to 0 and look
  // like an empty array.
  struct {
    std::vector<int> Bounds;
    uint64_t Count;  // Refused: VarArrayCreate raises
  } cases[] = {
      {{Min, Max}, Refused},
      {{Min, Min}, 1},
      {{Max, Max}, 1},
      {{Min + 1, Min}, 0},
      {{Min, Max, 0, -1}, 0},
      {{0, int(VarArrayMaxCount)}, Refused},
      {{0, 1 << 14, 0, (1 << 14) - 1}, Refused},
      {{0, (1 << 14) - 1, 0, (1 << 14) - 1}, VarArrayMaxCount},
      {{0, 65535, 0, 65535, 0, 65535, 0, 65535}, Refused},  // 2^64 elements
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VarArrayBoundsCount(c.Bounds), c.Count) << c.Bounds[0] << ".." << c.Bounds[1];
    // The row that sits exactly at the limit is only counted, not created, so the test never
    // allocates an array of that size.
    if (c.Count == Refused) {
      EXPECT_THROW(VarArrayCreate(c.Bounds), EVariantError);
    } else if (c.Count <= 1) {
      Variant A = VarArrayCreate(c.Bounds, varInteger);
      // The first index of each dimension, read without any overflow in the flat index.
      const int First = c.Bounds[0];
      // One element whose index is Min or Max itself; subtracting the low bound must give offset
      // 0.
      if (c.Bounds.size() == 2 && c.Count == 1) {
        A.PutElement({First}, Variant(7));
        EXPECT_EQ(A.GetElement({First}).AsInteger(), 7);
      } else if (c.Bounds.size() == 4) {
        // The first index is in range but the second dimension is empty, so no index pair can be
        // valid.
        EXPECT_THROW(A.GetElement({First, 0}), EVariantError);
      } else {
        EXPECT_THROW(A.GetElement({First}), EVariantError);
      }
    }
  }
}

}  // namespace
