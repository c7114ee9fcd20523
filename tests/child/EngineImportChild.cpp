// A process that imports image files into a new project and tells on its standard output each file the engine
// reported done, at once: the engine tests kill it mid-way and check that every file it told of is in the project.
//
//   engine_import_child foreground|background PROJECT_FOLDER FILE...
//
// Prints "ready PROJECT_FILE" once the project exists, then "done NAME" per file (foreground: the run's finished items)
// or "done-count N" (background: the task's done count whenever it grows), then "finished"; in the foreground also
// "progress PERCENT" while a long file is read and "stored N" for each page of it stored before it is done; "error
// TEXT" for each error told.

#include "EngineObjects.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

using namespace FormsController;

namespace {

void Say(const QString& line) {
  std::fputs(line.toLocal8Bit().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class CTellingProgress : public IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override { return false; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString& name, int, int) override { m_current = name.Q(); }
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject*) override { Say("done " + QFileInfo(m_current).completeBaseName()); }
  void OnItemSkipped(Qel::IObject*) override {}
  // A page of a long file stored before the file is done: "stored N", N its place in its document.
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int index) override { Say(QString("stored %1").arg(index + 1)); }
  void SetItemProgress(Qel::IObject*, int percent) override {
    if (percent < 100) Say(QString("progress %1").arg(percent));
  }
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException& e) override {
    Say("error " + e.GetMessageText().Q());
    return true;
  }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}

private:
  QString m_current;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4 || (args[1] != "foreground" && args[1] != "background")) {
    std::fputs("usage: engine_import_child foreground|background PROJECT_FOLDER FILE...\n", stderr);
    return 2;
  }
  // Errors are told in their words when the resource library lies beside the program.
  if (QFileInfo::exists(app.applicationDirPath() + "/quorvant-resources.rcc"))
    Qel::AddResourcePrefix("Shell", app.applicationDirPath());
  RegisterEngineClasses();
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 3; i < args.size(); ++i) files.Add(args[i]);
  try {
    Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(args[2], "Killed", 0);
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
    Say("ready " + workspace->GetPath().Q());
    if (args[1] == "foreground") {
      CTellingProgress progress;
      batch->AddImageFiles(files, nullptr, &progress, nullptr, 0);
    } else {
      Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(files, nullptr, 0);
      int told = 0;
      while (task->GetState() < BTS_Done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (task->GetDoneCount() > told) Say(QString("done-count %1").arg(told = task->GetDoneCount()));
      }
      if (task->GetDoneCount() > told) Say(QString("done-count %1").arg(task->GetDoneCount()));
    }
    workspace->CloseProject();
  } catch (const Qel::CException& e) {
    Say("error " + e.GetMessageText().Q());
    return 1;
  }
  Say("finished");
  return 0;
}
