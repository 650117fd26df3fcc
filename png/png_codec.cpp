// Image data: inflating, unfiltering and storing rows (reading), and converting, filtering, deflating
// and cutting them into IDAT chunks (writing).
#include <zlib.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <limits>

#include "png/png_chunks.h"
#include "png/png_image.h"

using namespace png;

namespace {

// --- sample and pixel-field helpers (fields packed from the most significant bit) ---

inline unsigned SampleAt(const uint8_t* Src, uint32_t K, unsigned D) {
  if (D == 8) return Src[K];
  // Fields are packed from the high bits down: for K = 2 and D = 2, bit is 4, so byte 0 is shifted
  // right by 8 - 2 - 4 = 2 and masked with 3. D must divide 8, or a sample would straddle two
  // bytes.
  uint32_t bit = K * D;
  return (Src[bit >> 3] >> (8 - D - (bit & 7))) & ((1u << D) - 1);
}

// Replaces one field and keeps its neighbours in the byte, so pixels may arrive in Adam7 order
// over a partly filled row. For X = 3 and B = 4, bit is 12, sh is 0 and m is 0x0F: the low half of
// Row[1] changes.
inline void PutField(uint8_t* Row, uint32_t X, unsigned B, unsigned V) {
  if (B == 8) {
    Row[X] = uint8_t(V);
    return;
  }
  uint32_t bit = X * B;
  unsigned sh = 8 - B - (bit & 7);
  uint8_t m = uint8_t(((1u << B) - 1) << sh);
  Row[bit >> 3] = uint8_t((Row[bit >> 3] & ~m) | ((V << sh) & m));
}

// Sets bits without clearing or masking, unlike PutField: Dst must start zeroed and V must fit in
// D bits, or neighbouring samples are corrupted.
inline void OrSample(uint8_t* Dst, uint32_t K, unsigned D, unsigned V) {
  if (D == 8) {
    Dst[K] = uint8_t(V);
    return;
  }
  uint32_t bit = K * D;
  Dst[bit >> 3] |= uint8_t(V << (8 - D - (bit & 7)));
}

// --- unfiltering ---

template <unsigned S>
void UnSub(uint8_t* Row, size_t N) {
  // Runs upwards because Row[i - S] must already be the restored byte. The first S bytes have no
  // left neighbour, which counts as zero, so they stay as they are.
  for (size_t i = S; i < N; ++i) Row[i] = uint8_t(Row[i] + Row[i - S]);
}

void UnUp(uint8_t* __restrict Row, const uint8_t* __restrict Prev, size_t N) {
  for (size_t i = 0; i < N; ++i) Row[i] = uint8_t(Row[i] + Prev[i]);
}

template <unsigned S>
void UnAverage(uint8_t* __restrict Row, const uint8_t* __restrict Prev, size_t N) {
  // The first S bytes have no left neighbour, so the average is half the byte above. After that
  // the sum is formed as unsigned before halving, which keeps the ninth bit: 200 and 100 give 150.
  size_t i = 0;
  for (; i < S && i < N; ++i) Row[i] = uint8_t(Row[i] + (Prev[i] >> 1));
  for (; i < N; ++i) Row[i] = uint8_t(Row[i] + ((unsigned(Prev[i]) + Row[i - S]) >> 1));
}

template <unsigned S>
void UnPaeth(uint8_t* __restrict Row, const uint8_t* __restrict Prev, size_t N) {
  // Without a left neighbour a and c are zero and the Paeth choice comes down to the byte above,
  // so the first S bytes are handled like the Up filter.
  size_t i = 0;
  for (; i < S && i < N; ++i) Row[i] = uint8_t(Row[i] + Prev[i]);
  for (; i < N; ++i) {
    int a = Row[i - S], b = Prev[i], c = Prev[i - S];
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    int p = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    Row[i] = uint8_t(Row[i] + p);
  }
}

// S is a template argument so that each unfilter loop is compiled for a fixed distance to the left
// neighbour; UnfilterRow maps the run-time stride to it.
template <unsigned S>
void UnfilterWith(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, size_t N) {
  switch (Filter) {
    case rfSub: UnSub<S>(Row, N); break;
    case rfUp: UnUp(Row, Prev, N); break;
    case rfAverage: UnAverage<S>(Row, Prev, N); break;
    case rfPaeth: UnPaeth<S>(Row, Prev, N); break;
    default: break;  // None
  }
}

void UnfilterRow(uint8_t Filter, uint8_t* Row, const uint8_t* Prev, size_t N, unsigned Stride) {
  // Five filter types exist; a row naming another cannot be decoded, so the image is damaged.
  if (Filter > rfPaeth) RaisePngError<EPNGUnknownFilter>(EPNGUnknownFilterText);
  // The stride is the distance in bytes to the matching byte of the pixel to the left. Prev must
  // hold the restored previous row, or zeros for the first row of an image or pass.
  switch (Stride) {
    case 1: UnfilterWith<1>(Filter, Row, Prev, N); break;
    case 2: UnfilterWith<2>(Filter, Row, Prev, N); break;
    case 3: UnfilterWith<3>(Filter, Row, Prev, N); break;
    case 4: UnfilterWith<4>(Filter, Row, Prev, N); break;
    case 6: UnfilterWith<6>(Filter, Row, Prev, N); break;
    case 8: UnfilterWith<8>(Filter, Row, Prev, N); break;
    default: break;
  }
}

// --- reading the compressed stream across IDAT chunks ---

class TInflateReader {
public:
  // Stream must stand just after the length and type of the first IDAT chunk. The size is checked
  // before inflateInit: if StartChunk raises, no zlib state exists yet, and the destructor would
  // not run to free it.
  TInflateReader(TStream& Stream, uint32_t FirstSize) : FStream(Stream), FInput(65536) {
    StartChunk(FirstSize);
    if (inflateInit(&FZ) != Z_OK) RaiseZlibError(Z_MEM_ERROR);
  }
  ~TInflateReader() { inflateEnd(&FZ); }

