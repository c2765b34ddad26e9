// The shared library exports exactly the functions the public header
// declares, each under its declared linkage, and nothing else: no ICC core
// class, no internal helper. The header also compiles as C99.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" int c_header_check_run(void);

namespace {

// A function the header declares.
struct Declaration {
  std::string name;
  bool cLinkage;  // inside an extern "C" block
  int params;
};

// Comments removed, string literals kept.
std::string StripComments(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 2, "/*") == 0) {
      size_t end = s.find("*/", i + 2);
      i = end == std::string::npos ? s.size() : end + 1;
      out += ' ';
    } else if (s.compare(i, 2, "//") == 0) {
      while (i < s.size() && s[i] != '\n') ++i;
      out += '\n';
    } else if (s[i] == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string::npos) end = s.size() - 1;
      out.append(s, i, end - i + 1);
      i = end;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Drops preprocessor directives (with their continuation lines).
std::string StripDirectives(const std::string& s) {
  std::istringstream in(s);
  std::string line, out;
  bool continued = false;
  while (std::getline(in, line)) {
    size_t first = line.find_first_not_of(" \t");
    bool directive = continued || (first != std::string::npos && line[first] == '#');
    continued = directive && !line.empty() && line.back() == '\\';
    if (!directive) out += line + '\n';
  }
  return out;
}

std::vector<std::string> Tokenize(const std::string& s) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t j = i;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      tokens.push_back(s.substr(i, j - i));
      i = j;
    } else if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string::npos) end = s.size() - 1;
      tokens.push_back(s.substr(i, end - i + 1));
      i = end + 1;
    } else {
      tokens.push_back(std::string(1, s[i]));
      ++i;
    }
  }
  return tokens;
}

// Parameters of a parenthesised list: top-level commas + 1; "()" and
// "(void)" count 0.
int CountParams(const std::vector<std::string>& inner) {
  if (inner.empty() || (inner.size() == 1 && inner[0] == "void")) return 0;
  int depth = 0, count = 1;
  for (const std::string& t : inner) {
    if (t == "(" || t == "<" || t == "[")
      ++depth;
    else if (t == ")" || t == ">" || t == "]")
      --depth;
    else if (t == "," && depth == 0)
      ++count;
  }
  return count;
}

// Every TESSO_API declaration, with the linkage of the block around it:
// extern "C" { ... } gives C linkage, anything else (an #ifdef __cplusplus
// block outside it, or extern "C++") C++ linkage.
std::vector<Declaration> ParseDeclarations(const std::string& header) {
  const std::vector<std::string> t = Tokenize(StripDirectives(StripComments(header)));
  std::vector<Declaration> out;
  std::vector<int> scopes;  // per open brace: 1 extern "C", 2 extern "C++", 0 other
  int pendingLinkage = 0;   // an extern "..." seen, waiting for its brace or declaration
  auto cLinkage = [&] {
    if (pendingLinkage) return pendingLinkage == 1;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
      if (*it) return *it == 1;
    return false;
  };
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "extern" && i + 1 < t.size() && (t[i + 1] == "\"C\"" || t[i + 1] == "\"C++\"")) {
      pendingLinkage = t[i + 1] == "\"C\"" ? 1 : 2;
      ++i;
    } else if (t[i] == "{") {
      scopes.push_back(pendingLinkage);
      pendingLinkage = 0;
    } else if (t[i] == "}") {
      if (!scopes.empty()) scopes.pop_back();
    } else if (t[i] == ";") {
      pendingLinkage = 0;
    } else if (t[i] == "TESSO_API") {
      size_t open = i;
      while (open < t.size() && t[open] != "(" && t[open] != ";") ++open;
      if (open >= t.size() || t[open] != "(" || open == 0) continue;
      size_t close = open + 1;
      std::vector<std::string> inner;
      for (int depth = 1; close < t.size(); ++close) {
        if (t[close] == "(") ++depth;
        if (t[close] == ")" && --depth == 0) break;
        inner.push_back(t[close]);
      }
      out.push_back({t[open - 1], cLinkage(), CountParams(inner)});
      while (close < t.size() && t[close] != ";") ++close;
      i = close;
      pendingLinkage = 0;
    }
  }
  return out;
}

// A defined dynamic symbol of the library.
struct Symbol {
  std::string raw;        // as in the symbol table
  std::string demangled;  // equal to raw for a plain C name
  bool function;
  std::string address = "";  // Windows: the export's RVA
};

std::string Demangle(const std::string& name) {
  if (name.rfind("_Z", 0) != 0) return name;
  int status = 0;
  char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  std::free(d);
  return out;
}

