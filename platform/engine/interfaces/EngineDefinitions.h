#pragma once
// Document definitions: sections, their page templates with blocks, fields, the form model, rule definitions,
// registration parameters and the data forms of the sections.
//
// Every change is one transaction of the project file, one step on the definition's undo stack (the program's
// groups make several changes one step) and one report to each collection that changed, given after the change on
// the UI thread with the added, removed and changed elements in the collection's current order.

#include "EngineForms.h"
#include "EngineNotify.h"
#include "EngineSync.h"
#include "EngineUndo.h"

#include <QImage>
#include <QRect>

namespace FormsController {

class IDocumentTemplate;
class ITemplateNode;
class ITemplateNodes;
class ISectionTemplate;
class IPageTemplate;
class IPageTemplates;
class ITemplateBlock;
class ITemplateBlocks;
class IRuleDefs;
class IFieldDataTypeParams;
class IExportProfiles;
class IDocument;

// The kinds of definition nodes. 0, 1, 2 and 10 are fields holding text.
enum TTemplateNodeType {
  TNT_Text = 0,
  TNT_Number = 1,
  TNT_Date = 2,
  TNT_Picture = 3,
  TNT_Checkmark = 4,
  TNT_CheckmarkGroup = 5,
  TNT_Group = 6,
  TNT_Section = 7,
  TNT_Table = 8,
  TNT_Document = 9,
  TNT_Barcode = 10,
};
bool IsValidTemplateNodeType(int type);
// The data type a number or date field keeps when its value is to be read as text: 0 there has always meant the
// field's own kind, and definitions stored so keep reading as numbers and dates.
inline constexpr int ChosenTextDataType = 0x100;

// The kinds of blocks on a page template.
enum TTemplateBlockType {
  TBT_Text = 3,
  TBT_Checkmark = 5,
  TBT_CheckmarkGroup = 6,
  TBT_Picture = 7,
  TBT_Table = 8,
  TBT_Group = 9,
  TBT_PageTemplate = 10,
  // An area recognition leaves out; it has no field and lies directly on its page template.
  TBT_Exclusion = 12,
};
// The block kind of a field kind; sections and the document have none (internal error).
int BlockTypeOfNodeType(int nodeType);

// Which picture of its page a picture field shows in forms: the blank stand-in of the page (the field's place
// only), or the page's image (in colour, or in greys), the stand-in where the image is missing.
enum TPictureImageKind { PIK_Blank = 0, PIK_Image = 1, PIK_Grey = 2 };
// The longest caption a field may carry (longer ones are refused: ERR_EN_NAME_TOO_LONG).
inline constexpr int MaxFieldTitleLength = 1024;

// Section flags.
enum TSectionFlag { SF_FlagA = 1, SF_FlagB = 2 };

class ITemplateNode : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // TTemplateNodeType (both names are in use).
  virtual int GetNodeType() const = 0;
  int GetType() const { return GetNodeType(); }
  // Key of the node in its definition; never used again for another node of the project.
  virtual int64_t GetId() const = 0;
  // The node above; null for a section.
  virtual Qel::CPtr<ITemplateNode> GetParent() const = 0;
  // Moves a field, group or table to the end of another section, group or table of the definition (not into itself).
  virtual void SetParent(ITemplateNode* parent) = 0;
  // The nodes inside (fields of a section, a group or a table); null for a kind that holds none.
  virtual Qel::CPtr<ITemplateNodes> GetChildNodes() = 0;
  // The group or table the node lies in; null when it lies directly in its section.
  virtual Qel::CPtr<ITemplateNode> GetContainerNode() const = 0;
  // The blocks of the field on the page templates, in page order.
  virtual Qel::CArray<Qel::CPtr<ITemplateBlock>> GetBlocks() const = 0;
  virtual Qel::CPtr<IRuleDefs> GetRuleDefs() = 0;
  virtual Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const = 0;
  // The data type a field refers to (0: the kind's default; ChosenTextDataType: text on a number or date field).
  virtual int GetDataType() const = 0;
  virtual void SetDataType(int dataType) = 0;
  // The settings of the field's data type (EngineDataTypes.h); null for a node that holds no text value.
  virtual Qel::CPtr<IFieldDataTypeParams> GetDataTypeParams() = 0;
  // The languages a field's text is read in (Windows language identifiers, the first preferred); empty: the
  // definition's. Each language is given once.
  virtual Qel::CArray<uint16_t> GetRecognitionLanguages() const = 0;
  virtual void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) = 0;
  // True once the node is deleted (an undo may bring it back).
  virtual bool IsDeleted() const = 0;
  // A table field whose columns are fixed: no column is added beyond its column fields, and no block leaves it.
  virtual bool HasFixedColumns() const = 0;
  virtual void SetFixedColumns(bool fixed) = 0;
  // The node this one is an instance of; null when it is none. A link to a node that is gone reads as null.
  virtual Qel::CPtr<ITemplateNode> GetLinkedNode() const = 0;
  virtual void SetLinkedNode(ITemplateNode* node) = 0;
  // The caption forms show for the node; empty: the name stands there.
  virtual Qel::CUnicodeString GetTitle() const = 0;
  virtual void SetTitle(const Qel::CUnicodeString& title) = 0;
  // The fonts of the node's field and of its caption in forms; each change is one change of the definition.
  virtual Qel::CPtr<IFormControlStyle> GetFormStyle() = 0;
  // A greyed field is shown in forms but its value is not changed there.
  virtual bool IsGreyed() const = 0;
  virtual void SetGreyed(bool greyed) = 0;
  // Whether the node has a place on the data form; one taken off stays in the definition. New nodes are on it.
  virtual bool IsShownOnForm() const = 0;
  virtual void SetShownOnForm(bool shown) = 0;
  // TPictureImageKind of a picture field; other nodes answer PIK_Image and refuse a change (internal error).
  virtual int GetPictureImageKind() const = 0;
  virtual void SetPictureImageKind(int kind) = 0;
  Qel::CPtr<ITemplateNodes> GetChildren() { return GetChildNodes(); }
  Qel::CArray<Qel::CPtr<ITemplateBlock>> ListBlocks() const { return GetBlocks(); }
  Qel::CArray<Qel::CPtr<ITemplateBlock>> ListOwnBlocks() const { return GetBlocks(); }
};

