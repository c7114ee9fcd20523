#pragma once
// The list of recognition languages in the custom content pane. The list, its commands (making a language with
// the wizard, its properties, renaming and deleting it) and the language windows live in a folder above this
// one; it hands the pane a maker at start-up. Without a maker the pane shows a plain list of the presets and no
// commands.

#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "WexWindow.h"

#include <functional>
#include <memory>
#include <optional>

class ICustomLanguageList {
public:
  virtual ~ICustomLanguageList() = default;
  // Takes the place of the pane's stand-in control with the id; the list's notifications and its context menu's
  // commands go to the pane.
  virtual void Attach(Wex::UINT id, Wex::CWindow* pane) = 0;
  // Lists the languages of the kind (1..7) for the locale: the project's and the definition's own.
  virtual void Initialize(int listKind, uint16_t locale, FormsController::IDocumentTemplate* definition) = 0;
  // The row of the language of that name; several (single false): the placeholder row, selected.
  virtual void SelectLanguageNamed(const QString& name, bool single) = 0;
  // The value of the one selected language; none for no row, the placeholder or several rows.
  virtual std::optional<FormsController::CFieldLanguage> GetSelectedLanguage() const = 0;
  virtual int GetSelectedCount() const = 0;
  virtual bool HasSelectedLanguage() const = 0;
  virtual bool IsSelectedLanguageEditable() const = 0;
  virtual QString GetSelectedLanguageName() const = 0;
  // The creation wizard; true when a language was made (it is then selected).
  virtual bool CreateLanguage() = 0;
  // The properties sheet (read-only for a predefined language); true when something was changed.
  virtual bool EditSelectedLanguageProperties() = 0;
  virtual void EditSelectedLanguageName() = 0;
  // true when deleted.
  virtual bool DeleteSelectedLanguage(bool confirm) = 0;
  virtual QWidget* Widget() const = 0;
};

using TCustomLanguageListMaker = std::function<std::unique_ptr<ICustomLanguageList>()>;
// Answers the previous maker.
TCustomLanguageListMaker SetCustomLanguageListMaker(TCustomLanguageListMaker maker);
// Null without a maker.
std::unique_ptr<ICustomLanguageList> MakeCustomLanguageList();
