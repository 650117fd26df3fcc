/*
 * Parses ini text into sections held in file order and answers lookups by section and key. SetText
 * replaces everything read before; the read methods go through Find for the section and Value for
 * the key. FIndex maps a section name to its position in FSections, and large sections also carry
 * a sorted index. Pointers from Find and Value lead into this storage, so they hold only until the
 * next SetText.
 */
#include "skin/core/skin_ini.h"

#include <algorithm>
#include <numeric>

#include "classlib/sysutils.h"

namespace skin {

namespace {
std::string Trim(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && (S[b] == ' ' || S[b] == '\t')) ++b;
  while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t' || S[e - 1] == '\r')) --e;
  return S.substr(b, e - b);
}
}  // namespace

void TkSkinIni::SetText(const std::string& Text) {
  FSections.clear();
  FIndex.clear();
  TSection* cur = nullptr;
  size_t start = 0;
  // A byte-order mark in front of the first section is not part of its name.
  if (Text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    const std::string line = Trim(Text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = line.substr(1, line.size() - 2);
      // A section name that comes up again continues the earlier section instead of starting a
      // second one. cur is set anew right after push_back, which may move the sections and leave
      // the old pointer dangling.
      const auto [it, added] = FIndex.try_emplace(name, FSections.size());
      if (added) FSections.push_back({name, {}, {}});
      cur = &FSections[it->second];
      continue;
    }
    // Keys ahead of the first section header are dropped.
    if (!cur) continue;
    // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    cur->Values.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
  }
  // A section of many keys is read key by key (the images and patterns of every key), so its
  // keys are ordered once here instead of being scanned on every read.
  constexpr size_t kScanned = 16;
  for (TSection& s : FSections) {
    // ByKey stays empty for up to 16 keys, and Value takes that as the sign to scan.
    if (s.Values.size() <= kScanned) continue;
    s.ByKey.resize(s.Values.size());
    std::iota(s.ByKey.begin(), s.ByKey.end(), uint32_t(0));
    // ByKey sorts positions, not the pairs, so Values keeps the file's order for ReadSection. The
    // sort must be stable: equal keys then stay in file order and lower_bound lands on the first,
    // the same one the plain scan finds.
    std::stable_sort(s.ByKey.begin(), s.ByKey.end(),
                     [&](uint32_t a, uint32_t b) { return s.Values[a].first < s.Values[b].first; });
  }
}

const std::string* TkSkinIni::Value(const TSection& S, const std::string& Key) {
  if (S.ByKey.empty()) {
    for (const auto& kv : S.Values)
      if (kv.first == Key) return &kv.second;
    return nullptr;
  }
  const auto it = std::lower_bound(S.ByKey.begin(), S.ByKey.end(), Key,
                                   [&](uint32_t a, const std::string& k) { return S.Values[a].first < k; });
  // lower_bound gives the first key not less than Key, which may be a different one, hence the
  // comparison.
  if (it == S.ByKey.end() || S.Values[*it].first != Key) return nullptr;
  return &S.Values[*it].second;
}

const TkSkinIni::TSection* TkSkinIni::Find(const std::string& Name) const {
  const auto it = FIndex.find(Name);
  return it == FIndex.end() ? nullptr : &FSections[it->second];
}

bool TkSkinIni::ValueExists(const std::string& Section, const std::string& Key) const {
  const TSection* s = Find(Section);
  return s && Value(*s, Key);
}

std::string TkSkinIni::ReadString(const std::string& Section, const std::string& Key,
                                  const std::string& Default) const {
  const TSection* s = Find(Section);
  const std::string* v = s ? Value(*s, Key) : nullptr;
  return v ? *v : Default;
}

int32_t TkSkinIni::ReadInteger(const std::string& Section, const std::string& Key, int32_t Default) const {
  std::string t = ReadString(Section, Key, "");
  // StrToIntDef takes hexadecimal with a leading $, so "0x1F" is passed on as "$1F". Text that is
  // not a number yields Default.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = "$" + t.substr(2);
  return StrToIntDef(t, Default);
}

std::vector<std::string> TkSkinIni::ReadSections() const {
  std::vector<std::string> r;
  for (const auto& s : FSections) r.push_back(s.Name);
  return r;
}

// A key written twice is listed twice, though reading it gives its first value. An unknown section
// gives an empty list.
std::vector<std::string> TkSkinIni::ReadSection(const std::string& Section) const {
  std::vector<std::string> r;
  if (const TSection* s = Find(Section))
    for (const auto& kv : s->Values) r.push_back(kv.first);
  return r;
}

}  // namespace skin
