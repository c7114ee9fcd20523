#pragma once
// The filters with which the batch explorer walks the batch's documents: every document, those with unverified
// places, those with rule errors, those with assembling errors, and those with anything to look at.

#include "Dialogs/Common/BatchFindDlg.h"
#include "EngineObjects.h"

class CDocumentsIteratorNullFilter : public IDocumentsIteratorFilter {
public:
  bool Accept(Qel::IObject*) override { return true; }
  Qel::CUnicodeString GetNotFoundText() override { return {}; }
};

class CDocumentsIteratorUnverifiedFilter : public IDocumentsIteratorFilter {
public:
  bool Accept(Qel::IObject* object) override;
  Qel::CUnicodeString GetNotFoundText() override;
};

class CDocumentsIteratorRuleErrorFilter : public IDocumentsIteratorFilter {
public:
  explicit CDocumentsIteratorRuleErrorFilter(bool includeKeyFieldErrors) : m_keyFields(includeKeyFieldErrors) {}
  bool Accept(Qel::IObject* object) override;
  Qel::CUnicodeString GetNotFoundText() override;

private:
  bool m_keyFields;
};

class CDocumentsIteratorAssemblingErrorFilter : public IDocumentsIteratorFilter {
public:
  explicit CDocumentsIteratorAssemblingErrorFilter(bool countEveryError) : m_every(countEveryError) {}
  bool Accept(Qel::IObject* object) override;
  Qel::CUnicodeString GetNotFoundText() override;

private:
  bool m_every;
};

class CDocumentsIteratorNotAssemblingErrorFilter : public IDocumentsIteratorFilter {
public:
  bool Accept(Qel::IObject* object) override;
  Qel::CUnicodeString GetNotFoundText() override { return {}; }
};

// The task explorer's walks accept as the batch explorer's do; finding nothing, they speak of the task.
class CTaskDocumentsIteratorUnverifiedFilter : public CDocumentsIteratorUnverifiedFilter {
public:
  Qel::CUnicodeString GetNotFoundText() override;
};

class CTaskDocumentsIteratorRuleErrorFilter : public CDocumentsIteratorRuleErrorFilter {
public:
  explicit CTaskDocumentsIteratorRuleErrorFilter(bool includeKeyFieldErrors)
      : CDocumentsIteratorRuleErrorFilter(includeKeyFieldErrors) {}
  Qel::CUnicodeString GetNotFoundText() override;
};

class CTaskDocumentsIteratorAssemblingErrorFilter : public CDocumentsIteratorAssemblingErrorFilter {
public:
  explicit CTaskDocumentsIteratorAssemblingErrorFilter(bool countEveryError)
      : CDocumentsIteratorAssemblingErrorFilter(countEveryError) {}
  Qel::CUnicodeString GetNotFoundText() override;
};
