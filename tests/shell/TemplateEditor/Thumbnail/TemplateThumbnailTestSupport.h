#pragma once
// A definition in a real project file for the tests of the definition pages tab: sections S0, S1, … holding page
// templates made from image files, each page with a field of its own, and the undo stack left empty.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelSetup.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QStringList>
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

  // The names of the fields of a section's pages, in the section's order.
  static QString Pages(FormsController::ISectionTemplate* section) {
    QStringList names;
    Qel::CPtr<FormsController::IPageTemplates> pages = section->GetPageTemplates();
    for (int i = 0; i < pages->GetCount(); ++i) names << pages->GetAt(i)->GetBlocks()->GetAt(0)->GetName().Q();
    return names.join(' ');
  }
  // The names of the view's bands, in its order.
  static QString Bands(CTemplateThumbnailView& view) {
    QStringList names;
    for (int i = 0; i < view.GetList().GetCount(); ++i) names << view.GetList().GetAt(i)->GetName().Q();
    return names.join(' ');
  }

  Qel::CPtr<FormsController::IProject> project;
  Qel::CPtr<FormsController::IDocumentTemplate> definition;
};

// The editor as the pages tab sees it: the definition's undo stack, a top-level window, the rules warning and
// the modification check answered by the test, and the selection reports and messages the user would see.
class CTestThumbnailHost : public ITemplateThumbnailHost {
public:
  FormsController::IUndoStack* GetUndoStack() override {
    return definition ? definition->GetUndoStack().Get() : nullptr;
  }
  QWidget* GetTopLevelWindow() override { return top ? top->GetSafeHwnd() : nullptr; }
  bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>&) override {
    ++rulesQuestions;
    return acceptDeletion;
  }
  bool QueryCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&) override { return canModify; }
  void NotifySelectionChanged() override { ++selectionReports; }
  void ShowMessage(const char* key) override { messages << key; }

  Qel::CPtr<FormsController::IDocumentTemplate> definition;
  Wex::CWindow* top = nullptr;
  bool acceptDeletion = true, canModify = true;
  int rulesQuestions = 0, selectionReports = 0;
  QStringList messages;
};