  // Fills Buffer with exactly Count inflated bytes, or raises.
  void Read(uint8_t* Buffer, size_t Count) {
    // Count need not match a chunk or buffer boundary. The zlib state and unread input stay in FZ
    // between calls, so a row may begin in one IDAT chunk and end in another.
    FZ.next_out = Buffer;
    FZ.avail_out = uInt(Count);
    while (FZ.avail_out > 0) {
      // The compressed stream ended before the image did: no more rows can come.
      if (FEnded) RaiseZlibError(Z_STREAM_END);
      // Refills just when the input is used up, because FillInput overwrites FInput from its
      // start.
      if (FZ.avail_in == 0) FillInput(true);
      Inflate();
    }
  }

  // After the last row: runs the stream to its end so that its checksum is verified, then checks the
  // CRC of the chunk in which it ended. The stream is left after that chunk.
  void Finish() {
    // Output beyond the last row is inflated here and dropped; it has to go somewhere for zlib to
    // reach the checksum at the end of its stream.
    uint8_t scratch[4096];
    while (!FEnded) {
      // If the IDAT chunks run out before zlib reports its end, the rows are already complete, so
      // this returns without raising. FillInput has by then checked the last chunk's CRC and put
      // the stream back before the next header.
      if (FZ.avail_in == 0 && !FillInput(false)) return;
      FZ.next_out = scratch;
      FZ.avail_out = sizeof scratch;
      Inflate();
    }
    if (FChunkClosed) return;
    // Data left in the chunk after the end of the zlib stream is read for the CRC alone. Bytes
    // already in FInput were counted when FillInput buffered them.
    while (FRemaining > 0) {
      uint32_t n = std::min<uint32_t>(FRemaining, uint32_t(FInput.size()));
      ReadExact(FStream, FInput.data(), n);
      FCrc = PngCrcUpdate(FCrc, FInput.data(), n);
      FRemaining -= n;
    }
    EndChunk();
  }

private:
  void Inflate() {
    // A call makes progress when it consumes input or produces output, and either lowers this sum.
    // Z_BUF_ERROR is not fatal to zlib, so it raises just when the sum is unchanged; otherwise the
    // caller's loop would spin forever.
    uInt before = FZ.avail_in + FZ.avail_out;
    int r = inflate(&FZ, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      FEnded = true;
      return;
    }
    // Z_NEED_DICT is a positive code, so the test for negative results would miss it.
    if (r == Z_NEED_DICT || (r < 0 && r != Z_BUF_ERROR)) RaiseZlibError(r);
    if (r == Z_BUF_ERROR && FZ.avail_in + FZ.avail_out == before) RaiseZlibError(r);
  }

  void StartChunk(uint32_t Size) {
    // The chunk needs its data plus four CRC bytes: a Size of 100 requires 104 bytes left in the
    // stream. The sum is made in 64 bits so that a huge Size cannot wrap.
    if (Size > uint32_t(std::numeric_limits<int32_t>::max()) || int64_t(Size) + 4 > FStream.Size() - FStream.Position())
      RaisePngError<EPngUnexpectedEnd>(EPngUnexpectedEndText);
    // A chunk's CRC covers its type as well as its data but not its length, so the register is
    // started with the four type bytes, which were consumed before this call.
    FCrc = PngCrcUpdate(0xFFFFFFFFu, "IDAT", 4);
    FRemaining = Size;
    FChunkClosed = false;
  }