// The name of a demangled function signature, and its parameter count.
std::string BaseName(const std::string& demangled) { return demangled.substr(0, demangled.find('(')); }

int DemangledParams(const std::string& demangled) {
  size_t open = demangled.find('(');
  size_t close = demangled.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  return CountParams(Tokenize(demangled.substr(open + 1, close - open - 1)));
}

#ifdef TESSOKIT_EXPORTS_FILE
// The exports of the DLL, from the export table objdump -p printed at build
// time: the address table ("[   i] +base[ o] rva Export RVA") and the name
// table ("[   i] name", i indexing the address table).
std::vector<Symbol> LibrarySymbols(const std::string&) {
  std::ifstream in(TESSOKIT_EXPORTS_FILE);
  std::map<long, std::string> rva;
  std::vector<Symbol> out;
  std::string line;
  bool names = false;
  while (std::getline(in, line)) {
    if (line.rfind("[Ordinal/Name Pointer] Table", 0) == 0) names = true;
    const size_t open = line.find('['), close = line.find(']');
    if (line.empty() || line[0] != '\t' || open == std::string::npos || close == std::string::npos) {
      if (names && line.empty()) names = false;
      continue;
    }
    const long index = std::strtol(line.c_str() + open + 1, nullptr, 10);
    std::istringstream rest(line.substr(close + 1));
    if (names) {
      std::string name;
      if (rest >> name) out.push_back({name, Demangle(name), true, rva[index]});
    } else if (line.find("Export RVA") != std::string::npos) {
      std::istringstream tail(line.substr(line.rfind(']') + 1));
      std::string address;
      if (tail >> address) rva[index] = address;
    }
  }
  return out;
}
#else
// Reads the defined dynamic symbols with nm (POSIX format: name, type,
// value, size).
std::vector<Symbol> LibrarySymbols(const std::string& library) {
  std::vector<Symbol> out;
  const std::string command = std::string(TESSOKIT_NM) + " -D --defined-only -P '" + library + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream in(line);
    std::string name, type;
    if (!(in >> name >> type)) continue;
    name = name.substr(0, name.find('@'));  // a symbol version, should there be one
    const bool function = type == "T" || type == "W" || type == "i";
    out.push_back({name, Demangle(name), function});
  }
  const int status = pclose(pipe);
  if (status != 0) out.clear();
  return out;
}
#endif

// The exports with C++ linkage under both decorations, from
// cmake/exports-msvc.txt: the g++ name and the MSVC name.
std::vector<std::pair<std::string, std::string>> MsvcNames() {
  std::ifstream in(TESSOKIT_MSVC_EXPORTS);
  std::vector<std::pair<std::string, std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string gnu, msvc;
    if (words >> gnu >> msvc) out.emplace_back(gnu, msvc);
  }
  return out;
}

[[maybe_unused]] bool IsMsvcName(const std::string& name) {
  for (const auto& [gnu, msvc] : MsvcNames())
    if (msvc == name) return true;
  return false;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the symbol is the export of the declaration, under its linkage.
bool Matches(const Declaration& d, const Symbol& s) {
  if (!s.function) return false;
  if (d.cLinkage) return s.raw == d.name;
  return s.raw.rfind("_Z", 0) == 0 && BaseName(s.demangled) == d.name && DemangledParams(s.demangled) == d.params;
}

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    declared_ = ParseDeclarations(ReadFile(TESSOKIT_HEADER_FILE));
    symbols_ = LibrarySymbols(TESSOKIT_LIBRARY_FILE);
    ASSERT_FALSE(declared_.empty()) << "no TESSO_API declaration read from " << TESSOKIT_HEADER_FILE;
    ASSERT_FALSE(symbols_.empty()) << "no dynamic symbol read from " << TESSOKIT_LIBRARY_FILE << " with "
                                   << TESSOKIT_NM;
  }
  std::vector<Declaration> declared_;
  std::vector<Symbol> symbols_;
};

