/*
 * Adapts the recognition-language list control to the interface that the custom content pane works
 * with. A registered maker builds a new adapter on each call, and the adapter passes the pane's
 * commands on to the list. Attach comes before the other calls, as they act on the attached
 * control. Selections are translated on the way: the pane names a language by its text and gets
 * back a value, not the language object.
 */
#include "Languages/CustomContentLanguageList.h"

#include "Dialogs/DataTypePage/CustomLanguageList.h"
#include "Languages/LanguagesListControl.h"

#include "QelError.h"

using namespace FormsController;

namespace {

class CCustomContentLanguageList : public ICustomLanguageList {
public:
  void Attach(Wex::UINT id, Wex::CWindow* pane) override { m_list.Attach(id, pane); }
  void Initialize(int listKind, uint16_t locale, IDocumentTemplate* definition) override {
    if (!definition) Qel::GenerateInternalError();
    m_list.Initialize(listKind, locale, GetPredefinedLanguages().Get(), OpenUserLanguages(definition).Get());
  }
  // Takes the first row whose name matches exactly, including case. An empty name, or a missing
  // one when single is false, goes to the list as a null language.
  void SelectLanguageNamed(const QString& name, bool single) override {
    ILanguage* found = nullptr;
    for (int row = 0; row < m_list.GetItemCount() && !found; ++row)
      if (ILanguage* language = m_list.GetLanguageAt(row); language && language->GetName().Q() == name)
        found = language;
    if (single && !found && !name.isEmpty()) {
      // A language the list does not show (another locale's, or one gone): no row stands for it.
      m_list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
      return;
    }
    m_list.SelectLanguage(found, single);
  }
  // Gives a value only for exactly one selected row that stands for a language. Rows of another
  // kind are told apart by the isLanguage flag.
  std::optional<CFieldLanguage> GetSelectedLanguage() const override {
    if (m_list.GetSelectedCount() != 1) return std::nullopt;
    bool isLanguage = false;
    ILanguage* language = m_list.GetSelectedLanguage(&isLanguage);
    if (!isLanguage || !language) return std::nullopt;
    CFieldLanguage value = LanguageValueOf(language);
    // The field holds the preset as it is now; it is no language built for the field.
    value.fieldLanguage = false;
    return value;
  }
  int GetSelectedCount() const override { return int(m_list.GetSelectedCount()); }
  bool HasSelectedLanguage() const override { return m_list.HasSelectedLanguage(); }
  bool IsSelectedLanguageEditable() const override { return m_list.IsSelectedLanguageEditable(); }
  QString GetSelectedLanguageName() const override {
    // Without this test the name would be asked of a language that is not there.
    if (!m_list.HasSelectedLanguage()) return {};
    return m_list.GetSelectedLanguage()->GetName().Q();
  }
  bool CreateLanguage() override { return m_list.CreateLanguage(); }
  bool EditSelectedLanguageProperties() override {
    return m_list.EditSelectedLanguageProperties(!m_list.IsSelectedLanguageEditable());
  }
  void EditSelectedLanguageName() override { m_list.EditSelectedLanguageName(); }
  bool DeleteSelectedLanguage(bool confirm) override { return m_list.DeleteSelectedLanguage(confirm); }
  QWidget* Widget() const override { return m_list.GetSafeHwnd(); }

private:
  // Mutable because the const queries above work through the list's own methods.
  mutable CLanguagesListControl m_list;
};

}  // namespace

void RegisterCustomContentLanguageList() {
  SetCustomLanguageListMaker([] { return std::make_unique<CCustomContentLanguageList>(); });
}
