// The settings a definition's fields and blocks hand out as objects of their own: text and barcode recognition,
// image preprocessing, picture export, service sources, check marks and free blocks.

#include "DefinitionModel.h"

namespace FormsController {

namespace {

// The reading settings of a text, over the one record they are kept in; each setter is one change of that record.
// The field and the anchor text differ only in where the record lives and in what the kind of text allows.
class CTextRecognitionParamsBase : public ITextRecognitionParams {
public:
  int GetTextType() const override { return Read().textType; }
  void SetTextType(int type) override {
    // The order of the enumeration's values is relied on here: a new type must lie between these
    // two to be accepted.
    if (type < TT_Normal || type > TT_Several) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.textType = type; });
  }
  uint32_t GetTextTypeSet() const override { return Read().textTypeSet; }
  void SetTextTypeSet(uint32_t types) override {
    // One bit outside the known ones refuses the whole set. An empty set passes.
    if (types & ~kTextTypeSetBits) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.textTypeSet = types; });
  }
  Qel::CUnicodeString GetUserPatternFile() const override { return Qel::CUnicodeString(Read().patternFile); }
  void SetUserPatternFile(const Qel::CUnicodeString& path) override {
    // The length is counted in UTF-16 units, as QString does; whether the file exists is not
    // looked at.
    if (path.Q().size() > kMaxPatternFilePath) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.patternFile = path.Q(); });
  }
  bool GetTextOption1() const override { return Read().option1; }
  void SetTextOption1(bool on) override {
    Edit([&](CTextRecognitionData& d) { d.option1 = on; });
  }
  bool GetTextOption2() const override { return Read().option2; }
  void SetTextOption2(bool on) override {
    Edit([&](CTextRecognitionData& d) { d.option2 = on; });
  }
  int GetCharacterCase() const override { return Read().letterCase; }
  void SetCharacterCase(int letterCase) override {
    // Both ends are allowed, so the automatic case can be set again after another one.
    if (letterCase < RC_Auto || letterCase > RC_Capital) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.letterCase = letterCase; });
  }
  // Builds a new object from the record on each call. Changing it does not reach the record until
  // it is passed to SetImageProcessingParams.
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    const CTextRecognitionData data = Read();
    // Created by class name, under which CImageProcessingParams is registered further down.
    Qel::CPtr<FormLayout::IImageProcessingParams> params =
        Qel::CreateObject<FormLayout::IImageProcessingParams>(FormLayout::ImageProcessingParamsClassName);
    params->SetPreprocessAmount(data.preprocessAmount);
    params->SetPreprocessOption1(data.preprocessOption1);
    params->SetPreprocessOption2(data.preprocessOption2);
    params->SetTextOrientation(data.orientation);
    return params;
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    if (!params) Qel::GenerateInternalError();
    // The four values go in as one edit, so the record is written once and never with half of
    // them.
    Edit([&](CTextRecognitionData& d) {
      d.preprocessAmount = params->GetPreprocessAmount();
      d.preprocessOption1 = params->GetPreprocessOption1();
      d.preprocessOption2 = params->GetPreprocessOption2();
      d.orientation = params->GetTextOrientation();
    });
  }

protected:
  // Read gives the whole record and Write replaces it whole, so a derived class must not leave out
  // parts in either, or an edit of one setting would lose another.
  virtual CTextRecognitionData Read() const = 0;
  virtual void Write(const CTextRecognitionData& data) = 0;
  template <class F>
  void Edit(F&& change) {
    // Reads afresh before each edit, so that the settings the edit does not name keep their
    // present values. If the edit throws, nothing is written.
    CTextRecognitionData data = Read();
    change(data);
    Write(data);
  }
};

// A text field's reading settings as an object; each setter is one change of the field.
class CFieldTextRecognition : public CTextRecognitionParamsBase {
public:
  // Keeps the field and no copy of its record, so two such objects over one field see each other's
  // changes.
  explicit CFieldTextRecognition(CFieldNode* field) : m_field(field) {}
  int GetMarkingType() const override { return m_field->GetMarking(); }
  // The marking goes through SetTextMarking and not through Edit, as the getter takes it from the
  // field and not from the reading record.
  void SetMarkingType(int marking) override { SetTextMarking(m_field.Get(), marking); }
  int GetCellCount() const override { return Read().cellCount; }
  void SetCellCount(int count) override {
    // Zero is accepted as well as any count up to the limit.
    if (count < 0 || count > kMaxCellCount) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.cellCount = count; });
  }
  int GetHighlightMode() const override { return Read().highlightMode; }
  void SetHighlightMode(int mode) override {
    if (mode < HM_None || mode > MaxHighlightMode) Qel::GenerateInternalError();
    Edit([&](CTextRecognitionData& d) { d.highlightMode = mode; });
  }

private:
  // These two tie the shared setters to the field; range checks belong in the setters, before
  // Write is reached.
  CTextRecognitionData Read() const override { return m_field->ReadTextRecognition(); }
  void Write(const CTextRecognitionData& data) override { m_field->WriteTextRecognition(data); }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

