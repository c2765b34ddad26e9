// Profile makers against ArgyllCMS's colprof on the simulated displays of
// tests/profiling/display_models.h. For every case (or those named), the
// chart is made and "measured", `tessokit create` makes a profile from it
// (once per set of extra arguments), colprof makes its shaper+matrix
// profiles (-qm -as: a curve per channel; -qm -aS: one shared curve) and
// its XYZ LUT profile (-qm -ax), and each profile is judged against the
// display itself: mean, 95th percentile and dark-cube mean ΔE2000. One
// table, with whether each of the tool's profiles meets its goals:
//   shaper+matrix, additive displays: mean ≤ the better of -as/-aS + 0.05,
//     p95 ≤ that one's + 0.2;
//   LUT, displays that do not add up: mean ≤ -ax's, dark-cube mean ≤ the
//     tool's shaper+matrix's + 0.05; additive displays: mean ≤ the tool's
//     shaper+matrix's + 0.05;
//   auto: the shaper+matrix goals on additive displays, the LUT's on the
//     others.
// colprof -qm -ax takes about a minute per 1,000 patches: --record keeps
// colprof's figures in a file (committed: tests/profiling/
// colprof_figures.inc, which the accuracy test reads), --recorded reads them
// back instead of running colprof.
//
//   tesso_bench_fit_cases [--case NAME]... [--tool-args "ARGS"]... [--tool PATH]
//                         [--no-lut-peer] [--jobs N] [--light] [--record FILE]
//                         [--recorded FILE] [--keep]
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display_models.h"

namespace {

namespace fs = std::filesystem;
namespace dm = display_models;

// One maker's result on one case. When ok is false, error tells the cases apart: empty means the
// maker was not run, "unsupported" a usage error, other text a failure. Cell and Goals rely on
// this.
struct Figures {
  bool ok = false;
  dm::Accuracy a;
  double seconds = 0.0;
  std::string error;
};

// The recorded figures of colprof on one case.
struct Recorded {
  std::size_t patches = 0;
  // Fnv1a of the chart's .ti3 that colprof was run on. RunCase takes the figures only when this
  // run's chart has the same hash.
  std::uint64_t hash = 0;
  Figures as, aS, ax;
};

struct Options {
  // Each entry of toolArgs is one column of the table, and its index is the N of the TN heading.
  std::vector<std::string> cases, toolArgs;
  std::string tool = TESSOKIT_TOOL_FILE, record, recorded;
  bool lutPeer = true, light = false, keep = false;
  int jobs = 3;
};

// tools runs parallel to Options::toolArgs. It stays empty when the case failed before its chart
// was written. error can also be set with tools filled, when only the recorded figures were
// unusable.
struct Outcome {
  std::size_t patches = 0;
  std::uint64_t hash = 0;
  std::vector<Figures> tools;
  Figures as, aS, ax;
  std::string error, folder;
};

// Makes one shell word of the text. A quote cannot stand inside single quotes, so each one closes
// the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::uint64_t Fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The unsigned char matters: a sign-extended byte above 0x7f would change the upper bits of h.
  // The product wraps modulo 2^64, as the hash needs.
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// A file that cannot be opened gives an empty string, the same as an empty file. main takes that
// as unreadable, WriteRecord as no earlier lines.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command in the folder, its output in LOG; its wall time.
// usage: it exited 2, a usage error (an option the tool does not know).
bool Run(const fs::path& folder, const std::string& command, const std::string& log, double* seconds,
         bool* usage = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  // The redirections apply after the cd, so the log lands in the folder. The parentheses make them
  // cover the whole command, and /dev/null as input keeps a program that asks a question from
  // waiting.
  const std::string line = "cd " + Quote(folder.string()) + " && (" + command + ") >" + log + " 2>&1 </dev/null";
  const int rc = std::system(line.c_str());
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The exit status means something only after a normal exit, so WIFEXITED is asked first.
  if (usage) *usage = WIFEXITED(rc) && WEXITSTATUS(rc) == 2;
  return rc == 0;
}

// The command runs inside the folder and must write the profile there under the given name. A
// profile is judged only after its command succeeded; seconds is set either way and leaves out the
// judging.
Figures Make(const fs::path& folder, const std::string& command, const std::string& profile,
             const dm::DisplayModel& model) {
  Figures f;
  const std::string log = profile + ".log";
  bool usage = false;
  if (!Run(folder, command, log, &f.seconds, &usage)) {
    // The log's text is copied into the error because RunCase may delete the folder soon after.
    f.error = usage ? "unsupported" : "failed: " + command + ": " + ReadFile(folder / log);
    return f;
  }
  f.ok = dm::Judge(folder / profile, model, &f.a, &f.error);
  return f;
}

enum class Kind { kMatrix, kLut, kAuto };
// A plain text search: the option and its value must be one space apart to be seen. Any other
// text, the empty one included, counts as shaper+matrix.
Kind KindOf(const std::string& args) {
  if (args.find("--model lut") != std::string::npos) return Kind::kLut;
  if (args.find("--model auto") != std::string::npos) return Kind::kAuto;
  return Kind::kMatrix;
}

// The first column that makes a shaper+matrix profile: the reference of
// the LUT goals.
std::size_t MatrixColumn(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i)
    if (KindOf(args[i]) == Kind::kMatrix) return i;
  // 0 can also mean that no column is shaper+matrix, so a caller must check the kind of the column
  // it gets. main does, and adds one.
  return 0;
}

