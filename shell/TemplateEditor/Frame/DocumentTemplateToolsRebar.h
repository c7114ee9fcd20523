#pragma once
// The definition editor's tool bars in one rebar under its menu: the standard buttons, the section switcher (shown
// while the definition has more than one section) and the leave-test button (shown only while testing). Where the
// user put the bands is kept in the view settings.

#include "EngineDefinitions.h"
#include "Services/SettingsBase.h"
#include "Shared/CollectionNotifyImpl.h"
#include "WexControls.h"
#include "WexReBar.h"
#include "WexToolBar.h"

class CDocumentTemplateFrame;

// The band positions the editor keeps ("MainToolbarPositions").
CReBarBandPositions LoadDocumentTemplateToolbarPositions();
void StoreDocumentTemplateToolbarPositions(const CReBarBandPositions& positions);
// The band positions of the page layout pane's tool bars ("LayoutToolbarPositions").
CReBarBandPositions LoadPageLayoutToolbarPositions();
void StorePageLayoutToolbarPositions(const CReBarBandPositions& positions);

// Puts the rebar's bands in the stored order, with their stored widths, breaks and visibility (the band with id
// keepVisibilityOfBand keeps its own; -1 for none). Records are read as untrusted.
void ApplyReBarBandPositions(Wex::CReBar& rebar, const CReBarBandPositions& positions, int keepVisibilityOfBand);
// One record per band in display order; a band without a width of its own is stored with its rectangle's.
CReBarBandPositions ReadReBarBandPositions(const Wex::CReBar& rebar);

class CSectionSwitcherToolBar : public Wex::CToolBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_SECTION_LIST = 40748 };
  CSectionSwitcherToolBar();
  ~CSectionSwitcherToolBar() override;

  // The editor must hold a definition; the bar becomes band 1 of the rebar.
  void Create(CDocumentTemplateFrame* editor, Wex::CReBar* rebar);
  void FillSectionList();
  // The entry chosen in the list becomes the editor's shown section.
  void OnSectionSelected();
  // Follows the editor's definition and shown section (called from the editor's idle update).
  void OnIdleUpdate();

  Wex::CComboBox& GetSectionList() { return m_sectionList; }

private:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void Subscribe();
  void Unsubscribe();

  Wex::CComboBox m_sectionList;
  CDocumentTemplateFrame* m_editor = nullptr;
  Wex::CReBar* m_rebar = nullptr;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::ITemplateNode> m_shownSection;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITemplateNode>> m_sink;
  Qel::CPtr<FormsController::ITemplateNodes> m_subscribed;
};

class CDocumentTemplateToolsRebar : public Wex::CReBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { BAND_STANDARD = 0, BAND_SECTIONS = 1, BAND_LEAVE_TEST = 2 };
  static constexpr Wex::UINT ID_LEAVE_TEST = 40912;
  static constexpr Wex::UINT ID_CHECK = 40204;

  void Create(CDocumentTemplateFrame* editor);
  bool IsBandShown(int bandId) const;
  // Shows a hidden band and hides a shown one; an unknown id is an internal error.
  void ToggleBand(int bandId);
  // Follows the editor's test state: band 1 steps aside while testing and band 2 shows (called from the editor's
  // idle update).
  void OnIdleUpdate();

  void RestoreBandPositions(const CReBarBandPositions& positions);
  CReBarBandPositions SaveBandPositions() const;

  Wex::CToolBar& GetStandardToolBar() { return m_standard; }
  CSectionSwitcherToolBar& GetSectionSwitcher() { return m_sections; }
  Wex::CToolBar& GetLeaveTestToolBar() { return m_leaveTest; }

private:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void ShowBandIf(int bandId, bool show);

  CDocumentTemplateFrame* m_editor = nullptr;
  Wex::CToolBar m_standard;
  CSectionSwitcherToolBar m_sections;
  Wex::CToolBar m_leaveTest;
  bool m_documentTestSeen = false;
  bool m_batchTestSeen = false;
};