// Gives the raw record of a field read as text. For a linked node it is the record of the field
// linked to. The flag tells an empty record from a node that has none to give.
QString ReadFieldRecord(ITemplateNode* node, bool& readsText) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  // The cast of a null node gives null, so no node at all also ends as "not read as text" with an
  // empty record.
  auto* field = dynamic_cast<CFieldNode*>(node);
  readsText = field && field->IsReadAsText();
  return readsText ? field->StoredRecord() : QString();
}

// The counterpart of ReadFieldRecord, following the same link, so the record read through a node
// goes back to the same field. Where reading answers with a flag, writing to a node not read as
// text is an internal error.
void WriteFieldRecord(ITemplateNode* node, const QString& record) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->IsReadAsText()) Qel::GenerateInternalError();
  // The record is passed on as it is, without the range checks the setters of the settings objects
  // make.
  field->WriteStoredRecord(record);
}

namespace {

// The image preprocessing of a field's reading as a value object.
class CImageProcessingParams : public FormLayout::IImageProcessingParams {
public:
  Qel::CUnicodeString GetClassName() const override { return FormLayout::ImageProcessingParamsClassName; }
  int GetPreprocessAmount() const override { return m_amount; }
  void SetPreprocessAmount(int amount) override {
    if (amount > FormLayout::MaxPreprocessAmount) Qel::GenerateInternalError();
    // Every negative amount is kept as -1, so -5 and -1 compare and serialise the same. Amounts
    // above the limit were refused before.
    m_amount = amount < 0 ? -1 : amount;
  }
  bool GetPreprocessOption1() const override { return m_option1; }
  void SetPreprocessOption1(bool on) override { m_option1 = on; }
  bool GetPreprocessOption2() const override { return m_option2; }
  void SetPreprocessOption2(bool on) override { m_option2 = on; }
  int GetTextOrientation() const override { return m_orientation; }
  void SetTextOrientation(int orientation) override {
    // The end values are included.
    if (orientation < FormLayout::TO_Normal || orientation > FormLayout::MaxTextOrientation)
      Qel::GenerateInternalError();
    m_orientation = orientation;
  }
  // One routine for both directions. The version and the order of the four values are the format
  // of the bytes, so a new value needs a new version and a branch for reading the old one.
  void Serialize(Qel::CArchive& archive) override {
    ExchangeVersion(archive, 1);
    ExchangeInt(archive, m_amount);
    ExchangeBool(archive, m_option1);
    ExchangeBool(archive, m_option2);
    ExchangeInt(archive, m_orientation);
    // Bytes are outside input: what a setter refuses is read as the default.
    if (archive.IsLoading()) {
      // The bounds must follow those of the setters: -1 and the largest amount are kept, an amount
      // one above the largest becomes 0.
      if (m_amount < -1 || m_amount > FormLayout::MaxPreprocessAmount) m_amount = 0;
      if (m_orientation < 0 || m_orientation > FormLayout::MaxTextOrientation) m_orientation = 0;
    }
  }

private:
  int m_amount = 0;
  bool m_option1 = false;
  bool m_option2 = false;
  int m_orientation = FormLayout::TO_Normal;
};

// A static object, so the class is registered when the program's globals are built. The text
// settings rely on it when they create their preprocessing object by name.
const Qel::CObjectRegistrar<CImageProcessingParams> imageProcessingParamsRegistrar(
    FormLayout::ImageProcessingParamsClassName);

// A field's own settings as an object; each setter is one change of the field.
class CFieldNodeSettings : public ITemplateNodeSettings {
public:
  // Works on the field given. GetTemplateNodeSettings has already replaced a linked node by its
  // field.
  explicit CFieldNodeSettings(CFieldNode* field) : m_field(field) {}
  Qel::CUnicodeString GetNote() const override { return Qel::CUnicodeString(Read().note); }
  void SetNote(const Qel::CUnicodeString& note) override {
    // A note of exactly 4096 UTF-16 units is still accepted; the limit goes into the message.
    if (note.Q().size() > 4096) throw Qel::CError("ERR_EN_NOTE_TOO_LONG", {QString::number(4096)});
    Edit([&](CFieldSettingsData& d) { d.note = note.Q(); });
  }
  bool GetSingleValueTextOption() const override { return Read().singleValueTextOption; }
  void SetSingleValueTextOption(bool on) override {
    Edit([&](CFieldSettingsData& d) { d.singleValueTextOption = on; });
  }
  bool GetGeneralOption() const override { return Read().generalOption; }
  void SetGeneralOption(bool on) override {
    Edit([&](CFieldSettingsData& d) { d.generalOption = on; });
  }
  int GetUsageCode() const override { return Read().usageCode; }
  void SetUsageCode(int code) override {
    // Relies on the order of the codes, with the recognized one first and the service one last.
    if (code < FUC_Recognized || code > FUC_Service) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.usageCode = code; });
  }
  bool GetVerify() const override { return Read().verify; }
  void SetVerify(bool verify) override {
    Edit([&](CFieldSettingsData& d) { d.verify = verify; });
  }
  int GetGroupVerificationMode() const override { return Read().groupVerificationMode; }
  void SetGroupVerificationMode(int mode) override {
    // The group's and the field's modes share one range but are stored apart, so setting one
    // leaves the other.
    if (mode < 0 || mode > MaxVerificationMode) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.groupVerificationMode = mode; });
  }
  int GetFieldVerificationMode() const override { return Read().fieldVerificationMode; }
  void SetFieldVerificationMode(int mode) override {
    if (mode < 0 || mode > MaxVerificationMode) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.fieldVerificationMode = mode; });
  }
  Qel::CUnicodeString GetGroupVerificationCharset() const override {
    return Qel::CUnicodeString(Read().groupVerificationCharset);
  }
  // Stores the characters as a sorted set: "banana" becomes "abn". Sets given in a different order
  // or with repeats are thus stored as the same text.
  void SetGroupVerificationCharset(const Qel::CUnicodeString& charset) override {
    const QString given = charset.Q();
    std::vector<char16_t> chars;
    for (QChar c : given) chars.push_back(c.unicode());
    // The sort has to come first, because std::unique drops only equal neighbours.
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    // Measured after the repeats are gone, so a long text made of few different characters passes.
    // An empty set is refused.
    if (chars.empty() || chars.size() > size_t(MaxVerificationCharset)) Qel::GenerateInternalError();
    QString sorted;
    for (char16_t c : chars) sorted.append(QChar(c));
    Edit([&](CFieldSettingsData& d) { d.groupVerificationCharset = sorted; });
  }
  bool GetPictureOption() const override { return Read().pictureOption; }
  void SetPictureOption(bool on) override {
    // The setter is for picture fields alone, while the getter answers for any field with what its
    // record holds.
    if (m_field->GetNodeType() != TNT_Picture) Qel::GenerateInternalError();
    Edit([&](CFieldSettingsData& d) { d.pictureOption = on; });
  }

