#include "script/format.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <algorithm>

#include "classlib/sysutils.h"

namespace {

int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D) {
  Y -= M <= 2;
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t Yoe = Y - Era * 400;
  const int64_t Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  return Era * 146097 + Doe - 719468;  // days since 1970-01-01
}

void CivilFromDays(int64_t Z, int& Y, int& M, int& D) {
  Z += 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t Doe = Z - Era * 146097;
  const int64_t Yoe = (Doe - Doe / 1460 + Doe / 36524 - Doe / 146096) / 365;
  int64_t Yy = Yoe + Era * 400;
  const int64_t Doy = Doe - (365 * Yoe + Yoe / 4 - Yoe / 100);
  const int64_t Mp = (5 * Doy + 2) / 153;
  D = int(Doy - (153 * Mp + 2) / 5 + 1);
  M = int(Mp < 10 ? Mp + 3 : Mp - 9);
  Y = int(Yy + (M <= 2));
}

const int64_t kEpochShift = 25569;  // 1970-01-01 minus 1899-12-30 in days

void SplitTime(double D, int& H, int& N, int& S, int& Ms) {
  double F = D - std::floor(D);
  int64_t T = int64_t(std::llround(F * 86400000.0));
  if (T >= 86400000) T = 86399999;
  H = int(T / 3600000);
  N = int(T / 60000 % 60);
  S = int(T / 1000 % 60);
  Ms = int(T % 1000);
}

std::string Pad(int V, int W) {
  char B[32];
  std::snprintf(B, sizeof B, "%0*d", W, V);
  return B;
}

std::string GroupThousands(const std::string& Digits) {
  std::string R;
  int N = int(Digits.size());
  for (int I = 0; I < N; ++I) {
    R += Digits[size_t(I)];
    if ((N - I - 1) % 3 == 0 && I != N - 1) R += ',';
  }
  return R;
}

}  // namespace

double ScEncodeDate(int Y, int M, int D) { return double(DaysFromCivil(Y, M, D) + kEpochShift); }

void ScDecodeDate(double DateTime, int& Y, int& M, int& D) {
  CivilFromDays(int64_t(std::floor(DateTime)) - kEpochShift, Y, M, D);
}

double ScNow() {
  std::time_t T = std::time(nullptr);
  std::tm L{};
  localtime_r(&T, &L);
  auto Now = std::chrono::system_clock::now().time_since_epoch();
  int Ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(Now).count() % 1000);
  return ScEncodeDate(L.tm_year + 1900, L.tm_mon + 1, L.tm_mday) + (L.tm_hour * 3600000.0 + L.tm_min * 60000.0 + L.tm_sec * 1000.0 + Ms) / 86400000.0;
}

std::string ScDateTimeText(double D, bool WithDate, bool WithTime) {
  std::string R;
  if (WithDate) {
    int Y, M, Dd;
    ScDecodeDate(D, Y, M, Dd);
    R = Pad(Dd, 2) + "." + Pad(M, 2) + "." + Pad(Y, 4);
  }
  if (WithTime) {
    int H, N, S, Ms;
    SplitTime(D, H, N, S, Ms);
    if (!R.empty()) R += ' ';
    R += std::to_string(H) + ":" + Pad(N, 2) + ":" + Pad(S, 2);
  }
  return R;
}

bool ScTextToDateTime(const std::string& Text, double& Out) {
  int Y = 0, M = 0, D = 0, H = 0, N = 0, S = 0;
  char Tail[8] = {0};
  std::string T = Text;
  bool HasDate = false, HasTime = false;
  int Used = 0;
  if (std::sscanf(T.c_str(), "%d.%d.%d%n", &D, &M, &Y, &Used) == 3) HasDate = true;
  else if (std::sscanf(T.c_str(), "%d-%d-%d%n", &Y, &M, &D, &Used) == 3) HasDate = true;
  else Used = 0;
  std::string Rest = T.substr(size_t(Used));
  size_t B = Rest.find_first_not_of(' ');
  Rest = B == std::string::npos ? std::string() : Rest.substr(B);
  if (!Rest.empty()) {
    int K = std::sscanf(Rest.c_str(), "%d:%d:%d%7s", &H, &N, &S, Tail);
    if (K < 2 || Tail[0]) return false;
    HasTime = true;
  }
  if (!HasDate && !HasTime) return false;
  double R = 0;
  if (HasDate) {
    if (Y < 100) Y += 2000;
    if (M < 1 || M > 12 || D < 1 || D > 31 || Y < 1) return false;
    int Y2, M2, D2;
    R = ScEncodeDate(Y, M, D);
    ScDecodeDate(R, Y2, M2, D2);
    if (Y2 != Y || M2 != M || D2 != D) return false;
  }
  if (HasTime) {
    if (H < 0 || H > 23 || N < 0 || N > 59 || S < 0 || S > 59) return false;
    R += (H * 3600.0 + N * 60.0 + S) / 86400.0;
  }
  Out = R;
  return true;
}