// Runs on several threads at once. It only reads its arguments, and each call works in a scratch
// folder of its own, so the fixed file names do not clash.
Outcome RunCase(const dm::Case& c, const Options& o, const std::map<std::string, Recorded>& recorded) {
  Outcome out;
  const dm::DisplayModel* model = dm::FindModel(c.model);
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char tmpl[] = "/tmp/fit_cases_XXXXXX";
  if (!model || !mkdtemp(tmpl)) {
    out.error = "no model or no scratch folder";
    return out;
  }
  const fs::path folder = tmpl;
  out.folder = folder.string();
  if (!dm::WriteCase(c, folder, "chart", &out.patches, &out.error)) return out;
  out.hash = Fnv1a(ReadFile(folder / "chart.ti3"));
  for (std::size_t i = 0; i < o.toolArgs.size(); ++i) {
    // Built by appending: g++ 12 takes "t" + string&& for an overlapping copy.
    std::string profile = "t";
    profile += std::to_string(i);
    profile += ".icc";
    // The tool's path is quoted, but the extra arguments are not, so that the shell splits them
    // into words. The command runs inside the scratch folder, so a relative path to the tool would
    // be looked up from there.
    out.tools.push_back(
        Make(folder, Quote(o.tool) + " create chart.ti3 -o " + profile + " " + o.toolArgs[i], profile, *model));
  }
  if (!o.recorded.empty()) {
    const auto r = recorded.find(c.name);
    // The order of the two tests matters: r may be dereferenced only once it is known not to be
    // end().
    if (r == recorded.end() || r->second.hash != out.hash) {
      out.error =
          r == recorded.end() ? "no recorded colprof figures" : "the recorded colprof figures are of another chart";
    } else {
      out.as = r->second.as;
      out.aS = r->second.aS;
      out.ax = r->second.ax;
    }
  } else {
    out.as = Make(folder, "colprof -qm -as -D as -O as.icc chart", "as.icc", *model);
    out.aS = Make(folder, "colprof -qm -aS -D aS -O aS.icc chart", "aS.icc", *model);
    // When skipped, ax keeps ok false and an empty error: its cell shows "-" and Goals leaves out
    // the comparison with it.
    if (o.lutPeer) out.ax = Make(folder, "colprof -qm -ax -D ax -O ax.icc chart", "ax.icc", *model);
  }
  if (!o.keep) {
    // The error_code form does not throw when the removal fails. An exception leaving a worker
    // thread would end the whole program.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return out;
}

// Whether a column of the tool meets its goals on the case: "ok", "-" (no
// goal), or what fails.
std::string Goals(const dm::Case& c, const Outcome& r, std::size_t column, std::size_t matrix, Kind kind) {
  const Figures& f = r.tools[column];
  // An unsupported option counts as no goal and stays out of the totals. Any other failure counts
  // as judged and not met.
  if (!f.ok) return f.error == "unsupported" ? "-" : "error";
  std::string fails;
  const auto check = [&](bool ok, const char* what) {
    if (ok) return;
    if (!fails.empty()) fails += ',';
    fails += what;
  };
  const bool additive = dm::Additive(c);
  const bool sm = kind == Kind::kMatrix || kind == Kind::kAuto;
  // Tells "all goals met" from "nothing to compare with". A shaper+matrix column on a display that
  // is not additive leaves it false and gives "-".
  bool any = false;
  if (additive && sm && r.as.ok && r.aS.ok) {
    // The better profile is chosen by mean alone, -as on a tie, and its own p95 sets the second
    // limit. With -as at 0.40 / 1.10 and -aS at 0.45 / 0.90, -as is chosen: the limits are 0.45
    // and 1.30, though -aS has the lower p95.
    const dm::Accuracy& best = r.as.a.mean <= r.aS.a.mean ? r.as.a : r.aS.a;
    check(f.a.mean <= best.mean + 0.05, "mean");
    check(f.a.p95 <= best.p95 + 0.2, "p95");
    any = true;
  }
  const Figures& ref = r.tools[matrix];
  // An auto column on an additive display comes through here as well as through the block above,
  // so it is held to colprof's limits and to the tool's own shaper+matrix column.
  if (kind != Kind::kMatrix && ref.ok) {
    if (additive) {
      check(f.a.mean <= ref.a.mean + 0.05, "mean>sm");
    } else {
      if (r.ax.ok) check(f.a.mean <= r.ax.a.mean, "mean>ax");
      check(f.a.darkMean <= ref.a.darkMean + 0.05, "dark>sm");
    }
    any = true;
  }
  if (!any) return "-";
  return fails.empty() ? "ok" : "FAIL:" + fails;
}

std::string Cell(const Figures& f) {
  if (!f.ok) {
    char buf[64];
    // 17 characters, the width of three %5.2f and the two spaces between them, so that the columns
    // line up.
    std::snprintf(buf, sizeof buf, "%-17s", f.error.empty() ? "-" : f.error == "unsupported" ? "unsupported" : "error");
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%5.2f %5.2f %5.2f", f.a.mean, f.a.p95, f.a.darkMean);
  return buf;
}

// Started without arguments, colprof prints its usage with the version in it; 2>&1 catches it on
// either stream. If colprof is not installed, the shell's message has no "Version " and the result
// is "unknown".
std::string ColprofVersion() {
  FILE* p = popen("colprof 2>&1", "r");
  if (!p) return "unknown";
  char line[256];
  std::string version = "unknown";
  while (std::fgets(line, sizeof line, p)) {
    const char* v = std::strstr(line, "Version ");
    if (v) {
      version = v + 8;
      while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
      break;
    }
  }
  pclose(p);
  return version;
}

// ---- The recorded figures ----

std::string RecordLine(const dm::Case& c, const Outcome& r) {
  // Writes the name and 17 numbers: patches, hash, and five for each of three profiles.
  // ParseRecorded reads them by position, so a change of order or count must be made in both.
  std::string line = "RECORDED(\"" + std::string(c.name) + "\", " + std::to_string(r.patches) + ", ";
  char buf[512];
  std::snprintf(buf, sizeof buf, "0x%016llxULL", static_cast<unsigned long long>(r.hash));
  line += buf;
  for (const Figures* f : {&r.as, &r.aS, &r.ax}) {
    std::snprintf(buf, sizeof buf, ", %.4f, %.4f, %.4f, %.4f, %.1f", f->a.mean, f->a.p95, f->a.max, f->a.darkMean,
                  f->seconds);
    line += buf;
  }
  return line + ")";
}

// The RECORDED lines of a file, by case name.
std::map<std::string, std::string> RecordLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("RECORDED(\"", 0) != 0) continue;
    // The name starts at index 10, right after RECORDED(" with its ten characters. If a name comes
    // twice, the later line wins.
    const std::size_t end = line.find('"', 10);
    if (end != std::string::npos) lines[line.substr(10, end - 10)] = line;
  }
  return lines;
}

