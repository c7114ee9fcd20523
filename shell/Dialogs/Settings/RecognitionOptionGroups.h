#pragma once
// Two groups of controls that recur on the recognition pages and behave alike on each.
//
// The image preprocessing: a switch, whether the amount is given or automatic, the amount (1 to 30), two further
// options and, on the text pages, the text's orientation; all kept in one preprocessing object of each edited
// reading setting. Engine amount 0 is off, a negative amount automatic, a positive one the given amount.
//
// The usage box of the field pages: checked, the fields are left unread, and every other control of the page is
// disabled while the page writes the other values back as loaded. A service field (one the editor fills) keeps
// its code whatever the box says.
//
// A page keeps a group as a member and calls its steps from its own load, exchange, control states and Apply.

#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"

#include "QelContainers.h"
#include "WexDialog.h"

#include <cstdint>

// A field the definition editor made as a service field: filled from its source, never read, given no custom action
// and no rules.
inline bool IsServiceField(FormsController::ITemplateNode* field) {
  const Qel::CPtr<FormsController::ITemplateNodeSettings> settings =
      field ? FormsController::GetTemplateNodeSettings(field) : nullptr;
  return settings && settings->GetUsageCode() == FormsController::FUC_Service;
}

class CImagePreprocessingGroup {
public:
  enum : Wex::UINT {
    IDC_ORIENTATION = 1215,
    IDC_ENABLED = 1294,
    IDC_GIVEN = 1923,
    IDC_AMOUNT = 1297,
    IDC_OPTION1 = 1295,
    IDC_OPTION2 = 1296,
  };
  static constexpr int MinAmount = 1;
  static constexpr int MaxAmount = FormLayout::MaxPreprocessAmount;

  explicit CImagePreprocessingGroup(bool withOrientation) : m_withOrientation(withOrientation) {}

  // Fills the orientation list.
  void Init(Wex::CWindow& page) const;
  // From the preprocessing objects of the edited settings, in their order (at least one).
  void Load(const Qel::CArray<Qel::CPtr<FormLayout::IImageProcessingParams>>& params);
  void Exchange(Wex::CDataExchange& dx);
  // own: the page's other controls may be used (a field page's usage box is cleared).
  void UpdateUI(Wex::CWindow& page, bool own) const;
  // Whether Apply writes anything.
  bool IsAnyDefined() const;
  // The amount a setting whose current amount is `current` gets.
  int NewAmount(int current) const;
  // Puts the page's defined values on a copy of one setting's preprocessing.
  void WriteTo(FormLayout::IImageProcessingParams& copy) const;

  // Writes to every setting in order: each gets a changed copy of its preprocessing back.
  template <class P>
  void Write(const Qel::CArray<Qel::CPtr<P>>& params) const {
    if (!IsAnyDefined()) return;
    for (const Qel::CPtr<P>& p : params) {
      Qel::CPtr<FormLayout::IImageProcessingParams> copy = p->GetImageProcessingParams();
      WriteTo(*copy);
      p->SetImageProcessingParams(copy.Get());
    }
  }
  template <class P>
  void LoadFrom(const Qel::CArray<Qel::CPtr<P>>& params) {
    Qel::CArray<Qel::CPtr<FormLayout::IImageProcessingParams>> objects;
    for (const Qel::CPtr<P>& p : params) objects.Add(p->GetImageProcessingParams());
    Load(objects);
  }

  // The orientation's list entry of an engine code and back (unknown codes read as normal).
  static int OrientationItemOf(int engineCode);
  static int EngineCodeOf(std::intptr_t item);

  // The values as loaded or stored, each with its defined flag.
  bool enabled = false, enabledDefined = true;
  bool given = false, givenDefined = true;
  int amount = 1;
  bool amountDefined = true;
  bool option1 = false, option1Defined = true;
  bool option2 = false, option2Defined = true;
  std::intptr_t orientation = 0;
  bool orientationDefined = true;

private:
  bool m_withOrientation;
};

class CUsageBox {
public:
  enum : Wex::UINT { IDC_USAGE = 1822 };

  // From the edited fields (at least one).
  void Load(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields);
  void Exchange(Wex::CDataExchange& dx);
  // Whether the page's own values are exchanged: not while the box is checked or undecided (then they stay as
  // loaded).
  static bool IsOwn(const Wex::CWindow& page);
  void Write(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& fields) const;

  bool unread = false, defined = true;
};
