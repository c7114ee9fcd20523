#pragma once
// Test images and projects for the engine tests.

#include "EngineObjects.h"
#include "TestSupport.h"

#include <QImage>
#include <QString>
#include <vector>

struct sqlite3;

namespace EngineTest {

// A picture whose pixels depend on the seed, so that images can be told apart after a round trip.
QImage MakeImage(int width, int height, int seed);
// Writes the image in the format of the file's extension.
QString WriteImage(const QString& folder, const QString& fileName, const QImage& image);
// A multi-page TIFF (one page per image), written with libtiff.
QString WriteMultiPageTiff(const QString& folder, const QString& fileName, const std::vector<QImage>& pages);
QByteArray ReadBytes(const QString& path);
// The engine's own connection to an open project file (a test failure when there is not exactly one).
sqlite3* EngineConnection(const QString& path);
// Runs SQL on that connection: a TEMP trigger made there puts a fault or a probe into the engine's writes, where a
// trigger of the file itself would never run (the engine runs none).
void ExecOnEngineConnection(const QString& path, const QString& sql);

// A workspace with a new project in a fresh folder.
struct CProjectFixture {
  CProjectFixture();
  ~CProjectFixture();
  QString folder;
  Qel::CPtr<FormsController::IProject> workspace;
};

// Records what a collection reports, in order, as "added:name", "removed:name", "changed:name", "reset".
template <class I>
class CRecordingSink : public FormsController::ICollectionNotifySink<I> {
public:
  using CElements = typename FormsController::ICollectionNotifySink<I>::CElements;
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    QStringList call;
    if (removed)
      for (const auto& e : *removed) call << "removed:" + e->GetName().Q();
    if (added)
      for (const auto& e : *added) call << "added:" + e->GetName().Q();
    if (changed)
      for (const auto& e : *changed) call << "changed:" + e->GetName().Q();
    calls << call.join(',');
  }
  void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
  QStringList calls;
};

}  // namespace EngineTest
