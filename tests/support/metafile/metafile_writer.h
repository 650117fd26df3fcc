#pragma once
// Writes small metafile files record by record, as the metafile tests, the fuzz seeds and the
// sample pictures need them: enhanced metafiles (EMF) and placeable Windows metafiles (WMF).
// Records are named as the drawing layer names them (platform/gdi/metafile_records.h); the
// writer fills in the header's counts and sizes; Bytes() gives the finished file.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/metafile_records.h"

namespace orvalin_test {

using gdi::Emr;
using gdi::Wmr;

inline void MfPut16(std::string& O, uint32_t V) {
  O += char(V & 0xFF);
  O += char((V >> 8) & 0xFF);
}
inline void MfPut32(std::string& O, uint32_t V) {
  MfPut16(O, V & 0xFFFF);
  MfPut16(O, V >> 16);
}
inline void MfSet32(std::string& O, size_t At, uint32_t V) {
  for (int I = 0; I < 4; ++I) O[At + size_t(I)] = char((V >> (8 * I)) & 0xFF);
}

// A 24-bit bottom-up DIB (header and bits) of W x H pixels given as 0x00RRGGBB rows top-down.
inline std::string MfDib24(int W, int H, const std::vector<uint32_t>& Rgb) {
  std::string O;
  MfPut32(O, 40), MfPut32(O, uint32_t(W)), MfPut32(O, uint32_t(H)), MfPut16(O, 1), MfPut16(O, 24);
  for (int I = 0; I < 6; ++I) MfPut32(O, 0);
  size_t Stride = (size_t(W) * 3 + 3) & ~size_t(3);
  for (int Y = H - 1; Y >= 0; --Y) {
    size_t Start = O.size();
    for (int X = 0; X < W; ++X) {
      uint32_t V = Rgb[size_t(Y) * size_t(W) + size_t(X)];
      O += char(V & 0xFF), O += char((V >> 8) & 0xFF), O += char((V >> 16) & 0xFF);
    }
    O.resize(Start + Stride, '\0');
  }
  return O;
}

// An enhanced metafile of W x H pixels at 96 per inch, in MM_TEXT coordinates of those pixels.
class TEmfWriter {
public:
  TEmfWriter(int W, int H, uint16_t Handles = 8) : FW(W), FH(H), FHandles(Handles) {}

  // A record of 32-bit parameters.
  TEmfWriter& Rec(Emr Type, std::initializer_list<int32_t> Params) {
    std::string Body;
    for (int32_t P : Params) MfPut32(Body, uint32_t(P));
    return Raw(Type, Body);
  }
  // A record with its body as given (padded to four bytes).
  TEmfWriter& Raw(Emr Type, std::string Body) {
    while (Body.size() % 4) Body += '\0';
    MfPut32(FRecords, uint32_t(Type));
    MfPut32(FRecords, uint32_t(8 + Body.size()));
    FRecords += Body;
    ++FCount;
    return *this;
  }
  TEmfWriter& Pen(uint32_t Index, uint32_t Style, int32_t Width, uint32_t Color) {
    return Rec(Emr::CreatePen, {int32_t(Index), int32_t(Style), Width, 0, int32_t(Color)});
  }
  TEmfWriter& Brush(uint32_t Index, uint32_t Style, uint32_t Color, uint32_t Hatch = 0) {
    return Rec(Emr::CreateBrushIndirect, {int32_t(Index), int32_t(Style), int32_t(Color), int32_t(Hatch)});
  }
  TEmfWriter& Font(uint32_t Index, int32_t Height, const std::u16string& Face) {
    std::string B;
    MfPut32(B, Index), MfPut32(B, uint32_t(Height));
    for (int I = 0; I < 3; ++I) MfPut32(B, 0);
    MfPut32(B, 400);
    B += std::string(8, '\0');
    for (size_t I = 0; I < 32; ++I) MfPut16(B, I < Face.size() ? Face[I] : 0);
    return Raw(Emr::ExtCreateFontIndirectW, B);
  }
  TEmfWriter& Select(uint32_t Index) { return Rec(Emr::SelectObject, {int32_t(Index)}); }
  TEmfWriter& Points(Emr Type, const std::vector<std::pair<int, int>>& Pts) {
    std::string B(16, '\0');
    MfPut32(B, uint32_t(Pts.size()));
    for (auto [X, Y] : Pts) MfPut32(B, uint32_t(X)), MfPut32(B, uint32_t(Y));
    return Raw(Type, B);
  }
  // Options and Rect are the record's ETO_ flags and their rectangle (left, top, right, bottom).
  TEmfWriter& Text(int X, int Y, const std::u16string& S, uint32_t Options = 0,
                   std::initializer_list<int32_t> Rect = {0, 0, 0, 0}) {
    std::string B(16, '\0');
    MfPut32(B, 1), MfPut32(B, 0), MfPut32(B, 0);  // graphics mode, scales
    MfPut32(B, uint32_t(X)), MfPut32(B, uint32_t(Y)), MfPut32(B, uint32_t(S.size())), MfPut32(B, 76);
    MfPut32(B, Options);
    for (int32_t V : Rect) MfPut32(B, uint32_t(V));
    MfPut32(B, 0);  // no advances
    for (char16_t C : S) MfPut16(B, C);
    return Raw(Emr::ExtTextOutW, B);
  }
  TEmfWriter& StretchDib(int X, int Y, int W, int H, int SrcW, int SrcH, const std::string& Dib, uint32_t Rop) {
    std::string B(16, '\0');
    for (int32_t V : {X, Y, 0, 0, SrcW, SrcH, 80, 40, 120, int32_t(Dib.size() - 40), 0, int32_t(Rop), W, H})
      MfPut32(B, uint32_t(V));
    return Raw(Emr::StretchDIBits, B + Dib);
  }

