#pragma once
// Forced into every source of the fuzz build (scripts/fuzz): clang 14 has no std::source_location with GCC's
// standard library (GCC's header needs a builtin clang has only from 15 on); its older builtins name the caller alike.
#if defined(__clang__) && __clang_major__ < 15 && defined(__cplusplus)
#include <source_location>
#if !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           unsigned line = __builtin_LINE()) noexcept {
    source_location where;
    where.m_file = file;
    where.m_function = function;
    where.m_line = line;
    return where;
  }
  constexpr const char* file_name() const noexcept { return m_file; }
  constexpr const char* function_name() const noexcept { return m_function; }
  constexpr unsigned line() const noexcept { return m_line; }
  constexpr unsigned column() const noexcept { return 0; }
  const char* m_file = "";
  const char* m_function = "";
  unsigned m_line = 0;
};
}  // namespace std
#endif
#endif
