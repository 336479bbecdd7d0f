#include "item/skin/reader.h"
#include "platform/files.h"

namespace {

// No real skin comes near this; a larger file is taken for a wrong one.
constexpr std::size_t kMaxSkinFileBytes = std::size_t{64} << 20;

}  // namespace

bool ReadSkinText(const std::u16string& path, std::u16string& out) {
  if (!platform::FileOpensForReading(path)) return false;
  std::string bytes;
  if (!platform::ReadFileBytes(path, bytes, kMaxSkinFileBytes)) return false;
  out = SkinTextFromBytes(bytes);
  return true;
}