std::string ScFormatDateTime(const std::string& Fmt, double DT) {
  int Y, M, D, H, N, S, Ms;
  ScDecodeDate(DT, Y, M, D);
  SplitTime(DT, H, N, S, Ms);
  std::string R;
  auto Count = [&](size_t I, char C) {
    size_t K = I;
    while (K < Fmt.size() && (Fmt[K] | 0x20) == C) ++K;
    return K - I;
  };
  bool PrevHour = false;
  for (size_t I = 0; I < Fmt.size();) {
    char C = Fmt[I];
    char L = char(C | 0x20);
    if (C == '"' || C == '\'') {
      size_t E = Fmt.find(C, I + 1);
      R += Fmt.substr(I + 1, (E == std::string::npos ? Fmt.size() : E) - I - 1);
      I = E == std::string::npos ? Fmt.size() : E + 1;
      continue;
    }
    if (L == 'y') {
      size_t K = Count(I, 'y');
      R += K <= 2 ? Pad(Y % 100, 2) : Pad(Y, 4);
      I += K;
    } else if (L == 'm') {
      size_t K = Count(I, 'm');
      R += PrevHour ? (K >= 2 ? Pad(N, 2) : std::to_string(N)) : (K >= 2 ? Pad(M, 2) : std::to_string(M));
      I += K;
      PrevHour = false;
    } else if (L == 'd') {
      size_t K = Count(I, 'd');
      R += K >= 2 ? Pad(D, 2) : std::to_string(D);
      I += K;
    } else if (L == 'h') {
      size_t K = Count(I, 'h');
      R += K >= 2 ? Pad(H, 2) : std::to_string(H);
      I += K;
      PrevHour = true;
      continue;
    } else if (L == 'n') {
      size_t K = Count(I, 'n');
      R += K >= 2 ? Pad(N, 2) : std::to_string(N);
      I += K;
    } else if (L == 's') {
      size_t K = Count(I, 's');
      R += K >= 2 ? Pad(S, 2) : std::to_string(S);
      I += K;
    } else if (L == 'z') {
      size_t K = Count(I, 'z');
      R += K >= 3 ? Pad(Ms, 3) : std::to_string(Ms);
      I += K;
    } else if (C == '/') {
      R += '.';
      ++I;
    } else {
      R += C;
      ++I;
      if (C != ':' && C != ' ') PrevHour = false;
      continue;
    }
    if (L != 'h' && L != ':') PrevHour = PrevHour && false;
  }
  return R;
}

std::string ScFormatFloat(const std::string& Fmt, double V) {
  if (Fmt.empty()) return FloatToText(V);
  // Sections: positive;negative;zero.
  std::string F = Fmt;
  size_t Semi = Fmt.find(';');
  bool Neg = V < 0;
  if (Semi != std::string::npos) {
    F = Fmt.substr(0, Semi);
    std::string Rest = Fmt.substr(Semi + 1);
    if (Neg && !Rest.empty()) {
      size_t S2 = Rest.find(';');
      F = Rest.substr(0, S2);
      V = -V;
      Neg = false;
    }
  }
  size_t Dot = F.find('.');
  std::string IntPart = F.substr(0, Dot), FracPart = Dot == std::string::npos ? std::string() : F.substr(Dot + 1);
  bool Thousands = IntPart.find(',') != std::string::npos;
  int MinInt = 0, MinFrac = 0, MaxFrac = 0;
  std::string Prefix, Suffix;
  bool Seen = false;
  for (char C : IntPart) {
    if (C == '0') { ++MinInt; Seen = true; }
    else if (C == '#' || C == ',') Seen = true;
    else if (!Seen) Prefix += C;
    else Suffix += C;
  }
  for (char C : FracPart) {
    if (C == '0') { ++MinFrac; ++MaxFrac; }
    else if (C == '#') ++MaxFrac;
    else Suffix += C;
  }
  double A = std::fabs(V);
  char Buf[512];
  std::snprintf(Buf, sizeof Buf, "%.*f", MaxFrac, A);
  std::string Num = Buf;
  std::string I = Num.substr(0, Num.find('.'));
  std::string Fr = Num.find('.') == std::string::npos ? std::string() : Num.substr(Num.find('.') + 1);
  while (int(Fr.size()) > MinFrac && !Fr.empty() && Fr.back() == '0') Fr.pop_back();
  if (I == "0" && MinInt == 0) I.clear();
  while (int(I.size()) < MinInt) I = "0" + I;
  if (Thousands && !I.empty()) I = GroupThousands(I);
  std::string R = I;
  if (!Fr.empty()) R += "." + Fr;
  if (R.empty()) R = "0";
  bool AllZero = R.find_first_not_of("0.,") == std::string::npos;
  return (Neg && !AllZero ? "-" : "") + Prefix + R + Suffix;
}