private:
  CFieldSettingsData Read() const { return m_field->ReadFieldSettings(); }
  template <class F>
  void Edit(F&& change) {
    CFieldSettingsData data = Read();
    change(data);
    m_field->WriteFieldSettings(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

namespace {

// The settings of a block without field as an object; each setter is one change of the block.
class CFreeBlockSettings : public IFreeBlockSettings {
public:
  // Keeps the block and reads its record on each call, so it does not go stale when another
  // settings object changes the same block.
  explicit CFreeBlockSettings(CTemplateBlock* block) : m_block(block) {}
  bool GetFirstOption() const override { return Read().firstOption; }
  void SetFirstOption(bool on) override {
    Edit([&](CFreeBlockData& d) { d.firstOption = on; });
  }
  bool GetTextCheck() const override { return Read().textCheck; }
  void SetTextCheck(bool on) override {
    Edit([&](CFreeBlockData& d) { d.textCheck = on; });
  }
  int GetAnchorType() const override { return Read().anchorType; }
  void SetAnchorType(int type) override {
    // The enumeration's order counts here too: the black square must stay the first type.
    if (type < AT_BlackSquare || type > MaxAnchorType) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.anchorType = type; });
  }
  Qel::CUnicodeString GetText() const override { return Qel::CUnicodeString(Read().text); }
  void SetText(const Qel::CUnicodeString& text) override {
    // The text and the barcode value have the same limit, each checked on its own. Text of exactly
    // the limit passes.
    if (text.Q().size() > MaxBlockText)
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(MaxBlockText)});
    Edit([&](CFreeBlockData& d) { d.text = text.Q(); });
  }
  int GetLevel() const override { return Read().level; }
  void SetLevel(int level) override {
    // Levels start at 0, and the largest one is allowed.
    if (level < 0 || level > MaxBlockLevel) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.level = level; });
  }
  Qel::CUnicodeString GetBarcodeValue() const override { return Qel::CUnicodeString(Read().barcodeValue); }
  void SetBarcodeValue(const Qel::CUnicodeString& value) override {
    // Checked for length only, not against the barcode types the block is set to read.
    if (value.Q().size() > MaxBlockText)
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(MaxBlockText)});
    Edit([&](CFreeBlockData& d) { d.barcodeValue = value.Q(); });
  }
  bool GetBarcodeOption() const override { return Read().barcodeOption; }
  void SetBarcodeOption(bool on) override {
    Edit([&](CFreeBlockData& d) { d.barcodeOption = on; });
  }
  std::optional<CFieldLanguage> GetLanguage() const override { return Read().language; }
  void SetLanguage(const std::optional<CFieldLanguage>& language) override {
    // A language has a meaning for static text alone; even clearing it on another kind of block is
    // refused.
    if (m_block->GetBlockType() != TBT_StaticText) Qel::GenerateInternalError();
    // Does not use Edit, since the finished record must be tried before it is written. Packing it
    // and reading it back shows whether it could be loaded again.
    CFreeBlockData data = Read();
    data.language = language;
    // A record the reader would refuse would leave the definition damaged.
    if (!FreeBlockDataOf(PackFreeBlockData(data)))
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(64 * 1024)});
    m_block->WriteFreeBlockData(data);
  }

