#pragma once
// Helpers of the window library's tests.

#include "WexDialog.h"

#include "TestSupport.h"

#include <QString>

namespace WexTest {

inline QString TemplatePath(const char* name) {
  return QStringLiteral(QV_SOURCE_DIR "/tests/wex/") + QString::fromUtf8(name);
}

}  // namespace WexTest
