#pragma once
// Verification of recognition results: the engine hands out what a person has to look at, piece by piece, and
// saves what they decided. A session covers documents of one project; it is split into packages (saved as a
// whole), a package into group sets (one per document), a group set into groups (what one view shows at a time),
// a group into objects (one field value each).

#include "EngineObjects.h"

#include <vector>

namespace FormsController {

// What a person decided about one object.
enum TVerifyState { VS_Initial = 0, VS_Rejected = 1, VS_Corrected = 2, VS_Confirmed = 3, VS_Deleted = 4 };

// One field value whose reading is not certain.
class IVerificationObject : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IDocument> GetDocument() = 0;
  virtual int64_t GetFieldId() = 0;
  virtual Qel::CUnicodeString GetFieldName() = 0;
  // The text as read, or as corrected.
  virtual Qel::CUnicodeString GetText() = 0;
  // A corrected text; the state becomes VS_Corrected.
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  virtual int GetVerifyState() = 0;
  virtual void SetVerifyState(int state) = 0;
};

// The objects one view shows at a time.
class IVerificationGroup : public virtual Qel::IObject {
public:
  virtual int GetObjectCount() = 0;
  // Valid while the group is held.
  virtual IVerificationObject* GetObject(int index) = 0;
  virtual Qel::CUnicodeString GetName() = 0;
};

// A group of character images read as the same symbol. The engine makes field groups only so far.
class IGroupVerificationGroup : public IVerificationGroup {};

class IVerificationGroupSet : public virtual Qel::IObject {
public:
  // Null when the set is exhausted.
  virtual Qel::CPtr<IVerificationGroup> GetNextGroup() = 0;
  // Ends the set before the next one is taken or the package is saved.
  virtual void Complete() = 0;
};

class IVerificationPackage : public virtual Qel::IObject {
public:
  // Null when the package is exhausted.
  virtual Qel::CPtr<IVerificationGroupSet> GetNextGroupSet() = 0;
  // Stores the decisions of the package's objects in one transaction: corrected and confirmed texts become certain,
  // deleted ones empty; a document whose every object was decided is verified.
  virtual void Save() = 0;
};

class IEngineVerificationSession : public virtual Qel::IObject {
public:
  // Null when no work is left.
  virtual Qel::CPtr<IVerificationPackage> GetNextPackage() = 0;
  // What collecting the work found: documents that cannot be verified, and items that are gone.
  virtual void GetMessages(std::vector<Qel::CUnicodeString>& problems, std::vector<Qel::CUnicodeString>& notes) = 0;
};

// The session over items of the batch's project (batches, documents, pages): the uncertain field values of their
// recognised documents that are not verified yet, under the project's confidence threshold.
Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(IBatch* batch,
                                                                const std::vector<Qel::CPtr<IBatchItem>>& items);

}  // namespace FormsController
