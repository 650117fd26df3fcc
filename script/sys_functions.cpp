// The system library: basic types, constants, index helpers and the built-in functions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <random>
#include <unordered_map>

#include "classlib/sysutils.h"
#include "platform/core/codepage.h"
#include "script/format.h"
#include "script/script.h"

// The handler is a function-local static returned by reference, so a host replaces it by assigning
// to the call's result. ShowMessage fetches it anew on each call, so a replacement takes effect at
// once. Until then the text goes to stderr with a line end.
std::function<void(const std::string&)>& ScShowMessageHandler() {
  static std::function<void(const std::string&)> Handler = [](const std::string& Msg) {
    std::fprintf(stderr, "%s\n", Msg.c_str());
  };
  return Handler;
}

namespace {

// By the Gregorian rule 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

// The month is checked before it indexes the table at M - 1, since 0 or 13 would read outside it.
// DaysIn(2024, 2) is 28 + 1 = 29. The year is taken as it comes.
int DaysIn(int Y, int M) {
  static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (M < 1 || M > 12) throw EConvertError("Invalid month: " + std::to_string(M));
  return Days[M - 1] + (M == 2 && IsLeap(Y) ? 1 : 0);
}

// "date time", "date" or "time".
bool TextToDateTime(const std::string& Text, TDateTime& Out) {
  std::string S = Trim(Text);
  TDateTime D = 0, T = 0;
  // The first blank splits date from time, and further blanks before the time are trimmed off, so
  // "date   time" is read too. Out is assigned on success alone; a caller must not read it after
  // false.
  size_t Blank = S.find(' ');
  if (Blank == std::string::npos) {
    // The comma operator assigns Out and then returns true. A single word is tried as a date
    // before it is tried as a time.
    if (TryStrToDate(S, D)) return Out = D, true;
    if (TryStrToTime(S, T)) return Out = T, true;
    return false;
  }
  if (!TryStrToDate(S.substr(0, Blank), D) || !TryStrToTime(Trim(S.substr(Blank + 1)), T)) return false;
  // A TDateTime counts days, with the time of day as the fraction, so adding the two parts gives
  // the moment.
  Out = D + T;
  return true;
}

// Registers the built-ins with the script in its constructor and then answers their calls. Each
// handler serves a group of functions and picks one by N, which it compares with upper-case
// spellings. Results come back as the return value, while var parameters are written through
// SetParamValue and the procedure then returns a dummy 0.
class TscSysFunctions : public TscRTTIModule {
public:
  explicit TscSysFunctions(TscScript* S);

private:
  TscValue Conv(const std::string& N, TscMethodHelper* M);
  TscValue Fmt(const std::string& N, TscMethodHelper* M);
  TscValue DateFn(const std::string& N, TscMethodHelper* M);
  TscValue Str(const std::string& N, TscMethodHelper* M);
  TscValue MathFn(const std::string& N, TscMethodHelper* M);
  TscValue Other(const std::string& N, TscMethodHelper* M);
  // Belongs to the module, so the calls of Random share one sequence. The fixed seed makes that
  // sequence the same for every new module until the script calls Randomize.
  std::mt19937_64 FRandom{5489u};
};

// Type names are registered before the constants and declarations that mention them; keep that
// order, as KindOfTypeName takes a name it cannot find for a class.
TscSysFunctions::TscSysFunctions(TscScript* S) : TscRTTIModule(S) {
  const std::string ctString = "ctString", ctDate = "ctDate", ctConv = "ctConv", ctFormat = "ctFormat", ctMath = "ctMath",
                    ctOther = "ctOther";
  // These names share one kind, so the kind alone does not tell a Byte from an Integer and carries
  // no range of its own.
  for (const char* T : {"Byte", "Word", "Integer", "Longint", "Cardinal", "TColor"}) S->AddType(T, vkInteger);
  S->AddType("Boolean", vkBoolean);
  // Dates and times are of the float kind, which is why DateToStr and its relatives can declare
  // their parameter as Extended.
  for (const char* T : {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"}) S->AddType(T, vkFloat);
  S->AddType("Char", vkChar);
  S->AddType("String", vkString);
  S->AddType("Variant", vkVariant);
  S->AddType("Pointer", vkVariant);
  S->AddType("Array", vkArray);
  S->AddType("Constructor", vkConstructor);
  S->AddConst("True", "Boolean", TscValue(true));
  S->AddConst("False", "Boolean", TscValue(false));
  // nil is the integer 0 under the type Variant, whereas Null below is a true null variant; the
  // two are different values.
  S->AddConst("nil", "Variant", TscValue(int32_t(0)));
  S->AddConst("Null", "Variant", Variant::MakeNull());
  S->AddEntry("__StringHelper", new TscStringHelper());
  S->AddEntry("__ArrayHelper", new TscArrayHelper(std::string(), vkVariant, 3, 1));
  S->AddVariable("ExceptionClassName", "String", TscValue(std::string()));
  S->AddVariable("ExceptionMessage", "String", TscValue(std::string()));

  // Turns a member function into the callback AddMethod takes; the object and class arguments are
  // dropped because these functions belong to no object. The callback keeps a bare this, so the
  // module must live as long as the script can call its functions.
  auto H = [this](TscValue (TscSysFunctions::*F)(const std::string&, TscMethodHelper*)) {
    return [this, F](void*, const TscClassRef*, const std::string& Name, TscMethodHelper* M) { return (this->*F)(Name, M); };
  };
  // Syntax is the declaration as a script writer would see it. A name added here also needs a
  // branch in the handler it is given, because a handler returns 0 for a name it does not know
  // instead of raising.
  auto Add = [&](const char* Syntax, TscValue (TscSysFunctions::*F)(const std::string&, TscMethodHelper*), const std::string& Cat) {
    S->AddMethod(Syntax, H(F), Cat);
  };
  Add("function IntToStr(i: Integer): String", &TscSysFunctions::Conv, ctConv);
  Add("function FloatToStr(e: Extended): String", &TscSysFunctions::Conv, ctConv);
  Add("function DateToStr(e: Extended): String", &TscSysFunctions::Conv, ctConv);
  Add("function TimeToStr(e: Extended): String", &TscSysFunctions::Conv, ctConv);
  Add("function DateTimeToStr(e: Extended): String", &TscSysFunctions::Conv, ctConv);
  Add("function BoolToStr(B: Boolean): string;", &TscSysFunctions::Conv, ctConv);
  // Listed among the conversions but answered by Other: the category and the handler are
  // independent of each other.
  Add("function VarToStr(v: Variant): String", &TscSysFunctions::Other, ctConv);
  Add("function StrToInt(s: String): Integer", &TscSysFunctions::Conv, ctConv);
  Add("function StrToInt64(s: String): Integer", &TscSysFunctions::Conv, ctConv);
  Add("function StrToFloat(s: String): Extended", &TscSysFunctions::Conv, ctConv);
  Add("function StrToDate(s: String): Extended", &TscSysFunctions::Conv, ctConv);
  Add("function StrToTime(s: String): Extended", &TscSysFunctions::Conv, ctConv);
  Add("function StrToDateTime(s: String): Extended", &TscSysFunctions::Conv, ctConv);
  Add("function StrToBool(const S: string): Boolean;", &TscSysFunctions::Conv, ctConv);
  Add("function Format(Fmt: String; Args: array): String", &TscSysFunctions::Fmt, ctFormat);
  Add("function FormatFloat(Fmt: String; Value: Extended): String", &TscSysFunctions::Fmt, ctFormat);
  Add("function FormatDateTime(Fmt: String; DateTime: TDateTime): String", &TscSysFunctions::Fmt, ctFormat);
  Add("function FormatMaskText(EditMask: string; Value: string): string", &TscSysFunctions::Fmt, ctFormat);
  Add("function EncodeDate(Year, Month, Day: Word): TDateTime", &TscSysFunctions::DateFn, ctDate);
  // The parameter order matters to the handler, which addresses parameters by index from 0: Date
  // is 0, and Year, Month and Day are 1 to 3.
  Add("procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)", &TscSysFunctions::DateFn, ctDate);
  Add("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", &TscSysFunctions::DateFn, ctDate);
  Add("procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)", &TscSysFunctions::DateFn, ctDate);
  Add("function Date: TDateTime", &TscSysFunctions::DateFn, ctDate);
  Add("function Time: TDateTime", &TscSysFunctions::DateFn, ctDate);
  Add("function Now: TDateTime", &TscSysFunctions::DateFn, ctDate);
  Add("function DayOfWeek(aDate: TDateTime): Integer", &TscSysFunctions::DateFn, ctDate);
  Add("function IsLeapYear(Year: Word): Boolean", &TscSysFunctions::DateFn, ctDate);
  Add("function DaysInMonth(nYear, nMonth: Integer): Integer", &TscSysFunctions::DateFn, ctDate);
  Add("function Length(s: Variant): Integer", &TscSysFunctions::Str, ctString);
  Add("function Copy(s: String; from, count: Integer): String", &TscSysFunctions::Str, ctString);
  Add("function Pos(substr, s: String): Integer", &TscSysFunctions::Str, ctString);
  Add("procedure Delete(var s: String; from, count: Integer)", &TscSysFunctions::Str, ctString);
  Add("procedure DeleteStr(var s: String; from, count: Integer)", &TscSysFunctions::Str, ctString);
  Add("procedure Insert(s: String; var s2: String; pos: Integer)", &TscSysFunctions::Str, ctString);
  Add("function Uppercase(s: String): String", &TscSysFunctions::Str, ctString);
  Add("function Lowercase(s: String): String", &TscSysFunctions::Str, ctString);
  Add("function Trim(s: String): String", &TscSysFunctions::Str, ctString);
  Add("function NameCase(s: String): String", &TscSysFunctions::Str, ctString);
  Add("function CompareText(s, s1: String): Integer", &TscSysFunctions::Str, ctString);
  Add("function Chr(i: Integer): Char", &TscSysFunctions::Str, ctString);
  Add("function Ord(ch: Char): Integer", &TscSysFunctions::Str, ctString);
  Add("procedure SetLength(var S: Variant; L: Integer)", &TscSysFunctions::Str, ctString);
  Add("function Round(e: Extended): Integer", &TscSysFunctions::MathFn, ctMath);
  Add("function Trunc(e: Extended): Integer", &TscSysFunctions::MathFn, ctMath);
  Add("function Int(e: Extended): Integer", &TscSysFunctions::MathFn, ctMath);
  Add("function Frac(X: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Sqrt(e: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Abs(e: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Sin(e: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Cos(e: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function ArcTan(X: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Tan(X: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Exp(X: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Ln(X: Extended): Extended", &TscSysFunctions::MathFn, ctMath);
  Add("function Pi: Extended", &TscSysFunctions::MathFn, ctMath);
  // The default makes the step optional, so Inc(i) adds 1.
  Add("procedure Inc(var i: Integer; incr: Integer = 1)", &TscSysFunctions::Other, ctOther);
  Add("procedure Dec(var i: Integer; decr: Integer = 1)", &TscSysFunctions::Other, ctOther);
  Add("procedure RaiseException(Param: String)", &TscSysFunctions::Other, ctOther);
  Add("procedure ShowMessage(Msg: Variant)", &TscSysFunctions::Other, ctOther);
  Add("procedure Randomize", &TscSysFunctions::Other, ctOther);
  Add("function Random: Extended", &TscSysFunctions::Other, ctOther);
  Add("function ValidInt(cInt: String): Boolean", &TscSysFunctions::Other, ctOther);
  Add("function ValidFloat(cFlt: String): Boolean", &TscSysFunctions::Other, ctOther);
  Add("function ValidDate(cDate: String): Boolean", &TscSysFunctions::Other, ctOther);
  Add("function ExtractFilePath(const FileName: string): string;", &TscSysFunctions::Other, ctOther);
  Add("function CreateOleObject(ClassName: String): Variant", &TscSysFunctions::Other, ctOther);
  Add("function VarArrayCreate(Bounds: Array; Typ: Integer): Variant", &TscSysFunctions::Other, ctOther);
  Add("function VarType(V: Variant): Integer", &TscSysFunctions::Other, ctOther);
  // Numbers a script can compare with the result of VarType or pass to VarArrayCreate as the
  // element type. VarArrayCreate accepts just part of them; varDispatch, for one, is refused.
  const std::pair<const char*, int32_t> VarConsts[] = {
      {"varEmpty", 0},      {"varNull", 1},      {"varSmallint", 2}, {"varInteger", 3},   {"varSingle", 4},
      {"varDouble", 5},     {"varCurrency", 6},  {"varDate", 7},     {"varOleStr", 8},    {"varDispatch", 9},
      {"varError", 10},     {"varBoolean", 11},  {"varVariant", 12}, {"varUnknown", 13},  {"varShortInt", 16},
      {"varByte", 17},      {"varWord", 18},     {"varLongWord", 19}, {"varInt64", 20},   {"varStrArg", 72},
      {"varString", 256},   {"varAny", 257},     {"varTypeMask", 4095}, {"varArray", 8192}, {"varByRef", 16384}};
  for (const auto& [Name, V] : VarConsts) S->AddConst(Name, "Integer", TscValue(V));
}

TscValue Arg(TscMethodHelper* M, int I) { return M->GetParamValue(I); }

TscValue TscSysFunctions::Conv(const std::string& N, TscMethodHelper* M) {
  // Read as 64 bits, so a value wider than the declared Integer is still written in full.
  if (N == "INTTOSTR") return TscValue(IntToStr(Arg(M, 0).AsInt64()));
  if (N == "FLOATTOSTR") return TscValue(FloatToStr(Arg(M, 0).AsDouble()));
  if (N == "DATETOSTR") return TscValue(DateToStr(Arg(M, 0).AsDouble()));
  if (N == "TIMETOSTR") return TscValue(TimeToStr(Arg(M, 0).AsDouble()));
  if (N == "DATETIMETOSTR") return TscValue(DateTimeToStr(Arg(M, 0).AsDouble()));
  // The text is the number form, "-1" for true and "0" for false, not the words.
  if (N == "BOOLTOSTR") return TscValue(std::string(Arg(M, 0).AsBoolean() ? "-1" : "0"));
  if (N == "STRTOINT") return TscValue(StrToInt(Arg(M, 0).AsString()));
  if (N == "STRTOINT64") return TscValue(StrToInt64(Arg(M, 0).AsString()));
  if (N == "STRTOFLOAT") return TscValue(StrToFloat(Arg(M, 0).AsString()));
  // FromDate marks the value as a date instead of a plain number; ValidDate, for one, looks at
  // that mark.
  if (N == "STRTODATE") return Variant::FromDate(StrToDate(Arg(M, 0).AsString()));
  if (N == "STRTOTIME") return Variant::FromDate(StrToTime(Arg(M, 0).AsString()));
  // Goes through TextToDateTime, so a date alone or a time alone is accepted as well. The error
  // quotes the text as the script passed it, before trimming.
  if (N == "STRTODATETIME") {
    std::string S = Arg(M, 0).AsString();
    TDateTime D;
    if (TextToDateTime(S, D)) return Variant::FromDate(D);
    throw EConvertError("'" + S + "' is not a valid date and time");
  }
  // The variant's own text-to-boolean conversion decides which spellings count.
  if (N == "STRTOBOOL") return TscValue(Arg(M, 0).AsBoolean());
  return TscValue(int32_t(0));
}

TscValue TscSysFunctions::Fmt(const std::string& N, TscMethodHelper* M) {
  // The argument array is handed over whole as one variant; ScFormat takes its elements apart.
  if (N == "FORMAT") return TscValue(ScFormat(Arg(M, 0).AsString(), Arg(M, 1)));
  if (N == "FORMATFLOAT") return TscValue(FormatFloat(Arg(M, 0).AsString(), Arg(M, 1).AsDouble()));
  if (N == "FORMATDATETIME") return TscValue(FormatDateTime(Arg(M, 0).AsString(), Arg(M, 1).AsDouble()));
  if (N == "FORMATMASKTEXT") return TscValue(ScFormatMaskText(Arg(M, 0).AsString(), Arg(M, 1).AsString()));
  return TscValue(int32_t(0));
}

TscValue TscSysFunctions::DateFn(const std::string& N, TscMethodHelper* M) {
  if (N == "ENCODEDATE") {
    int Y = Arg(M, 0).AsInteger(), Mo = Arg(M, 1).AsInteger(), D = Arg(M, 2).AsInteger();
    return Variant::FromDate(EncodeDate(Y, Mo, D));
  }
  // The parts go back through the var parameters 1 to 3; the 0 returned at the end is a dummy, as
  // this is a procedure.
  if (N == "DECODEDATE") {
    int Y, Mo, D;
    DecodeDate(Arg(M, 0).AsDouble(), Y, Mo, D);
    M->SetParamValue(1, TscValue(int32_t(Y)));
    M->SetParamValue(2, TscValue(int32_t(Mo)));
    M->SetParamValue(3, TscValue(int32_t(D)));
    return TscValue(int32_t(0));
  }
  if (N == "ENCODETIME") {
    int H = Arg(M, 0).AsInteger(), Mi = Arg(M, 1).AsInteger(), S = Arg(M, 2).AsInteger(), Ms = Arg(M, 3).AsInteger();
    return Variant::FromDate(EncodeTime(H, Mi, S, Ms));
  }
  if (N == "DECODETIME") {
    int H, Mi, S, Ms;
    DecodeTime(Arg(M, 0).AsDouble(), H, Mi, S, Ms);
    M->SetParamValue(1, TscValue(int32_t(H)));
    M->SetParamValue(2, TscValue(int32_t(Mi)));
    M->SetParamValue(3, TscValue(int32_t(S)));
    M->SetParamValue(4, TscValue(int32_t(Ms)));
    return TscValue(int32_t(0));
  }
  // Three functions without parameters share this branch, so it must not ask for an argument.
  if (N == "DATE" || N == "TIME" || N == "NOW") {
    return Variant::FromDate(N == "DATE" ? Date() : N == "TIME" ? Time() : Now());
  }
  if (N == "DAYOFWEEK") {
    return TscValue(int32_t(DayOfWeek(Arg(M, 0).AsDouble())));
  }
  if (N == "ISLEAPYEAR") return TscValue(IsLeap(Arg(M, 0).AsInteger()));
  if (N == "DAYSINMONTH") return TscValue(int32_t(DaysIn(Arg(M, 0).AsInteger(), Arg(M, 1).AsInteger())));
  return TscValue(int32_t(0));
}

// ---- texts ----
// Positions and counts are in characters (code points) from 1; a range past the text's end is cut.

TscValue SysLength(TscMethodHelper* M) {
  TscValue V = Arg(M, 0);
  // Both bounds are inclusive, hence the + 1: bounds 1..5 give 5 - 1 + 1 = 5. Just the first
  // dimension is counted.
  if (V.IsArray()) return TscValue(int32_t(VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1));
  // Counts characters, not bytes: 'Я' takes two bytes in UTF-8 and has length 1.
  return TscValue(int32_t(Utf8Length(V.AsString())));
}

TscValue SysCopy(TscMethodHelper* M) {
  std::string S = Arg(M, 0).AsString();
  int64_t From = Arg(M, 1).AsInt64(), Count = Arg(M, 2).AsInt64();
  int64_t Len = int64_t(Utf8Length(S));
  // A start before the text moves to 1 without shortening Count, so Copy('Hello', -2, 3) gives
  // 'Hel'.
  if (From < 1) From = 1;
  if (From > Len || Count <= 0) return TscValue(std::string());
  // Comparing Count with what is left avoids computing From + Count, which could overflow for a
  // huge Count. For Copy('Hello', 4, 10) the rest is 5 - 4 + 1 = 2, so the result is 'lo'.
  if (Count > Len - From + 1) Count = Len - From + 1;
  // Character positions become byte offsets here, since substr works on bytes; cutting at the raw
  // numbers could split a multi-byte character.
  size_t B = Utf8Offset(S, size_t(From - 1)), E = Utf8Offset(S, size_t(From - 1 + Count));
  return TscValue(S.substr(B, E - B));
}

TscValue SysPos(TscMethodHelper* M) {
  std::string Sub = Arg(M, 0).AsString(), S = Arg(M, 1).AsString();
  // Without this test find would match an empty text at offset 0 and the result would be 1 instead
  // of 0, the value for "not found".
  if (Sub.empty()) return TscValue(int32_t(0));
  size_t P = S.find(Sub);
  if (P == std::string::npos) return TscValue(int32_t(0));
  // In valid UTF-8 a byte search matches at character starts only, so the characters before the
  // match plus 1 give the position. Pos('в', 'абв') finds byte 4, which has two characters before
  // it, and returns 3.
  return TscValue(int32_t(Utf8Length(S.substr(0, P)) + 1));
}

// Delete and DeleteStr.
TscValue SysDelete(TscMethodHelper* M) {
  std::string S = Arg(M, 0).AsString();
  int64_t From = Arg(M, 1).AsInt64(), Count = Arg(M, 2).AsInt64();
  int64_t Len = int64_t(Utf8Length(S));
  // Unlike Copy, a start below 1 is not moved up: a start outside the text or a count of 0 or less
  // deletes nothing. Deleting 2 from position 3 of 'abcdef' leaves 'abef'.
  if (From >= 1 && From <= Len && Count > 0) {
    if (Count > Len - From + 1) Count = Len - From + 1;
    size_t B = Utf8Offset(S, size_t(From - 1)), E = Utf8Offset(S, size_t(From - 1 + Count));
    S.erase(B, E - B);
  }
  // Written back in every case, even when nothing was deleted.
  M->SetParamValue(0, TscValue(S));
  return TscValue(int32_t(0));
}

TscValue SysInsert(TscMethodHelper* M) {
  std::string Sub = Arg(M, 0).AsString(), S = Arg(M, 1).AsString();
  int64_t P = Arg(M, 2).AsInt64();
  int64_t Len = int64_t(Utf8Length(S));
  if (P < 1) P = 1;
  // Len + 1 is the place after the last character, so inserting 'X' into 'abc' at 10 gives 'abcX'.
  if (P > Len + 1) P = Len + 1;
  // Checked before the text grows, and in bytes, not characters.
  ScCheckTextSize(S.size() + Sub.size());
  S.insert(Utf8Offset(S, size_t(P - 1)), Sub);
  // The target is the second parameter, so the result goes to index 1 and not 0 as in Delete.
  M->SetParamValue(1, TscValue(S));
  return TscValue(int32_t(0));
}

TscValue SysUpperCase(TscMethodHelper* M) { return TscValue(AnsiUpperCase(Arg(M, 0).AsString())); }
TscValue SysLowerCase(TscMethodHelper* M) { return TscValue(AnsiLowerCase(Arg(M, 0).AsString())); }

// Control characters and blanks (codes up to 32) off both ends.
TscValue SysTrim(TscMethodHelper* M) {
  std::string S = Arg(M, 0).AsString();
  // Working on bytes is enough, because every byte of a multi-byte UTF-8 character is above 127.
  // The unsigned casts matter: where char is signed, such bytes would be negative and get trimmed
  // as blanks. A text of blanks alone ends with B equal to E and gives an empty result.
  size_t B = 0, E = S.size();
  while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
  while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
  return TscValue(S.substr(B, E - B));
}

// Lower case with the first character and each one after a blank in upper case.
TscValue SysNameCase(TscMethodHelper* M) {
  // The whole text is lowered first, so 'HELLO WORLD' becomes 'Hello World'.
  std::string S = ScLowerCase(Arg(M, 0).AsString());
  std::string R;
  bool Up = true;
  for (size_t I = 0; I < S.size();) {
    // Moves past the continuation bytes (10xxxxxx) so that ScUpperCase gets a whole character; a
    // Cyrillic letter handed over byte by byte could not be converted.
    size_t E = I + 1;
    while (E < S.size() && (static_cast<unsigned char>(S[E]) & 0xC0) == 0x80) ++E;
    std::string Ch = S.substr(I, E - I);
    R += Up ? ScUpperCase(Ch) : Ch;
    // Just a space starts a new word, not a tab or hyphen: 'anna-maria' becomes 'Anna-maria'.
    Up = Ch == " ";
    I = E;
  }
  return TscValue(R);
}

TscValue SysCompareText(TscMethodHelper* M) {
  int C = AnsiCompareText(Arg(M, 0).AsString(), Arg(M, 1).AsString());
  // Reduced to -1, 0 or 1, so scripts can test for exact values whatever size of number the
  // comparison returns.
  return TscValue(int32_t(C < 0 ? -1 : C > 0 ? 1 : 0));
}

// Scripts see characters as 8-bit Windows-1251 codes, as every text crossing into the
// script is converted: Chr(223) is 'Я', Ord('Я') is 223.
TscValue SysChr(TscMethodHelper* M) {
  int64_t Code = Arg(M, 0).AsInt64();
  // Tested on the 64-bit value before it is narrowed to a byte; otherwise 256 would wrap to 0 and
  // give a character.
  if (Code < 0 || Code > 255) throw ERangeError("Range check error");
  return TscValue(Cp1251ToUtf8(std::string(1, char(uint8_t(Code)))));
}

TscValue SysOrd(TscMethodHelper* M) {
  std::string S = Arg(M, 0).AsString();
  // There is no first character to read, and S[0] below must not be converted for an empty text.
  if (S.empty()) throw ERangeError("Ord of an empty text");
  // Takes the bytes of the first character only; the rest of a longer text is ignored.
  size_t E = 1;
  while (E < S.size() && (static_cast<unsigned char>(S[E]) & 0xC0) == 0x80) ++E;
  // A character without a Windows-1251 code reads as '?', as the code page writes it.
  std::string B = Utf8ToCp1251(S.substr(0, E));
  return TscValue(int32_t(B.empty() ? '?' : static_cast<unsigned char>(B[0])));
}

// A text is cut or filled with blanks to L characters; an array keeps its low bound and gets
// L elements.
TscValue SysSetLength(TscMethodHelper* M) {
  TscValue S = Arg(M, 0);
  int32_t L = Arg(M, 1).AsInteger();
  // A negative length counts as 0, which also keeps the casts to size_t below from turning it into
  // a huge number.
  if (L < 0) L = 0;
  if (S.IsArray()) {
    ScArrayRedim(S, L - 1);  // the high bound becomes L - 1, whatever the low bound
    M->SetParamValue(0, S);
  } else {
    std::string T = S.AsString();
    size_t Len = Utf8Length(T);
    // L and Len are characters, so the cut needs a byte offset: 'Hello' with L = 3 becomes 'Hel'.
    if (size_t(L) <= Len) {
      T = T.substr(0, Utf8Offset(T, size_t(L)));
    } else {
      // Each blank is one byte, so the new size is the present byte count plus the missing
      // characters. The check comes before the append so that a huge L is caught before memory is
      // taken.
      ScCheckTextSize(T.size() + (size_t(L) - Len));
      T.append(size_t(L) - Len, ' ');
    }
    M->SetParamValue(0, TscValue(T));
  }
  return TscValue(int32_t(0));
}

TscValue TscSysFunctions::Str(const std::string& N, TscMethodHelper* M) {
  using TTextFunction = TscValue (*)(TscMethodHelper*);
  // Built once, on the first call. The text functions need nothing from the module, so plain
  // function pointers serve, and Delete and DeleteStr share one. A name missing here yields 0.
  static const std::unordered_map<std::string, TTextFunction> Functions = {
      {"LENGTH", &SysLength},
      {"COPY", &SysCopy},
      {"POS", &SysPos},
      {"DELETE", &SysDelete},
      {"DELETESTR", &SysDelete},
      {"INSERT", &SysInsert},
      {"UPPERCASE", &SysUpperCase},
      {"LOWERCASE", &SysLowerCase},
      {"TRIM", &SysTrim},
      {"NAMECASE", &SysNameCase},
      {"COMPARETEXT", &SysCompareText},
      {"CHR", &SysChr},
      {"ORD", &SysOrd},
      {"SETLENGTH", &SysSetLength},
  };
  auto It = Functions.find(N);
  return It == Functions.end() ? TscValue(int32_t(0)) : It->second(M);
}

TscValue TscSysFunctions::MathFn(const std::string& N, TscMethodHelper* M) {
  // Answered before the argument is read below, because Pi has no parameter 0.
  if (N == "PI") return TscValue(3.1415926535897932385);
  double E = Arg(M, 0).AsDouble();
  // The class library's conversions refuse a value outside Int64 (naming it); of the rest the
  // low 32 bits are the result.
  if (N == "ROUND") return TscValue(int32_t(uint32_t(uint64_t(Round(E)))));
  // The casts keep the low 32 bits and read them as signed: 4294967301.7 truncates to 4294967301,
  // which is 2^32 + 5, and gives 5.
  if (N == "TRUNC") return TscValue(int32_t(uint32_t(uint64_t(Trunc(E)))));
  // The handler returns a floating value, so Int is not cut to 32 bits as Trunc is.
  if (N == "INT") return TscValue(std::trunc(E));
  // The fraction keeps the sign of E: -2.75 gives -0.75.
  if (N == "FRAC") return TscValue(E - std::trunc(E));
  if (N == "SQRT") {
    // std::sqrt would quietly return NaN here; the script gets an exception it can handle instead.
    if (E < 0) throw EInvalidOp("Invalid floating point operation");
    return TscValue(std::sqrt(E));
  }
  if (N == "ABS") return TscValue(std::fabs(E));
  if (N == "SIN") return TscValue(std::sin(E));
  if (N == "COS") return TscValue(std::cos(E));
  if (N == "ARCTAN") return TscValue(std::atan(E));
  if (N == "TAN") return TscValue(std::sin(E) / std::cos(E));
  if (N == "EXP") return TscValue(std::exp(E));
  if (N == "LN") {
    // Zero is refused too, as std::log would return minus infinity for it.
    if (E <= 0) throw EInvalidOp("Invalid floating point operation");
    return TscValue(std::log(E));
  }
  return TscValue(int32_t(0));
}

TscValue TscSysFunctions::Other(const std::string& N, TscMethodHelper* M) {
  if (N == "VARTOSTR") return TscValue(VarToStr(Arg(M, 0)));
  // Uses the script's own addition and writes the sum back to the var parameter, so the operand
  // types are treated as ScAdd treats them.
  if (N == "INC") {
    M->SetParamValue(0, ScAdd(Arg(M, 0), Arg(M, 1)));
    return TscValue(int32_t(0));
  }
  if (N == "DEC") {
    M->SetParamValue(0, ScSub(Arg(M, 0), Arg(M, 1)));
    return TscValue(int32_t(0));
  }
  if (N == "RAISEEXCEPTION") throw Exception(Arg(M, 0).AsString());
  if (N == "SHOWMESSAGE") {
    ScShowMessageHandler()(Arg(M, 0).AsString());
    return TscValue(int32_t(0));
  }
  if (N == "RANDOMIZE") {
    FRandom.seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    return TscValue(int32_t(0));
  }
  // The result is at least 0 and below 1. The distribution can be made anew for each call because
  // the sequence lives in FRandom.
  if (N == "RANDOM") return TscValue(std::uniform_real_distribution<double>(0.0, 1.0)(FRandom));
  // The parsed number is dropped; the success flag is the answer, so bad text gives False and no
  // exception.
  if (N == "VALIDINT") {
    int32_t V;
    return TscValue(TryStrToInt(Arg(M, 0).AsString(), V));
  }
  if (N == "VALIDFLOAT") {
    double V;
    return TscValue(TryStrToFloat(Arg(M, 0).AsString(), V));
  }
  if (N == "VALIDDATE") {
    TscValue A = Arg(M, 0);
    // A value that is already a date is written with DateToStr, which leaves out the time of day,
    // and then parsed like any text.
    std::string S = A.Type() == varDate ? DateToStr(A.RawDouble()) : A.AsString();
    TDateTime D;
    return TscValue(TryStrToDate(S, D));
  }
  if (N == "EXTRACTFILEPATH") {
    std::string S = Arg(M, 0).AsString();
    // Either slash or a colon ends the path and is kept: 'C:\docs\a.txt' gives 'C:\docs\',
    // 'C:a.txt' gives 'C:', and 'a.txt' gives an empty text.
    size_t P = S.find_last_of("/\\:");
    return TscValue(P == std::string::npos ? std::string() : S.substr(0, P + 1));
  }
  if (N == "CREATEOLEOBJECT") throw Exception("OLE automation is not supported on this platform");
  if (N == "VARARRAYCREATE") {
    TscValue B = Arg(M, 0);
    if (!B.IsArray()) throw EVariantError("Invalid variant array bounds");
    std::vector<int> Bounds;
    // The counter is 64 bits wide so that it can step past a high bound equal to the largest int
    // without overflowing.
    for (int64_t I = VarArrayLowBound(B, 1); I <= VarArrayHighBound(B, 1); ++I)
      Bounds.push_back(B.GetElement({int(I)}).AsInteger());
    // Bounds come as low and high pairs, one per dimension, so [0, 9, 1, 3] describes two
    // dimensions and an odd or empty list describes none.
    if (Bounds.empty() || Bounds.size() % 2) throw EVariantError("Invalid variant array bounds");
    // The element type: elements start as its empty value and keep it.
    int32_t Typ = M->ParamCount() > 1 ? Arg(M, 1).AsInteger() : varVariant;
    // The element types an array can be made of. The number comes from the script, so it is
    // matched against this list before the cast to TVarType below.
    static const int32_t Known[] = {varSmallint, varInteger, varSingle,   varDouble, varCurrency, varDate,
                                    varOleStr,   varBoolean, varVariant,  varShortInt, varByte,   varWord,
                                    varLongWord, varInt64,   varString,   varUString};
    if (std::find(std::begin(Known), std::end(Known), Typ) == std::end(Known))
      throw EVariantError("Invalid variant type");
    return ScArrayOfBounds(Bounds, TVarType(Typ));
  }
  if (N == "VARTYPE") return TscValue(int32_t(Arg(M, 0).Type() & 0xFFFF));
  return TscValue(int32_t(0));
}

}  // namespace

// The class is local to this file, so this is how other code creates the module. Script must not
// be null, since the constructor registers everything on it at once. The caller owns the result
// and has to keep it while the script can still call the functions.
std::unique_ptr<TscRTTIModule> ScCreateSysFunctions(TscScript* Script) { return std::make_unique<TscSysFunctions>(Script); }
