#pragma once
// The form layout designer as a user meets it: a project file with a definition whose section holds a few fields
// and a group, opened in the main window's definition editor; the form layout pane and its view as the editor
// shows them.

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditor/Frame/FormLayoutFrame.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace FormLayoutTest {

// Section "Main": text fields Name and City, a checkmark Agree, a group Address with Street and Zip;
// section "Back": one text field Note.
struct CProject {
  CProject() {
    FormsController::RegisterEngineClasses();
    Image::RegisterImageClasses();
    project = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Designer", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    const Qel::CPtr<FormsController::ITemplateNodes> sections = definition->GetTemplateNodes();
    while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
    main = sections->CreateNode(FormsController::TNT_Section, "Main");
    back = sections->CreateNode(FormsController::TNT_Section, "Back");
    const Qel::CPtr<FormsController::ITemplateNodes> fields = main->GetChildNodes();
    name = fields->CreateNode(FormsController::TNT_Text, "Name");
    city = fields->CreateNode(FormsController::TNT_Text, "City");
    agree = fields->CreateNode(FormsController::TNT_Checkmark, "Agree");
    address = fields->CreateNode(FormsController::TNT_Group, "Address");
    street = address->GetChildNodes()->CreateNode(FormsController::TNT_Text, "Street");
    zip = address->GetChildNodes()->CreateNode(FormsController::TNT_Text, "Zip");
    note = back->GetChildNodes()->CreateNode(FormsController::TNT_Text, "Note");
    definition->GetUndoStack()->Clear();
  }
  ~CProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    name = city = agree = address = street = zip = note = main = back = nullptr;
    definition = nullptr;
    project->CloseProject();
  }
  Qel::CPtr<FormsController::IProject> project;
  Qel::CPtr<FormsController::IDocumentTemplate> definition;
  Qel::CPtr<FormsController::ITemplateNode> main, back, name, city, agree, address, street, zip, note;
};

// The definition open in the main window's editor, the form layout pane showing section Main.
class CDesignerTest : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    // The editor's Properties open the settings sheet, which creates its pages by their registered names.
    RegisterSettingsPages();
    Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "FormLayoutScale", "1");
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
    p = std::make_unique<CProject>();
    CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p->definition.Get());
    editor = CDocumentTemplateEditors::Instance().GetEditor();
    ASSERT_TRUE(editor);
    editor->GetSafeHwnd()->resize(1400, 900);
    QCoreApplication::processEvents();
    explorer = editor->GetExplorerFrame();
    ASSERT_TRUE(explorer);
    pane = explorer->GetFormLayoutFrame();
    ASSERT_TRUE(pane) << "the form layout pane is view 5 of the explorer frame";
    view = pane->GetFormView();
    ASSERT_TRUE(view) << "the pane shows the shown section's form";
    ASSERT_TRUE(view->GetRootControl());
    editor->OnIdleUpdate();
    view->OnIdleUpdate();
  }
  void TearDown() override {
    Wex::SetKeyStateProvider({});
    p.reset();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }

  CLayoutControl* Root() const { return view->GetRootControl(); }
  CFieldLayoutControl* ControlOf(FormsController::ITemplateNode* node) const {
    return GetEditorLayoutRoot(editor)->FindControlForNode(node, true);
  }
  // The centre of a control in the view's client coordinates.
  QPoint ClientCentre(CLayoutControl* control) const {
    Qel::CRect r = control->GetScaledRect();
    view->ContentRectToClient(r);
    return r.CenterPoint().Q();
  }
  QPoint ContentToClient(Qel::CPoint p) const {
    view->ContentToClient(p);
    return p.Q();
  }
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    HoldKeys(modifiers);
    QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, modifiers, at);
    Wex::SetKeyStateProvider({});
  }
  // Press, two moves and release of the left button over the view, in client coordinates.
  void Drag(QPoint from, QPoint to) {
    QWidget* w = view->GetSafeHwnd();
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
  }
  // Shift and Ctrl as the keyboard state reports them.
  static void HoldKeys(Qt::KeyboardModifiers modifiers) {
    if (!modifiers) {
      Wex::SetKeyStateProvider({});
      return;
    }
    Wex::SetKeyStateProvider([modifiers](int key) {
      return (key == Wex::VK_SHIFT && (modifiers & Qt::ShiftModifier)) ||
             (key == Wex::VK_CONTROL && (modifiers & Qt::ControlModifier));
    });
  }
  Qel::CArray<CLayoutControl*> Selected() const {
    Qel::CArray<CLayoutControl*> controls;
    view->GetSelectedControls(controls);
    return controls;
  }
  FormsController::IUndoStack* Undo() const { return p->definition->GetUndoStack().Get(); }

  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  std::unique_ptr<CProject> p;
  CDocumentTemplateFrame* editor = nullptr;
  CDocTemplateExplorerFrame* explorer = nullptr;
  CFormLayoutFrame* pane = nullptr;
  CFormLayoutView* view = nullptr;
};

}  // namespace FormLayoutTest
