/*
 * Converts text between UTF-8, UTF-16 and Windows-1251, one code point at a time. UTF-8 input
 * passes through DecodeUtf8, which turns malformed bytes into U+FFFD instead of stopping, so a
 * conversion runs to the end of its input. The two Windows-shaped functions at the end check their
 * arguments, build the whole result in a temporary string and copy it out once it is known to fit.
 * No state is kept between calls.
 */
#include "platform/core/codepage.h"

#include <cstring>

#include "platform/core/errors.h"

namespace {

// Unicode of the bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F and 0x00..0x7F are ASCII.
constexpr char16_t HighHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char32_t Replacement = 0xFFFD;

// Total over all 256 bytes. For example 0xE0 gives 0x0410 + 0x20 = U+0430, while 0x88 falls in the
// irregular part and reads HighHalf[8], U+20AC.
char16_t Cp1251ToUnicode(unsigned char Byte) {
  if (Byte < 0x80) return Byte;
  if (Byte >= 0xC0) return char16_t(0x0410 + (Byte - 0xC0));
  return HighHalf[Byte - 0x80];
}

// Returns the byte for a code point, or -1 when the code page lacks it.
int UnicodeToCp1251(char32_t Code) {
  // The ranges mirror Cp1251ToUnicode and must stay its exact inverse. U+20AC misses both direct
  // ranges, is found at index 8 of the table and returns 0x88.
  if (Code < 0x80) return int(Code);
  if (Code >= 0x0410 && Code <= 0x044F) return int(Code - 0x0410 + 0xC0);
  for (int i = 0; i < 64; ++i)
    if (HighHalf[i] == Code) return 0x80 + i;
  return -1;
}

// Decodes one code point at Text[Pos], advancing Pos. A byte that does not start a
// well-formed sequence (stray continuation, overlong form, surrogate, beyond U+10FFFF,
// truncated sequence) yields U+FFFD and advances by exactly one byte.
char32_t DecodeUtf8(std::string_view Text, size_t& Pos, bool& Bad) {
  // Pos must be below Text.size(), because the first byte is read without a check. Bytes are taken
  // as unsigned so that the range comparisons below hold where char is signed.
  const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
  size_t n = Text.size();
  unsigned char b0 = s[Pos];
  Bad = false;
  if (b0 < 0x80) { ++Pos; return b0; }
  int length = 0;
  // The bounds for the second byte, narrowed below for four lead bytes. Later bytes accept the
  // full 0x80..0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t code = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; code = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3; code = b0 & 0x0F;
    // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, an overlong form;
    // after 0xED one above 0x9F would give a surrogate.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4; code = b0 & 0x07;
    // After 0xF0 a second byte below 0x90 would be overlong for a value under 0x10000; after 0xF4
    // one above 0x8F would pass U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  // A length of 0 means a stray continuation byte or one of 0xC0, 0xC1 and 0xF5..0xFF, which start
  // no sequence. The size test keeps the loop below from reading past the end.
  if (length == 0 || Pos + length > n) { ++Pos; Bad = true; return Replacement; }
  for (int i = 1; i < length; ++i) {
    unsigned char b = s[Pos + i];
    unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) { ++Pos; Bad = true; return Replacement; }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
    code = (code << 6) | (b & 0x3F);
  }
  Pos += length;
  return code;
}


void AppendUtf16(std::u16string& Out, char32_t c) {
  if (c < 0x10000) {
    Out += char16_t(c);
  } else {
    // Beyond 16 bits the value becomes a surrogate pair. U+1F600 leaves 0xF600, whose top bits
    // give 0xD83D and low ten bits 0xDE00.
    c -= 0x10000;
    Out += char16_t(0xD800 + (c >> 10));
    Out += char16_t(0xDC00 + (c & 0x3FF));
  }
}

bool IsUtf8(UINT CodePage) { return CodePage == CP_ACP || CodePage == CP_UTF8 || CodePage == CP_OEMCP; }

}  // namespace

