#pragma once
// What every test binary shares: a private temporary folder, and a scripted answerer for message boxes.

#include "QelMessage.h"

#include <QString>
#include <memory>

namespace QvTest {

// A folder private to this test binary's run, removed at exit.
QString TempRoot();
// A new empty folder below TempRoot().
QString NewTempDir(const QString& name = QString());
// The folder of the program and its resource library.
QString RuntimeDir();
// Message keys that were asked for and are missing from the resource library (each test fails on them).
QStringList& MissingKeys();

// Answers message boxes from a script while it lives and records what was shown.
class CScriptedMessages {
public:
  CScriptedMessages();
  ~CScriptedMessages();
  Qel::CScriptedMessageHandler& Handler() { return m_handler; }
  const std::vector<Qel::CScriptedMessageHandler::CRecord>& Records() const { return m_handler.Records(); }

private:
  Qel::CScriptedMessageHandler m_handler;
  std::unique_ptr<Qel::CMessageHandlerSwitcher> m_switch;
};

}  // namespace QvTest
