// The installation packages read back: cabextract unpacks them, the tests'
// own reader reads their setup file, and every file and registry value must
// be the one the package means.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/pack/setup_reader.h"
#include "tests/support/temp_folder.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

struct CommandResult {
  int status = -1;
  std::string output;  // stdout and stderr
};

CommandResult Command(const std::string& command) {
  CommandResult r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.output.append(buf, n);
  const int s = pclose(pipe);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// A PE file of the given machine type; `fill` makes two of them differ.
std::string PeFile(std::uint16_t machine, char fill) {
  std::string s(0x40, '\0');
  s[0] = 'M';
  s[1] = 'Z';
  s[0x3C] = 0x40;
  s += std::string("PE\0\0", 4);
  s += static_cast<char>(machine & 0xFF);
  s += static_cast<char>(machine >> 8);
  s += std::string(500, fill);
  return s;
}

// The stored files of a cabinet, in cabinet order, and their bytes.
struct Unpacked {
  std::vector<std::string> order;
  std::map<int, std::string> by_number;  // extension -> bytes
};

Unpacked Unpack(const fs::path& cab, const fs::path& into) {
  Unpacked u;
  const CommandResult list = Command("cabextract -q -l " + Quote(cab));
  EXPECT_EQ(list.status, 0) << list.output;
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t bar = line.rfind(" | ");
    if (bar == std::string::npos || line.find(" | ") == bar) continue;
    const std::string name = line.substr(bar + 3);
    if (name != "Name") u.order.push_back(name);
  }
  const CommandResult x = Command("cabextract -q -d " + Quote(into) + " " + Quote(cab));
  EXPECT_EQ(x.status, 0) << x.output;
  for (const std::string& name : u.order) {
    const std::size_t dot = name.rfind('.');
    EXPECT_EQ(name.size() - dot, 4u) << name;
    EXPECT_LE(dot, 8u) << name << " is not an 8.3 name";
    u.by_number[std::stoi(name.substr(dot + 1))] = ReadWhole((into / name).string());
  }
  return u;
}

// Every file of the setup file is stored under its number and holds the
// bytes of `source_of(folder, name)`; every stored file but the setup file
// and the setup library is one of them.
void ExpectFilesMatch(const setup_reader::SetupFile& setup, const Unpacked& u,
                      const std::function<fs::path(const std::string&, const std::string&)>& source_of) {
  std::set<int> listed;
  for (const setup_reader::File& f : setup.files) {
    listed.insert(f.id);
    ASSERT_TRUE(u.by_number.count(f.id)) << f.name << " (" << f.id << ") is not stored";
    EXPECT_EQ(u.by_number.at(f.id), ReadWhole(source_of(setup.folders.at(f.folder), f.name).string()))
        << setup.folders.at(f.folder) << "\\" << f.name;
  }
  for (const auto& [number, bytes] : u.by_number) {
    if (number == 0 || number == 999) continue;
    EXPECT_TRUE(listed.count(number)) << number << " is not listed";
  }
  // The setup file first, the rest in descending order of their numbers.
  ASSERT_FALSE(u.order.empty());
  EXPECT_EQ(u.order.front().substr(u.order.front().size() - 4), ".000");
  for (std::size_t i = 2; i < u.order.size(); ++i)
    EXPECT_GT(u.order[i - 1].substr(u.order[i - 1].size() - 3), u.order[i].substr(u.order[i].size() - 3));
}

class PackTest : public TempFolderTest {
 protected:
  PackTest() : TempFolderTest("tessel-pack") {}
  void SetUp() override {
    TempFolderTest::SetUp();
    libs_ = fs::path(dir_) / "libs";
    fs::create_directories(libs_);
    WriteWhole((libs_ / "tessel2.dll").string(), PeFile(0x01C0, 'i'));
    WriteWhole((libs_ / "tesselsetup.dll").string(), PeFile(0x01C0, 's'));
    fs::copy(fs::path(TESSEL_SOURCE_ROOT) / "skins", libs_ / "skins", fs::copy_options::recursive);
  }
  std::string Program() const { return TESSEL2_PROGRAM; }
  fs::path libs_;
};

