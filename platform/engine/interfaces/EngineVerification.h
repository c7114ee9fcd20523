#pragma once
// Verification of recognition results: the engine hands out what a person has to look at, piece by piece, and
// saves what they decided. A session (the verification data) covers documents of one project; it is split into
// packages (one per batch, saved as a whole), a package into group sets, a group set into groups (what one view
// shows at a time), a group into objects.
//
// Two kinds of work: group verification hands out the uncertain characters of a batch grouped by what they were read
// as (one group per character, IGroupVerificationGroup, objects IGroupVerificationObject), all in the package's first
// group set; field verification hands out, one group set per document, the field values that are still uncertain
// once that set is complete (IVerificationGroup, objects IContextVerificationObject). Which kinds a run has is set
// with the session's options before the first package is taken.

#include "EngineObjects.h"
#include "QelGeometry.h"

#include <QImage>
#include <vector>

namespace FormsController {

// What a person decided about one object.
enum TVerifyState { VS_Initial = 0, VS_Rejected = 1, VS_Corrected = 2, VS_Confirmed = 3, VS_Deleted = 4 };

// IVerificationOptions::SetFlags.
enum TVerificationFlag : int {
  VF_Characters = 1,    // group verification of uncertain characters
  VF_ExtraSymbols = 2,  // characters of words recognition was not sure of are handed out as well
  VF_Fields = 4,        // field verification of values still uncertain
};
inline constexpr int KnownVerificationFlags = VF_Characters | VF_ExtraSymbols | VF_Fields;

class IVerificationOptions : public virtual Qel::IObject {
public:
  // TVerificationFlag bits; VF_Fields alone until set. Read when a package is collected. Unknown bits are an
  // internal error.
  virtual int GetFlags() const = 0;
  virtual void SetFlags(int flags) = 0;
  // Characters never handed out and never counted uncertain.
  virtual Qel::CUnicodeString GetExcludedSymbols() const = 0;
  virtual void SetExcludedSymbols(const Qel::CUnicodeString& symbols) = 0;
};

// One thing whose reading is not certain: a field value, or one character of it.
class IVerificationObject : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IDocument> GetDocument() = 0;
  virtual int64_t GetFieldId() = 0;
  virtual Qel::CUnicodeString GetFieldName() = 0;
  // The field's text as read, or as corrected.
  virtual Qel::CUnicodeString GetText() = 0;
  // A corrected text of the whole field; the state becomes VS_Corrected.
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  virtual int GetVerifyState() = 0;
  virtual void SetVerifyState(int state) = 0;
  // The page the object was read on (null when none); its region on that page's image (pixels), the part around it
  // a view shows it in, and the page image cut to the region (null without a page).
  virtual Qel::CPtr<IPage> GetPage() = 0;
  virtual Qel::CRect GetRegionRect() = 0;
  virtual Qel::CRect GetSurroundingRect() = 0;
  virtual QImage GetImageBitmap() = 0;
  // Where the object lies, for the status line: the batch, the document and the field.
  virtual Qel::CUnicodeString GetDocumentText1() = 0;
  virtual Qel::CUnicodeString GetDocumentText2() = 0;
  virtual Qel::CUnicodeString GetDocumentText3() = 0;
};

// One character of a group: the character cut from its page with a margin of its neighbours.
class IGroupVerificationObject : public IVerificationObject {
public:
  virtual QImage GetSymbolImage() = 0;
  // The character's rectangle inside the symbol image, and the same at a scale of the image.
  virtual Qel::CRect GetSymbolRect() = 0;
  virtual Qel::CRect GetSymbolRectAtScale(double scale) = 0;
  // The character as read or corrected, and a correction (the state becomes VS_Corrected; on the package's undo
  // stack when it has one). 0 and 0xFFFF stand for check boxes, which characters of text never are.
  virtual char16_t GetCharacter() = 0;
  virtual void SetCharacter(char16_t character) = 0;
  // The character's rectangle relative to the object's region.
  virtual Qel::CRect GetCharRect() = 0;
};

