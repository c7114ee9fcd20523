/*
 * Fills the settings pages for document definitions, their sections and page layouts, and writes
 * the edits back. Each page loads the selected objects into members, with a flag beside a value
 * that turns false when the objects differ; the exchange moves the members to and from the
 * controls, and Apply validates, saves and writes the decided values. Engine refusals are reported
 * to the user and make Apply return false, while internal errors pass through. Loading or
 * unloading a flexible description is the exception: it writes at once, without waiting for Apply.
 * The definition page also holds locks from its opening until the commit set is released or taken
 * again.
 */
#include "Dialogs/DefinitionPages/DefinitionPages.h"

#include "Dialogs/DefinitionPages/FormPages.h"
#include "Dialogs/DefinitionPages/SequencePage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineFlexibleDescription.h"
#include "EngineTemplateImages.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QScopeGuard>

using namespace FormsController;
using namespace Wex;

namespace {

// Makes page type T creatable by name, as the common prefix plus the suffix. A name already
// registered is skipped, so registering twice does no harm.
template <class T>
void RegisterDefinitionPage(const char* suffix) {
  const Qel::CUnicodeString name = Qel::CUnicodeString("Pellomar.Shell.") + suffix;
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name, [] { return static_cast<Qel::IObject*>(new T); });
}

// The text shown where the selected objects disagree. The validating code also compares control
// text with it, to tell an untouched placeholder from a typed value, so both sides must use this
// one function.
Qel::CUnicodeString SeveralText() { return Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION); }

void SetSheetTitle(CSettingsPage& page, const Qel::CUnicodeString& title) {
  if (auto* sheet = page.GetSettingsDialog()) sheet->SetTitle(title);
}

// An id that names no control, or a control that is not a label, is passed over silently, since
// the cast then gives null.
void ShowIcon(CDialog& page, UINT id, const QIcon& icon) {
  if (auto* label = qobject_cast<QLabel*>(page.GetDlgItem(id))) label->setPixmap(icon.pixmap(32, 32));
}

// An empty name is refused as well, so callers need no check of their own for it.
bool HasNoneOf(const Qel::CUnicodeString& name, const QString& forbidden) {
  const QString text = name.Q();
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (forbidden.contains(c)) return false;
  return true;
}

// Writes under the wait cursor; an engine refusal is shown and makes the page refuse Apply.
template <class F>
bool WriteReported(const char* waitKey, F write) {
  try {
    const CWaitCursor wait(Qel::GetMessageText(waitKey));
    write();
    return true;
  } catch (const Qel::CInternalError&) {
    // Handlers are tried in order, so this one has to stand before the general one: an internal
    // error is a broken assumption in the program and must reach the caller, not be shown as a
    // refusal.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// Gives null when the object is null or is not a section. The pages use it as a filter on the
// selection, and callers that need a section must check the result.
Qel::CPtr<ISectionTemplate> SectionOf(Qel::IObject* object) {
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(object));
}

// Section pages listen to the definition's node collection, not to the single section. A node
// without a definition is an internal error.
Qel::CPtr<Qel::IObject> SectionNotifySource(ITemplateNode* node) {
  const Qel::CPtr<IDocumentTemplate> definition = node ? node->GetDocumentTemplate() : nullptr;
  if (!definition) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(definition->GetTemplateNodes().Get());
}

}  // namespace

// The suffixes are the lookup names of the pages, so renaming one here breaks whoever creates the
// page by that name.
void RegisterDefinitionPages() {
  RegisterDefinitionPage<CLayoutTemplatePage>("LayoutTemplatePage");
  RegisterDefinitionPage<CDocumentTemplateGeneralPage>("DocumentTemplateGeneralPage");
  RegisterDefinitionPage<CMorlaneTemplatePage>("MorlaneTemplatePage");
  RegisterDefinitionPage<CLayoutTemplateImagesPage>("LayoutTemplateImagesPage");
  RegisterDefinitionPage<CPageLayoutGeneralPage>("PageLayoutGeneralPage");
  RegisterDefinitionPage<CDocumentTemplatePageSequencePage>("DocumentTemplatePageSequencePage");
  RegisterDefinitionPage<CDocumentTemplateFormPage>("DocumentTemplateFormPage");
  RegisterDefinitionPage<CLabelBoxControlFormatPage>("LabelBoxControlFormatPage");
}

// ---------------------------------------------------------------------------------------------- locks and names

void CDefinitionCommitSet::Take(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& definitions, bool editable) {
  // The old lock objects go before new ones are made, so a second Take does not run into locks
  // this set still holds.
  m_locks.clear();
  m_set.RemoveAll();
  for (const Qel::CPtr<IDocumentTemplate>& definition : definitions)
    if (!definition->IsLocked()) m_set.Add(definition);
  // A read-only page stops here: the set lists the definitions found unlocked, but no lock is held
  // on them.
  if (!editable) return;
  // Another station may take one between the look and the lock: it is left out as one locked before.
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> held;
  for (const Qel::CPtr<IDocumentTemplate>& definition : m_set) {
    try {
      // A definition enters held only after its lock was constructed, so a throwing constructor
      // leaves it out of both lists.
      m_locks.push_back(std::make_unique<CSyncPotentialWriter>(definition.Get(), 1));
      held.Add(definition);
    } catch (const Qel::CError& error) {
      // Only a lock held elsewhere is tolerated; another error ends the whole Take.
      if (error.Key() != "ERR_EN_OBJECT_LOCKED") throw;
    }
  }
  // From here the set and the locks match one to one. With definitions A, B and C, where B is
  // taken in between, the set becomes A and C with two locks.
  m_set = held;
}

