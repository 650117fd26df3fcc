// Runs a fuzz target without libFuzzer: every file of a corpus folder, then a bounded number of
// mutations of them (bit flips, byte changes, inserts, cuts, splices) from a fixed seed, so the
// sanitizer build checks the target within CI time. Long sessions use the libFuzzer build (see
// the README of tests/skin).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> corpus;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(argv[1]))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& c : corpus) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(c.data()), c.size());
  const long mutations = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  std::mt19937 rng(12345);
  for (long i = 0; i < mutations; ++i) {
    std::string d = corpus[rng() % corpus.size()];
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      const size_t pos = d.empty() ? 0 : rng() % d.size();
      switch (rng() % 6) {
        case 0: if (!d.empty()) d[pos] = char(d[pos] ^ (1 << (rng() % 8))); break;
        case 1: if (!d.empty()) d[pos] = char(rng()); break;
        case 2: d.insert(d.begin() + long(pos), char(rng())); break;
        case 3: if (!d.empty()) d.erase(pos, 1 + rng() % 16); break;
        case 4: d.resize(pos); break;
        default: {
          const std::string& o = corpus[rng() % corpus.size()];
          if (!o.empty()) d.insert(pos, o.substr(rng() % o.size(), 1 + rng() % 64));
        }
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(d.data()), d.size());
  }
  std::printf("%zu corpus files and %ld mutations ran\n", corpus.size(), mutations);
  return 0;
}
