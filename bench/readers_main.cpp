// What the library's readers of measurement files (src/profiling) cost on texts
// built to cost memory: the heap peak of the CGATS reader and of the JSON
// measurement-document reader against the size of the text, for texts the
// readers refuse (past their caps) and for large ones they read.
//
// Every operator new of the process is counted (heap_count.h).
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "heap_count.h"
#include "profiling/cgats.h"
#include "profiling/measurements.h"

namespace {

struct Case {
  std::string name;
  std::function<std::string()> text;
  std::function<void(const std::string&)> read;  // throws when it refuses
};

void ReadCgats(const std::string& text) { (void)tesso::profiling::ParseCgats(text); }
void ReadJson(const std::string& text) { (void)tesso::profiling::ReadJsonDocument(text); }

std::string Repeat(const std::string& head, const std::string& part, std::size_t n, const std::string& tail) {
  std::string t = head;
  t.reserve(head.size() + part.size() * n + tail.size());
  for (std::size_t i = 0; i < n; ++i) t += part;
  return t + tail;
}

const std::string kFormat = "CTI3\nBEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nBEGIN_DATA\n";

}  // namespace

int main() {
  const std::vector<Case> cases = {
      {"CGATS: 3,000,000 keyword lines",
       [] {
         return Repeat("CTI3\n", "K v\n", 3000000, "BEGIN_DATA_FORMAT\nA\nEND_DATA_FORMAT\nBEGIN_DATA\n1\nEND_DATA\n");
       },
       ReadCgats},
      {"CGATS: one line of 7,000,000 values", [] { return Repeat(kFormat, "1 ", 7000000, "\nEND_DATA\n"); }, ReadCgats},
      {"CGATS: 2,000,000 sets of one field", [] { return Repeat(kFormat, "1\n", 2000000, "END_DATA\n"); }, ReadCgats},
      {"CGATS: 4 tables of 1,000,000 sets",
       [] {
         std::string t;
         for (int i = 0; i < 4; ++i) t += Repeat(kFormat, "1\n", 1000000, "END_DATA\n");
         return t;
       },
       ReadCgats},
      {"JSON: 5,000,000 nested arrays",
       [] { return "{\"patches\": []," + Repeat("\"_deep\": ", "[", 5000000, std::string(5000000, ']') + "}"); },
       ReadJson},
      {"JSON: 1,000,000 members of one object",
       [] {
         std::string t = "{";
         for (int i = 0; i < 1000000; ++i) t += (i ? ",\"_" : "\"_") + std::to_string(i) + "\":0";
         return t + "}";
       },
       ReadJson},
  };
  std::printf("the heap peak of the library's readers on texts built to cost memory\n\n");
  std::printf("%-40s %10s  %-8s %12s %8s\n", "text", "bytes", "", "peak", "per byte");
  for (const Case& c : cases) {
    const std::string text = c.text();
    const std::size_t before = bench::HeapLive();
    bench::ResetHeapPeak();
    bool read = true;
    try {
      c.read(text);
    } catch (const std::exception&) {
      read = false;
    }
    const std::size_t peak = bench::HeapPeak() - before;
    std::printf("%-40s %10zu  %-8s %12zu %8.2f\n", c.name.c_str(), text.size(), read ? "read" : "refused", peak,
                double(peak) / double(text.size()));
  }
  return 0;
}