private:
  CFreeBlockData Read() const { return m_block->ReadFreeBlockData(); }
  template <class F>
  void Edit(F&& change) {
    // The record also holds the anchor's text and barcode reading settings, so it is changed in
    // place and never built anew.
    CFreeBlockData data = Read();
    change(data);
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

// Gives settings for the four kinds of block that can stand without a field, and null for any
// other kind, for a block that belongs to a field and for null.
Qel::CPtr<IFreeBlockSettings> GetFreeBlockSettings(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  // The -1 stands in when there is no block of this class, so the type can be compared without
  // another null test.
  const int type = own ? own->GetBlockType() : -1;
  if (!own || own->Row().nodeId ||
      (type != TBT_Separator && type != TBT_Anchor && type != TBT_StaticText && type != TBT_AnchorBarcode))
    return nullptr;
  return Qel::CPtr<IFreeBlockSettings>(new CFreeBlockSettings(own));
}

// Null when the node, or the field it links to, is not a field of this model. Settings changed
// through a linked node are those of the field itself.
Qel::CPtr<ITemplateNodeSettings> GetTemplateNodeSettings(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field) return nullptr;
  return Qel::CPtr<ITemplateNodeSettings>(new CFieldNodeSettings(field));
}

namespace {

// For calls that need a picture field: any other node, null included, is an internal error. This
// differs from the getters that answer null to say "not for this node".
CFieldNode& PictureFieldOf(ITemplateNode* node) {
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || field->GetNodeType() != TNT_Picture) Qel::GenerateInternalError();
  return *field;
}

}  // namespace

CPictureExportSettings GetPictureExportSettings(ITemplateNode* node) {
  // The record was checked when the definition was read.
  return PictureExportOf(PictureFieldOf(node).StoredRecord()).value_or(CPictureExportSettings());
}

void SetPictureExportSettings(ITemplateNode* node, const CPictureExportSettings& settings) {
  CFieldNode& field = PictureFieldOf(node);
  // A colour type of 0 to 2, a compression of 0 to 7 and a quality of 0 to 100 pass, ends
  // included. All checks come before the write, so refused settings leave the record alone.
  if (!IsPictureExportFormat(settings.format) || settings.colourType < 0 || settings.colourType > 2 ||
      settings.compression < 0 || settings.compression > 7 || settings.quality < 0 || settings.quality > 100)
    Qel::GenerateInternalError();
  // Zero passes without the range check; any other resolution must lie between the two limits,
  // which the message names.
  if (settings.resolution != 0 &&
      (settings.resolution < MinPictureExportResolution || settings.resolution > MaxPictureExportResolution))
    throw Qel::CError("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE",
                      {QString::number(MinPictureExportResolution), QString::number(MaxPictureExportResolution)});
  if (settings.fileNameTemplate.size() > MaxPictureFileNameTemplate)
    throw Qel::CError("ERR_EN_PICTURE_NAME_TOO_LONG", {QString::number(MaxPictureFileNameTemplate)});
  // Worked into the field's present record, which is why the record is read again here.
  field.WriteStoredRecord(WithPictureExport(field.StoredRecord(), settings));
}