TEST_F(PackTest, ItemPackageReadsBackFileByFileAndValueByValue) {
  const fs::path cab = fs::path(dir_) / "Tessel2.cab";
  const CommandResult r = Command(Program() + " pack --libraries " + Quote(libs_) + " -o " + Quote(cab));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("for ARM"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("tesselse.999"), std::string::npos) << r.output;

  const Unpacked u = Unpack(cab, fs::path(dir_) / "out");
  ASSERT_TRUE(u.by_number.count(0));
  const setup_reader::SetupFile setup = setup_reader::Read(u.by_number.at(0));
  EXPECT_TRUE(setup.problems.empty()) << setup.problems.front();
  EXPECT_EQ(setup.app_name, "Tessel2");
  EXPECT_FALSE(setup.provider.empty());
  EXPECT_EQ(setup.processor, pack::kProcessorStrongArm);
  EXPECT_EQ(std::vector<std::uint32_t>({setup.min_major, setup.min_minor, setup.max_major, setup.max_minor}),
            std::vector<std::uint32_t>({4, 20, 5, 2}));
  EXPECT_EQ(setup.folders.begin()->second, "%CE1%\\Tessel2");  // %InstallDir%
  ASSERT_FALSE(setup.files.empty());
  EXPECT_EQ(setup.files[0].name, "tessel2.dll");
  EXPECT_EQ(setup.folders.at(setup.files[0].folder), "%CE1%\\Tessel2");
  EXPECT_EQ(setup.links, 0);
  EXPECT_EQ(u.by_number.at(999), ReadWhole((libs_ / "tesselsetup.dll").string()));

  const std::string skins_folder = "%CE1%\\Tessel2\\skins\\";
  std::size_t skin_files = 0;
  ExpectFilesMatch(setup, u, [&](const std::string& folder, const std::string& name) {
    if (folder == "%CE1%\\Tessel2") return libs_ / name;
    EXPECT_EQ(folder.rfind(skins_folder, 0), 0u) << folder;
    ++skin_files;
    fs::path p = libs_ / "skins";
    std::string rest = folder.substr(skins_folder.size());
    for (std::size_t at; (at = rest.find('\\')) != std::string::npos; rest.erase(0, at + 1))
      p /= rest.substr(0, at);
    return p / rest / name;
  });
  std::size_t shipped = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TESSEL_SOURCE_ROOT) / "skins"))
    shipped += e.is_regular_file() && e.path().filename().string()[0] != '.';
  EXPECT_EQ(skin_files, shipped);

  // The Today screen's registration, under HKEY_LOCAL_MACHINE.
  const std::string key = "Software\\Microsoft\\Today\\Items\\Tessel";
  struct Expected {
    const char* name;
    std::uint32_t type;
    std::uint32_t number;
    const char* text;
    bool substitute;
  };
  const Expected expected[] = {
      {"DLL", pack::kRegString, 0, "%InstallDir%\\tessel2.dll", true},
      {"Type", pack::kRegDword, 4, "", false},
      {"Enabled", pack::kRegDword, 1, "", false},
      {"Options", pack::kRegDword, 1, "", false},
      {"Selectability", pack::kRegDword, 2, "", false},
      {"Order", pack::kRegDword, 10, "", false},
  };
  EXPECT_EQ(setup.values.size(), std::size(expected));
  for (const Expected& e : expected) {
    const setup_reader::Value* v = setup_reader::FindValue(setup, key, e.name);
    ASSERT_NE(v, nullptr) << e.name;
    EXPECT_EQ(setup.hives.at(v->hive).root, pack::kHiveLocalMachine) << e.name;
    EXPECT_EQ(v->type, e.type) << e.name;
    EXPECT_EQ(v->number, e.number) << e.name;
    EXPECT_EQ(v->text, e.text) << e.name;
    EXPECT_EQ(v->substitute, e.substitute) << e.name;
  }
}

TEST_F(PackTest, SkinPackageInstallsIntoTheSkinsFolder) {
  const fs::path cab = fs::path(dir_) / "default.cab";
  const CommandResult r = Command("cd " + Quote(dir_) + " && " + Program() + " pack-skin " +
                        Quote(libs_ / "skins" / "default"));
  ASSERT_EQ(r.status, 0) << r.output;
  const Unpacked u = Unpack(cab, fs::path(dir_) / "out");
  const setup_reader::SetupFile setup = setup_reader::Read(u.by_number.at(0));
  EXPECT_TRUE(setup.problems.empty()) << setup.problems.front();
  EXPECT_EQ(setup.app_name, "Tessel2 skin default");
  EXPECT_EQ(setup.processor, pack::kProcessorNone);
  EXPECT_TRUE(setup.values.empty());
  EXPECT_FALSE(u.by_number.count(999));
  ExpectFilesMatch(setup, u, [&](const std::string& folder, const std::string& name) {
    EXPECT_EQ(folder, "%CE1%\\Tessel2\\skins\\default");
    return libs_ / "skins" / "default" / name;
  });
  EXPECT_EQ(setup.files.size(), static_cast<std::size_t>(std::distance(
                                    fs::directory_iterator(libs_ / "skins" / "default"), {})));
}

