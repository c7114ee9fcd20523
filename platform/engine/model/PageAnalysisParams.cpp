// A definition's page-analysis parameters as a value object, and their stored text: "switches;direction;values",
// for example "0,0,0;1;10,10,10,10". The definition's row keeps the text (Definitions.cpp).

#include "EngineArchive.h"
#include "EnginePageAnalysis.h"

#include <QStringList>

namespace FormsController {

namespace {

using FormLayout::IPageAnalysisParams;
using FormLayout::MaxPageAnalysisValue;

// A value outside 0 to MaxPageAnalysisValue passed by a caller is a programming error, so it
// raises an internal error and is not clamped. Stored values take other ways: Serialize and
// PageAnalysisParamsFromText do their own range checks and fall back to defaults.
int CheckedAnalysisValue(int value) {
  if (value < 0 || value > MaxPageAnalysisValue) Qel::GenerateInternalError();
  return value;
}

class CPageAnalysisParams : public IPageAnalysisParams {
public:
  Qel::CUnicodeString GetClassName() const override { return FormLayout::PageAnalysisParamsClassName; }
  bool GetAnalysisSwitch() const override { return m_switches[0]; }
  void SetAnalysisSwitch(bool on) override { m_switches[0] = on; }
  bool GetAnalysisSwitch2() const override { return m_switches[1]; }
  void SetAnalysisSwitch2(bool on) override { m_switches[1] = on; }
  bool GetAnalysisSwitch3() const override { return m_switches[2]; }
  void SetAnalysisSwitch3(bool on) override { m_switches[2] = on; }
  bool IsScanDirectionVertical() const override { return m_vertical; }
  void SetScanDirectionVertical(bool vertical) override { m_vertical = vertical; }
  int GetAnalysisValue1() const override { return m_values[0]; }
  void SetAnalysisValue1(int value) override { m_values[0] = CheckedAnalysisValue(value); }
  int GetAnalysisValue2() const override { return m_values[1]; }
  void SetAnalysisValue2(int value) override { m_values[1] = CheckedAnalysisValue(value); }
  int GetAnalysisValue3() const override { return m_values[2]; }
  void SetAnalysisValue3(int value) override { m_values[2] = CheckedAnalysisValue(value); }
  int GetAnalysisValue4() const override { return m_values[3]; }
  void SetAnalysisValue4(int value) override { m_values[3] = CheckedAnalysisValue(value); }

  // One routine both loads and saves, so the order of the exchanges is the format: version, three
  // switches, direction, four values. A field added or moved changes how earlier archives are
  // read, which is what the version number is there to tell apart.
  void Serialize(Qel::CArchive& archive) override {
    ExchangeVersion(archive, 1);
    for (bool& on : m_switches) ExchangeBool(archive, on);
    ExchangeBool(archive, m_vertical);
    // Each value is repaired by itself: a stored -1 in the second place loads as 10 while its
    // neighbours keep what was stored. The text form below is stricter and drops everything on one
    // bad value.
    for (int& value : m_values) {
      ExchangeInt(archive, value);
      // Stored bytes are outside input: a value out of range is read as the default.
      if (archive.IsLoading() && (value < 0 || value > MaxPageAnalysisValue)) value = 10;
    }
  }

  // With these defaults PageAnalysisParamsToText gives "0,0,0;1;10,10,10,10".
  bool m_switches[3] = {false, false, false};
  bool m_vertical = true;
  int m_values[4] = {10, 10, 10, 10};
};

const Qel::CObjectRegistrar<CPageAnalysisParams> pageAnalysisParamsRegistrar(FormLayout::PageAnalysisParamsClassName);

}  // namespace

QString PageAnalysisParamsToText(const IPageAnalysisParams& params) {
  // The bools go through int to be written as 0 or 1, the only spellings the reader accepts. The
  // order of the arguments must match the indices used in PageAnalysisParamsFromText.
  return QStringLiteral("%1,%2,%3;%4;%5,%6,%7,%8")
      .arg(int(params.GetAnalysisSwitch()))
      .arg(int(params.GetAnalysisSwitch2()))
      .arg(int(params.GetAnalysisSwitch3()))
      .arg(int(params.IsScanDirectionVertical()))
      .arg(params.GetAnalysisValue1())
      .arg(params.GetAnalysisValue2())
      .arg(params.GetAnalysisValue3())
      .arg(params.GetAnalysisValue4());
}

Qel::CPtr<IPageAnalysisParams> PageAnalysisParamsFromText(const QString& text) {
  Qel::CPtr<CPageAnalysisParams> params(new CPageAnalysisParams);
  // Anything but the full form (an empty text: a definition from before the parameters) keeps the defaults.
  if (text.size() > 64) return Qel::CPtr<IPageAnalysisParams>(params.Get());
  const QStringList parts = text.split(';');
  if (parts.size() != 3) return Qel::CPtr<IPageAnalysisParams>(params.Get());
  const QStringList switches = parts[0].split(','), values = parts[2].split(',');
  if (switches.size() != 3 || values.size() != 4 || (parts[1] != "0" && parts[1] != "1"))
    return Qel::CPtr<IPageAnalysisParams>(params.Get());
  // The fields are collected in a separate object and copied to the result only after the last one
  // has passed. So "1,1,0;0;10,10,10,x" gives plain defaults, not the two switches with default
  // values.
  CPageAnalysisParams read;
  for (int i = 0; i < 3; ++i) {
    if (switches[i] != "0" && switches[i] != "1") return Qel::CPtr<IPageAnalysisParams>(params.Get());
    read.m_switches[i] = switches[i] == "1";
  }
  read.m_vertical = parts[1] == "1";
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int value = values[i].toInt(&ok);
    if (!ok || value < 0 || value > MaxPageAnalysisValue) return Qel::CPtr<IPageAnalysisParams>(params.Get());
    read.m_values[i] = value;
  }
  std::copy(std::begin(read.m_switches), std::end(read.m_switches), std::begin(params->m_switches));
  params->m_vertical = read.m_vertical;
  std::copy(std::begin(read.m_values), std::end(read.m_values), std::begin(params->m_values));
  return Qel::CPtr<IPageAnalysisParams>(params.Get());
}

}  // namespace FormsController
