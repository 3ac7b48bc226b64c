// The layers of the program's sources, checked on the files themselves:
// every `#include` of a product file must name a file of its own layer or
// of one that the table below lets it use. The composition root is on top,
// the back-ends and the calendar at the bottom, and nothing includes
// upwards. Test code (tests/, bench/, fuzz/) may include anything, but no
// product file may include it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kalendrix {
namespace {

namespace fs = std::filesystem;

struct Layer {
  // A folder of the tree, with its slash ("app/"), or a single file. A file
  // belongs to the longest one that holds it, so platform/kit/ is a layer
  // of its own beside platform/.
  std::string_view name;
  // The layers its files may include, besides their own.
  std::vector<std::string_view> may_include;
};

// From the top. The process entries of the editions build a back-end and
// hand it to app/, the composition root, which alone knows the layers of
// the program's logic beneath it. The program sees the machine through its
// interface in platform/ alone; the back-ends' kit in platform/kit/
// (display memory, key events, the stream glue, code page 437) is for the
// back-ends and the entries that build them, never for the program. Each
// back-end implements the machine interface and knows nothing else: not
// the program, not another back-end. The calendar and the arithmetic know
// no machine at all.
const std::vector<Layer> kLayers = {
    {"editions/console/",
     {"app/", "platform/terminal/", "platform/windows/", "platform/kit/",
      "platform/"}},
    {"editions/page/", {"app/", "platform/web/", "platform/kit/", "platform/"}},
    {"editions/node/",
     {"app/", "platform/node/", "platform/kit/", "platform/"}},
    {"app/",
     {"dialogue/", "screen/", "runtime/", "calendar/", "numeric/",
      "platform/"}},
    {"dialogue/",
     {"screen/", "runtime/", "calendar/", "numeric/", "platform/"}},
    {"screen/", {"runtime/", "calendar/", "numeric/", "platform/"}},
    {"runtime/", {"calendar/", "numeric/", "platform/"}},
    {"calendar/", {}},
    {"numeric/", {}},
    {"platform/terminal/", {"platform/kit/", "platform/"}},
    {"platform/windows/", {"platform/kit/", "platform/"}},
    {"platform/web/", {"platform/kit/", "platform/"}},
    {"platform/node/", {"platform/kit/", "platform/"}},
    {"platform/kit/", {"platform/"}},
    {"platform/", {}},
};

// Folders of test code, outside the rule.
constexpr std::string_view kTestFolders[] = {"tests/", "bench/", "fuzz/"};

bool IsSourceFile(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".cpp", ".hpp", ".h",
                                                    ".cc",  ".hh",  ".c"};
  return kExtensions.contains(path.extension().string());
}

// The layer of a path relative to the source root ('/'-separated), or
// nothing when no layer holds it.
std::optional<std::string_view> LayerOf(std::string_view path) {
  std::optional<std::string_view> best;
  for (const Layer& layer : kLayers) {
    const bool holds = layer.name.ends_with('/') ? path.starts_with(layer.name)
                                                 : path == layer.name;
    if (holds && (!best || layer.name.size() > best->size())) {
      best = layer.name;
    }
  }
  return best;
}

bool IsTestCode(std::string_view path) {
  return std::any_of(
      std::begin(kTestFolders), std::end(kTestFolders),
      [path](std::string_view folder) { return path.starts_with(folder); });
}

const Layer& LayerNamed(std::string_view name) {
  return *std::find_if(kLayers.begin(), kLayers.end(),
                       [name](const Layer& l) { return l.name == name; });
}

struct Include {
  int line;
  bool quoted;  // "..." rather than <...>
  std::string target;
};

// The #include lines of a file, with the name between the quotes or angle
// brackets.
std::vector<Include> IncludesOf(const fs::path& file) {
  std::vector<Include> includes;
  std::ifstream in(file);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::string_view line = text;
    const auto skip_blanks = [&line] {
      while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        line.remove_prefix(1);
      }
    };
    skip_blanks();
    if (!line.starts_with('#')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with("include")) continue;
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || (line[0] != '"' && line[0] != '<')) continue;
    const char close = line[0] == '"' ? '"' : '>';
    const std::size_t end = line.find(close, 1);
    if (end == std::string_view::npos) continue;
    includes.push_back(
        {number, close == '"', std::string(line.substr(1, end - 1))});
  }
  return includes;
}

