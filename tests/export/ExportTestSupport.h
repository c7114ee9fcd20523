#pragma once
// Reading back what an export wrote, shared by the export tests.

#include "EngineObjects.h"
#include "QelError.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace ExportTest {

// The documents of an export's XML file, each as its fields' (name, value) in the file's order.
inline std::vector<std::vector<std::pair<QString, QString>>> ReadXml(const QString& path) {
  std::vector<std::vector<std::pair<QString, QString>>> documents;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader reader(&file);
  EXPECT_TRUE(reader.readNextStartElement());
  while (reader.readNextStartElement()) {
    documents.emplace_back();
    while (reader.readNextStartElement()) {
      const QString name = reader.attributes().value("name").toString();
      documents.back().emplace_back(name, reader.readElementText());
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return documents;
}

// The message the action failed with as the user reads it; empty when it did not fail.
inline QString ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Qel::CException& e) {
    return e.GetMessageText().Q();
  }
  return {};
}


// What a child process of an export test works on: the project at `path` opened anew, its first batch and that
// batch's documents.
struct CChildBatch {
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<FormsController::IBatch> batch;
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents;
};
inline CChildBatch OpenFirstBatch(const QString& path) {
  CChildBatch child;
  child.workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  child.workspace->OpenProject(path);
  child.batch = child.workspace->GetBatches()->GetAt(0);
  for (int i = 0; i < child.batch->GetDocuments()->GetCount(); ++i)
    child.documents.Add(child.batch->GetDocuments()->GetAt(i));
  return child;
}

}  // namespace ExportTest