TEST(HeaderParserTest, SeesTheLinkageOfEachBlock) {
  const std::string header = R"(
    #define TESSO_API __attribute__((visibility("default"))) \
            /* continued */
    #ifdef __cplusplus
    extern "C" {
    #endif
    typedef enum E { A = 0 } E;           /* braces of a type do not end the block */
    typedef struct R { int x; } R;
    TESSO_API int TessoOne(void);
    TESSO_API char* TessoTwo(int a, const char* b,
                             void (*f)(int, int));
    #ifdef __cplusplus
    }
    #endif
    #ifdef __cplusplus
    TESSO_API int TessoThree(int a, R* r);  // C++ linkage
    extern "C" TESSO_API int TessoFour();
    TESSO_API int TessoFive(R r);
    #endif
  )";
  const std::vector<Declaration> d = ParseDeclarations(header);
  ASSERT_EQ(d.size(), 5u);
  const Declaration want[] = {
      {"TessoOne", true, 0},  {"TessoTwo", true, 3},   {"TessoThree", false, 2},
      {"TessoFour", true, 0}, {"TessoFive", false, 1},
  };
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d[i].name, want[i].name);
    EXPECT_EQ(d[i].cLinkage, want[i].cLinkage) << d[i].name;
    EXPECT_EQ(d[i].params, want[i].params) << d[i].name;
  }
  // A C++-linkage declaration is matched by its demangled name only.
  const Symbol mangled{"_Z10TessoThreeiP1R", Demangle("_Z10TessoThreeiP1R"), true};
  EXPECT_EQ(mangled.demangled, "TessoThree(int, R*)");
  EXPECT_TRUE(Matches(d[2], mangled));
  EXPECT_FALSE(Matches(d[2], Symbol{"TessoThree", "TessoThree", true}));
  EXPECT_FALSE(Matches(d[0], Symbol{"_Z8TessoOnev", Demangle("_Z8TessoOnev"), true}));
  EXPECT_TRUE(Matches(d[0], Symbol{"TessoOne", "TessoOne", true}));
}

TEST_F(ExportsTest, EveryDeclaredFunctionIsExportedWithItsLinkage) {
  std::map<std::string, int> seen;
  for (const Declaration& d : declared_) {
    EXPECT_EQ(++seen[d.name], 1) << d.name << " is declared twice";
    int found = 0;
    for (const Symbol& s : symbols_) found += Matches(d, s);
    EXPECT_EQ(found, 1) << d.name << " (" << (d.cLinkage ? "C" : "C++") << " linkage, " << d.params
                        << " parameters) is exported " << found << " times";
  }
}

TEST_F(ExportsTest, NothingElseIsExported) {
  // What the linker itself may define in a shared object.
  const std::set<std::string> linkerSymbols = {"_init", "_fini", "_edata", "_end", "__bss_start"};
  std::vector<std::string> unexpected;
  for (const Symbol& s : symbols_) {
    if (linkerSymbols.count(s.raw)) continue;
#ifdef TESSOKIT_EXPORTS_FILE
    if (IsMsvcName(s.raw)) continue;  // the aliases, checked below
#endif
    bool declared = false;
    for (const Declaration& d : declared_) declared = declared || Matches(d, s);
    if (!declared) unexpected.push_back(s.demangled);
  }
  std::string list;
  for (const std::string& u : unexpected) list += "\n  " + u;
  EXPECT_TRUE(unexpected.empty()) << "exported but not declared in the public header:" << list;
}

// The list of MSVC names has one line for each declaration with C++
// linkage: its g++ name as the library exports it, and an MSVC name of the
// same function. On Windows the DLL exports each MSVC name at the address
// of its g++ name.
TEST_F(ExportsTest, MsvcNamesCoverTheCxxDeclarations) {
  const auto names = MsvcNames();
  std::set<std::string> listed;
  for (const auto& [gnu, msvc] : names) {
    listed.insert(gnu);
    const std::string base = BaseName(Demangle(gnu));
    EXPECT_EQ(msvc.rfind("?" + base + "@@", 0), 0u) << msvc << " is not a name of " << base;
  }
  std::set<std::string> exported;
  for (const Declaration& d : declared_)
    for (const Symbol& s : symbols_)
      if (!d.cLinkage && Matches(d, s)) exported.insert(s.raw);
  EXPECT_EQ(listed, exported);
  EXPECT_EQ(names.size(), listed.size()) << "a name is listed twice";
#ifdef TESSOKIT_EXPORTS_FILE
  for (const auto& [gnu, msvc] : names) {
    std::string gnuAt, msvcAt;
    for (const Symbol& s : symbols_) {
      if (s.raw == gnu) gnuAt = s.address;
      if (s.raw == msvc) msvcAt = s.address;
    }
    EXPECT_FALSE(msvcAt.empty()) << msvc << " is not exported";
    EXPECT_EQ(msvcAt, gnuAt) << msvc << " is not an alias of " << gnu;
  }
#endif
}

TEST(CHeaderTest, CompilesAsC99AndRunsFromC) { EXPECT_EQ(c_header_check_run(), 0); }

}  // namespace
