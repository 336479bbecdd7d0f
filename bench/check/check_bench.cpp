// The checker over skins of many rows, written on one line and with a line
// per row: both must cost the same per row, whatever the lines' length.
//
//   build/bench/check/check_bench --benchmark_filter=BM_Check
//
// Compare BM_CheckOneLine with BM_CheckLines at the same row count: a ratio
// near 1 is the goal; the fitted complexity of each family must be O(N).
#include <benchmark/benchmark.h>

#include <string>

#include "tools/check/check.h"

namespace {

// `rows` rows of one page and one item each, every item with a finding (a
// number that does not read), so that every row asks for a position.
std::string ManyRows(int rows, bool one_line) {
  const char* const end = one_line ? "" : "\n";
  std::string s = "<main>";
  s += end;
  for (int r = 0; r < rows; ++r) {
    s += "<row height=\"20\"><page><item left=\"x";
    s += std::to_string(r);
    s += "\" width=\"40\" height=\"16\">row</item></page></row>";
    s += end;
  }
  s += "</main>";
  s += end;
  return s;
}

void Check(benchmark::State& state, bool one_line) {
  const int rows = static_cast<int>(state.range(0));
  const std::string bytes = ManyRows(rows, one_line);
  check::CheckOptions options;  // one screen: the cost of choosing one is not measured here
  std::size_t findings = 0;
  for (auto _ : state) {
    const std::vector<check::Diagnostic> found = check::CheckSkinBytes(bytes, "skin.xml", u"\\skins\\b", options);
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  if (findings < static_cast<std::size_t>(rows)) state.SkipWithError("fewer findings than rows");
  state.SetComplexityN(rows);
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CheckOneLine(benchmark::State& state) { Check(state, true); }
void BM_CheckLines(benchmark::State& state) { Check(state, false); }

BENCHMARK(BM_CheckOneLine)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_CheckLines)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