class ITemplateNodes : public INotifySource<ICollectionNotifySink<ITemplateNode>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ITemplateNode> GetAt(int index) const = 0;
  // Searches this collection and everything below it; null when not found. Names compare without case.
  virtual Qel::CPtr<ITemplateNode> FindById(int64_t id) const = 0;
  virtual Qel::CPtr<ITemplateNode> FindByName(const Qel::CUnicodeString& name) const = 0;
  // A new node at the end: sections (7) only among a definition's nodes, fields, groups and tables only inside a
  // section, group or table. An empty name gets one made from the kind and unused in the definition.
  virtual Qel::CPtr<ITemplateNode> CreateNode(int type, const Qel::CUnicodeString& name = Qel::CUnicodeString()) = 0;
  // Deletes the nodes (of this collection or below) with what they hold. The fields of a deleted section whose
  // blocks lie on pages of other sections are kept: they move to the section of those pages.
  virtual void DeleteNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) = 0;
  // Puts a node of this collection at the index (0 … count - 1).
  virtual void MoveNode(ITemplateNode* node, int index) = 0;
  virtual Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const = 0;
};

class ISectionTemplate : public ITemplateNode {
public:
  virtual Qel::CPtr<IDocumentTemplate> GetDefinition() const = 0;
  virtual Qel::CPtr<IPageTemplates> GetPageTemplates() = 0;
  // The fields of the section (its child nodes).
  virtual Qel::CPtr<ITemplateNodes> GetFields() = 0;
  // How often the section may occur in a document (also the counts of its form-model item).
  virtual int GetMinCount() const = 0;
  virtual void SetMinCount(int count) = 0;
  virtual int GetMaxCount() const = 0;
  virtual void SetMaxCount(int count) = 0;
  virtual bool GetFlagA() const = 0;
  virtual void SetFlagA(bool value) = 0;
  virtual bool GetFlagB() const = 0;
  virtual void SetFlagB(bool value) = 0;
  // The section's flexible layout description (EngineFlexibleDescription.h): whether one was applied; loading one
  // from a file or from a text, which the section holds until it is applied and which changes nothing; applying the
  // loaded one as one change (ApplyFlexibleDescriptions applies several at once).
  virtual bool HasFlexibleDescription() const = 0;
  virtual void LoadFlexibleDescription(const Qel::CUnicodeString& path) = 0;
  virtual void LoadFlexibleDescriptionText(const Qel::CUnicodeString& text) = 0;
  virtual void ApplyFlexibleDescription() = 0;
};

