/*
 * Tests the registry backend, which keeps its keys in one .reg text file, through the
 * platform::Reg calls and through the bytes those calls leave on disk. A test writes the text at
 * registry_ itself or lets a first write create it, then opens keys, reads or changes values and
 * compares the results or the whole file. The backend holds the file's content in memory and
 * shares it between open keys, so a test that changes the file from outside makes the change first
 * and then has the backend look again, by CheckRegistryFile or by opening a key. Reads before that
 * look serve as the baseline for the change.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "tests/support/temp_folder.h"

namespace {

using platform::RegRoot;

// A file created by the first write must start with these bytes, and the texts prepared by hand
// start with them too. The constant is wrapped in std::string wherever text is added, since two
// character arrays cannot be joined with +.
constexpr char kHeader[] = "Windows Registry Editor Version 5.00\n\n";

class RegistryTest : public TempFolderTest {
 protected:
  // The whole file in one step, as an editor that saves by rename does;
  // seen at the next look, as the item's next refresh would.
  void Replace(const std::string& bytes) {
    // Writing under a second name and renaming gives the path a new inode, which tells this case
    // from a rewrite in place. Both names lie in one folder, as rename cannot cross file systems.
    WriteWhole(registry_ + ".new", bytes);
    // A failed ASSERT returns from this helper only: the look below is skipped, but the calling
    // test goes on.
    ASSERT_EQ(std::rename((registry_ + ".new").c_str(), registry_.c_str()), 0);
    linux_backend::CheckRegistryFile();
  }
  // Opens and closes the key on each call, so the answer comes from a new lookup and not from a
  // key held since before a change. The two marker texts tell a missing key from a missing value
  // in the failure output.
  std::u16string String(RegRoot root, std::u16string_view key, std::u16string_view name) {
    platform::RegistryKey* k = platform::RegOpenKey(root, key);
    std::u16string out = u"<no key>";
    if (k && !platform::RegGetString(k, name, out)) out = u"<no value>";
    // k is null here when the key was not found, so the helper relies on RegCloseKey accepting
    // null.
    platform::RegCloseKey(k);
    return out;
  }
};

TEST_F(RegistryTest, WritesCreateTheFileAndReadBack) {
  // Opening does not create: before the first write there is no such key and the result is null.
  // RegCreateKey below then makes the whole path at once.
  EXPECT_EQ(platform::RegOpenKey(RegRoot::current_user, u"Software\\Orvik\\Tessel2"), nullptr);
  platform::RegistryKey* k = platform::RegCreateKey(RegRoot::current_user, u"Software\\Orvik\\Tessel2");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(platform::RegSetString(k, u"skin", u"Blue Ünïcode"));
  EXPECT_TRUE(platform::RegSetDword(k, u"count", 7));
  // All eight bytes of this number differ, so a wrong byte order or a lost half shows both in the
  // read below and in the file's text.
  EXPECT_TRUE(platform::RegSetQword(k, u"next", 0x019db1ded53e8000u));
  platform::RegCloseKey(k);

  // Key and value names match in any letter case: the path was created as Software\Orvik\Tessel2
  // and the values as "skin" and "next", but they are asked for here in other spellings.
  k = platform::RegOpenKey(RegRoot::current_user, u"SOFTWARE\\orvik\\TESSEL2");
  ASSERT_NE(k, nullptr);
  std::u16string s;
  std::uint32_t d = 0;
  EXPECT_TRUE(platform::RegGetString(k, u"Skin", s));
  EXPECT_EQ(s, u"Blue Ünïcode");
  // The text has 12 characters, so a limit of 5 makes the read fail instead of returning the first
  // five.
  EXPECT_FALSE(platform::RegGetString(k, u"skin", s, 5));  // longer than asked for
  EXPECT_TRUE(platform::RegGetDword(k, u"count", d));
  EXPECT_EQ(d, 7u);
  std::uint64_t q = 0;
  EXPECT_TRUE(platform::RegGetQword(k, u"Next", q));
  EXPECT_EQ(q, 0x019db1ded53e8000u);
  // Typed: a number is no string and a string no number, and the sizes differ.
  EXPECT_FALSE(platform::RegGetString(k, u"count", s));
  EXPECT_FALSE(platform::RegGetDword(k, u"skin", d));
  EXPECT_FALSE(platform::RegGetDword(k, u"next", d));
  EXPECT_FALSE(platform::RegGetQword(k, u"count", q));
  EXPECT_FALSE(platform::RegGetString(k, u"missing", s));
  platform::RegCloseKey(k);
  // The other hive is another tree.
  EXPECT_EQ(platform::RegOpenKey(RegRoot::local_machine, u"Software\\Orvik\\Tessel2"), nullptr);

  // Reads through a key can be answered from memory, so the file itself is checked too. The text
  // must be there with the value names spelled as they were written.
  const std::string text = ReadWhole(registry_);
  EXPECT_TRUE(text.starts_with(kHeader)) << text;
  EXPECT_NE(text.find("\"skin\"=\"Blue Ünïcode\"\n"), std::string::npos) << text;
  // Least significant byte first, as the registry editor writes a 64-bit value.
  EXPECT_NE(text.find("\"next\"=hex(b):00,80,3e,d5,de,b1,9d,01\n"), std::string::npos) << text;
}

TEST_F(RegistryTest, ReadsTypedValuesWrittenByHand) {
  // Raw hex values carry no number type, so their length decides: four bytes can be read as a
  // 32-bit number and eight as a 64-bit one. The typed forms hex(b) and hex(2) stand for a 64-bit
  // number and an expandable string.
  WriteWhole(registry_, std::string(kHeader) +
                            "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Clock\\0]\n"
                            "\"AlarmFlags\"=hex:01,00,00,00\n"
                            "[HKEY_CURRENT_USER\\System\\State\\Shell\\Alarms]\n"
                            "\"Next\"=hex(b):00,80,3e,d5,de,b1,9d,01\n"
                            "\"Raw\"=hex:00,80,3e,d5,de,b1,9d,01\n"
                            "\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"
                            "\"Odd\"=hex:01,02,03\n");
  platform::RegistryKey* clock = platform::RegOpenKey(RegRoot::local_machine, u"Software\\Microsoft\\Clock\\0");
  platform::RegistryKey* alarms = platform::RegOpenKey(RegRoot::current_user, u"System\\State\\Shell\\Alarms");
  ASSERT_TRUE(clock && alarms);
  std::uint32_t d = 0;
  std::uint64_t q = 0;
  std::u16string s;
  // The bytes 01,00,00,00 are taken lowest first, which gives 1.
  EXPECT_TRUE(platform::RegGetDword(clock, u"AlarmFlags", d));
  EXPECT_EQ(d, 1u);
  EXPECT_TRUE(platform::RegGetQword(alarms, u"Next", q));
  EXPECT_EQ(q, 0x019db1ded53e8000u);
  EXPECT_TRUE(platform::RegGetQword(alarms, u"Raw", q));
  EXPECT_EQ(q, 0x019db1ded53e8000u);
  // A 64-bit value is not cut down to its lower half for a 32-bit read.
  EXPECT_FALSE(platform::RegGetDword(alarms, u"Next", d));
  // The pairs 25,00 41,00 25,00 are the UTF-16 units of %A%, and the closing 00,00 is dropped. The
  // text comes back as stored, with no variable put in its place.
  EXPECT_TRUE(platform::RegGetString(alarms, u"Path", s));
  EXPECT_EQ(s, u"%A%");
  // Three bytes fit neither size, so both number reads fail instead of filling up with zeros.
  EXPECT_FALSE(platform::RegGetDword(alarms, u"Odd", d));
  EXPECT_FALSE(platform::RegGetQword(alarms, u"Odd", q));
  platform::RegCloseKey(clock);
  platform::RegCloseKey(alarms);
}

TEST_F(RegistryTest, SeesWhatAnotherProgramWroteAndOnlyThat) {
  // Every later text up to the merge case differs from this one only in the four letters of v. The
  // size therefore stays the same, and only the inode or the time can give a change away.
  const std::string before = std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"aaaa\"\n";
  WriteWhole(registry_, before);
  // This first read brings the file into memory; without it there would be nothing old for the
  // next steps to replace.
  EXPECT_EQ(String(RegRoot::current_user, u"S", u"v"), u"aaaa");

  // Saved by rename: a new file of the same size.
  Replace(std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"bbbb\"\n");
  EXPECT_EQ(String(RegRoot::current_user, u"S", u"v"), u"bbbb");

  // Rewritten in place with the same size: the new time tells.
  struct stat st {};
  // The old times are taken before the rewrite, because the new modification time is set relative
  // to them.
  ASSERT_EQ(stat(registry_.c_str(), &st), 0);
  WriteWhole(registry_, std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"cccc\"\n");
  timespec times[2] = {st.st_atim, st.st_mtim};
  // Five seconds are added because two writes close together can get the same time on a file
  // system with coarse times. Index 1 is the modification time, index 0 the access time.
  times[1].tv_sec += 5;
  ASSERT_EQ(utimensat(AT_FDCWD, registry_.c_str(), times, 0), 0);
  linux_backend::CheckRegistryFile();
  EXPECT_EQ(String(RegRoot::current_user, u"S", u"v"), u"cccc");

  // Same inode, size and time: taken as unchanged, not read again.
  ASSERT_EQ(stat(registry_.c_str(), &st), 0);
  // The rewrite alone would move the modification time, so it is put back before the look. The
  // file then holds "dddd" while the expected answer stays "cccc", which shows that a look
  // compares inode, size and time, not content.
  WriteWhole(registry_, std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"dddd\"\n");
  timespec same[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, registry_.c_str(), same, 0), 0);
  linux_backend::CheckRegistryFile();
  EXPECT_EQ(String(RegRoot::current_user, u"S", u"v"), u"cccc");

  // A write goes into the file as it is now, keeping the other writer's value.
  Replace(std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"eeee\"\n\"w\"=\"x\"\n");
  platform::RegistryKey* k = platform::RegCreateKey(RegRoot::current_user, u"S");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(platform::RegSetString(k, u"v", u"mine"));
  platform::RegCloseKey(k);
  // The whole file is compared, so the write may change only the text of v: the order of the
  // values and the line of w must stay as the other program left them.
  EXPECT_EQ(ReadWhole(registry_), std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"mine\"\n\"w\"=\"x\"\n");
}

TEST_F(RegistryTest, AKeyHeldOpenReadsTheFileAsItIsNow) {
  // T exists only to be opened: it makes the backend look at the file without going through S, the
  // key held open.
  WriteWhole(registry_, std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"aaaa\"\n\n[HKEY_CURRENT_USER\\T]\n");
  platform::RegistryKey* held = platform::RegOpenKey(RegRoot::current_user, u"S");
  ASSERT_NE(held, nullptr);
  std::u16string s;
  EXPECT_TRUE(platform::RegGetString(held, u"v", s));
  EXPECT_EQ(s, u"aaaa");

  // Another program's new file, noticed at the next look by any key.
  Replace(std::string(kHeader) + "[HKEY_CURRENT_USER\\S]\n\"v\"=\"bbbb\"\n\n[HKEY_CURRENT_USER\\T]\n");
  platform::RegCloseKey(platform::RegOpenKey(RegRoot::current_user, u"T"));
  EXPECT_TRUE(platform::RegGetString(held, u"v", s));
  EXPECT_EQ(s, u"bbbb");

  // This program's own write through another key.
  platform::RegistryKey* writer = platform::RegOpenKey(RegRoot::current_user, u"S");
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(platform::RegSetString(writer, u"v", u"cccc"));
  platform::RegCloseKey(writer);
  EXPECT_TRUE(platform::RegGetString(held, u"v", s));
  EXPECT_EQ(s, u"cccc");

  // A file without the key: nothing to read through it any more.
  Replace(std::string(kHeader) + "[HKEY_CURRENT_USER\\T]\n");
  // T is still in the new file, so this open makes the look even though S is gone.
  platform::RegCloseKey(platform::RegOpenKey(RegRoot::current_user, u"T"));
  // The held key must not go on answering with the last value it saw, "cccc". It remains an open
  // handle, though, and is still closed at the end.
  EXPECT_FALSE(platform::RegGetString(held, u"v", s));
  EXPECT_EQ(platform::RegOpenKey(RegRoot::current_user, u"S"), nullptr);
  platform::RegCloseKey(held);
}

TEST_F(RegistryTest, MalformedFileIsReadAroundButNeverWritten) {
  // In the file the bad line reads "C:\Temp" with a single backslash, which is no valid escape. It
  // is the fifth line: two from kHeader, then the key and skin. Good values stand before and after
  // it, to show that reading resumes behind the error.
  const std::string bytes = std::string(kHeader) +
                            "[HKEY_CURRENT_USER\\Software\\Orvik\\Tessel2]\n"
                            "\"skin\"=\"ok\"\n"
                            "\"bad\"=\"C:\\Temp\"\n"
                            "[HKEY_CURRENT_USER\\Other]\n"
                            "\"after\"=dword:00000002\n";
  WriteWhole(registry_, bytes);
  // Capturing starts before the first read, since the message is printed when the file is first
  // parsed.
  testing::internal::CaptureStderr();
  EXPECT_EQ(String(RegRoot::current_user, u"Software\\Orvik\\Tessel2", u"skin"), u"ok");
  platform::RegistryKey* other = platform::RegOpenKey(RegRoot::current_user, u"Other");
  ASSERT_NE(other, nullptr);
  std::uint32_t d = 0;
  EXPECT_TRUE(platform::RegGetDword(other, u"after", d));
  EXPECT_EQ(d, 2u);
  // While a line cannot be understood, writes are refused: writing the file out again could lose
  // that line.
  EXPECT_FALSE(platform::RegSetDword(other, u"after", 3));
  EXPECT_FALSE(platform::RegDeleteSubkey(other, u"x"));
  EXPECT_EQ(platform::RegCreateKey(RegRoot::current_user, u"New"), nullptr);
  platform::RegCloseKey(other);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadWhole(registry_), bytes);
  // One message for the file, however often it is looked at.
  EXPECT_NE(err.find(registry_ + ", line 5"), std::string::npos) << err;
  // The first and the last find agree only if the text occurs once, so repeated looks and refused
  // writes must not print it again.
  EXPECT_EQ(err.find("line 5"), err.rfind("line 5")) << err;
  const auto problems = linux_backend::RegistryProblems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 5);

  // Once fixed, writes work again.
  Replace(std::string(kHeader) + "[HKEY_CURRENT_USER\\Other]\n");
  // The repaired file was noticed inside Replace, so the refusal ends with the faulty content and
  // needs no restart. The list of problems is emptied as well.
  platform::RegistryKey* k = platform::RegOpenKey(RegRoot::current_user, u"Other");
  EXPECT_TRUE(platform::RegSetDword(k, u"after", 3));
  platform::RegCloseKey(k);
  EXPECT_TRUE(linux_backend::RegistryProblems().empty());
}

TEST_F(RegistryTest, UnreadableFileIsLeftAlone) {
  // A directory in the file's place cannot be read or replaced as a file. The create must fail
  // with the reason in its message, and the directory must still be there afterwards.
  std::filesystem::create_directories(registry_);
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::RegCreateKey(RegRoot::current_user, u"K"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(registry_ + " cannot be written: it is a directory"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(registry_));
}

TEST_F(RegistryTest, FileFromTheEnvironment) {
  linux_backend::SetRegistryFile("");
  const char* names[] = {"TESSEL2_REGISTRY", "XDG_CONFIG_HOME", "HOME"};
  std::string kept[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    // Kept apart from the text so that an unset variable is later removed again and not set to
    // empty. The text is copied because setenv may invalidate what getenv returned.
    had[i] = v != nullptr;
    kept[i] = v ? v : "";
  }
  setenv("HOME", "/home/someone", 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("TESSEL2_REGISTRY");
  // The sources are added from weakest to strongest and the weaker ones stay set, so each changed
  // answer proves that the new source wins: HOME, then XDG_CONFIG_HOME, then TESSEL2_REGISTRY,
  // then a path given by call.
  EXPECT_EQ(linux_backend::RegistryFile(), "/home/someone/.config/tessel2/registry.reg");
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(linux_backend::RegistryFile(), "/cfg/tessel2/registry.reg");
  setenv("TESSEL2_REGISTRY", "/r.reg", 1);
  EXPECT_EQ(linux_backend::RegistryFile(), "/r.reg");
  linux_backend::SetRegistryFile("/given.reg");
  EXPECT_EQ(linux_backend::RegistryFile(), "/given.reg");
  // The environment belongs to the whole process, so it is put back for the tests that follow. The
  // checks above are EXPECTs, which do not return, so this is reached even when one fails.
  for (int i = 0; i < 3; ++i) {
    if (had[i]) setenv(names[i], kept[i].c_str(), 1);
    else unsetenv(names[i]);
  }
}

TEST_F(RegistryTest, Utf16FileStaysUtf16) {
  // Writes each unit low byte first, matching the FF FE mark put in front: € is U+20AC and becomes
  // AC 20.
  auto utf16 = [](std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>(c >> 8));
    }
    return out;
  };
  const std::u16string text =
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_LOCAL_MACHINE\\System\\State\\Phone]\r\n"
      u"\"Current Operator Name\"=\"Télé €\"\r\n";
  WriteWhole(registry_, "\xFF\xFE" + utf16(text));
  EXPECT_EQ(String(RegRoot::local_machine, u"System\\State\\Phone", u"Current Operator Name"), u"Télé €");

  platform::RegistryKey* k = platform::RegOpenKey(RegRoot::local_machine, u"System\\State\\Phone");
  ASSERT_NE(k, nullptr);
  EXPECT_TRUE(platform::RegSetDword(k, u"Signal", 0x55));
  platform::RegCloseKey(k);
  // The new value must take on the file's own form: same byte order mark, two-byte units and CRLF
  // line ends, placed at the end of its key's section.
  EXPECT_EQ(ReadWhole(registry_), "\xFF\xFE" + utf16(text + u"\"Signal\"=dword:00000055\r\n"));
}

TEST_F(RegistryTest, DeletesAKeyWithItsSubkeysOnly) {
  // Tessel20 begins with the deleted key's name but is not below it, so matching by prefix alone,
  // without the separator, would delete it too.
  WriteWhole(registry_, std::string(kHeader) +
                            "; keep me\n"
                            "[HKEY_CURRENT_USER\\Today\\Items\\Tessel2]\n\"Enabled\"=dword:00000001\n\n"
                            "[HKEY_CURRENT_USER\\Today\\Items\\Tessel2\\Sub]\n\"x\"=\"1\"\n\n"
                            "[HKEY_CURRENT_USER\\Today\\Items\\Tessel20]\n\"y\"=\"2\"\n");
  platform::RegistryKey* items = platform::RegOpenKey(RegRoot::current_user, u"Today\\Items");
  ASSERT_NE(items, nullptr);
  // The name matches in another letter case. The second call finds nothing left to delete and
  // reports false.
  EXPECT_TRUE(platform::RegDeleteSubkey(items, u"tessel2"));
  EXPECT_FALSE(platform::RegDeleteSubkey(items, u"tessel2"));
  platform::RegCloseKey(items);
  EXPECT_EQ(platform::RegOpenKey(RegRoot::current_user, u"Today\\Items\\Tessel2\\Sub"), nullptr);
  // The blank lines behind the deleted sections go with them, while the comment line above stays.
  EXPECT_EQ(ReadWhole(registry_), std::string(kHeader) +
                                      "; keep me\n"
                                      "[HKEY_CURRENT_USER\\Today\\Items\\Tessel20]\n\"y\"=\"2\"\n");
}

}  // namespace
