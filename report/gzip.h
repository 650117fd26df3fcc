#pragma once
// Reading the gzip streams in which the engine keeps packed resources (the preview tool-bar
// strip). Their time field carries the Adler-32 checksum of the content, so the deflate data can
// be handed to zlib as a zlib stream whose trailer zlib verifies.
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/streams.h"
#include "classlib/sysutils.h"

// The message is zlib's text for the failing code ("data error", "buffer error" ...).
ORVALIN_EXCEPTION(EZLibError, Exception);
ORVALIN_EXCEPTION(EZDecompressionError, EZLibError);

// Appends the unpacked data to Dest at its position and returns the stored file name (empty when
// none). Source must stand at the gzip header; a stream without the gzip signature, with header
// fields this reader does not take, or too short to hold a header and trailer raises
// EZDecompressionError "data error". Nothing is written to Dest when unpacking fails.
std::string ReadGzipStream(TStream& Source, TStream& Dest);

// Inflates a complete zlib stream. The output starts at OutEstimate bytes (or InSize rounded up
// to a multiple of 256) and grows by that rounded size until the stream ends.
std::vector<uint8_t> InflateBuffer(const void* InBuffer, int32_t InSize, int32_t OutEstimate = 0);

// Raises EZDecompressionError for a negative zlib result, else returns it.
int CheckInflateResult(int Code);
