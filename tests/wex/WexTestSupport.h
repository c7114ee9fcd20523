#pragma once
// Helpers of the window library's tests.

#include "WexDialog.h"

#include "TestSupport.h"

#include <QString>

namespace WexTest {

inline QString TemplatePath(const char* name) { return QStringLiteral(QV_SOURCE_DIR "/tests/wex/") + QString::fromUtf8(name); }

// Texts of the window library that the resource library may not carry yet are compared through CMessage,
// so a test holds with the texts present or absent; other missing keys still fail the test.
class CWexTextsTolerated {
public:
  CWexTextsTolerated();
  ~CWexTextsTolerated();

private:
  Qel::TMissingKeyHandler m_previous;
};

}  // namespace WexTest