void CDefinitionCommitSet::Commit() {
  // Works in two passes: a writer is opened for each definition before the first one is committed.
  // If opening fails halfway, the exception leaves before anything was committed.
  std::vector<std::unique_ptr<CSyncWriter>> writers;
  for (const Qel::CPtr<IDocumentTemplate>& definition : m_set)
    writers.push_back(std::make_unique<CSyncWriter>(definition.Get(), 1));
  for (auto& writer : writers) writer->CommitWrite();
}

void CDefinitionCommitSet::Release() {
  m_locks.clear();
  m_set.RemoveAll();
}

// Throws for the first definition that someone other than the caller has locked, with its name in
// the message. Definitions locked by the caller itself, as through CDefinitionCommitSet, pass.
void RefuseLockedElsewhere(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& definitions) {
  for (const Qel::CPtr<IDocumentTemplate>& definition : definitions)
    if (definition->IsLocked() && !definition->IsLockedByCaller())
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {definition->GetName()});
}

// Stricter than the rule for sections by the two angle brackets: "Invoice <2>" is refused here but
// accepted as a section name.
bool IsValidDocumentTemplateName(const Qel::CUnicodeString& name) {
  return HasNoneOf(name, QStringLiteral("\\|/?\"[]:;*<>"));
}

bool IsValidSectionTemplateName(const Qel::CUnicodeString& name) {
  return HasNoneOf(name, QStringLiteral("\\|/?\"[]:;*"));
}

// The first definition in the database with this name decides. It counts as unique when that one
// is the definition itself, or when the definition already bears the name, so leaving a name
// unchanged is never an error. If the database gives no list of definitions, there is nothing to
// clash with and the answer is true.
bool IsDocumentTemplateNameUnique(IDocumentTemplate* definition, const Qel::CUnicodeString& name) {
  if (!definition) Qel::GenerateInternalError();
  auto* list = dynamic_cast<IDocumentTemplatesDB*>(definition->GetDatabase().Get());
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const Qel::CPtr<IDocumentTemplate> other = list->GetAt(i);
    if (other->GetName() == name) return other.Get() == definition || definition->GetName() == name;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------- definition general

CDocumentTemplateGeneralPage::CDocumentTemplateGeneralPage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_DOCUMENT_TEMPLATE");
}

// The first definition supplies the values, and the others can only turn the flags off. With the
// notes "a", "a" and "b", m_note stays "a" but m_noteDefined becomes false, so Apply leaves all
// three notes alone.
void CDocumentTemplateGeneralPage::LoadFromObjects() {
  const auto& definitions = GetEditedObjects();
  if (definitions.IsEmpty()) Qel::GenerateInternalError();
  IDocumentTemplate* first = definitions[0].Get();
  m_name = first->GetName();
  m_nameDefined = true;
  m_enabled = !first->IsDisabled();
  m_enabledDefined = true;
  m_note = GetDefinitionSettings(first).note;
  m_noteDefined = true;
  const int number = GetDefinitionNumber(first);
  m_number = Qel::CUnicodeString::FromInt(number);
  m_numberDefined = true;
  for (int i = 1; i < definitions.GetSize(); ++i) {
    IDocumentTemplate* d = definitions[i].Get();
    if (d->GetName() != m_name) m_nameDefined = false;
    // The member holds "enabled" while the engine stores "disabled", hence the negation here and
    // again in Apply.
    if (!d->IsDisabled() != m_enabled) m_enabledDefined = false;
    if (GetDefinitionSettings(d).note != m_note.Q()) m_noteDefined = false;
    if (GetDefinitionNumber(d) != number) m_numberDefined = false;
  }
  // Several definitions are never renamed together: their names stay undecided.
  if (definitions.GetSize() > 1) m_nameDefined = false;
  SetSheetTitle(*this, definitions.GetSize() == 1 ? m_name : SeveralText());
}

bool CDocumentTemplateGeneralPage::OnInitDialog() {
  // The locks are taken as the dialog opens, not at Apply, so that others cannot take the
  // definitions while the user is editing. A read-only page asks for none.
  m_commit.Take(GetEditedObjects(), !IsReadOnly());
  ShowIcon(*this, IDC_ICON, m_icon);
  return CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
}

void CDocumentTemplateGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiTextLimited(dx, IDC_NAME, m_name, m_nameDefined, 1, 50);
  ExchangeMultiTextLimited(dx, IDC_NUMBER, m_number, m_numberDefined, 1, INT32_MAX);
  ExchangeMultiCheck(dx, IDC_ENABLED, m_enabled, m_enabledDefined);
  ExchangeMultiText(dx, IDC_NOTE, m_note, m_noteDefined);
  // The name checks below need the final control text and exactly one definition; with several the
  // name is not editable and nothing is to be checked.
  if (!dx.IsValidating() || GetEditedObjects().GetSize() != 1) return;
  Qel::CUnicodeString name = GetDlgItemText(IDC_NAME);
  name.Trim();
  // The placeholder is not a name the user gave, so it is not judged as one.
  if (name == SeveralText()) return;
  if (!IsDocumentTemplateNameUnique(GetEditedObjects()[0].Get(), name))
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST"));
  if (!IsValidDocumentTemplateName(name))
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME"));
}

