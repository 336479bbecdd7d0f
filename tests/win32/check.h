// A small test runner for the Windows programs, which run under Wine where
// there is no GoogleTest: named cases, checks that record their place, and
// the closing line "N passed, M failed" that the scripts look for.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

namespace check {

struct Case {
  const char* name;
  void (*run)();
};

std::vector<Case>& Cases();
// Records a failed check of the running case.
void Fail(const char* file, int line, const std::string& what);

struct Registrar {
  Registrar(const char* name, void (*run)()) { Cases().push_back({name, run}); }
};

// Runs every case in order; prints one line per failed check and the totals.
// Returns the process exit code: 0 when nothing failed.
int RunAll();

std::string Narrow(const std::wstring& s);
std::string Hex(unsigned long long v);
// Two COLORREF values within `tolerance` of each other on every channel, for
// decoders that blur edges.
bool NearColor(unsigned long a, unsigned long b, int tolerance);

}  // namespace check

#define TEST_CASE(name)                                   \
  static void name();                                     \
  static check::Registrar name##_registrar(#name, &name); \
  static void name()

#define EXPECT(cond)                                              \
  do {                                                            \
    if (!(cond)) check::Fail(__FILE__, __LINE__, "EXPECT " #cond); \
  } while (0)

// Compares two values that std::to_string or check::Narrow can print.
#define EXPECT_EQ(a, b)                                                                  \
  do {                                                                                   \
    const auto& va_ = (a);                                                               \
    const auto& vb_ = (b);                                                               \
    if (!(va_ == vb_))                                                                   \
      check::Fail(__FILE__, __LINE__,                                                    \
                  "EXPECT_EQ " #a ", " #b ": " + check::Show(va_) + " != " + check::Show(vb_)); \
  } while (0)

namespace check {
inline std::string Show(const std::wstring& s) { return "\"" + Narrow(s) + "\""; }
inline std::string Show(const wchar_t* s) { return Show(std::wstring(s ? s : L"(null)")); }
inline std::string Show(const std::string& s) { return "\"" + s + "\""; }
inline std::string Show(const char* s) { return Show(std::string(s ? s : "(null)")); }
inline std::string Show(bool v) { return v ? "true" : "false"; }
template <typename T>
std::string Show(const T& v) {
  if constexpr (std::is_pointer_v<T>)
    return Hex(reinterpret_cast<unsigned long long>(v));
  else
    return std::to_string(v);
}
}  // namespace check
