#pragma once
// The pane that shows what checking a definition found: one entry per error and per warning, or one success entry,
// each with its mark and its text wrapped to the pane's width. The texts belong to the owner (the explorer frame),
// which keeps them for the view's lifetime and asks for a rebuild after each check; hot and selected entries keep
// their places across a rebuild while they are still in range, so the same position stays selected.

#include "EngineDefinitions.h"
#include "QelContainers.h"
#include "QelString.h"
#include "WexScrollFrame.h"

#include <QFont>
#include <QRect>
#include <memory>
#include <vector>

class CTemplateErrorLine {
public:
  Qel::CUnicodeString text;
  // Relative to the entry's text origin.
  QRect rect;
};

class CTemplateErrorItem {
public:
  std::vector<CTemplateErrorLine> lines;
  // In content coordinates, full client width; empty for an entry without lines.
  QRect rect;
  int image = 0;
  Qel::CUnicodeString Text() const;
};

class CTemplateErrorView : public Wex::CScrollFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum { ImageError = 0, ImageWarning = 1, ImageSuccess = 3 };
  static constexpr int kImageSize = 16;
  static constexpr int kTextLeft = kImageSize + 4;

  CTemplateErrorView(const Qel::CArray<Qel::CUnicodeString>* errors, const Qel::CArray<Qel::CUnicodeString>* warnings);
  ~CTemplateErrorView() override;

  bool Create(Wex::HWND parent, int id);
  void SetDocumentTemplate(FormsController::IDocumentTemplate* definition);
  FormsController::IDocumentTemplate* GetDocumentTemplate() const { return m_definition.Get(); }
  // Whether the last check of the definition passed; the owner sets it before the rebuild that follows a check.
  void SetCheckPassed(bool passed) { m_checkPassed = passed; }
  void Rebuild();
  void Clear();

  int GetItemCount() const { return int(m_items.size()); }
  const CTemplateErrorItem& GetItem(int index) const { return *m_items[size_t(index)]; }
  int GetHotItem() const { return m_hot; }
  int GetSelectedItem() const { return m_selected; }
  void SetHotItem(int index);
  void SelectItem(int index);
  const QFont& GetListFont() const { return m_font; }

  // Places the characters of the text in lines no wider than width; answers how many were placed (fewer when a
  // single character does not fit).
  static int LayoutText(const QFont& font, const QString& text, std::vector<QRect>& rects, int width);

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void BuildItems();
  void CreateItem(const Qel::CUnicodeString& text, int image);
  void LayoutItems();
  void WrapItemText(CTemplateErrorItem& item, int width);
  int HitTest(Wex::LPARAM lParam) const;
  void InvalidateItem(int index);

  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  bool m_checkPassed = false;
  int m_hot = -1;
  int m_selected = -1;
  std::vector<std::unique_ptr<CTemplateErrorItem>> m_items;
  const Qel::CArray<Qel::CUnicodeString>* m_errors;
  const Qel::CArray<Qel::CUnicodeString>* m_warnings;
  QFont m_font;
};