void CDocumentTemplateGeneralPage::DoUpdateUI() {
  const bool editable = !IsReadOnly();
  // Renaming needs a single definition, because names are unique in the database and one name
  // cannot serve several.
  if (HWND name = GetDlgItem(IDC_NAME)) name->setEnabled(editable && GetEditedObjects().GetSize() == 1);
  if (HWND enabled = GetDlgItem(IDC_ENABLED)) enabled->setEnabled(editable);
  // The number is shown for information only: it stays read-only even on an editable page, and
  // Apply does not write it.
  if (auto* number = qobject_cast<QLineEdit*>(GetDlgItem(IDC_NUMBER))) number->setReadOnly(true);
}

bool CDocumentTemplateGeneralPage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  const auto& definitions = GetEditedObjects();
  return WriteReported("MSG_SH_DOCUMENT_TEMPLATE_UPDATE", [&] {
    // Runs before the first change, so when one definition is locked elsewhere none of them is
    // touched.
    RefuseLockedElsewhere(definitions);
    // SetName is called only for a real change, which spares the definition a needless rename.
    if (definitions.GetSize() == 1 && m_nameDefined && m_name != definitions[0]->GetName())
      definitions[0]->SetName(m_name);
    for (const Qel::CPtr<IDocumentTemplate>& definition : definitions) {
      if (m_enabledDefined) definition->SetDisabled(!m_enabled);
      if (m_noteDefined) {
        // The settings are read, changed in one field and written back whole, so that the other
        // settings of each definition keep their own values.
        CDefinitionSettings settings = GetDefinitionSettings(definition.Get());
        settings.note = m_note;
        SetDefinitionSettings(definition.Get(), settings);
      }
    }
    // The commit comes last and inside the reported write, so a failure here is also shown and
    // makes Apply return false.
    m_commit.Commit();
  });
}

// ---------------------------------------------------------------------------------------------- section general

CLayoutTemplatePage::CLayoutTemplatePage() : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_LAYOUT_TEMPLATE") {}

Qel::CPtr<Qel::IObject> CLayoutTemplatePage::GetEditedObject(Qel::IObject* selected) {
  return Qel::CPtr<Qel::IObject>(SectionOf(selected).Get());
}

Qel::CPtr<Qel::IObject> CLayoutTemplatePage::GetNotifySource(ITemplateNode* section) {
  return SectionNotifySource(section);
}

// GetEditedObject lets only sections in, so a node that is not one means the page was attached
// wrongly and is an internal error.
Qel::CArray<Qel::CPtr<ISectionTemplate>> CLayoutTemplatePage::Sections() const {
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  for (const Qel::CPtr<ITemplateNode>& node : GetEditedObjects()) {
    Qel::CPtr<ISectionTemplate> section = SectionOf(node.Get());
    if (!section) Qel::GenerateInternalError();
    sections.Add(section);
  }
  return sections;
}

// Kept apart from LoadFromObjects because the flexible description page calls it too, after its
// own Apply. The flexible icon needs all sections to be flexible; a mixed selection gets the fixed
// one.
void CLayoutTemplatePage::UpdateKindIcon() {
  const auto sections = Sections();
  if (sections.IsEmpty()) Qel::GenerateInternalError();
  m_flexible = sections[0]->HasFlexibleDescription();
  m_kindUniform = true;
  for (const auto& section : sections)
    if (section->HasFlexibleDescription() != m_flexible) m_kindUniform = false;
  const QIcon icon = Res::GetResourceLibrary().LoadIcon(
      m_kindUniform && m_flexible ? "IDI_PM_PROPERTY_PAGE_FLEXIBLE_TEMPLATE" : "IDI_PM_PROPERTY_PAGE_FIXED_TEMPLATE");
  // The data may be loaded before the window exists; then only the members are set.
  if (IsWindow()) ShowIcon(*this, IDC_ICON, icon);
}

void CLayoutTemplatePage::LoadFromObjects() {
  const auto sections = Sections();
  if (sections.IsEmpty()) Qel::GenerateInternalError();
  UpdateKindIcon();
  m_single = sections.GetSize() == 1;
  m_name = m_single ? sections[0]->GetName() : SeveralText();
  SetSheetTitle(*this, m_single ? m_name : SeveralText());
  const CSectionSettings first = GetSectionSettings(sections[0].Get());
  // The check box says "independent" while the settings store "attached", so the value is turned
  // round on loading and again in Apply.
  m_independent = !first.attached;
  m_note = first.note;
  m_minimum = sections[0]->GetMinCount();
  m_maximum = sections[0]->GetMaxCount();
  m_independentDefined = m_noteDefined = m_minimumDefined = m_maximumDefined = true;
  for (int i = 1; i < sections.GetSize(); ++i) {
    const CSectionSettings s = GetSectionSettings(sections[i].Get());
    if (!s.attached != m_independent) m_independentDefined = false;
    if (s.note != m_note.Q()) m_noteDefined = false;
    if (sections[i]->GetMinCount() != m_minimum) m_minimumDefined = false;
    if (sections[i]->GetMaxCount() != m_maximum) m_maximumDefined = false;
  }
}