  // Must be called once FRemaining is zero, since it takes the next four bytes of the stream as
  // the CRC. FCrc is kept as the raw register, hence the final XOR in the comparison.
  void EndChunk() {
    uint8_t crc[4];
    ReadExact(FStream, crc, 4);
    FChunkClosed = true;
    if (GetBE32(crc) != (FCrc ^ 0xFFFFFFFFu)) RaisePngError<EPngInvalidCRC>(EPngInvalidCRCText);
  }

  // Buffers more compressed input, moving on to the next IDAT chunk when the current one is used up.
  // Returns false (having stepped back before the chunk header) when the next chunk is not IDAT and
  // MustContinue is false.
  bool FillInput(bool MustContinue) {
    // A loop rather than a single test, because an IDAT chunk may be empty: its CRC is checked and
    // the search moves on to the next header.
    while (FRemaining == 0) {
      EndChunk();
      uint8_t head[8];
      ReadExact(FStream, head, 8);
      if (std::memcmp(head + 4, "IDAT", 4) != 0) {
        if (MustContinue) RaisePngError<EPNGMissingMultipleIDAT>(EPNGMissingMultipleIDATText);
        FStream.Seek(-8, TSeekOrigin::soCurrent);
        return false;
      }
      StartChunk(GetBE32(head));
    }
    uint32_t n = std::min<uint32_t>(FRemaining, uint32_t(FInput.size()));
    ReadExact(FStream, FInput.data(), n);
    // The CRC is taken over the compressed bytes as they are buffered, before zlib sees them, so
    // it does not depend on how much of them inflate consumes.
    FCrc = PngCrcUpdate(FCrc, FInput.data(), n);
    FRemaining -= n;
    FZ.next_in = FInput.data();
    FZ.avail_in = n;
    return true;
  }

  TStream& FStream;
  z_stream FZ{};
  std::vector<uint8_t> FInput;
  uint32_t FCrc = 0;
  // Data bytes of the current chunk still to be read from FStream; those waiting in FInput are no
  // longer counted.
  uint32_t FRemaining = 0;
  bool FEnded = false;
  bool FChunkClosed = false;
};

// --- storing decoded rows ---

// Red, green, blue to blue, green, red (and back). Five pixels at a time with a byte shuffle where the
// processor has one; the compiler does not vectorise three-byte groups on its own.
#if defined(__x86_64__)
__attribute__((target("ssse3"))) uint32_t SwapRgbShuffle(uint8_t* __restrict Dst, const uint8_t* __restrict Src,
                                                         uint32_t N) {
  // Reverses five three-byte groups and leaves byte 15 where it is. That byte belongs to the sixth
  // pixel and is stored unswapped, but the next step or the tail loop of SwapRgb writes that pixel
  // again.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  uint32_t k = 0;
  // A 16-byte load and store at pixel k stays inside both rows while k + 6 <= N.
  for (; k + 6 <= N; k += 5) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + 3 * size_t(k)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 3 * size_t(k)), _mm_shuffle_epi8(v, order));
  }
  // Returns the number of pixels finished. With N = 11 the loop runs at k = 0 and k = 5 and
  // returns 10, leaving one pixel to the caller.
  return k;
}

// Evaluated during static initialisation, so the CPU feature data is set up explicitly before it
// is queried.
const bool HasShuffle = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
#endif

void SwapRgb(uint8_t* __restrict Dst, const uint8_t* __restrict Src, uint32_t N) {
  uint32_t k = 0;
#if defined(__x86_64__)
  if (HasShuffle) k = SwapRgbShuffle(Dst, Src, N);
#endif
  // Carries on from the pixel where the shuffle stopped, or does the whole row when there was no
  // shuffle.
  for (; k < N; ++k) {
    Dst[3 * k] = Src[3 * k + 2];
    Dst[3 * k + 1] = Src[3 * k + 1];
    Dst[3 * k + 2] = Src[3 * k];
  }
}

// Inverse of SplitRgba: merges a DIB row and an alpha row into PNG order. Like it, this applies no
// gamma, so it serves just 8-bit rows with an identity table. The buffers must not overlap.
void JoinRgba(uint8_t* __restrict Dst, const uint8_t* __restrict Bgr, const uint8_t* __restrict Alpha, uint32_t N) {
  for (uint32_t k = 0; k < N; ++k) {
    Dst[4 * k] = Bgr[3 * k + 2];
    Dst[4 * k + 1] = Bgr[3 * k + 1];
    Dst[4 * k + 2] = Bgr[3 * k];
    Dst[4 * k + 3] = Alpha[k];
  }
}

