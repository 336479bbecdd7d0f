// Every skin that ships checks clean, with no warning and no error, with no
// option: on the standard screen it was made for.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/text.h"
#include "tools/check/check.h"

namespace {

TEST(ShippedSkins, CheckCleanOnTheirStandardScreen) {
  const std::filesystem::path skins = std::filesystem::path(TESSEL_SOURCE_ROOT) / "skins";
  check::CheckOptions options;
  options.standard_screen = true;
  int checked = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(skins, ec)) {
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
  if (checked == 0) GTEST_SKIP() << "no skin ships yet under " << skins;
}

}  // namespace