std::string ScFormatMaskText(const std::string& EditMask, const std::string& Value) {
  // The mask's picture part: each mask character takes the next character of Value;
  // literal characters ("\" escapes) are inserted as they stand.
  std::string Mask = EditMask.substr(0, EditMask.find(';'));
  std::string R;
  size_t V = 0;
  for (size_t I = 0; I < Mask.size(); ++I) {
    char C = Mask[I];
    if (C == '\\' && I + 1 < Mask.size()) {
      R += Mask[++I];
      continue;
    }
    if (C == '>' || C == '<' || C == '!') continue;
    if (std::string("09#LlAaCc").find(C) != std::string::npos) {
      if (V < Value.size()) R += Value[V++];
      else R += ' ';
    } else {
      R += C;
    }
  }
  return R;
}

std::string ScFormat(const std::string& Fmt, const TscValue& Args) {
  std::string R;
  int32_t ArgIndex = Args.IsArray() ? Args.ArrayLowBound(1) : 0;
  auto NextArg = [&]() -> TscValue {
    if (!Args.IsArray() || ArgIndex > Args.ArrayHighBound(1)) throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
    int32_t I = ArgIndex++;
    return Args.ArrayGet(&I, 1);
  };
  for (size_t I = 0; I < Fmt.size(); ++I) {
    char C = Fmt[I];
    if (C != '%') {
      R += C;
      continue;
    }
    if (I + 1 < Fmt.size() && Fmt[I + 1] == '%') {
      R += '%';
      ++I;
      continue;
    }
    size_t J = I + 1;
    bool Left = false;
    if (J < Fmt.size() && Fmt[J] == '-') {
      Left = true;
      ++J;
    }
    int Width = -1, Prec = -1;
    if (J < Fmt.size() && Fmt[J] == '*') {
      Width = NextArg().AsInteger();
      ++J;
    } else {
      while (J < Fmt.size() && Fmt[J] >= '0' && Fmt[J] <= '9') Width = (Width < 0 ? 0 : Width) * 10 + (Fmt[J++] - '0');
    }
    if (J < Fmt.size() && Fmt[J] == '.') {
      ++J;
      Prec = 0;
      if (J < Fmt.size() && Fmt[J] == '*') {
        Prec = NextArg().AsInteger();
        ++J;
      } else {
        while (J < Fmt.size() && Fmt[J] >= '0' && Fmt[J] <= '9') Prec = Prec * 10 + (Fmt[J++] - '0');
      }
    }
    if (J >= Fmt.size()) throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
    char T = char(Fmt[J] | 0x20);
    TscValue A = NextArg();
    std::string Piece;
    char Buf[512];
    switch (T) {
      case 'd': {
        if (!(A.Type() == TscValueType::Integer || A.Type() == TscValueType::Int64 || A.Type() == TscValueType::Boolean))
          throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
        long long V = A.AsInt64();
        std::snprintf(Buf, sizeof Buf, "%0*lld", std::min(Prec > 0 ? Prec : 1, 400), V < 0 ? -V : V);
        Piece = (V < 0 ? "-" : "") + std::string(Buf);
        break;
      }
      case 'u': std::snprintf(Buf, sizeof Buf, "%llu", (unsigned long long)(uint32_t(A.AsInt64()))); Piece = Buf; break;
      case 'x': std::snprintf(Buf, sizeof Buf, "%0*llX", Prec > 0 ? Prec : 1, (unsigned long long)A.AsInt64()); Piece = Buf; break;
      case 's': {
        Piece = A.AsString();
        if (Prec >= 0 && size_t(Prec) < Utf8Length(Piece)) Piece = Piece.substr(0, Utf8Offset(Piece, size_t(Prec)));
        break;
      }
      case 'f': std::snprintf(Buf, sizeof Buf, "%.*f", Prec < 0 ? 2 : Prec, A.AsDouble()); Piece = Buf; break;
      case 'e': {
        std::snprintf(Buf, sizeof Buf, "%.*E", (Prec < 0 ? 15 : Prec) - 1 < 0 ? 0 : (Prec < 0 ? 15 : Prec) - 1, A.AsDouble());
        Piece = Buf;
        break;
      }
      case 'g': {
        std::snprintf(Buf, sizeof Buf, "%.*G", Prec < 0 ? 15 : Prec, A.AsDouble());
        Piece = Buf;
        break;
      }
      case 'n':
      case 'm': {
        std::snprintf(Buf, sizeof Buf, "%.*f", Prec < 0 ? 2 : Prec, std::fabs(A.AsDouble()));
        std::string N = Buf;
        size_t Dot = N.find('.');
        std::string IntP = GroupThousands(N.substr(0, Dot));
        Piece = (A.AsDouble() < 0 ? "-" : "") + IntP + (Dot == std::string::npos ? std::string() : N.substr(Dot));
        break;
      }
      default: throw EConvertError("Format '" + Fmt + "' invalid or incompatible with argument");
    }
    size_t Len = Utf8Length(Piece);
    if (Width > 0 && Len < size_t(Width)) {
      std::string Pad(size_t(Width) - Len, ' ');
      Piece = Left ? Piece + Pad : Pad + Piece;
    }
    R += Piece;
    I = J;
  }
  return R;
}