void SplitRgba(uint8_t* __restrict Dst, uint8_t* __restrict Alpha, const uint8_t* __restrict Src, uint32_t N) {
  for (uint32_t k = 0; k < N; ++k) {
    Dst[3 * k] = Src[4 * k + 2];
    Dst[3 * k + 1] = Src[4 * k + 1];
    Dst[3 * k + 2] = Src[4 * k];
    Alpha[k] = Src[4 * k + 3];
  }
}

// Moves rows between the PNG layout and the header's planes, for both directions. G and the R
// given to Fetch are indexed by a sample byte. The planes that the colour type and depth call for
// must be allocated beforehand, as the row pointers are used unchecked.
struct TRowStore {
  TChunkIHDR& H;
  const uint8_t* G;
  // Raw key sample of an RGB image with a transparency chunk (6 bytes, big-endian samples), else null.
  const uint8_t* Key = nullptr;
  // The gamma table is the identity: colour samples are only reordered.
  bool Identity = false;

  // Stores N pixels of a PNG row at image row Y, columns X0, X0 + DX, ...
  void Store(const uint8_t* S, uint32_t Y, uint32_t X0, uint32_t DX, uint32_t N) const {
    uint8_t* dib = H.DibRow(Y);
    const unsigned d = H.BitDepth;
    switch (H.ColourType) {
      // Grey levels and palette indices are stored without G; gamma for them lies in the colour
      // table, which GreyPalette builds for grey images. A 16-bit sample is split: the high byte
      // becomes the DIB pixel and the low byte goes to the low-byte plane.
      case 0: case 3:
        if (d == 16) {
          uint8_t* lo = H.LowByteRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX) {
            dib[x] = S[2 * k];
            lo[x] = S[2 * k + 1];
          }
        } else if (d == 2) {
          // 2-bit samples live in 4-bit pixels; grey levels are spread over the 16-entry ramp.
          const unsigned mul = H.ColourType == 0 ? 5 : 1;
          // Multiplying by 5 maps the grey levels 0, 1, 2, 3 to 0, 5, 10, 15, so black and white
          // keep the ends of the ramp. Palette indices must stay unchanged, hence the factor 1.
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX) PutField(dib, x, 4, SampleAt(S, k, 2) * mul);
        } else if (DX == 1 && X0 == 0) {
          // At 1, 4 and 8 bits the PNG row and the DIB row are packed alike, so a full row is
          // copied whole. The last Adam7 pass, with column step 1 and first column 0, also takes
          // this path.
          std::memcpy(dib, S, RowBytesFor(N, H.ColourType, uint8_t(d)));
        } else {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX) PutField(dib, x, d, SampleAt(S, k, d));
        }
        break;
      case 2:
        // Must come before the branches below, whose loops advance S.
        if (Key) StoreKeyAlpha(S, Y, X0, DX, N, d);
        if (d == 8 && Identity && DX == 1) {
          SwapRgb(dib + 3 * size_t(X0), S, N);
        } else if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 3) {
            uint8_t* p = dib + 3 * size_t(x);
            p[0] = G[S[2]];
            p[1] = G[S[1]];
            p[2] = G[S[0]];
          }
        } else {
          // The DIB gets the high byte of each sample through G, while the low byte is kept as
          // read. S holds red, green, blue as big-endian pairs, so blue is S[4] and S[5] and goes
          // first.
          uint8_t* lo = H.LowByteRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 6) {
            uint8_t* p = dib + 3 * size_t(x);
            uint8_t* l = lo + 3 * size_t(x);
            p[0] = G[S[4]]; l[0] = S[5];
            p[1] = G[S[2]]; l[1] = S[3];
            p[2] = G[S[0]]; l[2] = S[1];
          }
        }
        break;
      // Grey with alpha goes to one DIB byte and one alpha byte per pixel; at 16 bits the second
      // byte of each goes to its own low plane. G is not applied, as for plain grey.
      case 4: {
        uint8_t* a = H.AlphaRow(Y);
        if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 2) {
            dib[x] = S[0];
            a[x] = S[1];
          }
        } else {
          uint8_t* lo = H.LowByteRow(Y);
          uint8_t* alo = H.AlphaLowRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 4) {
            dib[x] = S[0]; lo[x] = S[1];
            a[x] = S[2]; alo[x] = S[3];
          }
        }
        break;
      }
      case 6: {
        uint8_t* a = H.AlphaRow(Y);
        if (d == 8 && Identity && DX == 1) {
          SplitRgba(dib + 3 * size_t(X0), a + X0, S, N);
        } else if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 4) {
            uint8_t* p = dib + 3 * size_t(x);
            p[0] = G[S[2]];
            p[1] = G[S[1]];
            p[2] = G[S[0]];
            a[x] = S[3];
          }
        } else {
          uint8_t* lo = H.LowByteRow(Y);
          uint8_t* alo = H.AlphaLowRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 8) {
            uint8_t* p = dib + 3 * size_t(x);
            uint8_t* l = lo + 3 * size_t(x);
            p[0] = G[S[4]]; l[0] = S[5];
            p[1] = G[S[2]]; l[1] = S[3];
            p[2] = G[S[0]]; l[2] = S[1];
            a[x] = S[6]; alo[x] = S[7];
          }
        }
        break;
      }
      default: break;
    }
  }

  // The key colour is decided on the raw samples: after gamma correction two colours may look alike.
  void StoreKeyAlpha(const uint8_t* S, uint32_t Y, uint32_t X0, uint32_t DX, uint32_t N, unsigned D) const {
    uint8_t* a = H.AlphaRow(Y);
    if (D == 8) {
      // The key holds two bytes per sample even for 8-bit images. A key of 0,10,0,20,0,30 matches
      // the pixel 10, 20, 30; if a high byte is not zero, no 8-bit sample can equal it and the
      // whole row is opaque.
      const bool reachable = Key[0] == 0 && Key[2] == 0 && Key[4] == 0;
      for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 3)
        a[x] = reachable && S[0] == Key[1] && S[1] == Key[3] && S[2] == Key[5] ? 0 : 255;
    } else {
      // All six bytes count: 0x1234 and 0x1235 are different samples although their DIB bytes are
      // the same.
      for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, S += 6) a[x] = std::memcmp(S, Key, 6) == 0 ? 0 : 255;
    }
  }

  // The reverse: fills Dst (cleared by the caller) with N pixels of image row Y as a PNG row.
  void Fetch(uint8_t* Dst, uint32_t Y, uint32_t X0, uint32_t DX, uint32_t N, const uint8_t* R) const {
    const uint8_t* dib = H.DibRow(Y);
    const unsigned d = H.BitDepth;
    switch (H.ColourType) {
      case 0: case 3:
        if (d == 16) {
          const uint8_t* lo = H.LowByteRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX) {
            Dst[2 * k] = dib[x];
            Dst[2 * k + 1] = lo[x];
          }
        } else if (DX == 1 && X0 == 0) {
          std::memcpy(Dst, dib, RowBytesFor(N, H.ColourType, uint8_t(d)));
        } else {
          // The field width in the DIB is taken from BitsPerPixel and the width in the PNG row
          // from BitDepth. The value passes to OrSample unmasked, so it must fit the latter.
          unsigned b = H.BitsPerPixel;
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX) {
            uint32_t bit = x * b;
            unsigned v = b == 8 ? dib[x] : (dib[bit >> 3] >> (8 - b - (bit & 7))) & ((1u << b) - 1);
            OrSample(Dst, k, d, v);
          }
        }
        break;
      // Writes colour alone: an alpha plane made from a key colour is not read here, since rows of
      // this type have no alpha sample. High bytes go back through R where Store used G; low bytes
      // are copied.
      case 2:
        if (d == 8 && Identity && DX == 1) {
          SwapRgb(Dst, dib + 3 * size_t(X0), N);
        } else if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 3) {
            const uint8_t* p = dib + 3 * size_t(x);
            Dst[0] = R[p[2]];
            Dst[1] = R[p[1]];
            Dst[2] = R[p[0]];
          }
        } else {
          const uint8_t* lo = H.LowByteRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 6) {
            const uint8_t* p = dib + 3 * size_t(x);
            const uint8_t* l = lo + 3 * size_t(x);
            Dst[0] = R[p[2]]; Dst[1] = l[2];
            Dst[2] = R[p[1]]; Dst[3] = l[1];
            Dst[4] = R[p[0]]; Dst[5] = l[0];
          }
        }
        break;
      case 4: {
        const uint8_t* a = H.AlphaRow(Y);
        if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 2) {
            Dst[0] = dib[x];
            Dst[1] = a[x];
          }
        } else {
          const uint8_t* lo = H.LowByteRow(Y);
          const uint8_t* alo = H.AlphaLowRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 4) {
            Dst[0] = dib[x]; Dst[1] = lo[x];
            Dst[2] = a[x]; Dst[3] = alo[x];
          }
        }
        break;
      }
      // Alpha bypasses R just as it bypassed G when stored, since gamma applies to the colour
      // samples alone.
      case 6: {
        const uint8_t* a = H.AlphaRow(Y);
        if (d == 8 && Identity && DX == 1) {
          JoinRgba(Dst, dib + 3 * size_t(X0), a + X0, N);
        } else if (d == 8) {
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 4) {
            const uint8_t* p = dib + 3 * size_t(x);
            Dst[0] = R[p[2]];
            Dst[1] = R[p[1]];
            Dst[2] = R[p[0]];
            Dst[3] = a[x];
          }
        } else {
          const uint8_t* lo = H.LowByteRow(Y);
          const uint8_t* alo = H.AlphaLowRow(Y);
          for (uint32_t k = 0, x = X0; k < N; ++k, x += DX, Dst += 8) {
            const uint8_t* p = dib + 3 * size_t(x);
            const uint8_t* l = lo + 3 * size_t(x);
            Dst[0] = R[p[2]]; Dst[1] = l[2];
            Dst[2] = R[p[1]]; Dst[3] = l[1];
            Dst[4] = R[p[0]]; Dst[5] = l[0];
            Dst[6] = a[x]; Dst[7] = alo[x];
          }
        }
        break;
      }
      default: break;
    }
  }
};