namespace {

// The preprocessing a barcode's or a check mark's stored record keeps, as the pages exchange it.
template <class TData>
Qel::CPtr<FormLayout::IImageProcessingParams> PreprocessingOf(const TData& data) {
  // These records keep no text orientation, so the object stays at its initial normal one. The
  // amount goes through the setter, which refuses a value above the limit.
  Qel::CPtr<FormLayout::IImageProcessingParams> params(new CImageProcessingParams);
  params->SetPreprocessAmount(data.preprocessAmount);
  params->SetPreprocessOption1(data.preprocessOption1);
  params->SetPreprocessOption2(data.preprocessOption2);
  return params;
}

// The reverse of PreprocessingOf. An orientation set on the object is dropped, as the record has
// no place for it.
template <class TData>
void SetPreprocessing(TData& data, FormLayout::IImageProcessingParams* params) {
  // Callers run this inside Edit, so the error comes up before anything is written.
  if (!params) Qel::GenerateInternalError();
  data.preprocessAmount = params->GetPreprocessAmount();
  data.preprocessOption1 = params->GetPreprocessOption1();
  data.preprocessOption2 = params->GetPreprocessOption2();
}

// A barcode field's reading settings as an object; each setter is one change of the field.
class CFieldBarcodeRecognition : public IBarcodeRecognitionParams {
public:
  // The settings are read from the field on each call, so a change made elsewhere shows at once.
  explicit CFieldBarcodeRecognition(CFieldNode* field) : m_field(field) {}
  uint32_t GetBarcodeTypes() const override { return Read().types; }
  void SetBarcodeTypes(uint32_t types) override {
    // The set is checked for being storable, not for being readable: the definition check warns
    // about types that cannot be read.
    if (!IsStorableBarcodeTypeSet(types)) Qel::GenerateInternalError();
    Edit([&](CBarcodeRecognitionData& d) { d.types = types; });
  }
  int GetBarcodeOrientation() const override { return Read().orientation; }
  void SetBarcodeOrientation(int orientation) override {
    if (!IsBarcodeOrientation(orientation)) Qel::GenerateInternalError();
    Edit([&](CBarcodeRecognitionData& d) { d.orientation = orientation; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    return PreprocessingOf(Read());
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    // All three values are set in one edit and make one change of the field.
    Edit([&](CBarcodeRecognitionData& d) { SetPreprocessing(d, params); });
  }

private:
  CBarcodeRecognitionData Read() const { return m_field->ReadBarcodeRecognition(); }
  template <class F>
  void Edit(F&& change) {
    // Starting from the stored data keeps the orientation when the types are set, and the other
    // way round.
    CBarcodeRecognitionData data = Read();
    change(data);
    m_field->WriteBarcodeRecognition(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

namespace {

// A service field's source as an object; each setter is one change of the field.
class CFieldServiceSource : public IServiceFieldSource {
public:
  explicit CFieldServiceSource(CFieldNode* field) : m_field(field) {}
  int GetServiceSource() const override { return m_field->ReadServiceSource().source; }
  void SetServiceSource(int source) override {
    if (source < SS_None || source > MaxServiceSource) Qel::GenerateInternalError();
    // Read, altered and written whole, so the name stays when the source changes and the source
    // when the name does.
    CServiceSourceData data = m_field->ReadServiceSource();
    data.source = source;
    m_field->WriteServiceSource(data);
  }
  Qel::CUnicodeString GetServiceSourceName() const override {
    return Qel::CUnicodeString(m_field->ReadServiceSource().name);
  }
  void SetServiceSourceName(const Qel::CUnicodeString& name) override {
    // Trimmed before the length is checked, so blanks around a name neither count nor get stored:
    // "  Batch  " is kept as "Batch". An empty name passes and clears the old one.
    const QString trimmed = name.Q().trimmed();
    if (trimmed.size() > MaxServiceSourceName)
      throw Qel::CError("ERR_EN_SERVICE_SOURCE_NAME_TOO_LONG", {QString::number(MaxServiceSourceName)});
    CServiceSourceData data = m_field->ReadServiceSource();
    data.name = trimmed;
    m_field->WriteServiceSource(data);
  }

private:
  Qel::CPtr<CFieldNode> m_field;
};

}  // namespace

// A source makes sense only for a field that holds a text value, so other nodes get null.
Qel::CPtr<IServiceFieldSource> GetServiceFieldSource(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->HoldsTextValue()) return nullptr;
  return Qel::CPtr<IServiceFieldSource>(new CFieldServiceSource(field));
}

namespace {

// An anchor barcode's reading settings as an object; each setter is one change of the block.
class CBlockBarcodeRecognition : public IBarcodeRecognitionParams {
public:
  // Works on the same record as CFreeBlockSettings, using its barcode members.
  explicit CBlockBarcodeRecognition(CTemplateBlock* block) : m_block(block) {}
  uint32_t GetBarcodeTypes() const override { return m_block->ReadFreeBlockData().barcodeTypes; }
  void SetBarcodeTypes(uint32_t types) override {
    // The same rule for types as for a barcode field, so anchors and fields accept the same sets.
    if (!IsStorableBarcodeTypeSet(types)) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.barcodeTypes = types; });
  }
  int GetBarcodeOrientation() const override { return m_block->ReadFreeBlockData().barcodeOrientation; }
  void SetBarcodeOrientation(int orientation) override {
    if (!IsBarcodeOrientation(orientation)) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) { d.barcodeOrientation = orientation; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    const CFreeBlockData data = m_block->ReadFreeBlockData();
    // Made anew on each call, with the orientation left at its initial value because it is not
    // filled from the record here.
    Qel::CPtr<FormLayout::IImageProcessingParams> params(new CImageProcessingParams);
    params->SetPreprocessAmount(data.preprocessAmount);
    params->SetPreprocessOption1(data.preprocessOption1);
    params->SetPreprocessOption2(data.preprocessOption2);
    return params;
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    // Refused before the record is even read.
    if (!params) Qel::GenerateInternalError();
    Edit([&](CFreeBlockData& d) {
      d.preprocessAmount = params->GetPreprocessAmount();
      d.preprocessOption1 = params->GetPreprocessOption1();
      d.preprocessOption2 = params->GetPreprocessOption2();
    });
  }

private:
  template <class F>
  void Edit(F&& change) {
    // Reading the whole record first keeps the block's text, level and barcode value while one
    // reading setting changes.
    CFreeBlockData data = m_block->ReadFreeBlockData();
    change(data);
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

namespace {

// An anchor text's reading settings as an object; each setter is one change of the block. An anchor is plain text
// on the page: it has no marking, no cells and nothing highlighted, and asking for any is an internal error.
class CBlockTextRecognition : public CTextRecognitionParamsBase {
public:
  // The shared base does the work for the reading record; the overrides below answer for what an
  // anchor text does not have.
  explicit CBlockTextRecognition(CTemplateBlock* block) : m_block(block) {}
  int GetMarkingType() const override { return MT_SimpleText; }
  // Accepts the one value the getter returns, so code that copies every setting from one object to
  // another works as long as nothing else is asked for. Cell count and highlighting follow the
  // same pattern.
  void SetMarkingType(int marking) override {
    if (marking != MT_SimpleText) Qel::GenerateInternalError();
  }
  int GetCellCount() const override { return 0; }
  void SetCellCount(int count) override {
    if (count != 0) Qel::GenerateInternalError();
  }
  // Taken from a fresh record, so getter and setter keep agreeing if the default changes.
  int GetHighlightMode() const override { return CTextRecognitionData().highlightMode; }
  void SetHighlightMode(int mode) override {
    if (mode != CTextRecognitionData().highlightMode) Qel::GenerateInternalError();
  }

private:
  CTextRecognitionData Read() const override { return m_block->ReadFreeBlockData().textReading; }
  void Write(const CTextRecognitionData& textReading) override {
    // The reading settings are a part of the block's record. The rest is read again here so that
    // writing them back does not lose it.
    CFreeBlockData data = m_block->ReadFreeBlockData();
    data.textReading = textReading;
    // A record the reader would refuse (a long language beside a long pattern path) would leave the definition
    // damaged.
    if (!FreeBlockDataOf(PackFreeBlockData(data)))
      throw Qel::CError("ERR_EN_BLOCK_TEXT_TOO_LONG", {QString::number(64 * 1024)});
    // Reached only with a record that has been packed and read back successfully.
    m_block->WriteFreeBlockData(data);
  }
  Qel::CPtr<CTemplateBlock> m_block;
};

}  // namespace

// Static text without a field is the one kind of block whose text reading is set on the block; for
// a field's block this gives null, and GetTextRecognitionParams serves the field.
Qel::CPtr<ITextRecognitionParams> GetBlockTextRecognitionParams(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  if (!own || own->Row().nodeId || own->GetBlockType() != TBT_StaticText) return nullptr;
  return Qel::CPtr<ITextRecognitionParams>(new CBlockTextRecognition(own));
}

// The counterpart for anchor barcodes. A barcode field's own block has a field and so gets null
// here.
Qel::CPtr<IBarcodeRecognitionParams> GetBlockBarcodeRecognitionParams(ITemplateBlock* block) {
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  if (!own || own->Row().nodeId || own->GetBlockType() != TBT_AnchorBarcode) return nullptr;
  return Qel::CPtr<IBarcodeRecognitionParams>(new CBlockBarcodeRecognition(own));
}

// Null for any node that does not lead to a barcode field, so callers can test the result instead
// of the type. The definition check uses it that way.
Qel::CPtr<IBarcodeRecognitionParams> GetBarcodeRecognitionParams(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || field->GetNodeType() != TNT_Barcode) return nullptr;
  return Qel::CPtr<IBarcodeRecognitionParams>(new CFieldBarcodeRecognition(field));
}

namespace {

// Returns the text when it is short enough, so the setters can check and convert in one step. They
// call it before Edit, and a text too long throws before the record is touched.
QString CheckedCheckmarkText(const Qel::CUnicodeString& text) {
  if (text.Q().size() > MaxCheckmarkText)
    throw Qel::CError("ERR_EN_CHECKMARK_TEXT_TOO_LONG", {QString::number(MaxCheckmarkText)});
  return text.Q();
}

// A check mark's value texts and export name as an object; each setter is one change of the mark.
class CCheckmarkDataType : public ICheckmarkDataType {
public:
  // Made through GetCheckmarkDataType, which lets check marks through and nothing else.
  explicit CCheckmarkDataType(CFieldNode* field) : m_field(field) {}
  int GetValueForm() const override { return Read().valueForm; }
  void SetValueForm(int form) override {
    // The digits form is the first one and also what CheckmarkValueText falls back on.
    if (form < CVF_Digits || form > MaxCheckmarkValueForm) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.valueForm = form; });
  }
  Qel::CUnicodeString GetCheckedText() const override { return Qel::CUnicodeString(Read().checkedText); }
  // The text may be set whatever the value form is, but CheckmarkValueText uses it only with the
  // form for own texts.
  void SetCheckedText(const Qel::CUnicodeString& text) override {
    const QString checked = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.checkedText = checked; });
  }
  Qel::CUnicodeString GetUncheckedText() const override { return Qel::CUnicodeString(Read().uncheckedText); }
  void SetUncheckedText(const Qel::CUnicodeString& text) override {
    const QString unchecked = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.uncheckedText = unchecked; });
  }
  Qel::CUnicodeString GetExportName() const override { return Qel::CUnicodeString(Read().exportName); }
  // An empty name is allowed: CheckmarkGroupValueText then uses the mark's node name.
  void SetExportName(const Qel::CUnicodeString& name) override {
    const QString exportName = CheckedCheckmarkText(name);
    Edit([&](CCheckmarkData& d) { d.exportName = exportName; });
  }

private:
  CCheckmarkData Read() const { return m_field->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_field->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_field;
};

// Follows a link, then lets only a check mark through. Null covers a missing node, a foreign class
// and any other type, so callers have one case to handle.
CFieldNode* CheckmarkFieldOf(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  return field && field->GetNodeType() == TNT_Checkmark ? field : nullptr;
}

// A checkmark group's value rules and texts as an object; each setter is one change of the group.
class CCheckmarkGroupDataType : public ICheckmarkGroupDataType {
public:
  // Groups use the same record type as single marks but other members of it, such as the counts
  // and the texts for none and several.
  explicit CCheckmarkGroupDataType(CFieldNode* group) : m_group(group) {}
  int GetMinCount() const override { return Read().minCount; }
  void SetMinCount(int count) override {
    // With the least count 0 or 1 and the greatest at least 1, the two setters can be called in
    // any order without the least exceeding the greatest.
    if (count != 0 && count != 1) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.minCount = count; });
  }
  int GetMaxCount() const override { return Read().maxCount; }
  void SetMaxCount(int count) override {
    // There is no upper limit here, and the count is not compared with the number of marks in the
    // group.
    if (count < 1) Qel::GenerateInternalError();
    Edit([&](CCheckmarkData& d) { d.maxCount = count; });
  }
  Qel::CUnicodeString GetEmptyText() const override { return Qel::CUnicodeString(Read().emptyText); }
  void SetEmptyText(const Qel::CUnicodeString& text) override {
    // This text is the group's value when no mark is checked; empty is allowed.
    const QString empty = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.emptyText = empty; });
  }
  Qel::CUnicodeString GetSeveralText() const override { return Qel::CUnicodeString(Read().severalText); }
  void SetSeveralText(const Qel::CUnicodeString& text) override {
    // This text is the group's value as soon as two marks are checked, even if the greatest count
    // permits them.
    const QString several = CheckedCheckmarkText(text);
    Edit([&](CCheckmarkData& d) { d.severalText = several; });
  }
  bool GetTreatErrorsAsWarnings() const override { return Read().warnings; }
  // Only stored here. CheckmarkGroupCountError returns the same codes either way, so it is for the
  // caller to look at the flag.
  void SetTreatErrorsAsWarnings(bool warnings) override {
    Edit([&](CCheckmarkData& d) { d.warnings = warnings; });
  }

