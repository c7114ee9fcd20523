#pragma once
// What a definition, a section and a page template keep besides their structure: the definition's note, its
// recognition defaults (text type, handprint writing style, three page-analysis switches), the two fonts of its data
// form, its annex flag and whether its sections have key fields; a section's note, whether it is attached to the
// section before it, and the name, number and comment of the flexible layout description applied to it; a page
// template's repeat limit and its key block. Each set is one change of the definition (one transaction, one step on
// its undo stack); setting what is already there changes nothing.

#include "EngineDefinitions.h"

#include <QString>
#include <array>

namespace FormsController {

// A font of the data form: an empty face and a size of -1 leave the choice to whoever shows the form.
struct CFormFont {
  QString face;
  int size = -1;
  bool operator==(const CFormFont&) const = default;
};

struct CDefinitionSettings {
  QString note;
  bool annexFlag = false;
  bool keyFieldsUsed = false;
  int textType = 0;        // TTextType 0 … 8 (4: handprinted)
  int handprintStyle = 0;  // a style value of the writing-style table (GetHandprintStyles)
  bool switchA = false;
  bool switchB = false;
  bool switchC = false;
  std::array<CFormFont, 2> formFonts;
  bool operator==(const CDefinitionSettings&) const = default;
};

// The longest note a definition or a section keeps, and the largest repeat limit of a page template.
inline constexpr int MaxDefinitionNoteLength = 32 * 1024;
inline constexpr int MaxRepeatLimit = 2147483647;

// A stored text that is not what the engine writes (too long, no object, a value of the wrong kind or out of its
// range) is refused with ERR_EN_DEFINITION_DAMAGED naming the definition.
CDefinitionSettings GetDefinitionSettings(IDocumentTemplate* definition);
// Values out of their ranges are refused (ERR_EN_BAD_DEFINITION_SETTING with the value) and nothing is written.
void SetDefinitionSettings(IDocumentTemplate* definition, const CDefinitionSettings& settings);
// The definition's place in the project's list, from 1.
int GetDefinitionNumber(IDocumentTemplate* definition);
// The kind of the root of the definition's form model (FMI_RootSequence or FMI_RootAny); anything else is refused.
void SetFormModelRootType(IDocumentTemplate* definition, int type);

// The handprint writing styles the engine knows, in the order they are offered: a style value and the key of its
// display name. A stored value the table lacks reads as the first style.
struct CHandprintStyle {
  int value;
  const char* nameKey;
};
const std::vector<CHandprintStyle>& GetHandprintStyles();
int HandprintStyleIndex(int value);

struct CSectionSettings {
  QString note;
  bool attached = false;
  // The applied flexible layout description (HasFlexibleDescription); empty name, 0 and empty comment without one.
  QString descriptionName;
  int descriptionNumber = 0;
  QString descriptionComment;
  bool operator==(const CSectionSettings&) const = default;
};

CSectionSettings GetSectionSettings(ISectionTemplate* section);
// Writes note and attached flag; the description's values are written only by applying or unloading one.
void SetSectionSettings(ISectionTemplate* section, const CSectionSettings& settings);
// Takes the applied description away: the section is no longer flexible and keeps its fields, in one change.
void UnloadFlexibleDescription(ISectionTemplate* section);

// How often the page template may follow itself in a document (1 … MaxRepeatLimit; 1 for a stored page).
int GetRepeatLimit(IPageTemplate* page);
void SetRepeatLimit(IPageTemplate* page, int limit);
// The block of the page whose field is the section's key; null without one (or when the stored block is gone).
Qel::CPtr<ITemplateBlock> GetKeyBlock(IPageTemplate* page);
// A block of the page itself, or null to clear.
void SetKeyBlock(IPageTemplate* page, ITemplateBlock* block);

}  // namespace FormsController