bool ParseRecorded(const std::string& line, Recorded* r) {
  // Finds the quote that ends the name; the numbers start three characters on, after the quote,
  // the comma and the space.
  const std::size_t at = line.find("\", ");
  if (at == std::string::npos) return false;
  unsigned long long hash = 0;
  double v[15];
  const int n = std::sscanf(
      line.c_str() + at + 3,
      "%zu, 0x%llxULL, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf)", &r->patches, &hash,
      &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14]);
  // sscanf counts conversions only: patches, hash and 15 figures. A line cut short gives fewer and
  // is refused.
  if (n != 17) return false;
  r->hash = hash;
  Figures* f[3] = {&r->as, &r->aS, &r->ax};
  for (int i = 0; i < 3; ++i) {
    f[i]->ok = true;
    // Five values a profile, in RecordLine's order: for i = 1 (-aS) the accuracy is v[5] to v[8]
    // and the seconds v[9].
    f[i]->a = {v[5 * i], v[5 * i + 1], v[5 * i + 2], v[5 * i + 3]};
    f[i]->seconds = v[5 * i + 4];
  }
  return true;
}

bool WriteRecord(const std::string& file, const std::vector<const dm::Case*>& run, const std::vector<Outcome>& out) {
  // The old lines are read before the file is overwritten. A case not run this time, or one where
  // a colprof profile failed, so keeps its earlier line.
  std::map<std::string, std::string> lines = RecordLines(ReadFile(file));
  for (std::size_t i = 0; i < run.size(); ++i)
    if (out[i].error.empty() && out[i].as.ok && out[i].aS.ok && out[i].ax.ok)
      lines[run[i]->name] = RecordLine(*run[i], out[i]);
  std::string text =
      "// ArgyllCMS colprof's figures on the cases of display_models.cpp, written by\n"
      "// tesso_bench_fit_cases --record: for each case its patches, the FNV-1a hash of\n"
      "// its .ti3, and for -qm -as, -qm -aS and -qm -ax the mean, p95 and maximum\n"
      "// ΔE2000 over the 9x9x9 grid, the mean over the dark cube and colprof's seconds.\n"
      "// The includer defines COLPROF_VERSION(text) and RECORDED(name, patches, hash, ...).\n";
  text += "COLPROF_VERSION(\"" + ColprofVersion() + "\")\n";
  // Going through the known cases also drops the lines of names that are no longer among them.
  for (const dm::Case& c : dm::Cases())  // in the table's order
    if (lines.count(c.name)) text += lines[c.name] + "\n";
  std::ofstream o(file, std::ios::binary);
  o << text;
  // The flush pushes the buffered text out now, so that a failed write shows in the result, as a
  // failed open does.
  return bool(o.flush());
}

