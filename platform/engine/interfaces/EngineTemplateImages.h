#pragma once
// The images of a definition's page templates: the page image operations that batch pages have (turning,
// mirroring, recolouring, a resolution of their own) and matching the blocks of a section to what is printed on its
// pages. Each operation is one change of the definition and one step on its undo stack.

#include "EngineDefinitions.h"
#include "EngineObjects.h"

#include <QSize>

namespace FormsController {

class IPageTemplateImage : public virtual Qel::IObject {
public:
  // Applies the operation (TPageImageTransformation) to the image. The blocks of the page are turned or mirrored
  // with it, so that they stay on what they covered. A page template without an image is left as it is.
  virtual void ProcessImage(int transformation) = 0;
  // The image's resolution in dots per inch (horizontal, vertical); 0 where the image has none.
  virtual QSize GetResolution() const = 0;
  // Gives the image this resolution (72 to 1200 dots per inch both ways), pixels unchanged.
  virtual void SetResolution(int dpi) = 0;
};

// The definition's own page templates answer this; anything else is an internal error.
IPageTemplateImage* PageTemplateImage(IPageTemplate* page);

// Fits the blocks of the fields on the section's page templates to what is printed under them (the process's
// image analyser, see EngineDetection.h). Blocks that already fit stay; each page that changes is one undo step.
void MatchSectionTemplate(ISectionTemplate* section);

}  // namespace FormsController