// Which picture of a page template is asked for.
enum TImageHolderKind {
  IHK_Primary = 0,   // the stored image, decoded; null when there is none or it cannot be read
  IHK_Preview = 1,   // the stored image scaled to fit 256 × 256 pixels
  IHK_Fallback = 2,  // a white page of the template's size, shown where the primary image is missing
};

class IPageTemplate : public virtual Qel::IObject {
public:
  virtual int64_t GetId() const = 0;
  virtual Qel::CPtr<ISectionTemplate> GetSection() const = 0;
  virtual Qel::CPtr<ITemplateBlocks> GetBlocks() = 0;
  // Format, size and bytes of the stored image exactly as it was read ("png", "tiff", ...; empty without one).
  virtual Qel::CUnicodeString GetImageFormat() const = 0;
  virtual QSize GetImageSize() const = 0;
  virtual QByteArray GetImageData() const = 0;
  virtual QImage GetImageHolder(int kind) const = 0;
  // Puts the first image of the file in place of the page's image.
  virtual void ReplaceImage(const Qel::CUnicodeString& path) = 0;
  virtual bool IsDeleted() const = 0;
};

class IPageTemplates : public INotifySource<ICollectionNotifySink<IPageTemplate>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IPageTemplate> GetAt(int index) const = 0;
  virtual Qel::CPtr<ISectionTemplate> GetSection() const = 0;
  // A new page template at the end with the first image of the file.
  virtual Qel::CPtr<IPageTemplate> AddNew(const Qel::CUnicodeString& imagePath) = 0;
  // Puts a page template of the same definition at the index (0 … count; a page of this section counts as taken out
  // first); a page of another section moves here with its blocks.
  virtual void InsertAt(IPageTemplate* page, int index) = 0;
  // Deletes the page template and its blocks; the fields stay.
  virtual void RemovePage(IPageTemplate* page) = 0;
};

class ITemplateBlock : public virtual Qel::IObject {
public:
  virtual int64_t GetId() const = 0;
  // TTemplateBlockType (both names are in use).
  virtual int GetBlockType() const = 0;
  int GetType() const { return GetBlockType(); }
  // The name of its field; empty without one.
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual Qel::CPtr<ITemplateNode> GetTemplateNode() const = 0;
  Qel::CPtr<ITemplateNode> GetField() const { return GetTemplateNode(); }
  // The block this one lies in (a table's column, a group's member); null on the page itself.
  virtual Qel::CPtr<ITemplateBlock> GetParentBlock() const = 0;
  // The collection the block lies in.
  virtual Qel::CPtr<ITemplateBlocks> GetContainer() const = 0;
  virtual Qel::CPtr<ITemplateBlocks> GetChildBlocks() = 0;
  virtual Qel::CPtr<IPageTemplate> GetPageTemplate() const = 0;
  // Rectangles in page-image pixels.
  virtual Qel::CArray<Qel::CRect> GetRegion() const = 0;
  virtual void SetRegion(const Qel::CArray<Qel::CRect>& region) = 0;
  // Moves the block and the blocks inside it.
  virtual void MoveBy(int dx, int dy) = 0;
  virtual bool IsDeleted() const = 0;
};

