#pragma once
// Small skins and files made by code for the skin tests.
#include <string>
#include <vector>

#include "skin/core/skin_manager.h"

namespace skintest {

// A fresh temporary folder, removed by the destructor.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  const std::string& Path() const { return FPath; }

private:
  std::string FPath;
};

void WriteFile(const std::string& Path, const std::string& Data);
std::string ReadFile(const std::string& Path);

// A 24-bit BMP of W x H filled with Fill (0xRRGGBB), with optional pixels set.
std::string MakeBmp(int W, int H, uint32_t Fill, const std::vector<std::tuple<int, int, uint32_t>>& Pixels = {});

// Loads an Options.dat text (and optional images) as a stored skin into M; the load error text
// (empty on success) is returned.
std::string LoadStoredSkin(skin::TkSkinManager& M, const std::string& Options,
                           const std::vector<skin::TkPackEntry>& Images = {}, const std::string& Name = "test");

// PNG chunks and files.
std::string PngChunk(const std::string& Type, const std::string& Data);
std::string PngIhdr(uint32_t W, uint32_t H, int Depth, int ColourType, int Interlace = 0);
std::string Zlib(const std::string& Raw);
// A PNG from already filtered rows.
std::string MakePng(uint32_t W, uint32_t H, int Depth, int ColourType, const std::string& FilteredRows,
                    const std::vector<std::string>& ExtraChunksBeforeIdat = {}, int Interlace = 0);

std::string SourceDir();
std::string ToolsDir();

}  // namespace skintest
