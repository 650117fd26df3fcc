#pragma once
// Files under assets/ built into the executable: looked up by their path below assets/
// ("forms/TForm1.layout").
#include <string_view>
#include <vector>

struct TEmbeddedAsset {
  std::string_view Path;
  std::string_view Data;
};

// Empty data when no such file was embedded.
std::string_view FindEmbeddedAsset(std::string_view Path);
const std::vector<TEmbeddedAsset>& EmbeddedAssets();