class ITemplateBlocks : public INotifySource<ICollectionNotifySink<ITemplateBlock>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ITemplateBlock> GetAt(int index) const = 0;
  virtual Qel::CPtr<IPageTemplate> GetPageTemplate() const = 0;
  // A new field of the kind (TTemplateNodeType) at the end of the page's section, and its block here.
  virtual Qel::CPtr<ITemplateBlock> CreateField(int nodeType, const Qel::CArray<Qel::CRect>& region,
                                                const Qel::CUnicodeString& name) = 0;
  // Another block of an existing field of the definition.
  virtual Qel::CPtr<ITemplateBlock> CreateForField(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) = 0;
  // Deletes the block and the blocks inside it; the fields stay.
  virtual void RemoveBlock(ITemplateBlock* block) = 0;
  // An exclusion area at the end of the page template's own blocks (not inside another block).
  virtual Qel::CPtr<ITemplateBlock> CreateExclusion(const Qel::CArray<Qel::CRect>& region) = 0;
};

// The form model: the order of the sections in a document and where annex pages go.
enum TFormModelItemType { FMI_Section = 0, FMI_Annex = 1, FMI_RootSequence = 2, FMI_RootAny = 3 };

class IFormModelItems;

class IFormModelItem : public virtual Qel::IObject {
public:
  // TFormModelItemType: the root 2 or 3, its items 0 or 1.
  virtual int GetType() const = 0;
  // The items of the root; null for the others.
  virtual Qel::CPtr<IFormModelItems> GetChildren() = 0;
  // The section of an item of type 0; null otherwise.
  virtual Qel::CPtr<ISectionTemplate> GetSection() const = 0;
  virtual int GetMinCount() const = 0;
  virtual void SetMinCount(int count) = 0;
  virtual int GetMaxCount() const = 0;
  virtual void SetMaxCount(int count) = 0;
};

class IFormModelItems : public INotifySource<ICollectionNotifySink<IFormModelItem>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IFormModelItem> GetAt(int index) const = 0;
  // A new item at the end. Only annex items (1) are added this way: a section's item comes with the section.
  virtual Qel::CPtr<IFormModelItem> Add(int type) = 0;
  // Removes an annex item; a section's item goes with its section.
  virtual void Remove(IFormModelItem* item) = 0;
  virtual void MoveItem(IFormModelItem* item, int index) = 0;
};

class IFormModelDef : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IFormModelItem> GetRoot() = 0;
};

class IRuleDef : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // 0 an enabled rule, 1 a disabled one.
  virtual int GetIconKind() const = 0;
  // The rule's type as shown and as named by the rules engine.
  virtual Qel::CUnicodeString GetTypeName() const = 0;
  virtual Qel::CUnicodeString GetRuleType() const = 0;
  // The node the rule belongs to; null for a rule of the whole definition.
  virtual Qel::CPtr<ITemplateNode> GetOwnerNode() const = 0;
  // The definition that stores the rule (its writer lock guards changes); null once the rule is deleted.
  virtual Qel::CPtr<IDocumentTemplate> GetDocumentTemplate() const = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // The rule's key in the project (rule errors name it).
  virtual int64_t GetId() const = 0;
  // The rule type's settings as stored (EngineRules.h reads and writes them as CRuleSettings); one change.
  virtual QString GetSettingsText() const = 0;
  virtual void SetSettingsText(const QString& settings) = 0;
};

class IRuleDefs : public INotifySource<ICollectionNotifySink<IRuleDef>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IRuleDef> GetAt(int index) const = 0;
  virtual Qel::CPtr<IRuleDef> Add(const Qel::CUnicodeString& name, const Qel::CUnicodeString& ruleType) = 0;
  virtual void Remove(IRuleDef* rule) = 0;
};

// A registration parameter that documents of the definition carry.
class IRegistrationParameterDef : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
};

class IRegistrationParameterDefs : public INotifySource<ICollectionNotifySink<IRegistrationParameterDef>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IRegistrationParameterDef> GetAt(int index) const = 0;
  virtual Qel::CPtr<IRegistrationParameterDef> Add(const Qel::CUnicodeString& name) = 0;
  virtual void Remove(IRegistrationParameterDef* parameter) = 0;
};

// The data forms of a definition, one per section. Changes to a form's controls are stored as they happen.
class IFormLayouts : public virtual Qel::IObject {
public:
  // The root control (a sub-form with key 0) of the section's form.
  virtual Qel::CPtr<IFormControl> GetSectionForm(ISectionTemplate* section) = 0;
};