void CLayoutTemplatePage::DoDataExchange(CDataExchange& dx) {
  // The exchange gets a copy of the flag, so m_single keeps telling how many sections are edited
  // whatever happens to the copy.
  bool nameDefined = m_single;
  ExchangeMultiText(dx, IDC_NAME, m_name, nameDefined);
  ExchangeMultiCheck(dx, IDC_INDEPENDENT, m_independent, m_independentDefined);
  ExchangeMultiText(dx, IDC_NOTE, m_note, m_noteDefined);
  // The largest count stays free: a minimum of it could never be met by a maximum above it.
  ExchangeMultiText(dx, IDC_MINIMUM, m_minimum, m_minimumDefined, 0, INT32_MAX - 1);
  ExchangeMultiText(dx, IDC_MAXIMUM, m_maximum, m_maximumDefined, 0, INT32_MAX);
  if (!dx.IsValidating()) return;
  const auto sections = Sections();
  Qel::CUnicodeString name = GetDlgItemText(IDC_NAME);
  name.Trim();
  if (m_single) {
    // A section without a definition has no neighbours to clash with, so the lookup is skipped and
    // found stays null.
    const Qel::CPtr<IDocumentTemplate> definition = sections[0]->GetDefinition();
    const Qel::CPtr<ITemplateNode> found =
        definition ? definition->GetTemplateNodes()->FindByName(name) : Qel::CPtr<ITemplateNode>();
    // Node names are unique in the definition, whatever their case; the section's own name is free to it.
    if (found && found.Get() != static_cast<ITemplateNode*>(sections[0].Get()))
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST"));
    if (!IsValidSectionTemplateName(name))
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_INVALID_SECTION_TEMPLATE_NAME"));
  }
  Qel::CUnicodeString minText = GetDlgItemText(IDC_MINIMUM), maxText = GetDlgItemText(IDC_MAXIMUM);
  minText.Trim();
  maxText.Trim();
  // The limits are checked for each section, because a field left at the placeholder means every
  // section keeps its own stored value. With sections of 0 to 3 and 2 to 5, and only a minimum of
  // 4 typed, the first section fails since 4 is more than 3, although the second would accept it.
  for (const auto& section : sections) {
    int32_t minimum = section->GetMinCount(), maximum = section->GetMaxCount();
    if (minText != SeveralText()) minText.Value(minimum);
    if (maxText != SeveralText()) maxText.Value(maximum);
    if (minimum > maximum)
      dx.Fail(IDC_MINIMUM, Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM_IN_PAGE",
                                         Qel::CUnicodeString(section->GetName())));
  }
}

void CLayoutTemplatePage::DoUpdateUI() {
  if (HWND name = GetDlgItem(IDC_NAME)) name->setEnabled(!IsReadOnly() && m_single);
}

bool CLayoutTemplatePage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  const auto sections = Sections();
  return WriteReported("MSG_SH_LAYOUT_TEMPLATE_UPDATE", [&] {
    if (m_single) {
      Qel::CUnicodeString name = m_name;
      name.Trim();
      // Compared after trimming, so blanks typed around an unchanged name cause no rename.
      if (name != sections[0]->GetName()) sections[0]->SetName(name);
    }
    for (const auto& section : sections) {
      CSectionSettings settings = GetSectionSettings(section.Get());
      if (m_independentDefined) settings.attached = !m_independent;
      if (m_noteDefined) settings.note = m_note;
      // Settings are written only when they differ from the stored ones, so applying without a
      // change leaves the section unmodified.
      if (settings != GetSectionSettings(section.Get())) SetSectionSettings(section.Get(), settings);
    }
    for (const auto& section : sections) {
      // A maximum that falls below the stored minimum goes after the minimum, and the other way round.
      const bool maximumFirst = m_maximumDefined && m_maximum > section->GetMaxCount();
      // The order keeps the minimum from exceeding the maximum between the two calls. Going from 1
      // to 2 up to 3 to 5, the maximum is raised to 5 first and then the minimum to 3. Going down
      // to 0 to 0, the maximum is not growing, so the minimum drops first.
      if (maximumFirst) section->SetMaxCount(m_maximum);
      if (m_minimumDefined && section->GetMinCount() != m_minimum) section->SetMinCount(m_minimum);
      if (!maximumFirst && m_maximumDefined && section->GetMaxCount() != m_maximum) section->SetMaxCount(m_maximum);
    }
  });
}

// ---------------------------------------------------------------------------------------------- flexible description

WEX_MESSAGE_MAP(CMorlaneTemplatePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(BN_CLICKED, CMorlaneTemplatePage::IDC_LOAD, &CMorlaneTemplatePage::OnLoad),
                 MapControl(BN_CLICKED, CMorlaneTemplatePage::IDC_UNLOAD, &CMorlaneTemplatePage::OnUnload)})

CMorlaneTemplatePage::CMorlaneTemplatePage() : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_MORLANE_TEMPLATE") {}

Qel::CPtr<Qel::IObject> CMorlaneTemplatePage::GetEditedObject(Qel::IObject* selected) {
  return Qel::CPtr<Qel::IObject>(SectionOf(selected).Get());
}

Qel::CPtr<Qel::IObject> CMorlaneTemplatePage::GetNotifySource(ITemplateNode* section) {
  return SectionNotifySource(section);
}

// Compares the sections in one pass. The first gives the values, and m_uniform tells whether all
// agree on having a description at all. The comment, name and number flags matter only when
// m_uniform holds, as FillControls checks it first.
void CMorlaneTemplatePage::LoadFromObjects() {
  const auto& nodes = GetEditedObjects();
  if (nodes.IsEmpty()) Qel::GenerateInternalError();
  m_uniform = true;
  m_commentDefined = m_nameDefined = m_numberDefined = true;
  bool first = true;
  for (const auto& node : nodes) {
    const Qel::CPtr<ISectionTemplate> section = SectionOf(node.Get());
    const bool has = section->HasFlexibleDescription();
    const CSectionSettings s = GetSectionSettings(section.Get());
    if (first) {
      m_hasDescription = has;
      m_comment = s.descriptionComment;
      m_descriptionName = s.descriptionName;
      m_number = s.descriptionNumber;
      first = false;
      continue;
    }
    if (has != m_hasDescription) m_uniform = false;
    // A section without a description has no comment, name or number worth comparing; m_uniform
    // already records the difference if there is one.
    if (!has) continue;
    if (s.descriptionComment != m_comment.Q()) m_commentDefined = false;
    if (s.descriptionNumber != m_number) m_numberDefined = false;
    if (s.descriptionName != m_descriptionName.Q()) m_nameDefined = false;
  }
  // Before the window exists there are no controls to fill; OnInitDialog does it then.
  if (IsWindow()) FillControls();
}