private:
  CCheckmarkData Read() const { return m_group->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_group->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_group;
};

// The same steps as CheckmarkFieldOf for the other type; no node passes both.
CFieldNode* CheckmarkGroupOf(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* group = dynamic_cast<CFieldNode*>(node);
  return group && group->GetNodeType() == TNT_CheckmarkGroup ? group : nullptr;
}

// How a check mark or group is read as an object; each setter is one change of the node.
class CCheckmarkReading : public ICheckmarkReading {
public:
  // Serves single marks and groups alike, as both keep these settings in the same record type.
  explicit CCheckmarkReading(CFieldNode* node) : m_node(node) {}
  int GetCheckmarkType() const override { return m_node->GetCheckmarkType(); }
  // The type has its own setter on the node and does not pass through Edit or any check here.
  void SetCheckmarkType(int type) override { m_node->SetCheckmarkType(type); }
  bool GetTypeOption() const override { return Read().typeOption; }
  void SetTypeOption(bool on) override {
    Edit([&](CCheckmarkData& d) { d.typeOption = on; });
  }
  Qel::CPtr<FormLayout::IImageProcessingParams> GetImageProcessingParams() const override {
    return PreprocessingOf(Read());
  }
  void SetImageProcessingParams(FormLayout::IImageProcessingParams* params) override {
    // A null object throws inside the edit, so the record is not written.
    Edit([&](CCheckmarkData& d) { SetPreprocessing(d, params); });
  }

private:
  CCheckmarkData Read() const { return m_node->ReadCheckmarkData(); }
  template <class F>
  void Edit(F&& change) {
    CCheckmarkData data = Read();
    change(data);
    m_node->WriteCheckmarkData(data);
  }
  Qel::CPtr<CFieldNode> m_node;
};

}  // namespace

