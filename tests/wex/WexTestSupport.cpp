/*
 * While it lives, missing keys starting with MSG_WEX_ are ignored; other keys go to the previous
 * handler, restored on destruction.
 */
#include "WexTestSupport.h"

namespace WexTest {

CWexTextsTolerated::CWexTextsTolerated() {
  m_previous = Qel::SetMissingKeyHandler([this](const Qel::CUnicodeString& key) {
    if (!key.StartsWith("MSG_WEX_") && m_previous) m_previous(key);
  });
}

CWexTextsTolerated::~CWexTextsTolerated() { Qel::SetMissingKeyHandler(m_previous); }

}  // namespace WexTest
