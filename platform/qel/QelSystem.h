#pragma once
// Small services of the operating system: libraries loaded at run time, a lock, the command line and the
// program's version.

#include "QelContainers.h"
#include "QelString.h"

#include <QStringList>
#include <memory>
#include <mutex>

namespace Qel {

// The key of the error raised when a library or one of its functions cannot be loaded.
inline constexpr const char* ERR_CANT_LOAD_DLL = "ERR_CANT_LOAD_DLL";

// Libraries are loaded with the dynamic loader itself (dlopen): QLibrary objects of one file share their
// state, so one of them unloading takes the library away from all the others.

// Loads a library for the rest of the run (the object library keeps its modules) and returns its handle;
// a library already loaded this way gives the same handle. Null when it cannot be loaded.
void* LoadModule(const CUnicodeString& fileName);

// A library loaded at run time. Mode 0 loads through LoadModule and Free only forgets it; mode 1 loads a
// reference of its own that Free gives back.
class CDll {
public:
  CDll();
  // Raises ERR_CANT_LOAD_DLL with the name (and the loader's reason) when the library cannot be loaded.
  CDll(const CUnicodeString& fileName, int loadMode = 0);
  CDll(const CDll&) = delete;
  CDll& operator=(const CDll&) = delete;
  virtual ~CDll();

  void Load(const CUnicodeString& fileName, int loadMode = 0);
  virtual void Free();
  bool IsLoaded() const { return m_module != nullptr; }
  // The address of an exported function; a missing one raises ERR_CANT_LOAD_DLL with "file (function)".
  void* GetProcAddress(const char* functionName) const;
  // The path of the loaded file.
  CUnicodeString GetModuleFileName() const;

private:
  void* m_module = nullptr;
  int m_loadMode = 0;
};

// A lock that its owner may take again while holding it.
class CCriticalSection {
public:
  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

  // Holds the lock for its life.
  class CLock {
  public:
    explicit CLock(CCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~CLock() { m_section.Unlock(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

  private:
    CCriticalSection& m_section;
  };

private:
  std::recursive_mutex m_mutex;
};

// Splits a command-line text into words at blanks; double quotes group blanks into a word and are removed.
CArray<CUnicodeString> ParseCommandLine(const CUnicodeString& commandLine);
// The words of the program's arguments (the shell has split them already), without the program's name.
CArray<CUnicodeString> ParseCommandLine(const QStringList& arguments);
// Whether a word is the switch "/Name:value" or "-Name:value" (also without ":value"), its name compared
// ignoring case; the value goes to value without a pair of enclosing double quotes.
bool IsSwitch(const CUnicodeString& word, const CUnicodeString& name, CUnicodeString& value);
bool IsSwitch(const CUnicodeString& word, const CUnicodeString& name);

// Sets the allocator's policy for the whole run; the program's main calls it first, and so do the programs that
// stand in for it (benchmarks, tests), so that they measure what the program does. glibc by default moves its
// threshold for serving a block from its own mapping up as large blocks are freed, and gives the top of its heap
// back to the system once 128 KB of it are free. A large word list or page image then lands in fresh pages now and
// not later, and its pages are given back between two dialogs: each first touch of a 4 KB page costs a fault
// (tens of microseconds on a virtual machine). Fixed thresholds keep blocks up to 32 MB (glibc's largest) in the
// heap, and up to 64 MB of its free top in the process for reuse.
void SetProcessMemoryPolicy();

class CVerInfo {
public:
  // The program's version (QCoreApplication::applicationVersion) as four numbers; missing parts are 0,
  // parts that are not numbers read as 0.
  static void GetProductVersion(int parts[4]);
  // The four numbers joined by ".".
  static CUnicodeString GetProductVersion();
};

}  // namespace Qel