Qel::CPtr<ICheckmarkReading> GetCheckmarkReading(ITemplateNode* node) {
  // The mark is tried first, then the group. Both attempts start from the node as given, so a link
  // is followed in either case.
  CFieldNode* field = CheckmarkFieldOf(node);
  if (!field) field = CheckmarkGroupOf(node);
  if (!field) return nullptr;
  return Qel::CPtr<ICheckmarkReading>(new CCheckmarkReading(field));
}

// Null for a single mark: its texts come from GetCheckmarkDataType instead.
Qel::CPtr<ICheckmarkGroupDataType> GetCheckmarkGroupDataType(ITemplateNode* node) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) return nullptr;
  return Qel::CPtr<ICheckmarkGroupDataType>(new CCheckmarkGroupDataType(group));
}

// The text of a group's value, given which marks are checked in the order of the group's children.
// With false, true, false the second mark's export name is the answer; with two checked it is the
// text for several, with none the text for empty.
QString CheckmarkGroupValueText(ITemplateNode* node, const std::vector<bool>& checked) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) Qel::GenerateInternalError();
  const CCheckmarkData data = group->ReadCheckmarkData();
  const Qel::CPtr<ITemplateNodes> marks = group->GetChildren();
  int count = 0, only = -1;
  // The index kept is that of the last checked mark. It is used only when the count is 1, where
  // last and only are the same.
  for (int i = 0; i < int(checked.size()); ++i)
    if (checked[size_t(i)]) count++, only = i;
  if (count == 0) return data.emptyText;
  if (count > 1) return data.severalText;
  // A checked entry must have a mark behind it. Entries past the last mark do no harm while they
  // are unchecked.
  if (!marks || only >= marks->GetCount()) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> mark = marks->GetAt(only);
  // A child that is not a check mark has no export name and is named by its node. For a linked
  // child the export name is the linked field's, while the fallback is the child's own name.
  const CFieldNode* field = CheckmarkFieldOf(mark.Get());
  const QString name = field ? field->ReadCheckmarkData().exportName : QString();
  return name.isEmpty() ? mark->GetName().Q() : name;
}

