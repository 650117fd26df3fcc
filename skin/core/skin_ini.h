#pragma once
// The skin description's INI text held in memory with case-sensitive section and key names and
// sections in text order. (The class library's in-memory INI compares names without regard to
// case; a skin needs them exact, so the skin engine reads its description with this reader.)
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace skin {

class TkSkinIni {
public:
  TkSkinIni() = default;
  explicit TkSkinIni(const std::string& Text) { SetText(Text); }
  void SetText(const std::string& Text);

  bool SectionExists(const std::string& Section) const { return Find(Section) != nullptr; }
  bool ValueExists(const std::string& Section, const std::string& Key) const;
  std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;
  // Decimal or "$"-hexadecimal; Default for anything else.
  int32_t ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const;
  std::vector<std::string> ReadSections() const;
  // Keys of a section in text order.
  std::vector<std::string> ReadSection(const std::string& Section) const;

private:
  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
    // Places in Values ordered by key (equal keys in text order), for a section long enough that
    // a scan of its keys would cost; empty for a short one.
    std::vector<uint32_t> ByKey;
  };
  const TSection* Find(const std::string& Name) const;
  // The first value of Key in S, or null.
  static const std::string* Value(const TSection& S, const std::string& Key);
  std::vector<TSection> FSections;
  std::unordered_map<std::string, size_t> FIndex;  // section name -> its place in FSections
};

}  // namespace skin
