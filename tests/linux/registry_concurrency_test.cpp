// Several writers of one registry file at once, for a few seconds: three
// `tessel2 state set` processes, each changing its own value; another
// program that saves the file by rename with a key of its own, without the
// lock; and one that rewrites it in place (emptied, then written), without
// the lock. When
// they stop, every value holds its writer's last write and every comment
// and key of the others is still there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux.h"
#include "platform/registry.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRunFor = std::chrono::milliseconds(2000);

constexpr char kStart[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; kept by hand: every comment must survive\n"
    "[HKEY_CURRENT_USER\\System\\State\\Messages\\sms\\Unread]\n"
    "\"Count\"=dword:00000000 ; sms comment\n"
    "\n"
    "[HKEY_CURRENT_USER\\System\\State\\Messages\\mms\\Unread]\n"
    "\"Count\"=dword:00000000 ; mms comment\n"
    "\n"
    "; between the keys\n"
    "[HKEY_CURRENT_USER\\System\\State\\Messages\\TotalEmail\\Unread]\n"
    "\"Count\"=dword:00000000 ; email comment\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Outside]\n"
    "\"Counter\"=dword:00000000 ; outside comment\n"
    "\"Name\"=\"left alone\"\n";

std::string Hex8(unsigned n) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", n);
  return text;
}

// `tessel2 state --registry FILE set NAME=VALUE`; its exit status, and its
// stderr in `log`.
int StateSet(const std::string& file, const std::string& setting, const std::string& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string program = TESSEL2_PROGRAM;
  std::vector<std::string> args = {program, "state", "--registry", file, "set", setting};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RegistryConcurrencyTest : public TempFolderTest {
 protected:
  RegistryConcurrencyTest() : TempFolderTest("tessel-concurrency") {}
};

TEST_F(RegistryConcurrencyTest, EveryWriterKeepsItsLastWrite) {
  WriteWhole(registry_, kStart);
  const std::string file = registry_;
  const auto until = Clock::now() + kRunFor;
  // The two other programs do not know of each other's ways; only the
  // test keeps them from tripping over each other.
  std::mutex others;

  const char* names[] = {"sms", "mms", "email"};
  unsigned last[3] = {0, 0, 0};
  int writes[3] = {0, 0, 0};
  std::string failures[3];
  std::vector<std::thread> setters;
  for (int w = 0; w < 3; ++w) {
    setters.emplace_back([&, w] {
      const std::string log = dir_ + "/setter-" + std::to_string(w) + ".log";
      for (unsigned i = 1; Clock::now() < until; ++i) {
        const int status = StateSet(file, std::string(names[w]) + "=" + std::to_string(i), log);
        if (status != 0 && failures[w].empty()) failures[w] = std::to_string(status) + ": " + ReadWhole(log);
        if (status == 0) last[w] = i, ++writes[w];
      }
    });
  }

  // Saves by rename, checking first that the file is still what it read;
  // without the lock. The last save takes the lock, which is how a program
  // makes sure that no writer of the window between its check and its
  // rename undoes it.
  unsigned outside = 0;
  int outside_saves = 0;
  auto save_outside = [&](unsigned n) {
    std::lock_guard<std::mutex> hold(others);
    const std::string before = ReadWhole(file);
    const std::string from = "\"Counter\"=dword:";
    const std::size_t at = before.find(from);
    if (at == std::string::npos) return false;
    std::string after = before;
    after.replace(at + from.size(), 8, Hex8(n));
    WriteWhole(file + ".outside", after);
    if (ReadWhole(file) != before) return false;
    return std::rename((file + ".outside").c_str(), file.c_str()) == 0;
  };
  std::thread outside_writer([&] {
    for (unsigned n = 1; Clock::now() < until; ++n) {
      if (save_outside(n)) outside = n, ++outside_saves;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const int lock = open((file + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const unsigned final_value = outside + 1000;
    ASSERT_TRUE(save_outside(final_value));
    outside = final_value;
    close(lock);
  });

  // Rewrites the file in place with what it holds, through the one
  // descriptor it read with: emptied, a pause, then written.
  std::atomic<bool> stop_in_place{false};
  int rewrites = 0;
  std::thread in_place([&] {
    while (!stop_in_place.load()) {
      {
        std::lock_guard<std::mutex> hold(others);
        const int fd = open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        std::string bytes(1 << 16, '\0');
        const ssize_t n = read(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0);
        bytes.resize(static_cast<std::size_t>(n));
        ASSERT_EQ(ftruncate(fd, 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        close(fd);
        ++rewrites;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });

  for (std::thread& t : setters) t.join();
  outside_writer.join();
  // The setters' last writes, while the in-place rewrites go on.
  for (int w = 0; w < 3; ++w) setters[w] = std::thread([&, w] {
    const unsigned n = last[w] + 1;
    const int status = StateSet(file, std::string(names[w]) + "=" + std::to_string(n),
                                dir_ + "/final-" + std::to_string(w) + ".log");
    if (status == 0) last[w] = n;
    else failures[w] = "last write: " + std::to_string(status) + ": " + ReadWhole(dir_ + "/final-" + std::to_string(w) + ".log");
  });
  for (std::thread& t : setters) t.join();
  stop_in_place = true;
  in_place.join();

  for (int w = 0; w < 3; ++w) EXPECT_TRUE(failures[w].empty()) << names[w] << " " << failures[w];
  const std::string text = ReadWhole(file);
  const char* keys[] = {"sms", "mms", "TotalEmail"};
  for (int w = 0; w < 3; ++w) {
    const std::string line = std::string("\\") + keys[w] + "\\Unread]\n\"Count\"=dword:" + Hex8(last[w]) + " ; " +
                             names[w] + " comment\n";
    EXPECT_NE(text.find(line), std::string::npos) << names[w] << " " << last[w] << "\n" << text;
  }
  for (const char* kept : {"; kept by hand: every comment must survive\n", "; between the keys\n",
                           "\"Name\"=\"left alone\"\n", "[HKEY_CURRENT_USER\\Software\\Outside]\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
  EXPECT_NE(text.find("\"Counter\"=dword:" + Hex8(outside) + " ; outside comment\n"), std::string::npos)
      << outside << "\n" << text;
  std::printf("state set writes %d %d %d, outside saves %d, in-place rewrites %d\n", writes[0], writes[1], writes[2],
              outside_saves, rewrites);
  // Every kind of writer took part; how often depends on the machine's load
  // (a sanitizer build writes a few times a second).
  for (int w = 0; w < 3; ++w) EXPECT_GT(writes[w], 0) << names[w];
  EXPECT_GT(outside_saves, 0);
  EXPECT_GT(rewrites, 0);
}

}  // namespace