// --- writing: filters, deflate, IDAT chunks ---

class TDeflateWriter {
public:
  // Limit is the size of the output buffer and so the largest data length of one IDAT chunk; it
  // must be above zero or deflate has no room to work. Levels outside 0 to 9 are clamped, so 12
  // becomes 9.
  TDeflateWriter(TStream& Stream, int Level, uint32_t Limit) : FStream(Stream), FOut(Limit) {
    int r = deflateInit(&FZ, std::clamp(Level, 0, 9));
    if (r != Z_OK) RaiseZlibError(r);
    Reset();
  }
  ~TDeflateWriter() { deflateEnd(&FZ); }

  void Feed(const uint8_t* Data, size_t Length) {
    // The cast is needed because zlib may declare next_in without const; deflate does not write to
    // its input.
    FZ.next_in = const_cast<Bytef*>(Data);
    FZ.avail_in = uInt(Length);
    // Returns once zlib has taken the whole row, so the caller may reuse its buffer. Compressed
    // output can lag behind inside zlib; a chunk is written just when the buffer fills.
    while (FZ.avail_in > 0) {
      int r = deflate(&FZ, Z_NO_FLUSH);
      if (r < 0 && r != Z_BUF_ERROR) RaiseZlibError(r);
      if (FZ.avail_out == 0) Flush();
    }
  }

