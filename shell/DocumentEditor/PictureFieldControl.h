#pragma once
// A picture field in the form: the part of the page image its block covers, at the form's scale (an image inch
// takes 72 layout units). The picture is made once per scale and node state; painting only copies it. A field
// without block or image shows an empty area of the least size. Its caption stands above it.

#include "DocumentEditor/FieldControl.h"

#include <QImage>

class CPictureFieldControl : public CFieldControl {
public:
  CPictureFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                       FormsController::IFormControl* layoutControl);

  Qel::CSize CalcContentSize() override;
  void Draw(Wex::CDC* dc) override;
  void OnNodeChanged() override;
  int GetCaptionPlacement() const override { return 2; }

  // The picture at the current scale; null when there is none to show.
  const QImage* GetPictureBitmap();
  // How often a picture was made: a scale change makes one again, a failed one is not tried again until the node
  // changes.
  int GetRenderCount() const { return m_renders; }

private:
  QImage CreatePictureBitmap();

  QImage m_bitmap;
  Qel::rational m_scale{0, 1};
  bool m_failed = false;
  int m_renders = 0;
};