TEST_F(PackTest, BadInputIsRefusedWithAMessageAndLeavesNoFile) {
  const fs::path out = fs::path(dir_) / "outdir";
  fs::create_directories(out);
  const fs::path broken = fs::path(dir_) / "broken";
  fs::copy(fs::path(TESSEL_SOURCE_ROOT) / "tests/check/data/broken", broken, fs::copy_options::recursive);
  const fs::path no_setup = fs::path(dir_) / "nosetup";
  fs::create_directories(no_setup);
  fs::copy(libs_ / "tessel2.dll", no_setup / "tessel2.dll");
  const fs::path mixed = fs::path(dir_) / "mixed";
  fs::copy(libs_, mixed, fs::copy_options::recursive);
  WriteWhole((mixed / "tesselsetup.dll").string(), PeFile(0x8664, 's'));
  WriteWhole((fs::path(dir_) / "a-file").string(), "x");
  fs::create_directories(out / "taken.cab");
  struct Case {
    const char* what;
    std::string args;
    const char* message;
  };
  const Case cases[] = {
      {"a libraries folder without the setup library",
       "pack --libraries " + Quote(no_setup) + " -o " + Quote(out / "a.cab"), "has no tesselsetup.dll"},
      {"libraries of two machines", "pack --libraries " + Quote(mixed) + " -o " + Quote(out / "a.cab"),
       "built for ARM but tesselsetup.dll for x86-64"},
      {"an output in a folder that is a file",
       "pack --libraries " + Quote(libs_) + " -o " + Quote(fs::path(dir_) / "a-file" / "a.cab"),
       "cannot write"},
      {"an output that is a folder", "pack --libraries " + Quote(libs_) + " -o " + Quote(out / "taken.cab"),
       "cannot write"},
      {"a skin with errors", "pack-skin " + Quote(broken) + " -o " + Quote(out / "broken.cab"),
       "error: "},
  };
  for (const Case& c : cases) {
    const CommandResult r = Command(Program() + " " + c.args);
    EXPECT_EQ(r.status, 1) << c.what << ": " << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.what << ": " << r.output;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().filename() != "taken.cab") left.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".cab") != std::string::npos)
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << c.what << " left " << left.front();
  }
  // The refusal of the skin names the skin's errors and the command that shows all.
  const CommandResult r = Command(Program() + " pack-skin " + Quote(broken) + " -o " + Quote(out / "broken.cab"));
  EXPECT_NE(r.output.find("skin.xml:"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("nothing packed"), std::string::npos) << r.output;
}

TEST(PackLibrary, ProcessorFollowsTheLibrariesMachineType) {
  struct Case {
    std::uint16_t machine;
    bool known;
    std::uint32_t processor;
    const char* name;
  };
  const Case cases[] = {
      {0x01C0, true, pack::kProcessorStrongArm, "ARM"},
      {0x01C2, true, pack::kProcessorStrongArm, "ARM"},
      {0x8664, true, pack::kProcessorAmd64, "x86-64"},
      {0x014C, true, pack::kProcessorIntel586, "x86"},
      {0x01A6, true, pack::kProcessorSh4, "SH4"},
      {0xAA64, false, 0, ""},
  };
  char dir[] = "/tmp/tessel-pe-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/lib.dll";
  for (const Case& c : cases) {
    WriteWhole(path, PeFile(c.machine, 'x'));
    std::uint32_t processor = 0;
    std::string machine, error;
    EXPECT_EQ(pack::ProcessorOfLibrary(path, processor, machine, error), c.known) << c.machine;
    if (c.known) {
      EXPECT_EQ(processor, c.processor);
      EXPECT_EQ(machine, c.name);
    } else {
      EXPECT_NE(error.find("0xAA64"), std::string::npos) << error;
    }
  }
  WriteWhole(path, "not a library");
  std::uint32_t processor = 0;
  std::string machine, error;
  EXPECT_FALSE(pack::ProcessorOfLibrary(path, processor, machine, error));
  EXPECT_NE(error.find("not a Windows library"), std::string::npos);
  fs::remove_all(dir);
}

TEST(PackLibrary, StoredNamesAreEightThreeWithTheNumber) {
  EXPECT_EQ(pack::StoredName("tessel2.dll", 1), "0tessel2.001");
  EXPECT_EQ(pack::StoredName("envelope-new.png", 42), "envelope.042");
  EXPECT_EQ(pack::StoredName("Tessel2", 0), "0Tessel2.000");
  EXPECT_EQ(pack::StoredName(".hidden", 7), "00hidden.007");
}

TEST(PackLibrary, SetupFileRefusesWhatItCannotHold) {
  pack::Package p;
  p.app_name = "Tessel2";
  p.install_dir = "%CE1%\\Tessel2";
  std::string out, error;
  p.files.push_back({"/x", "%CE1%\\Tessel2", "caf\xc3\xa9.png", 0});
  EXPECT_FALSE(pack::WriteSetupFile(p, out, error));
  EXPECT_NE(error.find("ASCII"), std::string::npos);
  p.files.assign(999, {"/x", "%CE1%\\Tessel2", "a.png", 0});
  EXPECT_FALSE(pack::WriteSetupFile(p, out, error));
  EXPECT_NE(error.find("998"), std::string::npos);
  p.files.resize(998);
  EXPECT_TRUE(pack::WriteSetupFile(p, out, error)) << error;
  const setup_reader::SetupFile read = setup_reader::Read(out);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.files.size(), 998u);
  EXPECT_EQ(read.files.back().id, 998);
}

}  // namespace