  void Finish() {
    FZ.next_in = nullptr;
    FZ.avail_in = 0;
    for (;;) {
      // Z_BUF_ERROR is accepted here just if the call produced output, otherwise the loop could go
      // on without end.
      uInt before = FZ.avail_out;
      int r = deflate(&FZ, Z_FINISH);
      if (r < 0 && !(r == Z_BUF_ERROR && FZ.avail_out != before)) RaiseZlibError(r);
      // Leaving before the full-buffer test means that a buffer which fills exactly at the end of
      // the stream is written once, by the Flush after the loop.
      if (r == Z_STREAM_END) break;
      if (FZ.avail_out == 0) Flush();
    }
    // An untouched buffer has avail_out equal to its size and is skipped, so no empty chunk is
    // added.
    if (FZ.avail_out < FOut.size()) Flush();
  }

private:
  void Reset() {
    FZ.next_out = FOut.data();
    FZ.avail_out = uInt(FOut.size());
  }
  // Writes the filled part of the output buffer as one IDAT chunk.
  void Flush() {
    // The length field counts the data alone, while the CRC below covers type and data.
    uint32_t n = uint32_t(FOut.size() - FZ.avail_out);
    uint8_t head[8];
    PutBE32(head, n);
    std::memcpy(head + 4, "IDAT", 4);
    FStream.WriteBuffer(head, 8);
    FStream.WriteBuffer(FOut.data(), int32_t(n));
    uint8_t crc[4];
    PutBE32(crc, ChunkCrc("IDAT", FOut.data(), n));
    FStream.WriteBuffer(crc, 4);
    Reset();
  }

  TStream& FStream;
  z_stream FZ{};
  std::vector<uint8_t> FOut;
};

// Filters Raw against Prior with every kind in Set, then picks the kind to write. Out[k] + 1 receives
// the row filtered with kind k (Out[k][0] its filter byte); Out[0] is the raw row.
class TRowFilters {
public:
  // Buffers are sized for the full row plus its filter byte. ClearPrior may lower FN for narrow
  // passes, but must not raise it above the RowBytes given here.
  TRowFilters(uint32_t RowBytes, uint32_t Stride, TFilters Set) : FN(RowBytes), FS(Stride), FSet(Set) {
    for (auto& b : FBuf) b.assign(size_t(RowBytes) + 1, 0);
    for (int k = 0; k < 5; ++k) FBuf[k][0] = uint8_t(k);
    FPrior.assign(size_t(RowBytes) + 1, 0);
  }
  // The raw row lives in the buffer of filter None, so that candidate is ready without a copy. The
  // caller fills it before calling Choose.
  uint8_t* Raw() { return FBuf[0].data() + 1; }
  // Starts a new pass: the decoder predicts the first row of a pass from zeros, so the encoder
  // must do the same.
  void ClearPrior(uint32_t RowBytes) {
    FN = RowBytes;
    std::fill(FPrior.begin(), FPrior.end(), 0);
  }
  const uint8_t* Row(int K) const { return FBuf[K].data(); }
  uint32_t RowBytes() const { return FN; }

