#pragma once
// What a form layout view asks of the definition editor window that holds it. The editor window implements it; the
// view finds it through its top-level window, so that the view knows no editor frame.

class CMainLayoutControl;

class IFormLayoutEditor {
public:
  // The layout control tree of the definition the editor holds; null without one.
  virtual CMainLayoutControl* GetLayoutRoot() const = 0;

protected:
  ~IFormLayoutEditor() = default;
};
