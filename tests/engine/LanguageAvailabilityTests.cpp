#include "EngineObjects.h"
#include "LumoEngineWrapper.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

// The image library's wrapper answers through the engine, from the Tesseract data the machine has; here a folder with
// English and German only.
TEST(LumoBatchWrapper, LanguageIsAvailableWhenItsRecognitionDataIsInstalled) {
  FormsController::RegisterEngineClasses();
  const QString tessdata = QvTest::NewTempDir("tessdata");
  for (const char* code : {"eng", "deu"}) {
    QFile file(tessdata + "/" + code + ".traineddata");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
  }
  const QByteArray saved = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", tessdata.toUtf8());
  LumoEngineWrapper::CLumoBatchWrapper wrapper;
  const struct {
    const char* name;
    bool available;
  } cases[] = {{"English", true},         {"GermanStandard", true},
               {"Russian", false},        {"EnglishUnitedStates", true},
               {"NoSuchLanguage", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(wrapper.IsLanguageAvailable(c.name), c.available) << c.name;
  if (saved.isNull())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", saved);
}

}  // namespace QV_FILE_NS