// One field value, which knows its node in the document.
class IContextVerificationObject : public IVerificationObject {
public:
  // Null when the document's tree has no such node any more.
  virtual Qel::CPtr<IDocumentNode> GetDocumentNode() = 0;
  // The document's current rule errors about the node (its target or one of the nodes it read).
  virtual void GetRuleErrors(Qel::CArray<Qel::CPtr<IRuleError>>& errors) = 0;
  // The node's text was written through the tree: the object takes it as the corrected text.
  virtual void OnTextCommitted() = 0;
  // How the value as it stands breaks its field's data type (errors only); empty when it keeps it.
  virtual Qel::CArray<CFormatError> GetFormatErrors() = 0;
  // The same for a text the field does not hold yet (a typing not written), so that it can be judged before it is.
  virtual Qel::CArray<CFormatError> GetFormatErrorsOf(const Qel::CUnicodeString& text) = 0;
  // The person confirms the value as it stands although its data type refuses it: it leaves verification, and
  // stays an error. A value its type refuses that is confirmed without this stays uncertain and is offered again.
  // Another state, a correction or a typed text take the confirmation back.
  virtual void ConfirmWithFormatErrors() = 0;
  virtual bool IsFormatErrorConfirmed() = 0;
};

// The objects one view shows at a time.
class IVerificationGroup : public virtual Qel::IObject {
public:
  virtual int GetObjectCount() = 0;
  // Valid while the group is held.
  virtual IVerificationObject* GetObject(int index) = 0;
  virtual Qel::CUnicodeString GetName() = 0;
  // What the heading shows: the character of a character group, the batch and document of a field group.
  virtual Qel::CUnicodeString GetCaption() = 0;
};

// Character images read as the same symbol; its objects are IGroupVerificationObject.
class IGroupVerificationGroup : public IVerificationGroup {
public:
  virtual char16_t GetCharacter() = 0;
};

class IVerificationGroupSet : public virtual Qel::IObject {
public:
  // Null when the set is exhausted.
  virtual Qel::CPtr<IVerificationGroup> GetNextGroup() = 0;
  // Ends the set before the next one is taken or the package is saved.
  virtual void Complete() = 0;
};

class IVerificationPackage : public IUndoable {
public:
  // Null when the package is exhausted.
  virtual Qel::CPtr<IVerificationGroupSet> GetNextGroupSet() = 0;
  // Stores the decisions not stored yet in one transaction: corrected and confirmed characters and texts become
  // certain, deleted ones go; a document left without anything uncertain is verified. A save that fails raises its
  // error and keeps every decision: the package is saved again by the next Save, the session's SaveResults or its
  // release. Nothing already stored is written again.
  virtual void Save() = 0;
  // Whether decisions are waiting to be stored.
  virtual bool HasUnsavedChanges() = 0;
  // The stack corrections of characters are recorded on (null: none); the program attaches its own.
  virtual void SetUndoStack(IUndoStack* stack) = 0;
};

class IEngineVerificationSession : public virtual Qel::IObject {
public:
  virtual IVerificationOptions* GetOptions() = 0;
  // Null when no work is left.
  virtual Qel::CPtr<IVerificationPackage> GetNextPackage() = 0;
  // What collecting the work found (documents that cannot be verified) and what went wrong since (saves that failed),
  // and notes (items that are gone).
  virtual void GetMessages(std::vector<Qel::CUnicodeString>& problems, std::vector<Qel::CUnicodeString>& notes) = 0;
  // How far the run is, in percent of its group sets.
  virtual int GetProgress() = 0;
  // Saves every package taken so far that holds unsaved decisions, each in its own transaction. A package that
  // fails keeps its decisions; the first failure is raised once the others were tried. Releasing verification data
  // (IBatch::CreateVerificationData) saves what is still unsaved the same way, but can tell no one of a failure:
  // openers call this first. A session of CreateVerificationSession (a task's) stores only what is saved explicitly.
  virtual void SaveResults() = 0;
};
using IVerificationSession = IEngineVerificationSession;

// The session over items of the batch's project (batches, documents, pages): the uncertain readings of their
// recognised documents that are not verified yet, under the project's confidence threshold.
Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(IBatch* batch,
                                                                const std::vector<Qel::CPtr<IBatchItem>>& items);

}  // namespace FormsController