// Picks the shortest form by range and does not check the value, so the caller must pass a code
// point up to U+10FFFF that is no surrogate.
void AppendUtf8(std::string& Out, char32_t c) {
  if (c < 0x80) {
    Out += char(c);
  } else if (c < 0x800) {
    Out += char(0xC0 | (c >> 6));
    Out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    Out += char(0xE0 | (c >> 12));
    Out += char(0x80 | ((c >> 6) & 0x3F));
    Out += char(0x80 | (c & 0x3F));
  } else {
    Out += char(0xF0 | (c >> 18));
    Out += char(0x80 | ((c >> 12) & 0x3F));
    Out += char(0x80 | ((c >> 6) & 0x3F));
    Out += char(0x80 | (c & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() * 2);
  for (char ch : Text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToCp1251(std::string_view Text, bool* Lossy) {
  std::string out;
  out.reserve(Text.size());
  bool lossy = false;
  for (size_t pos = 0; pos < Text.size();) {
    bool bad;
    char32_t c = DecodeUtf8(Text, pos, bad);
    // A malformed byte counts as unmappable, so each one gives its own '?'.
    int b = bad ? -1 : UnicodeToCp1251(c);
    if (b < 0) { out += '?'; lossy = true; }
    else out += char(b);
  }
  if (Lossy) *Lossy = lossy;
  return out;
}

std::u16string Utf8ToUtf16(std::string_view Text) {
  std::u16string out;
  // One unit per input byte is enough: even a four-byte sequence gives just two units.
  out.reserve(Text.size());
  for (size_t pos = 0; pos < Text.size();) {
    bool bad;
    AppendUtf16(out, DecodeUtf8(Text, pos, bad));
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view Text) {
  std::string out;
  out.reserve(Text.size() * 3);
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    // The next unit is read only after the bounds test, so a high surrogate at the end of the text
    // counts as unpaired.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = Replacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

UINT GetACP() { return CP_UTF8; }

int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR Source, int SourceLength, LPWSTR Dest, int DestLength) {
  // The flags parameter is ignored. A source length of 0 is an error here, so that a return of 0
  // is left to mean failure.
  if (!Source || SourceLength < -1 || SourceLength == 0 || DestLength < 0 || (DestLength > 0 && !Dest) ||
      (!IsUtf8(CodePage) && CodePage != CP_1251)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminating zero is converted too and counted in the result.
  size_t length = SourceLength == -1 ? std::strlen(Source) + 1 : size_t(SourceLength);
  std::string_view src(Source, length);
  std::u16string wide;
  if (CodePage == CP_1251) {
    wide.reserve(length);
    for (char ch : src) wide += Cp1251ToUnicode(static_cast<unsigned char>(ch));
  } else {
    wide = Utf8ToUtf16(src);
  }
  if (DestLength == 0) return int(wide.size());
  if (wide.size() > size_t(DestLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // No terminator is added: with an explicit source length the output ends with a zero only if the
  // input did.
  std::memcpy(Dest, wide.data(), wide.size() * sizeof(char16_t));
  return int(wide.size());
}

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR Source, int SourceLength, LPSTR Dest, int DestLength,
                        LPCSTR DefaultChar, BOOL* UsedDefaultChar) {
  if (!Source || SourceLength < -1 || SourceLength == 0 || DestLength < 0 || (DestLength > 0 && !Dest) ||
      (!IsUtf8(CodePage) && CodePage != CP_1251)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (SourceLength == -1) {
    while (Source[length]) ++length;
    ++length;
  } else {
    length = size_t(SourceLength);
  }
  std::u16string_view src(Source, length);
  std::string narrow;
  bool usedDefault = false;
  if (CodePage == CP_1251) {
    // Going through UTF-8 first joins surrogate pairs, so a character beyond U+FFFF yields one
    // fallback byte, not two. An unpaired surrogate arrives as U+FFFD, which the code page lacks,
    // and takes the fallback as well.
    std::string utf8 = Utf16ToUtf8(src);
    char fallback = DefaultChar && *DefaultChar ? *DefaultChar : '?';
    narrow.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
      bool bad;
      char32_t c = DecodeUtf8(utf8, pos, bad);
      int b = bad ? -1 : UnicodeToCp1251(c);
      if (b < 0) { narrow += fallback; usedDefault = true; }
      else narrow += char(b);
    }
  } else {
    narrow = Utf16ToUtf8(src);
  }
  // Set before the size checks, so it is also valid for a size query or a buffer that is too
  // small. For the UTF-8 pages it stays FALSE.
  if (UsedDefaultChar) *UsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (DestLength == 0) return int(narrow.size());
  if (narrow.size() > size_t(DestLength)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(Dest, narrow.data(), narrow.size());
  return int(narrow.size());
}