int Usage() {
  std::fprintf(stderr,
               "usage: tesso_bench_fit_cases [--case NAME]... [--tool-args \"ARGS\"]... [--tool PATH]\n"
               "         [--no-lut-peer] [--jobs N] [--light] [--record FILE] [--recorded FILE] [--keep]\n"
               "  --light: the cases of the accuracy test only (no 3,000-patch charts)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves i on only if a word follows. For an option without its value it gives nullptr, the
    // condition fails, and the chain ends in Usage().
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--case" && (v = value())) {
      if (!dm::FindCase(v)) {
        std::fprintf(stderr, "no case %s\n", v);
        return 2;
      }
      o.cases.push_back(v);
    } else if (a == "--tool-args" && (v = value())) {
      o.toolArgs.push_back(v);
    } else if (a == "--tool" && (v = value())) {
      o.tool = v;
    } else if (a == "--jobs" && (v = value())) {
      // atoi gives 0 for text that is not a number; at least one worker is needed, or no case
      // would run.
      o.jobs = std::max(1, std::atoi(v));
    } else if (a == "--record" && (v = value())) {
      o.record = v;
    } else if (a == "--recorded" && (v = value())) {
      o.recorded = v;
    } else if (a == "--no-lut-peer") {
      o.lutPeer = false;
    } else if (a == "--light") {
      o.light = true;
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      return Usage();
    }
  }
  // WriteRecord keeps only cases with all three colprof profiles, and they must be freshly made.
  if (!o.record.empty() && (!o.lutPeer || !o.recorded.empty())) {
    std::fprintf(stderr, "--record runs colprof -ax: not with --no-lut-peer or --recorded\n");
    return 2;
  }
  if (o.toolArgs.empty()) o.toolArgs.push_back("");
  const std::size_t matrix = MatrixColumn(o.toolArgs);
  // The LUT goals need a shaper+matrix column to compare with. Given only "--model lut", the
  // columns become T0 (default) and T1 (--model lut).
  if (KindOf(o.toolArgs[matrix]) != Kind::kMatrix) o.toolArgs.insert(o.toolArgs.begin(), "");

  std::map<std::string, Recorded> recorded;
  if (!o.recorded.empty()) {
    const std::string text = ReadFile(o.recorded);
    if (text.empty()) {
      std::fprintf(stderr, "cannot read %s\n", o.recorded.c_str());
      return 1;
    }
    for (const auto& [name, line] : RecordLines(text))
      if (!ParseRecorded(line, &recorded[name])) {
        std::fprintf(stderr, "%s: a bad line: %s\n", o.recorded.c_str(), line.c_str());
        return 1;
      }
  }

  std::vector<const dm::Case*> run;
  // Cases named with --case run even if heavy; --light only thins out the full list. The order is
  // that of dm::Cases(), and a name given twice runs once.
  for (const dm::Case& c : dm::Cases())
    if (o.cases.empty() ? !(o.light && c.heavy) : std::count(o.cases.begin(), o.cases.end(), c.name) > 0)
      run.push_back(&c);

  const auto start = std::chrono::steady_clock::now();
  // Sized before the threads start and not resized after: each worker writes only the element of
  // its own case, so the results need no lock.
  std::vector<Outcome> out(run.size());
  std::atomic<std::size_t> next{0};
  std::mutex progress;
  std::vector<std::thread> workers;
  for (int j = 0; j < o.jobs; ++j)
    workers.emplace_back([&] {
      // The atomic increment hands each index to exactly one worker. A worker stops at the first
      // index past the end, so more jobs than cases do no harm.
      for (std::size_t i; (i = next++) < run.size();) {
        out[i] = RunCase(*run[i], o, recorded);
        const std::lock_guard<std::mutex> lock(progress);
        std::fprintf(stderr, "  %s done%s%s\n", run[i]->name, out[i].error.empty() ? "" : ": ", out[i].error.c_str());
      }
    });
  for (std::thread& w : workers) w.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // The table: each maker's mean / p95 / dark-cube mean.
  const std::size_t ref = MatrixColumn(o.toolArgs);
  std::printf("colprof %s; cases %zu; wall %.0f s with %d jobs\n", ColprofVersion().c_str(), run.size(), wall, o.jobs);
  for (std::size_t t = 0; t < o.toolArgs.size(); ++t)
    std::printf("  T%zu: tessokit create %s\n", t, o.toolArgs[t].empty() ? "(default)" : o.toolArgs[t].c_str());
  std::printf("  each maker: mean p95 dark (ΔE2000; grid 9^3, dark cube 8^3 of 0..7/64)\n\n");
  std::printf("%-26s %5s %3s", "case", "n", "add");
  for (std::size_t t = 0; t < o.toolArgs.size(); ++t) std::printf(" | T%-16zu", t);
  std::printf(" | %-17s | %-17s | %-17s | %6s", "colprof -as", "colprof -aS", "colprof -ax", "-ax s");
  for (std::size_t t = 0; t < o.toolArgs.size(); ++t) std::printf(" | T%zu goals", t);
  std::printf("\n");
  std::vector<int> met(o.toolArgs.size(), 0), judged(o.toolArgs.size(), 0);
  for (std::size_t i = 0; i < run.size(); ++i) {
    const dm::Case& c = *run[i];
    const Outcome& r = out[i];
    std::printf("%-26s %5zu %3s", c.name, r.patches, dm::Additive(c) ? "yes" : "no");
    // Without a chart there is nothing to show but the message. An error that came after the
    // tool's runs still gets a full row, with the message at its end.
    if (!r.error.empty() && r.tools.empty()) {
      std::printf("  %s\n", r.error.c_str());
      continue;
    }
    for (const Figures& f : r.tools) std::printf(" | %s", Cell(f).c_str());
    std::printf(" | %s | %s | %s | %6.1f", Cell(r.as).c_str(), Cell(r.aS).c_str(), Cell(r.ax).c_str(), r.ax.seconds);
    for (std::size_t t = 0; t < r.tools.size(); ++t) {
      const std::string g = Goals(c, r, t, ref, KindOf(o.toolArgs[t]));
      // "ok", "error" and "FAIL:" all count as judged, and only "ok" as met. A "-" counts in
      // neither total.
      if (g != "-") {
        ++judged[t];
        met[t] += g == "ok";
      }
      std::printf(" | %s", g.c_str());
    }
    if (!r.error.empty()) std::printf("  (%s)", r.error.c_str());
    std::printf("\n");
  }
  std::printf("\n");
  for (std::size_t t = 0; t < o.toolArgs.size(); ++t)
    std::printf("T%zu meets its goals on %d of %d cases\n", t, met[t], judged[t]);
  // Done after the table is printed, so a file that cannot be written does not cost the results of
  // a long run.
  if (!o.record.empty()) {
    if (!WriteRecord(o.record, run, out)) {
      std::fprintf(stderr, "cannot write %s\n", o.record.c_str());
      return 1;
    }
    std::printf("colprof's figures written to %s\n", o.record.c_str());
  }
  // Missed goals and failed cases show in the table only; they do not change the exit status.
  return 0;
}
