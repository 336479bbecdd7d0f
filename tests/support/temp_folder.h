// A private folder for one test, removed afterwards; the Linux backend's
// registry file, item folder and device root point into it so no test
// touches the user's own files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "platform/linux/linux.h"

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteWhole(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class TempFolderTest : public ::testing::Test {
 protected:
  TempFolderTest() = default;
  // `prefix` names the folder under $TMPDIR, so that a leftover one tells
  // which suite made it.
  explicit TempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix_ + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    registry_ = dir_ + "/config/registry.reg";
    linux_backend::SetRegistryFile(registry_);
    linux_backend::SetDeviceRoot(dir_ + "/device");
    linux_backend::SetItemFolder(dir_ + "/item");
  }
  void TearDown() override {
    linux_backend::SetRegistryFile("");
    linux_backend::SetDeviceRoot("");
    linux_backend::SetItemFolder("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  std::string registry_;

 private:
  std::string prefix_ = "tessel-linux";
};
