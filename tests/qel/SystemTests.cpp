#include "QelError.h"
#include "QelSystem.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <dlfcn.h>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace QV_FILE_NS {

using namespace Qel;

TEST(Dll, LoadsALibraryAndResolvesItsFunctions) {
  // Both accepted modes must behave alike; another value, such as 7, is refused in a later test.
  for (int mode : {0, 1}) {
    CDll dll("libm.so.6", mode);
    // The cast must match the C signature of cos, because the lookup returns an untyped address.
    // Calling it shows that the address is the right function.
    auto cosine = reinterpret_cast<double (*)(double)>(dll.GetProcAddress("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    // The library was asked for by bare name, yet the answer is the full path of the file; the
    // error parameter below is built from it.
    const CUnicodeString path = dll.GetModuleFileName();
    EXPECT_TRUE(QFileInfo(path.Q()).isAbsolute()) << path;
    EXPECT_TRUE(QFileInfo::exists(path.Q())) << path;
    EXPECT_TRUE(path.Q().contains("libm")) << path;
    try {
      dll.GetProcAddress("NoSuchFunctionAnywhere");
      ADD_FAILURE() << "resolved a missing function";
    } catch (const CError& e) {
      EXPECT_EQ(e.Key(), ERR_CANT_LOAD_DLL);
      // Stops the test here if the list is empty, as the next line reads its first element.
      ASSERT_FALSE(e.Params().empty());
      EXPECT_EQ(e.Params()[0], path + " (NoSuchFunctionAnywhere)");
    }
    dll.Free();
    EXPECT_FALSE(dll.IsLoaded());
    // Using a freed library raises CInternalError, while a name missing from a loaded one raises
    // the load error above.
    EXPECT_THROW(dll.GetProcAddress("cos"), CInternalError);
  }
}

// An internal error is shown to users and sent in reports: it names the source by its place in the tree, never by a
// folder of the machine that built the program.
TEST(Dll, AnInternalErrorNamesItsSourceRelativeToTheTree) {
  try {
    CDll().GetProcAddress("cos");
    ADD_FAILURE() << "an unloaded library resolved a function";
  } catch (const CInternalError& e) {
    EXPECT_EQ(e.SourcePath(), CUnicodeString("platform/qel/QelSystem.cpp"));
    // Joining the path to the source root shows it leads to a real file, so this needs the source
    // tree on the machine running the test.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QV_SOURCE_DIR "/") + e.SourcePath().Q())) << e.SourcePath();
    EXPECT_FALSE(e.GetMessageText().Q().contains(QStringLiteral(QV_SOURCE_DIR))) << e.GetMessageText();
  }
}

TEST(Dll, MissingLibrariesRaiseTheLoadErrorWithTheName) {
  for (int mode : {0, 1}) {
    try {
      CDll dll("libquorvant-no-such-library.so", mode);
      ADD_FAILURE() << "loaded a missing library";
    } catch (const CError& e) {
      EXPECT_EQ(e.Key(), ERR_CANT_LOAD_DLL);
      ASSERT_FALSE(e.Params().empty());
      // For a missing library the parameter is the bare name, with no function in brackets after
      // it.
      EXPECT_EQ(e.Params()[0], "libquorvant-no-such-library.so");
    }
  }
  // LoadModule reports failure by a null result, where the CDll constructor throws.
  EXPECT_EQ(LoadModule("libquorvant-no-such-library.so"), nullptr);
  EXPECT_THROW(CDll("libm.so.6", 7), CInternalError);
  CDll twice("libm.so.6");
  // An object that already holds a library refuses a second Load, even of the same name.
  EXPECT_THROW(twice.Load("libm.so.6"), CInternalError);
}

TEST(Dll, ModulesLoadedThroughTheLibraryStayLoaded) {
  void* module = LoadModule("libm.so.6");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadModule("libm.so.6"), module);
  // Loading and freeing through CDll must not take away the module that LoadModule holds.
  for (int mode : {0, 1}) {
    CDll dll("libm.so.6", mode);
    dll.Free();
  }
  EXPECT_NE(dlsym(module, "sin"), nullptr);
  // RTLD_NOLOAD gives a handle only if the library is already resident, so the probe cannot load
  // it itself. Success adds a reference, which dlclose gives back.
  void* probe = dlopen("libm.so.6", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(probe, nullptr);
  if (probe) dlclose(probe);
}

TEST(CriticalSection, GuardsAndMayBeTakenAgainByItsOwner) {
  CCriticalSection section;
  {
    CCriticalSection::CLock outer(section);
    CCriticalSection::CLock inner(section);
    // Starts as true so that false can only come from the refused TryLock. The attempt needs
    // another thread, because the owner would be let in again.
    std::atomic<bool> taken{true};
    std::thread other([&] { taken = section.TryLock(); });
    other.join();
    EXPECT_FALSE(taken);
  }
  // Both locks ended with the block above; had either kept its hold, this thread would be refused.
  // It unlocks itself, as the owner must.
  std::thread other([&] {
    EXPECT_TRUE(section.TryLock());
    section.Unlock();
  });
  other.join();

  // A plain int, guarded by the section alone: four threads of 10000 steps reach 40000 only if no
  // increment is lost.
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CCriticalSection::CLock lock(section);
        ++counter;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

TEST(CommandLine, WordsHonourDoubleQuotes) {
  struct Case {
    const char* line;
    std::vector<const char*> words;
  };
  // Quotes may open inside a word and are dropped, keeping the blanks between them. An empty pair
  // still makes a word, while an empty line makes none.
  const Case cases[] = {
      {"quorvant /Station:Admin", {"quorvant", "/Station:Admin"}},
      {"  a   b\tc ", {"a", "b", "c"}},
      {"/Project:\"/home/me/My Projects/p.qvproj\" /Batch:\"Batch 1\"",
       {"/Project:/home/me/My Projects/p.qvproj", "/Batch:Batch 1"}},
      {"\"\" x", {"", "x"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    CArray<CUnicodeString> expected;
    for (const char* w : c.words) expected.push_back(w);
    EXPECT_EQ(ParseCommandLine(CUnicodeString(c.line)), expected) << c.line;
  }
  // The list form drops its first entry, the program path; the text form above keeps its first
  // word.
  EXPECT_EQ(ParseCommandLine(QStringList{"/usr/bin/quorvant", "Install", "/Station:Setup"}),
            (CArray<CUnicodeString>{"Install", "/Station:Setup"}));
}

TEST(CommandLine, SwitchesMatchByNameIgnoringCase) {
  struct Case {
    const char* word;
    const char* name;
    bool is;
    const char* value;
  };
  // The whole name must match, so /Projects is not Project, and only the first colon splits, so
  // "x:y" stays whole.
  const Case cases[] = {
      {"/Station:Admin", "Station", true, "Admin"},
      {"-station:Verifier", "STATION", true, "Verifier"},
      {"/ProhibitChangePath", "ProhibitChangePath", true, ""},
      {"/Project:\"a b\"", "Project", true, "a b"},
      {"/Project:x:y", "Project", true, "x:y"},
      {"/Projects:x", "Project", false, ""},
      {"Station:Admin", "Station", false, ""},
      {"/", "Station", false, ""},
      {"/Batch:", "Batch", true, ""},
  };
  for (const Case& c : cases) {
    // The preset tells a switch with an empty value, which clears it, from no match, which must
    // leave it alone.
    CUnicodeString value("unchanged");
    EXPECT_EQ(IsSwitch(c.word, c.name, value), c.is) << c.word;
    if (c.is)
      EXPECT_EQ(value, c.value) << c.word;
    else
      EXPECT_EQ(value, "unchanged") << c.word;
  }
}

TEST(VerInfo, ProductVersionHasFourParts) {
  const QString saved = QCoreApplication::applicationVersion();
  struct Case {
    const char* version;
    const char* text;
  };
  // Missing parts become 0, and so does one that is no number: "10.x.3" gives 10.0.3.0.
  const Case cases[] = {{"9.0.0", "9.0.0.0"}, {"9.1.2.345", "9.1.2.345"}, {"10.x.3", "10.0.3.0"}};
  for (const Case& c : cases) {
    QCoreApplication::setApplicationVersion(c.version);
    EXPECT_EQ(CVerInfo::GetProductVersion(), c.text) << c.version;
  }
  // A program that sets no version of its own (a test, a tool) answers the version the build makes, never 0.0.0.0:
  // About and the feedback page then agree.
  QCoreApplication::setApplicationVersion(QString());
  const QString built = CVerInfo::GetProductVersion().Q();
  EXPECT_NE(built, "0.0.0.0");
  EXPECT_EQ(built.split('.').size(), 4) << built.toStdString();
  QCoreApplication::setApplicationVersion("1.2.3.4");
  int parts[4];
  CVerInfo::GetProductVersion(parts);
  EXPECT_EQ(parts[3], 4);
  // Reached even after a failed check, since EXPECT carries on where ASSERT would return and leave
  // the changed version to later tests.
  QCoreApplication::setApplicationVersion(saved);
}

}  // namespace QV_FILE_NS