  std::string Bytes() const {
    std::string O;
    uint32_t FrameW = uint32_t(FW * 2540 / 96), FrameH = uint32_t(FH * 2540 / 96);
    MfPut32(O, uint32_t(Emr::Header)), MfPut32(O, 108);
    for (uint32_t V : {0u, 0u, uint32_t(FW - 1), uint32_t(FH - 1), 0u, 0u, FrameW, FrameH}) MfPut32(O, V);
    MfPut32(O, 0x464D4520), MfPut32(O, 0x10000);
    MfPut32(O, uint32_t(108 + FRecords.size() + 20)), MfPut32(O, uint32_t(FCount + 2));
    MfPut16(O, FHandles), MfPut16(O, 0);
    MfPut32(O, 0), MfPut32(O, 0), MfPut32(O, 0);
    MfPut32(O, uint32_t(FW)), MfPut32(O, uint32_t(FH)), MfPut32(O, FrameW / 100), MfPut32(O, FrameH / 100);
    MfPut32(O, 0), MfPut32(O, 0), MfPut32(O, 0);
    // The device in micrometres, so that the frame maps onto exactly W x H device pixels.
    MfPut32(O, FrameW * 10), MfPut32(O, FrameH * 10);
    O += FRecords;
    MfPut32(O, uint32_t(Emr::Eof)), MfPut32(O, 20), MfPut32(O, 0), MfPut32(O, 16), MfPut32(O, 20);
    return O;
  }

private:
  int FW, FH;
  uint16_t FHandles;
  std::string FRecords;
  uint32_t FCount = 0;
};

// A placeable Windows metafile whose box is (0, 0)-(W, H) in units of 1/96 inch.
class TWmfWriter {
public:
  TWmfWriter(int W, int H, uint16_t Objects = 8) : FW(W), FH(H), FObjects(Objects) {}

  // A record of 16-bit parameters in file order.
  TWmfWriter& Rec(Wmr Function, std::initializer_list<int> Params, const std::string& Tail = "") {
    std::string T = Tail;
    if (T.size() % 2) T += '\0';
    uint32_t Words = uint32_t(3 + Params.size() + T.size() / 2);
    FLargest = std::max(FLargest, Words);
    MfPut32(FRecords, Words);
    MfPut16(FRecords, uint16_t(Function));
    for (int P : Params) MfPut16(FRecords, uint32_t(P) & 0xFFFF);
    FRecords += T;
    return *this;
  }
  TWmfWriter& Pen(uint16_t Style, int Width, uint32_t Color) {
    return Rec(Wmr::CreatePenIndirect, {Style, Width, 0, int(Color & 0xFFFF), int(Color >> 16)});
  }
  TWmfWriter& Brush(uint16_t Style, uint32_t Color, uint16_t Hatch = 0) {
    return Rec(Wmr::CreateBrushIndirect, {Style, int(Color & 0xFFFF), int(Color >> 16), Hatch});
  }
  TWmfWriter& Font(int Height, const std::string& Face) {
    std::string T;
    for (int V : {Height, 0, 0, 0, 400}) MfPut16(T, uint32_t(V) & 0xFFFF);
    T += std::string(8, '\0');
    T += Face;
    T.resize(T.size() + 32 - Face.size(), '\0');
    return Rec(Wmr::CreateFontIndirect, {}, T);
  }
  TWmfWriter& Select(int Index) { return Rec(Wmr::SelectObject, {Index}); }
  TWmfWriter& Points(Wmr Function, const std::vector<std::pair<int, int>>& Pts) {
    std::string T;
    MfPut16(T, uint32_t(Pts.size()));
    for (auto [X, Y] : Pts) MfPut16(T, uint32_t(X) & 0xFFFF), MfPut16(T, uint32_t(Y) & 0xFFFF);
    return Rec(Function, {}, T);
  }
  TWmfWriter& TextOut(int X, int Y, const std::string& S) {
    std::string T;
    MfPut16(T, uint32_t(S.size()));
    T += S;
    if (S.size() % 2) T += '\0';
    MfPut16(T, uint32_t(Y)), MfPut16(T, uint32_t(X));
    return Rec(Wmr::TextOut, {}, T);
  }
  TWmfWriter& StretchDib(int X, int Y, int W, int H, int SrcW, int SrcH, const std::string& Dib, uint32_t Rop) {
    return Rec(Wmr::StretchDib, {int(Rop & 0xFFFF), int(Rop >> 16), 0, SrcH, SrcW, 0, 0, H, W, Y, X}, Dib);
  }

  std::string Bytes() const {
    std::string O;
    MfPut32(O, 0x9AC6CDD7), MfPut16(O, 0);
    for (int V : {0, 0, FW, FH}) MfPut16(O, uint32_t(V));
    MfPut16(O, 96), MfPut32(O, 0);
    uint16_t Sum = 0;
    for (size_t I = 0; I < 20; I += 2) Sum ^= uint16_t(uint8_t(O[I]) | uint8_t(O[I + 1]) << 8);
    MfPut16(O, Sum);
    MfPut16(O, 1), MfPut16(O, 9), MfPut16(O, 0x300);
    MfPut32(O, uint32_t(9 + FRecords.size() / 2 + 3));
    MfPut16(O, FObjects), MfPut32(O, FLargest), MfPut16(O, 0);
    O += FRecords;
    MfPut32(O, 3), MfPut16(O, uint16_t(Wmr::Eof));
    return O;
  }

private:
  int FW, FH;
  uint16_t FObjects;
  std::string FRecords;
  uint32_t FLargest = 3;
};

}  // namespace orvalin_test
