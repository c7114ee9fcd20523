// Project files (SQLite) opened by the program, and the same bytes as a definition file (*.qvdot) whose definitions
// are taken into an open project.

#include "EngineDefinitionFiles.h"
#include "EngineObjects.h"
#include "FuzzSupport.h"
#include "QelError.h"

#include <QDir>

using namespace FormsController;

QV_FUZZ_TARGET(project_file) {
  QvFuzz::Start();
  // A static local is set up once, on the first input, and then serves the whole run, so
  // definitions taken in by earlier inputs may still lie in this project. The engine's classes are
  // registered before the first CreateObject, which looks a class up by its name.
  static Qel::CPtr<IProject> target = [] {
    RegisterEngineClasses();
    Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const QString folder = QvFuzz::Folder() + QStringLiteral("/target");
    QDir().mkpath(folder);
    project->CreateProject(folder, "Target", 0);
    return project;
  }();
  const QByteArray bytes = QvFuzz::Bytes(data, size);
  {
    const QString path = QvFuzz::WriteFile(QStringLiteral("input.qvproj"), bytes);
    Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    try {
      project->OpenProject(path);
      (void)project->GetBatches()->GetCount();
      (void)project->GetDocumentDefinitions()->GetCount();
      project->CloseProject();
    } catch (const Qel::CException&) {}
  }
  {
    // The opening above has its own catch, so bytes refused as a project file still reach the
    // import here.
    const QString path = QvFuzz::WriteFile(QStringLiteral("input.qvdot"), bytes);
    try {
      (void)ImportDefinitionsFromFile(*target->GetDocumentDefinitions(), DFK_DefinitionFile, path, 0);
    } catch (const Qel::CException&) {}
  }
  return 0;
}
