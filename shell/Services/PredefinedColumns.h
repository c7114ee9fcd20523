#pragma once
// The column tables of the explorer lists and the list view settings the shell's view settings hold.

#include "Services/ListColumns.h"

class CProjectColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CBatchesColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CBatchColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CTaskColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CDocumentTemplatesDBColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CRuleDefsColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

class CQueuesColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override;
  Qel::CUnicodeString GetSettingsKey() const override;
};

// The icon of a property cell of the document list.
TItemImage MakeDocumentPropertiesIcon(int imageIndex);

// A column description of a list view's settings.
struct TListColumnInfo {
  int id = -1;
  int width = 0;
  bool visible = true;
};

// Settings of one list view: a section and its column descriptions.
class CListColumnsInfo {
public:
  virtual ~CListColumnsInfo() = default;
  virtual Qel::CUnicodeString GetSettingsKey() const = 0;
  Qel::CArray<TListColumnInfo>& GetColumns() { return m_columns; }

private:
  Qel::CArray<TListColumnInfo> m_columns;
};

class CDefaultViewSettings : public CListColumnsInfo {
public:
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\DefaultView"; }
};

class CBatchViewSettings : public CListColumnsInfo {
public:
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\BatchView"; }
};

class CBatchesViewSettings : public CListColumnsInfo {
public:
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\BatchesView"; }
};

class CDocumentTemplatesDBViewSettings : public CListColumnsInfo {
public:
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\DocumentTemplatesDBView"; }
};

class CRuleDefsViewSettings : public CListColumnsInfo {
public:
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\RuleDefsView"; }
};
