// The cost of one item conversion, and of the three items of a date line,
// with the C library's strtol and strtod over the same texts alongside for
// scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dialogue/entry_item.hpp"
#include "runtime/messages.hpp"

namespace kalendrix {
namespace {

constexpr std::size_t kTexts = 4096;

// Items as a date line holds them: "12", "31", "2026" and the like.
std::vector<std::string> DateItems() {
  std::mt19937_64 random(3);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kTexts; ++i) {
    switch (i % 3) {
      case 0:
        texts.push_back(std::to_string(1 + random() % 12));
        break;
      case 1:
        texts.push_back(std::to_string(1 + random() % 31));
        break;
      default:
        texts.push_back(std::to_string(1900 + random() % 200));
        break;
    }
  }
  return texts;
}

// Whole date lines, "12,31,2026" and the like, whose items are converted as
// the date entry converts them: each from the position behind the comma
// that ends the one before.
std::vector<std::string> DateLines() {
  std::mt19937_64 random(5);
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kTexts; ++i) {
    lines.push_back(std::to_string(1 + random() % 12) + "," +
                    std::to_string(1 + random() % 31) + "," +
                    std::to_string(1900 + random() % 200));
  }
  return lines;
}

// Items that take the whole decimal grammar: points, exponents, blanks.
std::vector<std::string> DecimalItems() {
  std::mt19937_64 random(4);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < kTexts; ++i) {
    const auto whole = random() % 100000;
    const auto fraction = random() % 1000;
    switch (i % 3) {
      case 0:
        texts.push_back(std::to_string(whole) + "." + std::to_string(fraction));
        break;
      case 1:
        texts.push_back(" " + std::to_string(whole) + "E" +
                        std::to_string(random() % 4));
        break;
      default:
        texts.push_back("-" + std::to_string(fraction) + "e-2");
        break;
    }
  }
  return texts;
}

const std::vector<std::string>& Texts(int set) {
  static const std::vector<std::string> dates = DateItems();
  static const std::vector<std::string> decimals = DecimalItems();
  return set == 0 ? dates : decimals;
}

// Refusals never happen with these texts; one that did would end the run.
class NoErrors : public ErrorRaiser {
 public:
  [[noreturn]] void FatalError(MessageCode) override { std::abort(); }
};

void BM_ConvertInt32Item(benchmark::State& state) {
  const std::vector<std::string>& texts =
      Texts(static_cast<int>(state.range(0)));
  NoErrors errors;
  std::size_t i = 0;
  for (auto _ : state) {
    const ConvertedItem item = ConvertInt32Item(texts[i++ % kTexts], 0, errors);
    benchmark::DoNotOptimize(item);
  }
}
BENCHMARK(BM_ConvertInt32Item)->ArgName("decimal")->Arg(0)->Arg(1);

void BM_ConvertDateLine(benchmark::State& state) {
  static const std::vector<std::string> lines = DateLines();
  NoErrors errors;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& line = lines[i++ % kTexts];
    const ConvertedItem month = ConvertInt32Item(line, 0, errors);
    const ConvertedItem day = ConvertInt32Item(line, month.next + 1, errors);
    const ConvertedItem year = ConvertInt32Item(line, day.next + 1, errors);
    benchmark::DoNotOptimize(month);
    benchmark::DoNotOptimize(day);
    benchmark::DoNotOptimize(year);
  }
}
BENCHMARK(BM_ConvertDateLine);

void BM_Strtol(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(0);
  std::size_t i = 0;
  for (auto _ : state) {
    const long value = std::strtol(texts[i++ % kTexts].c_str(), nullptr, 10);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Strtol);

void BM_Strtod(benchmark::State& state) {
  const std::vector<std::string>& texts = Texts(1);
  std::size_t i = 0;
  for (auto _ : state) {
    const double value = std::strtod(texts[i++ % kTexts].c_str(), nullptr);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_Strtod);

}  // namespace
}  // namespace kalendrix

BENCHMARK_MAIN();
