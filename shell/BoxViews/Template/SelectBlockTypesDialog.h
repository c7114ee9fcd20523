#pragma once
// Asks which kinds of blocks to work on: one check box per block type. The dialog of the field kinds offers the
// types that are read (text, barcode, checkmark, checkmark group, picture, table, group), the other one those of
// anchors (separator, anchor, static text, anchor barcode).

#include "QelContainers.h"
#include "WexDialog.h"

#include <vector>

class CSelectBlockTypesDialog : public Wex::CDialog {
public:
  // The check box of a block type (TTemplateBlockType) has the id kFirstTypeId + type.
  static constexpr Wex::UINT kFirstTypeId = 1500;

  explicit CSelectBlockTypesDialog(bool recognizable);
  ~CSelectBlockTypesDialog() override;

  // Prepares the dialog for its owner; DoModal runs it.
  void Create(Wex::HWND owner) { m_owner = owner; }
  int DoModal() { return CDialog::DoModal(m_owner); }
  void SetTitle(const Qel::CUnicodeString& title) { m_title = title; }
  // Their check boxes are disabled and unchecked.
  void DisableTypes(const Qel::CArray<int>& types);
  // The types that were checked when the dialog was confirmed, in the order separator, anchor, anchor barcode,
  // static text, then the field kinds.
  void GetSelectedTypes(Qel::CArray<int>& types) const { types = m_selected; }
  // The types the dialog offers, in its order.
  const std::vector<int>& GetOfferedTypes() const;

  bool OnInitDialog() override;
  bool SaveData() override;
  // Ticks every enabled type.
  void SelectAll();

private:
  bool m_recognizable;
  Wex::HWND m_owner = nullptr;
  Qel::CUnicodeString m_title;
  Qel::CArray<int> m_disabled;
  Qel::CArray<int> m_selected;
};
