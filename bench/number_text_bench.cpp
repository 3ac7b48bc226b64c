// The cost of one number text, with the C library's own conversion of the
// same values to as many significant digits alongside for scale: sixteen
// for a double, seven for a single, all of them for a whole number.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "screen/number_text.hpp"

namespace kalendrix {
namespace {

constexpr std::size_t kValues = 4096;

// Year figures as the dialogue prints them: thousandths of spans of up to
// a few thousand years.
std::vector<double> YearFigures() {
  std::mt19937_64 random(1);
  std::vector<double> values(kValues);
  for (double& v : values) {
    auto k = static_cast<std::int64_t>(random() % 12000000) - 6000000;
    v = static_cast<double>(k) / 1000.0;
  }
  return values;
}

// Finite doubles of every magnitude.
std::vector<double> AnyDoubles() {
  std::mt19937_64 random(2);
  std::vector<double> values;
  while (values.size() < kValues) {
    std::uint64_t bits = random();
    if (((bits >> 52) & 0x7FF) == 0x7FF) continue;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  return values;
}

const std::vector<double>& Values(int set) {
  static const std::vector<double> years = YearFigures();
  static const std::vector<double> any = AnyDoubles();
  return set == 0 ? years : any;
}

// Applies `convert` to the values in turn, one per iteration.
template <typename Value, typename Convert>
void EachValue(benchmark::State& state, const std::vector<Value>& values,
               Convert convert) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = convert(values[i++ % kValues]);
    benchmark::DoNotOptimize(result);
  }
}

// The C library's text of a value into `buffer`, in the given format.
template <typename Value>
auto Snprintf(char (&buffer)[40], const char* format) {
  return [&buffer, format](Value v) {
    return std::snprintf(buffer, sizeof buffer, format, v);
  };
}

void BM_FormatDouble(benchmark::State& state) {
  EachValue(state, Values(static_cast<int>(state.range(0))), FormatDouble);
}
BENCHMARK(BM_FormatDouble)->ArgName("any")->Arg(0)->Arg(1);

void BM_SnprintfDouble(benchmark::State& state) {
  char buffer[40];
  EachValue(state, Values(static_cast<int>(state.range(0))),
            Snprintf<double>(buffer, "%.15e"));
}
BENCHMARK(BM_SnprintfDouble)->ArgName("any")->Arg(0)->Arg(1);

// Year figures as singles, and finite singles of every magnitude.
const std::vector<float>& Singles(int set) {
  static const std::vector<float> years = [] {
    std::vector<float> values;
    for (double v : Values(0)) values.push_back(static_cast<float>(v));
    return values;
  }();
  static const std::vector<float> any = [] {
    std::mt19937 random(4);
    std::vector<float> values;
    while (values.size() < kValues) {
      std::uint32_t bits = static_cast<std::uint32_t>(random());
      if (((bits >> 23) & 0xFF) == 0xFF) continue;
      float v = 0;
      std::memcpy(&v, &bits, sizeof v);
      values.push_back(v);
    }
    return values;
  }();
  return set == 0 ? years : any;
}

void BM_FormatSingle(benchmark::State& state) {
  EachValue(state, Singles(static_cast<int>(state.range(0))), FormatSingle);
}
BENCHMARK(BM_FormatSingle)->ArgName("any")->Arg(0)->Arg(1);

void BM_SnprintfSingle(benchmark::State& state) {
  char buffer[40];
  EachValue(state, Singles(static_cast<int>(state.range(0))),
            Snprintf<float>(buffer, "%.6e"));
}
BENCHMARK(BM_SnprintfSingle)->ArgName("any")->Arg(0)->Arg(1);

// The whole numbers of results, in the order a result prints them (the
// months, days and years of two dates, a day count and its hours), and any
// 32-bit values.
const std::vector<std::int32_t>& Longs(int set) {
  static const std::vector<std::int32_t> figures = [] {
    std::mt19937 random(5);
    std::vector<std::int32_t> values;
    while (values.size() < kValues) {
      for (int date = 0; date < 2; ++date) {
        values.push_back(static_cast<std::int32_t>(1 + random() % 12));
        values.push_back(static_cast<std::int32_t>(1 + random() % 31));
        values.push_back(static_cast<std::int32_t>(1900 + random() % 201));
      }
      const auto days = static_cast<std::int32_t>(random() % 73000);
      values.push_back(days);
      values.push_back(days * 24);
    }
    return values;
  }();
  static const std::vector<std::int32_t> any = [] {
    std::mt19937 random(3);
    std::vector<std::int32_t> values(kValues);
    for (std::int32_t& v : values) v = static_cast<std::int32_t>(random());
    return values;
  }();
  return set == 0 ? figures : any;
}

void BM_FormatLong(benchmark::State& state) {
  EachValue(state, Longs(static_cast<int>(state.range(0))), FormatLong);
}
BENCHMARK(BM_FormatLong)->ArgName("any")->Arg(0)->Arg(1);

void BM_SnprintfLong(benchmark::State& state) {
  char buffer[40];
  EachValue(state, Longs(static_cast<int>(state.range(0))),
            Snprintf<std::int32_t>(buffer, "%d"));
}
BENCHMARK(BM_SnprintfLong)->ArgName("any")->Arg(0)->Arg(1);

}  // namespace
}  // namespace kalendrix

BENCHMARK_MAIN();
