#pragma once
// One cell of the group verification grid: the character image of one verification object measured at a zoom
// and drawn with its state (frame, border and tint of the state, faded surroundings, the mark of a rejected,
// corrected or deleted character).

#include "EngineVerification.h"
#include "QelGeometry.h"
#include "QelString.h"

#include <QImage>

class QPainter;
namespace Wex {
class CWindow;
}

// What a cell shows for a character: "[ ]" and "[x]" for the two states of a check box, else the character.
Qel::CUnicodeString CharacterDisplayText(char16_t character);
// Dots per inch of an image; an image that tells none counts as 72.
Qel::rational VerificationImageResolution(const QImage& image, Qt::Orientation direction = Qt::Horizontal);
// Image pixels to view pixels at a device scale (pixels per point), rounded down.
int ScaleImageLength(int length, const Qel::rational& scale, const Qel::rational& resolution);

class CVerificationObjectControl {
public:
  // The smallest side of a cell and the height of its marks, in points.
  static constexpr int MinimumSide = 24;

  // Measures the cell for the object at the scale; a null object or owner is an internal error.
  void Layout(FormsController::IGroupVerificationObject* object, Wex::CWindow* owner, const Qel::rational& scale);
  void SetSelected(bool selected);
  bool IsSelected() const { return m_selected; }
  void Invalidate() const;
  // Where the character image is drawn, in the owner's coordinates.
  Qel::CPoint GetImageOrigin() const;
  void Draw(QPainter& painter, bool focused) const;

  FormsController::IGroupVerificationObject* GetObject() const { return m_object.Get(); }
  const Qel::CRect& GetRect() const { return m_rect; }
  // The view places the cell; the size is the page's common cell size.
  void SetRect(const Qel::CRect& rect) { m_rect = rect; }
  const Qel::rational& GetScale() const { return m_scale; }

private:
  // The symbol and image rectangles placed so that the symbol is centred in the inner rectangle.
  void PlaceImage(const Qel::CRect& inner, Qel::CRect& symbol, Qel::CRect& image) const;
  Qel::CRect ScaledRect(const Qel::CRect& rect) const;

  Qel::CPtr<FormsController::IGroupVerificationObject> m_object;
  Wex::CWindow* m_owner = nullptr;
  Qel::CRect m_rect;
  Qel::rational m_scale{1};
  bool m_selected = false;
  // The image is the engine's, asked once per layout.
  QImage m_image;
  Qel::rational m_xResolution{72};
  Qel::rational m_yResolution{72};
};