// A definition is also the notification source of all its page templates (every section's), in section order.
class IDocumentTemplate : public IUndoable,
                          public ISharedObject,
                          public INotifySource<ICollectionNotifySink<IPageTemplate>> {
public:
  virtual Qel::CUnicodeString GetName() const = 0;
  virtual void SetName(const Qel::CUnicodeString& name) = 0;
  // Identity that stays the same across renames and copies of the project.
  virtual Qel::CUnicodeString GetIdentity() const = 0;
  virtual int64_t GetId() const = 0;
  virtual Qel::CPtr<Qel::IObject> GetDatabase() const = 0;
  // The version being edited, the one published for processing and the one waiting to be published (0: none).
  virtual int GetVersion() const = 0;
  virtual int GetPublishedVersion() const = 0;
  virtual int GetPendingVersion() const = 0;
  virtual bool IsDisabled() const = 0;
  virtual void SetDisabled(bool disabled) = 0;
  // The languages the definition's fields are read in unless a field names its own (as a field's); empty: the
  // recognition's default.
  virtual Qel::CArray<uint16_t> GetRecognitionLanguages() const = 0;
  virtual void SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) = 0;
  // The sections; searching it reaches every node of the definition.
  virtual Qel::CPtr<ITemplateNodes> GetTemplateNodes() = 0;
  virtual Qel::CPtr<IFormModelDef> GetFormModel() = 0;
  // The rules of the whole definition.
  virtual Qel::CPtr<IRuleDefs> GetRuleDefs() = 0;
  virtual Qel::CPtr<IRegistrationParameterDefs> GetRegistrationParameterDefs() = 0;
  virtual Qel::CPtr<IFormLayouts> GetFormLayouts() = 0;
  virtual bool IsDeleted() const = 0;
  // The export profiles, in their order (EngineExportProfiles.h).
  virtual Qel::CPtr<IExportProfiles> GetExportProfiles() = 0;
  // A flag of the definition's export kept with it; the program gives it its meaning.
  virtual bool GetExportFlag() const = 0;
  virtual void SetExportFlag(bool flag) = 0;
  // The document this definition is tried on in its editor: its pages are the page templates' images, matched and
  // read with the definition and its rules checked. It lies in a batch of its own that no list shows and no export
  // reaches, held by this process until the definition or the project is let go. Processed (IBatchItem) only once
  // prepared for the definition as it is now: after any change of the definition a new, empty one is answered.
  virtual Qel::CPtr<IDocument> GetTestDocument() = 0;
  // Prepares a fresh test document. What keeps it from being made goes to errors (it then stays unprocessed), what
  // may read badly to warnings. UI thread.
  virtual void PrepareTestDocument(Qel::CArray<Qel::CUnicodeString>& errors,
                                   Qel::CArray<Qel::CUnicodeString>& warnings) = 0;
};

class IDocumentTemplatesDB : public INotifySource<ICollectionNotifySink<IDocumentTemplate>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<IDocumentTemplate> GetAt(int index) const = 0;
  virtual Qel::CPtr<Qel::IObject> GetOwner() const = 0;
  // A new definition with one section.
  virtual Qel::CPtr<IDocumentTemplate> AddNew(const Qel::CUnicodeString& name) = 0;
  // Deletes the definitions in one transaction: all or none. A definition locked by someone else refuses it.
  virtual void DeleteTemplates(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& templates) = 0;
  virtual Qel::CPtr<IDocumentTemplate> FindById(int64_t id) const = 0;
  // A mark the program sets on definitions (its meaning is the program's); stored with the definition.
  virtual bool IsTemplateFlagged(IDocumentTemplate* definition) const = 0;
  virtual void SetTemplateFlagged(IDocumentTemplate* definition, bool flagged) = 0;
  // Check-out of the definition at an index: it has a version waiting to be published (a pending version), and
  // that version is still open, not yet overtaken by a published one. Installing updates from another project
  // replaces such a definition and its waiting version with it.
  virtual bool IsCheckedOut(int index) const = 0;
  virtual bool IsCheckOutActive(int index) const = 0;
};

}  // namespace FormsController