// Returns the message's code, or an empty string when the count is allowed; it throws only for a
// node that is no group. With limits 1 and 1, a count of 0 is too few, 1 is fine and 2 is too
// many.
QString CheckmarkGroupCountError(ITemplateNode* node, int checkedCount) {
  CFieldNode* group = CheckmarkGroupOf(node);
  if (!group) Qel::GenerateInternalError();
  const CCheckmarkData data = group->ReadCheckmarkData();
  if (checkedCount < data.minCount) return QStringLiteral("ERR_EN_CHECKMARKS_TOO_FEW");
  if (checkedCount > data.maxCount) return QStringLiteral("ERR_EN_CHECKMARKS_TOO_MANY");
  return {};
}

Qel::CPtr<ICheckmarkDataType> GetCheckmarkDataType(ITemplateNode* node) {
  CFieldNode* field = CheckmarkFieldOf(node);
  if (!field) return nullptr;
  return Qel::CPtr<ICheckmarkDataType>(new CCheckmarkDataType(field));
}

// The text for one mark's state, by the mark's value form. A node that is not a check mark, null
// included, is not refused: it is treated as a mark with default data.
QString CheckmarkValueText(ITemplateNode* checkmark, bool checked) {
  const CFieldNode* field = CheckmarkFieldOf(checkmark);
  const CCheckmarkData data = field ? field->ReadCheckmarkData() : CCheckmarkData();
  switch (data.valueForm) {
  // These words are fixed values and do not follow the language of the interface. Other words need
  // the form for own texts.
  case CVF_YesNo:
    return checked ? QStringLiteral("Yes") : QStringLiteral("No");
  case CVF_TrueFalse:
    return checked ? QStringLiteral("True") : QStringLiteral("False");
  case CVF_OwnTexts:
    return checked ? data.checkedText : data.uncheckedText;
  // Covers the digits form and any value without a case of its own.
  default:
    return checked ? QStringLiteral("1") : QStringLiteral("0");
  }
}

// Whether a field qualifies is decided by IsReadAsText, the same test ReadFieldRecord makes, so a
// field that has settings here also has a record there.
Qel::CPtr<ITextRecognitionParams> GetTextRecognitionParams(ITemplateNode* node) {
  if (!node) return nullptr;
  if (auto* links = dynamic_cast<ITemplateNodeLinks*>(node))
    if (Qel::CPtr<ITemplateNode> field = links->GetLinkedNode()) node = field.Get();
  auto* field = dynamic_cast<CFieldNode*>(node);
  if (!field || !field->IsReadAsText()) return nullptr;
  return Qel::CPtr<ITextRecognitionParams>(new CFieldTextRecognition(field));
}

// Gives the table side of a block without making a new object. It is null for null, for a block
// that is not a table and for a block of another class.
ITableTemplateBlock* TableTemplateBlock(ITemplateBlock* block) {
  if (!block || block->GetBlockType() != TBT_Table) return nullptr;
  return dynamic_cast<CTemplateBlock*>(block);
}

}  // namespace FormsController