bool CMorlaneTemplatePage::OnInitDialog() {
  const bool result = CSettingsItemPage<ITemplateNode>::OnInitDialog();
  FillControls();
  return result;
}

// Shows one of three states: a mixed selection, no description anywhere, or a description in every
// section. In the last state each field falls back on its own to the placeholder when the values
// differ.
void CMorlaneTemplatePage::FillControls() {
  const Qel::CUnicodeString several = SeveralText();
  auto* comment = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_COMMENT));
  if (!comment) Qel::GenerateInternalError();
  const auto enable = [this](UINT id, bool on) {
    if (HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  if (!m_uniform) {
    comment->setPlainText(several.Q());
    SetDlgItemText(IDC_NAME, several);
    SetDlgItemText(IDC_NUMBER, several);
    return;
  }
  for (UINT id : {IDC_NAME, IDC_NUMBER, IDC_NAME_LABEL, IDC_NUMBER_LABEL}) enable(id, m_hasDescription);
  if (!m_hasDescription) {
    const Qel::CUnicodeString none = Qel::GetMessageText("MSG_SH_NO_FLEXIBLE_DESCRIPTION");
    comment->setPlainText(none.Q());
    SetDlgItemText(IDC_NAME, none);
    SetDlgItemText(IDC_NUMBER, none);
    enable(IDC_COMMENT_LABEL, false);
    enable(IDC_COMMENT, false);
    return;
  }
  if (m_commentDefined) {
    // An empty comment is replaced by a disabled explanatory text, so that it cannot be taken for
    // a comment stored in the description.
    enable(IDC_COMMENT_LABEL, !m_comment.IsEmpty());
    enable(IDC_COMMENT, !m_comment.IsEmpty());
    comment->setVerticalScrollBarPolicy(m_comment.IsEmpty() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    comment->setPlainText(m_comment.IsEmpty() ? Qel::GetMessageText("MSG_SH_FLEXIBLE_DESCRIPTION_COMMENT_IS_EMPTY").Q()
                                              : m_comment.Q());
  } else {
    comment->setPlainText(several.Q());
  }
  SetDlgItemText(IDC_NUMBER, m_numberDefined ? Qel::CUnicodeString::FromInt(m_number) : several);
  SetDlgItemText(IDC_NAME, m_nameDefined ? m_descriptionName : several);
}

void CMorlaneTemplatePage::DoUpdateUI() {
  const bool editable = !IsReadOnly();
  // Loading takes one section at a time, whereas unloading works on several as long as all of them
  // have a description.
  if (HWND load = GetDlgItem(IDC_LOAD)) load->setEnabled(editable && GetEditedObjects().GetSize() == 1);
  if (HWND unload = GetDlgItem(IDC_UNLOAD)) unload->setEnabled(editable && m_uniform && m_hasDescription);
}

bool CMorlaneTemplatePage::LoadDescriptionFrom(const QString& path) {
  const auto& nodes = GetEditedObjects();
  // Callers must make sure that exactly one section is edited; OnLoad does so before it opens the
  // file dialog.
  if (nodes.GetSize() != 1) Qel::GenerateInternalError();
  const Qel::CPtr<ISectionTemplate> section = SectionOf(nodes[0].Get());
  if (path.isEmpty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH"), Qel::MB_ICONEXCLAMATION);
    return false;
  }
  try {
    // The suffix alone chooses the reader, whatever its case: "form.TXT" is read as text, and any
    // other suffix hands the path to the engine.
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_LOAD_FLEXIBLE_DESCRIPTION"));
    // The engine's bounded reader takes the file (a folder, a device or a file too big is refused there, naming
    // it); a refused description changes nothing.
    if (QFileInfo(path).suffix().compare("txt", Qt::CaseInsensitive) == 0)
      section->LoadFlexibleDescriptionText(ReadFlexibleDescriptionFile(path));
    else
      section->LoadFlexibleDescription(path);
    // Both ways of loading end in this step, still inside the try, so a refusal at this point is
    // reported like a failed read.
    section->ApplyFlexibleDescription();
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  // The description is already in the section, so closing the sheet can no longer cancel it and
  // the sheet is told so. The reload then shows what was stored.
  if (auto* sheet = GetParentSheet()) sheet->CancelToClose();
  LoadData();
  return true;
}

void CMorlaneTemplatePage::OnLoad() {
  // Repeats the condition that enables the button, since LoadDescriptionFrom treats a different
  // count of sections as an internal error.
  if (IsReadOnly() || GetEditedObjects().GetSize() != 1) return;
  const QString filter = Qel::GetMessageText("MSG_SH_FLEXIBLE_DESCRIPTION_FILTER").Q();
  QFileDialog dialog(GetSafeHwnd(), QString(), QString(), filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  // With nothing selected an empty path is passed on, and LoadDescriptionFrom tells the user about
  // it.
  LoadDescriptionFrom(chosen.isEmpty() ? QString() : chosen.front());
}

void CMorlaneTemplatePage::OnUnload() {
  // Past this check there is at least one section, because loading an empty selection throws;
  // nodes[0] below relies on that.
  if (IsReadOnly() || !m_uniform || !m_hasDescription) return;
  // Unloading writes at once; the user confirms it first.
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_UNLOAD_FLEXIBLE_DESCRIPTION_ASK"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION) != Qel::IDYES)
    return;
  const auto& nodes = GetEditedObjects();
  const Qel::CPtr<IDocumentTemplate> definition = nodes[0]->GetDocumentTemplate();
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_UNLOAD_FLEXIBLE_DESCRIPTION"));
    // All sections in one undo step.
    const Qel::CPtr<IUndoStack> undo = definition ? definition->GetUndoStack() : nullptr;
    // The guard closes the group on every way out, including an exception in the middle of the
    // sections; otherwise later changes would fall into the same undo step. The group belongs to
    // the first section's definition.
    if (undo) undo->BeginGroup();
    auto end = qScopeGuard([&] {
      if (undo) undo->EndGroup();
    });
    for (const auto& node : nodes) UnloadFlexibleDescription(SectionOf(node.Get()).Get());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  // Done after a failure as well: some sections may have been unloaded before the one that threw,
  // so the page must read the real state again.
  if (auto* sheet = GetParentSheet()) sheet->CancelToClose();
  LoadData();
}

bool CMorlaneTemplatePage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  if (GetEditedObjects().IsEmpty()) Qel::GenerateInternalError();
  // There is nothing to write here, since OnLoad and OnUnload have already done it; Apply only
  // rereads the sections.
  LoadData();
  // The general page shows the layout kind, which a load or an unload may have changed.
  if (auto* sheet = GetSettingsDialog())
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* general = dynamic_cast<CLayoutTemplatePage*>(sheet->GetSettingsPage(i))) general->UpdateKindIcon();
  return true;
}

// ---------------------------------------------------------------------------------------------- image facts

CTemplateImageFacts ReadTemplateImageFacts(IPageTemplate* page) {
  if (!page) Qel::GenerateInternalError();
  CTemplateImageFacts facts;
  const QImage image = page->GetImageHolder(IHK_Primary);
  // A page without an image returns the facts with hasImage unset, and the four formatters then
  // answer "unknown" without reading the numbers.
  if (image.isNull()) return facts;
  facts.hasImage = true;
  facts.width = image.width();
  facts.height = image.height();
  const QSize dpi = PageTemplateImage(page)->GetResolution();
  // An image that tells no resolution is taken at 300 dots per inch, each axis on its own (a fax page's 204 by 196
  // stays as it is).
  facts.horizontalResolution = dpi.width() >= 1 ? dpi.width() : 300;
  facts.verticalResolution = dpi.height() >= 1 ? dpi.height() : 300;
  // The codes are 0 for black and white, 1 for gray and 2 for colour. One-bit formats are 0
  // whatever their palette. Otherwise Qt judges the colours themselves, so a page stored in a
  // colour format with only gray pixels is 1, and a gray image with a palette of two entries is 0.
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
    facts.colorType = 0;
  else if (image.isGrayscale())
    facts.colorType = image.colorCount() == 2 ? 0 : 1;
  else
    facts.colorType = 2;
  return facts;
}

Qel::CUnicodeString FormatTemplateDimension(const CTemplateImageFacts& f) {
  if (!f.hasImage) return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN");
  return Qel::CMessage("MSG_SH_VALUE_DIMENSION", Qel::CUnicodeString::FromInt(f.width),
                       Qel::CUnicodeString::FromInt(f.height));
}

Qel::CUnicodeString FormatTemplateResolution(const CTemplateImageFacts& f) {
  if (!f.hasImage) return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN");
  return Qel::CMessage("MSG_SH_VALUE_RESOLUTION", Qel::CUnicodeString::FromInt(f.horizontalResolution),
                       Qel::CUnicodeString::FromInt(f.verticalResolution));
}

// Pixels divided by dots per inch, each axis with its own resolution: 2550 by 3300 pixels at 300
// give 8.50 by 11.00. ReadTemplateImageFacts never leaves a resolution below 1 for an existing
// image, so the division has a valid divisor.
Qel::CUnicodeString FormatTemplatePrintedSize(const CTemplateImageFacts& f) {
  if (!f.hasImage) return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN");
  return Qel::CMessage("MSG_SH_VALUE_PRINTED_SIZE",
                       Qel::CUnicodeString(QString::asprintf("%.2f", double(f.width) / f.horizontalResolution)),
                       Qel::CUnicodeString(QString::asprintf("%.2f", double(f.height) / f.verticalResolution)));
}

Qel::CUnicodeString FormatTemplateColorType(const CTemplateImageFacts& f) {
  if (!f.hasImage) return Qel::GetMessageText("MSG_SH_VALUE_UNKNOWN");
  static const char* const keys[] = {"MSG_SH_VALUE_BLACK_WHITE", "MSG_SH_VALUE_GRAYSCALE", "MSG_SH_VALUE_COLOR"};
  // The code is an index into keys, so the order of the keys must follow the codes set in
  // ReadTemplateImageFacts.
  if (f.colorType < 0 || f.colorType > 2) Qel::GenerateInternalError();
  return Qel::GetMessageText(keys[f.colorType]);
}

// ---------------------------------------------------------------------------------------------- layout images

CLayoutTemplateImagesPage::CLayoutTemplateImagesPage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_LAYOUT_TEMPLATE_IMAGES") {}

CLayoutTemplateImagesPage::~CLayoutTemplateImagesPage() {
  // Needed only when DetachObjects has not run, as that clears m_pageSource. Without it the
  // definition would go on notifying a destroyed page.
  if (m_pageSource) m_pageSource->Unadvise(static_cast<CPageSink*>(this));
}

Qel::CPtr<Qel::IObject> CLayoutTemplateImagesPage::GetEditedObject(Qel::IObject* selected) {
  return Qel::CPtr<Qel::IObject>(SectionOf(selected).Get());
}

Qel::CPtr<Qel::IObject> CLayoutTemplateImagesPage::GetNotifySource(ITemplateNode* section) {
  return SectionNotifySource(section);
}

void CLayoutTemplateImagesPage::AttachObjects() {
  CSettingsItemPage<ITemplateNode>::AttachObjects();
  // The extra subscription to page changes is made for a single section only, because with several
  // the list shows just the placeholder row.
  if (GetEditedObjects().GetSize() != 1) return;
  m_pageSource = GetEditedObjects()[0]->GetDocumentTemplate();
  if (!m_pageSource) Qel::GenerateInternalError();
  // The cast chooses which base of the page is registered. Unadvise must be given the same one, or
  // the subscription would not be found.
  m_pageSource->Advise(static_cast<CPageSink*>(this), 0);
}

void CLayoutTemplateImagesPage::DetachObjects() {
  CSettingsItemPage<ITemplateNode>::DetachObjects();
  // A deleted definition is not asked to drop the subscription; the pointer is simply released.
  if (m_pageSource && !m_pageSource->IsDeleted()) m_pageSource->Unadvise(static_cast<CPageSink*>(this));
  m_pageSource = nullptr;
}

bool CLayoutTemplateImagesPage::OnInitDialog() {
  auto* list = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  if (!list) Qel::GenerateInternalError();
  // The columns have to exist before any row is filled, since a table item can only be set in an
  // existing column.
  list->setColumnCount(2);
  list->setHorizontalHeaderLabels(
      {Qel::GetMessageText("MSG_SH_COL_PROPERTY").Q(), Qel::GetMessageText("MSG_SH_COL_VALUE").Q()});
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list->verticalHeader()->hide();
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const bool result = CSettingsItemPage<ITemplateNode>::OnInitDialog();
  LoadFromObjects();
  return result;
}

void CLayoutTemplateImagesPage::LoadFromObjects() {
  // Counts each call, even one that returns at once because there is no window yet.
  ++m_loads;
  auto* list = IsWindow() ? qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST)) : nullptr;
  if (!list) return;
  // Emptying the table also deletes its old items, so a reload does not append to the previous
  // list.
  list->setRowCount(0);
  const auto addRow = [list](const Qel::CUnicodeString& property, const Qel::CUnicodeString& value) {
    const int row = list->rowCount();
    list->insertRow(row);
    // The table takes ownership of the items, so they are not deleted here.
    list->setItem(row, 0, new QTableWidgetItem(property.Q()));
    list->setItem(row, 1, new QTableWidgetItem(value.Q()));
  };
  const auto& nodes = GetEditedObjects();
  if (nodes.GetSize() != 1) {
    addRow(SeveralText(), {});
    return;
  }
  const Qel::CPtr<IPageTemplates> pages = SectionOf(nodes[0].Get())->GetPageTemplates();
  for (int i = 0; pages && i < pages->GetCount(); ++i) {
    // A blank row separates the pages. Each page takes five rows, a title and four properties, so
    // two pages give eleven.
    if (i > 0) addRow({}, {});
    const CTemplateImageFacts facts = ReadTemplateImageFacts(pages->GetAt(i).Get());
    addRow(Qel::CMessage("MSG_SH_PAGE_ITEM_TITLE", Qel::CUnicodeString::FromInt(i + 1)), {});
    addRow(Qel::GetMessageText("MSG_SH_PROPERTY_DIMENSION"), FormatTemplateDimension(facts));
    addRow(Qel::GetMessageText("MSG_SH_PROPERTY_RESOLUTION"), FormatTemplateResolution(facts));
    addRow(Qel::GetMessageText("MSG_SH_PROPERTY_PRINTED_SIZE"), FormatTemplatePrintedSize(facts));
    addRow(Qel::GetMessageText("MSG_SH_PROPERTY_COLOR_MODE"), FormatTemplateColorType(facts));
  }
}