  // Works on the row in Raw and remembers it for the next call, so it must be called once per row,
  // in the order the rows are written.
  int Choose() {
    const uint8_t* raw = Raw();
    const uint8_t* prior = FPrior.data() + 1;
    const size_t n = FN, s = FS;
    if (FSet.Contains(rfSub)) {
      uint8_t* o = FBuf[rfSub].data() + 1;
      for (size_t i = 0; i < n; ++i) o[i] = uint8_t(raw[i] - (i >= s ? raw[i - s] : 0));
    }
    if (FSet.Contains(rfUp)) {
      uint8_t* o = FBuf[rfUp].data() + 1;
      for (size_t i = 0; i < n; ++i) o[i] = uint8_t(raw[i] - prior[i]);
    }
    if (FSet.Contains(rfAverage)) {
      uint8_t* o = FBuf[rfAverage].data() + 1;
      // The sum can reach 510 and is halved as unsigned: 200 and 100 give 150, where a byte sum
      // would wrap to 44 and give 22.
      for (size_t i = 0; i < n; ++i) o[i] = uint8_t(raw[i] - ((unsigned(i >= s ? raw[i - s] : 0) + prior[i]) >> 1));
    }
    if (FSet.Contains(rfPaeth)) {
      uint8_t* o = FBuf[rfPaeth].data() + 1;
      for (size_t i = 0; i < n; ++i)
        o[i] = uint8_t(raw[i] - PaethPick(i >= s ? raw[i - s] : 0, prior[i], i >= s ? prior[i - s] : 0));
    }
    // Saved after the filters have used the old prior row and before the early returns. The raw
    // row is kept whichever filter wins, because the decoder predicts from restored rows.
    std::memcpy(FPrior.data() + 1, raw, n);
    if (FSet.Bits == 0 || FSet == TFilters{rfNone}) return rfNone;
    int result = rfNone;
    uint32_t best = 0;
    for (int k = rfNone; k <= rfPaeth; ++k) {
      if (!FSet.Contains(TFilter(k))) continue;
      // With a single filter in the set there is nothing to compare, so scoring is skipped.
      if (FSet.Bits == (1u << k)) return k;
      const uint8_t* r = FBuf[k].data() + 1;
      uint32_t score = 0;
      // Counts bytes equal to one of the two before them, as a cheap measure of how repetitive the
      // row is for deflate. The bytes 5 5 5 7 5 score 2: the third equals its neighbour, the
      // fourth matches neither, the fifth equals the byte two back.
      for (size_t j = 2; j < n; ++j) score += (r[j] == r[j - 1]) | (r[j] == r[j - 2]);
      // The strict comparison gives a tie to the lower filter number. When no candidate scores
      // above zero, as with rows under three bytes, the raw row with filter None is used.
      if (score > best) {
        best = score;
        result = k;
      }
    }
    return result;
  }

private:
  uint32_t FN, FS;
  TFilters FSet;
  std::vector<uint8_t> FBuf[5];
  std::vector<uint8_t> FPrior;
};

}  // namespace

