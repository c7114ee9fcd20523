#pragma once
// A definition in a real project file for the tests of the definition pages tab: sections S0, S1, … holding page
// templates made from image files, each page with a field of its own, and the undo stack left empty.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <functional>
#include <vector>

class CTestDefinition {
public:
  // pages: how many page templates each section gets; field: the name of a page's field; image: its image file.
  void Open(const std::vector<int>& pages, const std::function<QString(int section, int page)>& field,
            const std::function<QString(int section, int page)>& image) {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    FormsController::RegisterEngineClasses();
    project = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("D");
    Qel::CPtr<FormsController::ITemplateNodes> nodes = definition->GetTemplateNodes();
    if (nodes->GetCount() == 0)
      nodes->CreateNode(FormsController::TNT_Section, "S0");
    else
      nodes->GetAt(0)->SetName("S0");
    for (size_t s = 1; s < pages.size(); ++s) nodes->CreateNode(FormsController::TNT_Section, QString("S%1").arg(s));
    for (int s = 0; s < int(pages.size()); ++s)
      for (int p = 0; p < pages[size_t(s)]; ++p) {
        Qel::CPtr<FormsController::IPageTemplate> page = Section(s)->GetPageTemplates()->AddNew(image(s, p));
        page->GetBlocks()->CreateField(FormsController::TNT_Text, {Qel::CRect(1, 1, 9, 9)}, field(s, p));
      }
  }
  void Close() {
    definition = nullptr;
    if (project) project->CloseProject();
  }
  FormsController::ISectionTemplate* Section(int index) const {
    return dynamic_cast<FormsController::ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(index).Get());
  }
  FormsController::IPageTemplate* Page(int section, int index) const {
    return Section(section)->GetPageTemplates()->GetAt(index).Get();
  }

  Qel::CPtr<FormsController::IProject> project;
  Qel::CPtr<FormsController::IDocumentTemplate> definition;
};