void CLayoutTemplateImagesPage::OnCollectionChanged(Qel::IObject*, const CPageSink::CElements*,
                                                    const CPageSink::CElements*, const CPageSink::CElements* changed) {
  // Changes made by the page's own Apply are ignored here, to avoid reloading in the middle of a
  // write.
  if (IsApplying() || !changed || GetEditedObjects().IsEmpty()) return;
  const Qel::CPtr<ISectionTemplate> section = SectionOf(GetEditedObjects()[0].Get());
  // The definition reports pages of all its sections; only one that belongs to the edited section
  // matters, and the first match is enough for a full reload.
  for (const Qel::CPtr<IPageTemplate>& page : *changed)
    if (page->GetSection().Get() == section.Get()) {
      LoadData();
      return;
    }
}

// A reset does not say which pages are concerned, so the list is reloaded without a check.
void CLayoutTemplateImagesPage::OnCollectionReset(Qel::IObject*) {
  if (!IsApplying()) LoadData();
}

// ---------------------------------------------------------------------------------------------- page layout general

CPageLayoutGeneralPage::CPageLayoutGeneralPage() : CSettingsItemPage<IPageTemplate>("IDD_SH_PROP_PAGE_LAYOUT") {
  m_icon = Res::GetResourceLibrary().LoadIcon("IDI_PM_PROPERTY_PAGE");
}

