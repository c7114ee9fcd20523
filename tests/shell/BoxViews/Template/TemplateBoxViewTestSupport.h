#pragma once
// The definition view of the box-view tests: a real view in a real pane window over a section of a real engine
// definition, with a host that records what the view asks of the definition editor.

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "Shared/ObjectSelector.h"
#include "WexWindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>
#include <vector>

namespace QvTest {

// The pane that holds the view: selection requests go back to the view; deleting fields answers `agree` and
// records the names asked for.
class CTemplatePaneHost : public Wex::CWindow, public IObjectSelector, public ITemplateBoxViewHost {
public:
  CTemplatePaneHost() { Create(nullptr, Qel::CRect(0, 0, 1400, 1000)); }
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override {
    restored.push_back(objects);
    if (view) view->SelectObjects(objects);
  }
  void OnSelectionChanged() override { ++selectionChanges; }
  void LockSelectionNotify(bool) override {}
  void UpdateToolBarBands() override { ++bandUpdates; }
  bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) override {
    QStringList names;
    for (const auto& node : nodes) names << node->GetName().Q();
    asked << names.join(',');
    return agree;
  }
  void SyncSelection(Qel::IObject* object) override { synced.push_back(Qel::CPtr<Qel::IObject>(object)); }

  CTemplateBoxView* view = nullptr;
  bool agree = true;
  QStringList asked;
  int bandUpdates = 0;
  int selectionChanges = 0;
  std::vector<Qel::CArray<Qel::CPtr<Qel::IObject>>> restored;
  std::vector<Qel::CPtr<Qel::IObject>> synced;
};

// A definition view in the host showing the section's page templates in colour, one image pixel of a page
// template of `dpi` per content pixel.
inline std::unique_ptr<CTemplateBoxView> OpenTemplateView(CTemplatePaneHost& host, CBoxViewSettings& settings,
                                                          FormsController::ISectionTemplate* section, int dpi) {
  auto view = std::make_unique<CTemplateBoxView>(&host, &settings);
  view->Create(host.GetSafeHwnd());
  host.view = view.get();
  view->GetSafeHwnd()->resize(1400, 1000);
  settings.SetScaleRatio(Qel::rational(dpi, view->GetScreenResolution()));
  settings.SetBWImageMode(false);
  view->SetPageTemplateCollection(section);
  QCoreApplication::processEvents();
  view->UpdateLayout();
  return view;
}

inline void CloseTemplateView(CTemplatePaneHost& host, std::unique_ptr<CTemplateBoxView>& view) {
  view->ReleaseTemplate();
  host.view = nullptr;
  if (view->IsWindow()) view->DestroyWindow();
  view.reset();
}

inline CTemplateBlockBox* TemplateBoxOf(CBoxView* view, FormsController::ITemplateBlock* block) {
  return dynamic_cast<CTemplateBlockBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block)));
}

}  // namespace QvTest