bool TChunkIDAT::ReadBody(TStream& Stream, const TChunkType& Type, uint32_t Size) {
  // Consumes this chunk and the IDAT chunks that follow it, with the header's planes as the
  // destination. IHDR must have been read by now, and a gAMA or tRNS chunk affects the pixels just
  // if it came earlier.
  TChunkIHDR& h = HeaderChunk();
  TPngImage& img = *FOwner;
  // The pixels of a palette image are indices into a palette that must have come before them.
  if (h.ColourType == 3 && !img.ChunkList.FindChunk<TChunkPLTE>())
    RaisePngError<EPNGInvalidPalette>(EPNGInvalidPaletteText);
  // A gamma chunk may have come between the header and the image data.
  if (h.UsesPalette && (h.ColourType == 0 || h.ColourType == 4)) h.PaletteToDibColours(h.GreyPalette(h.BitsPerPixel));
  uint32_t rowBytes = 0, stride = 0;
  img.RowGeometry(rowBytes, stride);
  TInflateReader reader(Stream, Size);
  TRowStore store{h, img.GammaLookup};
  store.Identity = img.GammaIsIdentity();
  if (h.ColourType == 2) {
    // An RGB image with a key colour keeps the verdict per pixel in an alpha plane of its own.
    if (TChunktRNS* t = img.ChunkList.FindChunk<TChunktRNS>(); t && t->ChunkDataSize() >= 6) {
      h.AlphaPlane = TZeroBlock(size_t(h.Width) * h.Height);
      // Opaque is the starting state, so if reading raises part-way the rows not yet stored stay
      // visible rather than transparent.
      std::memset(h.AlphaPlane.Data(), 255, h.AlphaPlane.Size());
      // Points into the tRNS chunk rather than copying it, so that chunk must stay in the list
      // until the last row is stored. Six bytes are three two-byte samples.
      store.Key = t->AlphaValues.data();
    }
  }
  // Two row buffers, each with room for the filter byte, take turns as current and previous row.
  // Both start zeroed, which gives the first row its all-zero predecessor.
  std::vector<uint8_t> a(size_t(rowBytes) + 1, 0), b(size_t(rowBytes) + 1, 0);
  uint8_t* cur = b.data();
  uint8_t* prev = a.data();
  if (img.InterlaceMode == 0) {
    for (uint32_t y = 0; y < h.Height; ++y) {
      reader.Read(cur, size_t(rowBytes) + 1);
      UnfilterRow(cur[0], cur + 1, prev + 1, rowBytes, stride);
      store.Store(cur + 1, y, 0, 1, h.Width);
      // The restored row becomes the predecessor of the next one. Store wrote to the header's
      // planes, so the buffer still holds samples without gamma, as the filters need.
      std::swap(cur, prev);
    }
  } else {
    for (const auto& pass : Adam7Passes) {
      uint32_t pw = PassWidth(pass, h.Width);
      uint32_t rb = RowBytesFor(pw, h.ColourType, h.BitDepth);
      // A pass without columns has no bytes in the stream, not even filter bytes. An image 4
      // pixels wide has none in the second pass, which starts at column 4; at width 5 it has (5 -
      // 4 + 7) / 8 = 1.
      if (rb == 0) continue;
      std::memset(prev, 0, size_t(rb) + 1);
      for (uint32_t y = pass.FirstRow; y < h.Height; y += pass.RowStep) {
        reader.Read(cur, size_t(rb) + 1);
        UnfilterRow(cur[0], cur + 1, prev + 1, rb, stride);
        store.Store(cur + 1, y, pass.FirstColumn, pass.ColumnStep, pw);
        std::swap(cur, prev);
      }
    }
  }
  reader.Finish();
  return true;
}

bool TChunkIDAT::WriteChunk(TStream& Stream) {
  TChunkIHDR& h = HeaderChunk();
  TPngImage& img = *FOwner;
  // The DIB holds 2-bit samples as 4-bit pixels, so they are written at that depth. This changes
  // the header object itself and must precede the RowBytesFor and Fetch calls, which use BitDepth.
  if (h.BitDepth == 2) h.BitDepth = 4;  // as the header writes it
  uint32_t rowBytes = 0, stride = 0;
  img.RowGeometry(rowBytes, stride);
  TRowStore store{h, img.GammaLookup};
  store.Identity = img.GammaIsIdentity();
  TRowFilters filters(rowBytes, stride, img.RowFilterSet);
  TDeflateWriter writer(Stream, img.DeflateLevel, img.IdatDataLimit());
  // Takes one row through fetching, filtering and compressing. One call to WriteChunk may thus
  // produce several IDAT chunks, cut by the writer wherever its buffer fills.
  auto emit = [&](uint32_t y, uint32_t x0, uint32_t dx, uint32_t n) {
    uint8_t* raw = filters.Raw();
    // Raw still holds the previous row, and OrSample can only add bits; clearing also leaves
    // unused bits at the end of a packed row zero where samples are set singly.
    std::memset(raw, 0, filters.RowBytes());
    store.Fetch(raw, y, x0, dx, n, img.GammaReverse);
    int k = filters.Choose();
    writer.Feed(filters.Row(k), size_t(filters.RowBytes()) + 1);
  };
  if (img.InterlaceMode == 0) {
    for (uint32_t y = 0; y < h.Height; ++y) emit(y, 0, 1, h.Width);
  } else {
    for (const auto& pass : Adam7Passes) {
      uint32_t pw = PassWidth(pass, h.Width);
      uint32_t rb = RowBytesFor(pw, h.ColourType, h.BitDepth);
      // Sets the row length that emit uses for this pass, so it must come before the first emit
      // call.
      filters.ClearPrior(rb);
      if (rb == 0) continue;
      for (uint32_t y = pass.FirstRow; y < h.Height; y += pass.RowStep) emit(y, pass.FirstColumn, pass.ColumnStep, pw);
    }
  }
  filters.ClearPrior(rowBytes);
  writer.Finish();
  return true;
}
