// Every skin that ships checks clean, with no warning and no error, with no
// option: on the standard screen it was made for.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/text.h"
#include "tools/check/check.h"

namespace {

// The shipped skins and the reference's example skins, which authors copy.
TEST(ShippedSkins, CheckCleanOnTheirStandardScreen) {
  const std::filesystem::path root(TESSEL_SOURCE_ROOT);
  check::CheckOptions options;
  options.standard_screen = true;
  int checked = 0;
  std::error_code ec;
  std::vector<std::filesystem::directory_entry> folders;
  for (const auto& top : {root / "skins", root / "docs" / "examples"})
    for (const auto& entry : std::filesystem::directory_iterator(top, ec)) folders.push_back(entry);
  for (const auto& entry : folders) {
    const std::filesystem::path file = entry.path() / "skin.xml";
    if (!std::filesystem::is_regular_file(file)) continue;
    ++checked;
    std::vector<check::Diagnostic> found;
    ASSERT_TRUE(check::CheckSkinFile(Utf8ToUtf16(file.string()), file.string(),
                                     Utf8ToUtf16(entry.path().string()), options, found));
    std::string findings;
    for (const check::Diagnostic& d : found)
      if (d.severity != check::Severity::note) findings += "\n  " + check::FormatText(d);
    EXPECT_TRUE(findings.empty()) << file << " is not clean:" << findings;
    // The note that names the screen comes first.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().code, "screen") << check::FormatText(found.front());
  }
  if (checked == 0) GTEST_SKIP() << "no skin ships yet under " << root / "skins";
}

}  // namespace
