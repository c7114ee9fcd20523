#pragma once
// The property pages of document definitions, their sections and their page templates: a definition's name,
// number, state and note; a section's name, independence, note and counts, its flexible layout description and the
// images of its page templates; a page template's place, image and repeat flag.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitionSettings.h"
#include "EngineDefinitions.h"
#include "EngineSync.h"

#include <QIcon>
#include <memory>
#include <vector>

// Registers the pages under their catalogue names.
void RegisterDefinitionPages();

// The definitions a page may commit: those nobody held when the page came up. An editable page keeps a
// potential-writer lock on each while it lives; applying takes the writer locks and commits them. A definition that
// another holder locked (the definition editor of another station, say) is left out: the engine refuses to write it,
// and the page refuses Apply before writing anything (RefuseLockedElsewhere).
class CDefinitionCommitSet {
public:
  void Take(const Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions, bool editable);
  void Commit();
  void Release();
  const Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>& Definitions() const { return m_set; }

private:
  Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>> m_set;
  std::vector<std::unique_ptr<FormsController::CSyncPotentialWriter>> m_locks;
};

// Throws the engine's lock message naming the first definition another holder has locked.
void RefuseLockedElsewhere(const Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions);

// Name rules of definitions (trimmed text): not empty and none of \ | / ? " [ ] : ; * < >.
bool IsValidDocumentTemplateName(const Qel::CUnicodeString& name);
// True when no other definition of the project has the name (exact comparison) or it is the definition's own.
bool IsDocumentTemplateNameUnique(FormsController::IDocumentTemplate* definition, const Qel::CUnicodeString& name);
// Name rules of sections: not empty and none of \ | / ? " [ ] : ; *.
bool IsValidSectionTemplateName(const Qel::CUnicodeString& name);

class CDocumentTemplateGeneralPage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
public:
  enum : Wex::UINT { IDC_NAME = 1095, IDC_NUMBER = 1870, IDC_ENABLED = 1171, IDC_NOTE = 1449, IDC_ICON = 1753 };
  CDocumentTemplateGeneralPage();
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnInitDialog() override;
  bool Apply() override;
  void DoUpdateUI() override;
  const CDefinitionCommitSet& GetCommitSet() const { return m_commit; }

private:
  Qel::CUnicodeString m_name;
  bool m_nameDefined = true;
  bool m_enabled = true;
  bool m_enabledDefined = true;
  Qel::CUnicodeString m_number;
  bool m_numberDefined = true;
  Qel::CUnicodeString m_note;
  bool m_noteDefined = true;
  CDefinitionCommitSet m_commit;
  QIcon m_icon;
};

// The general page of sections: name (one section), independence, note, minimum and maximum.
class CLayoutTemplatePage : public CSettingsItemPage<FormsController::ITemplateNode> {
public:
  enum : Wex::UINT {
    IDC_ICON = 1753,
    IDC_NAME = 1263,
    IDC_INDEPENDENT = 1171,
    IDC_NOTE = 1449,
    IDC_MINIMUM = 1763,
    IDC_MAXIMUM = 1764
  };
  CLayoutTemplatePage();
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* section) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool Apply() override;
  void DoUpdateUI() override;
  // The icon of the sections' layout kind: flexible when every section is.
  void UpdateKindIcon();

private:
  Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>> Sections() const;
  Qel::CUnicodeString m_name;
  bool m_single = true;
  bool m_independent = true;
  bool m_independentDefined = true;
  Qel::CUnicodeString m_note;
  bool m_noteDefined = true;
  int m_minimum = 0;
  bool m_minimumDefined = true;
  int m_maximum = 0;
  bool m_maximumDefined = true;
  bool m_flexible = false;
  bool m_kindUniform = true;
};