// The '/'-separated path of `path` from the root.
std::string Relative(const fs::path& path, const fs::path& root) {
  return path.lexically_relative(root).generic_string();
}

class LayeringTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(root_ / "app" / "run.hpp"))
        << root_ << " is not the source tree";
    // Build trees (where a CMakeCache.txt is, and the build* folders at the
    // top, which git ignores: make dist's holds an exported copy of the
    // sources) and hidden folders hold no sources of the program.
    auto it = fs::recursive_directory_iterator(root_);
    for (; it != fs::recursive_directory_iterator(); ++it) {
      const fs::path& path = it->path();
      if (it->is_directory()) {
        const std::string relative = Relative(path, root_) + "/";
        const bool top_build = path.parent_path() == root_ &&
                               path.filename().string().starts_with("build");
        if (path.filename().string().starts_with('.') || top_build ||
            fs::exists(path / "CMakeCache.txt") || IsTestCode(relative)) {
          it.disable_recursion_pending();
        }
      } else if (it->is_regular_file() && IsSourceFile(path)) {
        files_.push_back(path);
      }
    }
    std::sort(files_.begin(), files_.end());
  }

  // The file an include names, relative to the root: beside the including
  // file first, as the compiler looks for it, then from the root, which is
  // the include directory of every target. Nothing when neither holds it.
  std::optional<std::string> Resolve(const fs::path& file,
                                     const std::string& target) const {
    for (const fs::path& base : {file.parent_path(), root_}) {
      const fs::path candidate = (base / target).lexically_normal();
      if (fs::is_regular_file(candidate)) return Relative(candidate, root_);
    }
    return std::nullopt;
  }

  const fs::path root_ = fs::path(KALENDRIX_SOURCE_DIR);
  std::vector<fs::path> files_;
};

TEST_F(LayeringTest, NoFileIncludesAHigherLayerOrTestCode) {
  std::vector<std::string> faults;
  for (const fs::path& file : files_) {
    const std::string path = Relative(file, root_);
    const std::optional<std::string_view> layer = LayerOf(path);
    if (!layer) {
      faults.push_back(path +
                       " belongs to no layer: give its folder a place "
                       "in the table of layers");
      continue;
    }
    const Layer& rules = LayerNamed(*layer);
    for (const Include& include : IncludesOf(file)) {
      const std::string where = path + ":" + std::to_string(include.line) +
                                " includes " + (include.quoted ? "\"" : "<") +
                                include.target + (include.quoted ? "\"" : ">");
      const std::optional<std::string> target = Resolve(file, include.target);
      if (!target) {
        // A system header; a quoted name is always one of ours.
        if (include.quoted) faults.push_back(where + ", no file of the tree");
        continue;
      }
      if (IsTestCode(*target)) {
        faults.push_back(where + ": product code includes test code");
        continue;
      }
      const std::optional<std::string_view> target_layer = LayerOf(*target);
      if (!target_layer) {
        faults.push_back(where + ", which belongs to no layer");
        continue;
      }
      if (*target_layer == *layer) continue;
      const auto& allowed = rules.may_include;
      if (std::find(allowed.begin(), allowed.end(), *target_layer) ==
          allowed.end()) {
        std::string message = where + ": " + std::string(*layer) +
                              " may not include " + std::string(*target_layer) +
                              " (it may include";
        for (std::string_view other : allowed) {
          message += " " + std::string(other);
        }
        if (allowed.empty()) message += " only itself";
        faults.push_back(message + ")");
      }
    }
  }
  std::string report;
  for (const std::string& fault : faults) report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << report;
}

// Every layer of the table holds sources, and every layer it names is in
// it: a folder renamed or removed must leave no rule behind that checks
// nothing.
TEST_F(LayeringTest, EveryLayerOfTheTableHoldsSources) {
  std::map<std::string_view, int> counts;
  for (const fs::path& file : files_) {
    if (const auto layer = LayerOf(Relative(file, root_))) ++counts[*layer];
  }
  for (const Layer& layer : kLayers) {
    EXPECT_GT(counts[layer.name], 0) << layer.name << " holds no source";
    for (std::string_view other : layer.may_include) {
      EXPECT_EQ(LayerOf(other), other)
          << layer.name << " names " << other << ", which is no layer";
    }
  }
}

}  // namespace
}  // namespace kalendrix
