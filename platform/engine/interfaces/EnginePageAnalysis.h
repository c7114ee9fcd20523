#pragma once
// The page-analysis parameters of a document definition: a switch with four values that belong to it (each 0 to
// 99) and the direction pages are scanned in. A definition keeps its own; a new one has the defaults of the object
// created by name "DORoziv.PageAnalysisParams". What they change in the analysis of pages is the recognition's.

#include "EngineDefinitions.h"

namespace FormLayout {

class IPageAnalysisParams : public virtual Qel::IObject {
public:
  virtual bool GetAnalysisSwitch() const = 0;
  // The three switches are kept apart; the definition's options set them alike.
  virtual void SetAnalysisSwitch(bool on) = 0;
  virtual bool GetAnalysisSwitch2() const = 0;
  virtual void SetAnalysisSwitch2(bool on) = 0;
  virtual bool GetAnalysisSwitch3() const = 0;
  virtual void SetAnalysisSwitch3(bool on) = 0;
  virtual bool IsScanDirectionVertical() const = 0;
  virtual void SetScanDirectionVertical(bool vertical) = 0;
  // Values outside 0 to 99 are an internal error.
  virtual int GetAnalysisValue1() const = 0;
  virtual void SetAnalysisValue1(int value) = 0;
  virtual int GetAnalysisValue2() const = 0;
  virtual void SetAnalysisValue2(int value) = 0;
  virtual int GetAnalysisValue3() const = 0;
  virtual void SetAnalysisValue3(int value) = 0;
  virtual int GetAnalysisValue4() const = 0;
  virtual void SetAnalysisValue4(int value) = 0;
};

inline constexpr const char* PageAnalysisParamsClassName = "DORoziv.PageAnalysisParams";
inline constexpr int MaxPageAnalysisValue = 99;

}  // namespace FormLayout

namespace FormsController {

// A copy of the definition's parameters; changing it changes nothing until it is set back.
Qel::CPtr<FormLayout::IPageAnalysisParams> GetPageAnalysisParams(IDocumentTemplate* definition);
// One change of the definition and one step on its undo stack (none when nothing differs).
void SetPageAnalysisParams(IDocumentTemplate* definition, FormLayout::IPageAnalysisParams* params);

// The stored text of parameters and back; a text that cannot be read gives the defaults.
QString PageAnalysisParamsToText(const FormLayout::IPageAnalysisParams& params);
Qel::CPtr<FormLayout::IPageAnalysisParams> PageAnalysisParamsFromText(const QString& text);

}  // namespace FormsController