// The flexible layout description of sections: its name, number and comment; loading one from a file (one
// section) and unloading it, each at once and one undo step.
class CMorlaneTemplatePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_LOAD = 1764,
    IDC_UNLOAD = 1766,
    IDC_COMMENT = 1767,
    IDC_NAME = 1924,
    IDC_NUMBER = 1925,
    IDC_NAME_LABEL = 1931,
    IDC_NUMBER_LABEL = 1932,
    IDC_COMMENT_LABEL = 1933
  };
  CMorlaneTemplatePage();
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* section) override;
  void LoadFromObjects() override;
  bool OnInitDialog() override;
  bool Apply() override;
  void DoUpdateUI() override;
  void OnLoad();
  void OnUnload();
  // Loads the file into the one selected section as the load button does after its file dialog; false when it
  // was refused (the message was shown).
  bool LoadDescriptionFrom(const QString& path);

private:
  void FillControls();
  bool m_hasDescription = false;
  bool m_uniform = true;
  Qel::CUnicodeString m_comment;
  bool m_commentDefined = true;
  Qel::CUnicodeString m_descriptionName;
  bool m_nameDefined = true;
  int m_number = 0;
  bool m_numberDefined = true;
};

// The images of a section's page templates, read only.
class CLayoutTemplateImagesPage : public CSettingsItemPage<FormsController::ITemplateNode>,
                                  public FormsController::ICollectionNotifySink<FormsController::IPageTemplate> {
public:
  enum : Wex::UINT { IDC_LIST = 1944 };
  using CPageSink = FormsController::ICollectionNotifySink<FormsController::IPageTemplate>;
  CLayoutTemplateImagesPage();
  ~CLayoutTemplateImagesPage() override;
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* section) override;
  void LoadFromObjects() override;
  bool OnInitDialog() override;
  void AttachObjects() override;
  void DetachObjects() override;
  bool Apply() override { return ValidateData(); }

  using CSettingsItemPage::OnCollectionChanged;
  using CSettingsItemPage::OnCollectionReset;
  void OnCollectionChanged(Qel::IObject* source, const CPageSink::CElements* added, const CPageSink::CElements* removed,
                           const CPageSink::CElements* changed) override;
  void OnCollectionReset(Qel::IObject* source) override;
  int GetLoadCount() const { return m_loads; }

private:
  Qel::CPtr<FormsController::IDocumentTemplate> m_pageSource;
  int m_loads = 0;
};

// What the pages show of a page template's image.
struct CTemplateImageFacts {
  bool hasImage = false;
  int width = 0;
  int height = 0;
  int horizontalResolution = 300;
  int verticalResolution = 300;
  int colorType = 0;  // 0 black and white, 1 grayscale, 2 colour
  bool operator==(const CTemplateImageFacts&) const = default;
};
CTemplateImageFacts ReadTemplateImageFacts(FormsController::IPageTemplate* page);
Qel::CUnicodeString FormatTemplateDimension(const CTemplateImageFacts& facts);
Qel::CUnicodeString FormatTemplateResolution(const CTemplateImageFacts& facts);
Qel::CUnicodeString FormatTemplatePrintedSize(const CTemplateImageFacts& facts);
Qel::CUnicodeString FormatTemplateColorType(const CTemplateImageFacts& facts);

// The general page of page templates: place, section, image facts and whether the page may repeat.
class CPageLayoutGeneralPage : public CSettingsItemPage<FormsController::IPageTemplate> {
public:
  enum : Wex::UINT {
    IDC_ICON = 1753,
    IDC_REPEAT = 1946,
    IDC_NUMBER = 1947,
    IDC_SECTION = 1263,
    IDC_DIMENSION = 1948,
    IDC_RESOLUTION = 1949,
    IDC_PRINTED_SIZE = 1950,
    IDC_COLOR = 1952
  };
  CPageLayoutGeneralPage();
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IPageTemplate* page) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnInitDialog() override;
  bool Apply() override;

private:
  bool m_repeat = false;
  bool m_repeatDefined = true;
  // The limit each layout had when loaded: an unchanged flag keeps it.
  std::vector<int> m_loadedLimits;
  Qel::CUnicodeString m_texts[6];
  QIcon m_icon;
};