// Unlike the section pages, this one listens to the definition itself. A page without a section,
// or a section without a definition, is an internal error.
Qel::CPtr<Qel::IObject> CPageLayoutGeneralPage::GetNotifySource(IPageTemplate* page) {
  const Qel::CPtr<ISectionTemplate> section = page ? page->GetSection() : nullptr;
  const Qel::CPtr<IDocumentTemplate> definition = section ? section->GetDefinition() : nullptr;
  if (!definition) Qel::GenerateInternalError();
  return Qel::CPtr<Qel::IObject>(definition.Get());
}

namespace {

// The number is the position in the section counted from 1, found by identity; 0 means the page is
// not in its section's list.
int PageNumberOf(IPageTemplate* page) {
  const Qel::CPtr<ISectionTemplate> section = page->GetSection();
  const Qel::CPtr<IPageTemplates> pages = section ? section->GetPageTemplates() : nullptr;
  for (int i = 0; pages && i < pages->GetCount(); ++i)
    if (pages->GetAt(i).Get() == page) return i + 1;
  return 0;
}

}  // namespace

void CPageLayoutGeneralPage::LoadFromObjects() {
  const auto& pages = GetEditedObjects();
  if (pages.IsEmpty()) Qel::GenerateInternalError();
  IPageTemplate* first = pages[0].Get();
  const int number = PageNumberOf(first);
  const Qel::CPtr<ISectionTemplate> section = first->GetSection();
  if (!section) Qel::GenerateInternalError();
  SetSheetTitle(*this, pages.GetSize() == 1 ? Qel::CUnicodeString(Qel::CMessage(
                                                  "MSG_SH_SECTION_PAGE_TITLE", Qel::CUnicodeString::FromInt(number),
                                                  Qel::CUnicodeString(section->GetName())))
                                            : SeveralText());
  const CTemplateImageFacts facts = ReadTemplateImageFacts(first);
  bool sameNumber = true, sameSection = true, sameSize = true, sameResolution = true, sameColor = true;
  m_loadedLimits.clear();
  // A page repeats when its limit is above 1. Only this yes or no is compared between pages, so
  // limits of 3 and 5 still count as equal.
  m_repeat = GetRepeatLimit(first) > 1;
  m_repeatDefined = true;
  for (const auto& page : pages) {
    // Stored before the first page is skipped below, so the list holds one limit for each edited
    // page, in the same order.
    m_loadedLimits.push_back(GetRepeatLimit(page.Get()));
    if (page.Get() == first) continue;
    const CTemplateImageFacts other = ReadTemplateImageFacts(page.Get());
    if (PageNumberOf(page.Get()) != number) sameNumber = false;
    if (page->GetSection().Get() != section.Get()) sameSection = false;
    if (other.width != facts.width || other.height != facts.height || other.hasImage != facts.hasImage)
      sameSize = false;
    if (other.horizontalResolution != facts.horizontalResolution ||
        other.verticalResolution != facts.verticalResolution)
      sameResolution = false;
    if (other.colorType != facts.colorType) sameColor = false;
    if ((GetRepeatLimit(page.Get()) > 1) != m_repeat) m_repeatDefined = false;
  }
  const Qel::CUnicodeString several = SeveralText();
  m_texts[0] = sameNumber ? Qel::CUnicodeString::FromInt(number) : several;
  m_texts[1] = sameSection ? Qel::CUnicodeString(section->GetName()) : several;
  m_texts[2] = sameSize ? FormatTemplateDimension(facts) : several;
  m_texts[3] = sameResolution ? FormatTemplateResolution(facts) : several;
  // Needs both size and resolution to agree, not the printed result: 2550 pixels at 300 and 1700
  // at 200 are both 8.50 wide, yet the several-values text is shown.
  m_texts[4] = sameSize && sameResolution ? FormatTemplatePrintedSize(facts) : several;
  m_texts[5] = sameColor ? FormatTemplateColorType(facts) : several;
}

void CPageLayoutGeneralPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiCheck(dx, IDC_REPEAT, m_repeat, m_repeatDefined);
  // The texts are for display only, so nothing is read back from them when saving or validating.
  if (!dx.IsLoading()) return;
  // The order must match the indexes of m_texts as filled in LoadFromObjects, or a value lands in
  // the wrong field.
  const UINT ids[] = {IDC_NUMBER, IDC_SECTION, IDC_DIMENSION, IDC_RESOLUTION, IDC_PRINTED_SIZE, IDC_COLOR};
  for (int i = 0; i < 6; ++i) SetDlgItemText(ids[i], m_texts[i]);
}

bool CPageLayoutGeneralPage::OnInitDialog() {
  ShowIcon(*this, IDC_ICON, m_icon);
  return CSettingsItemPage<IPageTemplate>::OnInitDialog();
}

bool CPageLayoutGeneralPage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  const auto& pages = GetEditedObjects();
  const bool written = WriteReported("MSG_SH_LAYOUT_TEMPLATE_UPDATE", [&] {
    // An undecided check box leaves every limit as it is; the write still counts as successful.
    if (!m_repeatDefined) return;
    for (int i = 0; i < pages.GetSize(); ++i) {
      const int limit = GetRepeatLimit(pages[i].Get());
      // A page that may repeat keeps its own limit; only one that may not is given the largest.
      if (m_repeat && limit <= 1) SetRepeatLimit(pages[i].Get(), MaxRepeatLimit);
      // With limits 1 and 5, checking the box gives the largest limit and 5, while clearing it
      // gives 1 and 1. A page already at 1 is not written again.
      if (!m_repeat && limit != 1) SetRepeatLimit(pages[i].Get(), 1);
    }
  });
  // Reloads only after a successful write, so that after a refusal the user's choice stays in the
  // check box.
  if (written) LoadData();
  return written;
}
