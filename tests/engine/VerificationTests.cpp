// Verification sessions over documents of a project file: what is handed out, what is told, and what saving keeps.

#include "EngineDataTypes.h"
#include "EngineFieldSettings.h"
#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "EngineVerification.h"
#include "QelMessage.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// Drives verification the way a program does: a session hands out packages, a package group sets,
// a set groups, and a group the objects on which a value is corrected, confirmed, rejected or
// deleted, until Save writes the decisions. The fixture supplies a definition with three text
// fields, Claim stores documents with chosen confidences, and Groups drains a session into
// readable lines. CReadPagesFixture adds page images and character positions, which groups of
// single symbols need. Several tests then close the project and read the file through a second
// workspace object, so that they check what was stored and not what is still in memory.
struct CVerificationFixture : CProjectFixture {
  CVerificationFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // The section the new definition already has is used if there is one; otherwise one is
    // created, so the fields have a place either way.
    auto* section =
        dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
    amount = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
    name = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
    date = section->GetFields()->CreateNode(TNT_Text, "Date")->GetId();
    // Letters and signs go to group verification as well as digits.
    QString all;
    // From 0x21 to 0x7E: the 94 printable ASCII characters without the space.
    for (char16_t c = 0x21; c < 0x7F; ++c) all.append(QChar(c));
    for (int64_t field : {amount, name, date})
      GetTemplateNodeSettings(definition->GetTemplateNodes()->FindById(field).Get())->SetGroupVerificationCharset(all);
  }
  // A recognised document with the readings given (confidence per character).
  Qel::CPtr<IDocument> Claim(IBatch* batch, const QString& documentName,
                             const std::vector<std::tuple<int64_t, QString, std::vector<int>>>& readings,
                             bool recognized = true, bool defined = true) {
    Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(documentName);
    if (defined) document->SetTemplate(definition.Get(), 0, 0);
    for (const auto& [field, text, confidence] : readings) {
      // An empty list is passed on as it is. The tests count on such a value not being uncertain:
      // "Anna" without confidences is not handed out.
      Qel::CArray<int> values;
      for (int c : confidence) values.Add(c);
      document->SetFieldValue(field, text, FVT_Text, true, values);
    }
    // Marked only after the values are stored, as recognition would leave the document. With
    // recognized false the document keeps its definition but counts as not read.
    if (recognized) MarkDocumentsRecognized({document});
    return document;
  }
  // One string per package: groups are joined by " | ", the fields of a group by ", ". It takes
  // everything the session has to give and decides nothing, so the session is used up afterwards.
  static QStringList Groups(IEngineVerificationSession* session) {
    QStringList groups;
    while (Qel::CPtr<IVerificationPackage> package = session->GetNextPackage()) {
      QStringList names;
      while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet())
        while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup()) {
          QStringList fields;
          for (int i = 0; i < group->GetObjectCount(); ++i) fields << group->GetObject(i)->GetFieldName().Q();
          names << group->GetName().Q() + ": " + fields.join(", ");
        }
      groups << names.join(" | ");
    }
    return groups;
  }
  Qel::CPtr<IDocumentTemplate> definition;
  int64_t amount = 0, name = 0, date = 0;
};

TEST(EngineVerification, TheSessionHandsOutUncertainReadingsPerBatchAndTellsWhatCannotBeVerified) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> monday = f.workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IBatch> tuesday = f.workspace->GetBatches()->AddNew("Tuesday");
  f.Claim(monday.Get(), "Uncertain", {{f.amount, "12O", {95, 90, 20}}, {f.name, "Anna", {}}, {f.date, "1 May", {}}});
  // All three characters are at 99, so this document must not appear in any group.
  f.Claim(monday.Get(), "Certain", {{f.amount, "120", {99, 99, 99}}});
  // The threshold is the project's; a space is never uncertain.
  f.Claim(monday.Get(), "Spaces", {{f.name, "A  B", {99, 0, 0, 99}}, {f.date, "3 June", {99, 0, 99, 99, 99, 59}}});
  f.Claim(monday.Get(), "Not read", {}, false);
  f.Claim(monday.Get(), "No definition", {}, true, false);
  // The first letter at 50 is enough to have the field handed out.
  Qel::CPtr<IDocument> other = f.Claim(tuesday.Get(), "Other", {{f.name, "Ben", {50, 99, 99}}});
  Qel::CPtr<IBatch> gone = f.workspace->GetBatches()->AddNew("Gone");
  f.workspace->GetBatches()->DeleteBatch(gone.Get());

  // The whole first batch, and a document of the second one named twice (once through itself, once as a batch
  // item of the same batch).
  Qel::CPtr<IEngineVerificationSession> session =
      monday->CreateVerificationSession({Qel::CPtr<IBatchItem>(monday.Get()), Qel::CPtr<IBatchItem>(other.Get()),
                                         Qel::CPtr<IBatchItem>(other.Get()), Qel::CPtr<IBatchItem>(gone.Get())});
  // Asked for before the first package: what cannot be verified is already known once the session
  // is created.
  std::vector<Qel::CUnicodeString> problems, notes;
  session->GetMessages(problems, notes);
  // A document that should be verified but cannot be is a problem, named by batch and document,
  // and gets one message for the first thing it lacks. An item that no longer exists is only a
  // note.
  EXPECT_EQ(problems,
            (std::vector<Qel::CUnicodeString>{Qel::CMessage("MSG_EN_VERIFY_NOT_RECOGNIZED", "Monday\\Not read"),
                                              Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", "Monday\\No definition")}));
  EXPECT_EQ(notes, (std::vector<Qel::CUnicodeString>{Qel::CMessage("MSG_EN_VERIFY_ITEM_GONE", "Gone")}));
  // One package per batch. In "3 June" the space at 0 does not count, the last letter at 59 does;
  // "A  B" has only its spaces at 0 and stays out. Other was passed twice and is listed once.
  EXPECT_EQ(CVerificationFixture::Groups(session.Get()),
            (QStringList{"Monday\\Uncertain: Amount | Monday\\Spaces: Date", "Tuesday\\Other: Name"}));
  EXPECT_FALSE(session->GetNextPackage());
}

TEST(EngineVerification, SavingKeepsWhatWasDecidedAndVerifiesDocumentsDecidedWhole) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IDocument> whole = f.Claim(
      batch.Get(), "Whole", {{f.amount, "12O", {95, 90, 20}}, {f.name, "Ann", {10, 99, 99}}, {f.date, "x", {5}}});
  Qel::CPtr<IDocument> half = f.Claim(batch.Get(), "Half", {{f.amount, "5", {5}}, {f.name, "Bo", {5, 5}}});
  Qel::CPtr<IEngineVerificationSession> session =
      batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())});
  Qel::CPtr<IVerificationPackage> package = session->GetNextPackage();
  ASSERT_TRUE(package);
  // Each document comes in a group set of its own here, so the first call reaches Whole and the
  // second one Half.
  Qel::CPtr<IVerificationGroup> first = package->GetNextGroupSet()->GetNextGroup();
  Qel::CPtr<IVerificationGroup> second = package->GetNextGroupSet()->GetNextGroup();
  ASSERT_EQ(first->GetObjectCount(), 3);
  // Each object gets a different decision, in the order the fields were created: Amount, Name,
  // Date. Together they settle the whole document, which is what makes it verified.
  first->GetObject(0)->SetText("120");                // corrected
  first->GetObject(1)->SetVerifyState(VS_Confirmed);  // confirmed as read
  first->GetObject(2)->SetVerifyState(VS_Deleted);    // no value
  second->GetObject(0)->SetVerifyState(VS_Rejected);  // stays as read, the document is not verified
  second->GetObject(1)->SetText("Bob");
  package->Save();

  // What another station opening the file reads.
  const Qel::CUnicodeString path = f.workspace->GetPath();
  // Closed and opened through another workspace object, so that nothing the first one holds in
  // memory can answer for the file.
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  Qel::CPtr<IBatchDocuments> documents = reader->GetBatches()->GetAt(0)->GetDocuments();
  Qel::CPtr<IDocument> savedWhole = documents->GetAt(0), savedHalf = documents->GetAt(1);
  EXPECT_TRUE(savedWhole->IsVerified());
  EXPECT_EQ(savedWhole->GetCharsForVerificationCount(), 0);
  EXPECT_EQ(savedWhole->GetFieldValue(f.amount)->GetText().Q(), "120");
  // The corrected character had 20 and counts as certain now; the confirmed "A" of Ann goes from
  // 10 to 100 in the same way, although its text did not change.
  EXPECT_EQ(savedWhole->GetFieldValue(f.amount)->GetCharConfidence(2), 100);
  EXPECT_EQ(savedWhole->GetFieldValue(f.name)->GetText().Q(), "Ann");
  EXPECT_EQ(savedWhole->GetFieldValue(f.name)->GetCharConfidence(0), 100);
  EXPECT_FALSE(savedWhole->GetFieldValue(f.date)) << "a deleted value keeps no row";
  EXPECT_FALSE(savedHalf->IsVerified());
  // Rejecting leaves text and confidence alone, so the value is still uncertain and keeps the
  // document open, while the correction beside it is stored all the same.
  EXPECT_EQ(savedHalf->GetFieldValue(f.amount)->GetCharConfidence(0), 5);
  EXPECT_EQ(savedHalf->GetFieldValue(f.name)->GetText().Q(), "Bob");
  // Verified documents are not handed out again; the half-done one is, with what is still uncertain.
  Qel::CPtr<IBatch> again = reader->GetBatches()->GetAt(0);
  // Name was settled as "Bob", so of Half only the rejected Amount comes back.
  EXPECT_EQ(CVerificationFixture::Groups(again->CreateVerificationSession({Qel::CPtr<IBatchItem>(again.Get())}).Get()),
            QStringList{"Monday\\Half: Amount"});
  reader->CloseProject();
}

// Values their data type refuses, read with every character certain, as a degraded form gives them: a date that is
// none, a customer not on the list, an amount that is no number. Confirmed unchanged they stay errors and their
// document stays in verification; confirmed as they stand on purpose, the document leaves it with its errors, which
// the document owns up to; a correction makes a value valid.
TEST(EngineVerification, AValueItsDataTypeRefusesStaysAnErrorAndLeavesOnlyWhenConfirmedAsItStands) {
  CVerificationFixture f;
  const auto field = [&](int64_t id) { return f.definition->GetTemplateNodes()->FindById(id); };
  field(f.date)->SetDataType(FVT_Date);
  // Only dates with a four-digit year and dashes are accepted. The reading below has 93 where a
  // month or a day would stand, and signs after the date.
  TDateTimeFormat ymd;
  ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  ymd.order = 2;
  ymd.dateSeparator = u'-';
  field(f.date)->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
  field(f.name)->GetDataTypeParams()->GetTextValueDef()->SetAllowedValues({"Hansen AS", "Miller GmbH"});
  field(f.amount)->SetDataType(FVT_Number);
  for (int64_t id : {f.amount, f.name, f.date}) field(id)->SetRecognitionLanguages({0x0409});
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  // One confidence of 99 per character, 13 for the date and 11 for each of the others, so only the
  // data types can cause these values to be handed out.
  Qel::CPtr<IDocument> invoice = f.Claim(batch.Get(), "Degraded",
                                         {{f.date, "2024-93-12 *.", std::vector<int>(13, 99)},
                                          {f.name, "Hansen AS\u2019.", std::vector<int>(11, 99)},
                                          {f.amount, "2048.06 - 8", std::vector<int>(11, 99)}});
  // A new session over the whole batch at each call. The second call finds the document only
  // because the first round left it unverified.
  const auto session = [&] { return batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())}); };
  // Without a group set it returns an empty pointer, so the caller's ASSERT_TRUE reports it before
  // anything is called on it.
  const auto fieldGroup = [](IVerificationPackage* package) {
    Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet();
    if (!set) return Qel::CPtr<IVerificationGroup>();
    return set->GetNextGroup();
  };
  // Looks the object up by field name, so the test does not depend on the order in the group. A
  // missing field is reported as a failure and gives null; null also comes back for an object that
  // is not a field's.
  const auto object = [](IVerificationGroup* group, const char* name) -> IContextVerificationObject* {
    for (int i = 0; i < group->GetObjectCount(); ++i)
      if (group->GetObject(i)->GetFieldName().Q() == name)
        return dynamic_cast<IContextVerificationObject*>(group->GetObject(i));
    ADD_FAILURE() << name;
    return nullptr;
  };

  // Handed out although no character is uncertain; confirmed unchanged, nothing of it becomes valid.
  Qel::CPtr<IEngineVerificationSession> first = session();
  Qel::CPtr<IVerificationPackage> package = first->GetNextPackage();
  ASSERT_TRUE(package);
  Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet();
  ASSERT_TRUE(set);
  Qel::CPtr<IVerificationGroup> group = set->GetNextGroup();
  ASSERT_TRUE(group);
  ASSERT_EQ(group->GetObjectCount(), 3);
  EXPECT_LT(first->GetProgress(), 100) << "the only document is being verified, not done";
  for (const char* name : {"Date", "Name", "Amount"}) {
    IContextVerificationObject* value = object(group.Get(), name);
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->GetFormatErrors().empty()) << name;
    value->SetVerifyState(VS_Confirmed);
  }
  // Completing the set moves the progress to 100 before anything is saved: progress counts what
  // has been gone through, not what is stored.
  set->Complete();
  EXPECT_EQ(first->GetProgress(), 100);
  package->Save();
  EXPECT_FALSE(invoice->IsVerified()) << "confirmed unchanged, the errors keep the document in verification";
  EXPECT_GT(invoice->GetCharsForVerificationCount(), 0);
  EXPECT_TRUE(invoice->HasFormatErrors());
  // The values are still marked uncertain although each character was read at 99: an error of the
  // data type keeps a value in verification just as a low confidence does.
  for (int64_t id : {f.date, f.name, f.amount}) {
    EXPECT_FALSE(invoice->GetFieldValue(id)->IsValid()) << id;
    EXPECT_TRUE(invoice->GetFieldValue(id)->IsUncertain()) << id;
  }
  // The session, its package, set and group are all let go before the same document is asked for
  // again.
  first = nullptr;
  package = nullptr;
  set = nullptr;
  group = nullptr;

  // Offered again: the amount is corrected, the date and the customer are confirmed as they stand on purpose.
  Qel::CPtr<IEngineVerificationSession> second = session();
  package = second->GetNextPackage();
  ASSERT_TRUE(package);
  group = fieldGroup(package.Get());
  ASSERT_TRUE(group);
  ASSERT_EQ(group->GetObjectCount(), 3);
  // The new text is checked against the data type at once, so the errors are gone before Save.
  object(group.Get(), "Amount")->SetText("2048.06");
  EXPECT_TRUE(object(group.Get(), "Amount")->GetFormatErrors().empty());
  // Unlike the state VS_Confirmed of the first round, this accepts the value together with its
  // errors, and that is what lets the document leave verification.
  object(group.Get(), "Date")->ConfirmWithFormatErrors();
  object(group.Get(), "Name")->ConfirmWithFormatErrors();
  EXPECT_TRUE(object(group.Get(), "Date")->IsFormatErrorConfirmed());
  package->Save();
  second = nullptr;
  package = nullptr;
  group = nullptr;

  // What another opening of the file reads.
  const Qel::CUnicodeString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  Qel::CPtr<IDocument> saved = reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_TRUE(saved->IsVerified());
  EXPECT_EQ(saved->GetCharsForVerificationCount(), 0);
  EXPECT_TRUE(saved->HasFormatErrors()) << "the errors confirmed stay errors";
  EXPECT_TRUE(saved->GetFieldValue(f.amount)->IsValid());
  // Valid and uncertain are separate answers: the date confirmed on purpose stays invalid but is
  // no longer uncertain, and so the document counts as verified.
  EXPECT_FALSE(saved->GetFieldValue(f.date)->IsValid());
  EXPECT_FALSE(saved->GetFieldValue(f.name)->IsValid());
  EXPECT_FALSE(saved->GetFieldValue(f.date)->IsUncertain());
  reader->CloseProject();
}

TEST(EngineVerification, ASaveThatFailsKeepsNothingOfThePackage) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  f.Claim(batch.Get(), "First", {{f.amount, "12O", {95, 90, 20}}});
  Qel::CPtr<IDocument> second = f.Claim(batch.Get(), "Second", {{f.amount, "5", {5}}});
  // The session covers the batch, so both documents come in one package and are saved together.
  Qel::CPtr<IEngineVerificationSession> session =
      batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())});
  Qel::CPtr<IVerificationPackage> package = session->GetNextPackage();
  // Each group here has a single uncertain Amount, so setting object 0 to "1" decides the whole
  // package.
  while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet())
    while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup()) group->GetObject(0)->SetText("1");
  const Qel::CUnicodeString path = f.workspace->GetPath();
  {
    // Another program deletes the second document from the file meanwhile.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "verification-other-writer");
    other.setDatabaseName(path.Q());
    ASSERT_TRUE(other.open());
    QSqlQuery q(other);
    // The values go before the document they belong to, so that no row is left pointing at a
    // missing document.
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM qv_field_values WHERE document_id = %1").arg(second->GetId())));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM qv_documents WHERE id = %1").arg(second->GetId())));
    q.finish();
    other.close();
  }
  // The block above has ended the query and the handle, as Qt requires before the connection's
  // name is removed.
  QSqlDatabase::removeDatabase("verification-other-writer");
  try {
    package->Save();
    ADD_FAILURE() << "saved over a deleted document";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_OBJECT_DELETED"));
  }
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  // First still exists and could have been stored alone, yet it must read "12O" and not "1": a
  // package is written whole or not at all.
  Qel::CPtr<IDocument> first = reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_FALSE(first->IsVerified());
  EXPECT_EQ(first->GetFieldValue(f.amount)->GetText().Q(), "12O");
  reader->CloseProject();
}

// A page of its own for each document, with readings whose characters lie on it: what recognition stores.
struct CReadPagesFixture : CVerificationFixture {
  CReadPagesFixture() { batch = workspace->GetBatches()->AddNew("Monday"); }
  Qel::CPtr<IDocument> ReadDocument(const QString& documentName, int seed,
                                    const std::vector<std::tuple<int64_t, QString, std::vector<int>>>& readings) {
    Qel::CArray<Qel::CPtr<IPage>> pages;
    // The image is kept in the order of the calls, so PageImage(0) is the page of the first
    // document read. The tests compare its pixels with what verification shows.
    pages_.push_back(EngineTest::MakeImage(240, 120, seed));
    batch->AddImageFiles({EngineTest::WriteImage(folder, documentName + ".png", pages_.back())}, &pages, nullptr,
                         nullptr, 0);
    // One image file gives one page, and the document to fill is the one that page was put into.
    // It is renamed because captions show the document's name.
    Qel::CPtr<IDocument> document = pages[0]->GetDocument();
    document->SetName(documentName);
    document->SetTemplate(definition.Get(), 0, 0);
    std::vector<CFieldReading> fields;
    int line = 0;
    for (const auto& [field, text, confidence] : readings) {
      CFieldReading reading{field, text, FVT_Text, true, confidence, {}, {}, {}, {}};
      // Character i of reading number n is a box of 10 by 16 at x = 10 + 12i, y = 10 + 30n, with a
      // gap of 2 between neighbours. The third character of the first reading thus starts at (34,
      // 10).
      for (int i = 0; i < text.size(); ++i) reading.rects.push_back(QRect(10 + 12 * i, 10 + 30 * line, 10, 16));
      fields.push_back(std::move(reading));
      ++line;
    }
    // The readings and their positions are stored first, and the document is marked recognized
    // after that, as in Claim.
    StorePageReading(pages[0].Get(), fields, 60);
    MarkDocumentsRecognized({document});
    return document;
  }
  QImage PageImage(int index) const { return pages_[size_t(index)]; }
  Qel::CPtr<IBatch> batch;
  std::vector<QImage> pages_;
};

TEST(EngineVerification, CharactersReadAsOneSymbolAreOneGroupAndWhatTheyLeaveUncertainGoesToTheFields) {
  CReadPagesFixture f;
  Qel::CPtr<IDocument> first =
      f.ReadDocument("First", 1, {{f.amount, "12O", {95, 90, 20}}, {f.name, "Ann", {10, 99, 99}}});
  Qel::CPtr<IDocument> second = f.ReadDocument("Second", 2, {{f.amount, "O5", {30, 99}}, {f.date, "1", {99}}});
  Qel::CPtr<IEngineVerificationSession> data = f.batch->CreateVerificationData({first, second});
  // The flags are set before the first package is asked for, since they decide which sets it
  // holds: characters, then fields.
  data->GetOptions()->SetFlags(VF_Characters | VF_Fields);
  Qel::CPtr<IVerificationPackage> package = data->GetNextPackage();
  ASSERT_TRUE(package);
  EXPECT_EQ(data->GetProgress(), 0);
  // The stack belongs to the caller and is given to the package before any correction, so that the
  // first correction is already recorded on it.
  Qel::CPtr<IUndoStack> undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  package->SetUndoStack(undo.Get());

  // The characters first, one group per symbol, in the order of the symbols.
  Qel::CPtr<IVerificationGroupSet> characters = package->GetNextGroupSet();
  ASSERT_TRUE(characters);
  // Below the threshold are the "A" at 10 and the letter "O" at 20 and at 30; the other characters
  // have 90 or more. That makes two groups, A before O, with the O of both documents in one group.
  Qel::CPtr<IVerificationGroup> a = characters->GetNextGroup(), o = characters->GetNextGroup();
  ASSERT_TRUE(a && o);
  EXPECT_FALSE(characters->GetNextGroup());
  auto* groupA = dynamic_cast<IGroupVerificationGroup*>(a.Get());
  auto* groupO = dynamic_cast<IGroupVerificationGroup*>(o.Get());
  ASSERT_TRUE(groupA && groupO) << "character groups";
  EXPECT_EQ(groupA->GetCharacter(), u'A');
  EXPECT_EQ(o->GetCaption().Q(), "O");
  ASSERT_EQ(a->GetObjectCount(), 1);
  ASSERT_EQ(o->GetObjectCount(), 2);

  // Each character shows as the part of its own page around it.
  auto* oOfFirst = dynamic_cast<IGroupVerificationObject*>(o->GetObject(0));
  auto* oOfSecond = dynamic_cast<IGroupVerificationObject*>(o->GetObject(1));
  ASSERT_TRUE(oOfFirst && oOfSecond);
  EXPECT_EQ(oOfFirst->GetDocument().Get(), first.Get());
  EXPECT_EQ(oOfFirst->GetPage().Get(), first->GetPages()->GetAt(0).Get());
  EXPECT_EQ(oOfFirst->GetFieldName().Q(), "Amount");
  EXPECT_EQ(QStringList(
                {oOfFirst->GetDocumentText1().Q(), oOfFirst->GetDocumentText2().Q(), oOfFirst->GetDocumentText3().Q()}),
            QStringList({"Monday", "First", "Amount"}));
  // The third character of "12O": x = 10 + 12 * 2 = 34. The field spans from 10 to 44, hence a
  // region 34 wide, and within that region the character starts at (24, 0).
  const QRect read(10 + 12 * 2, 10, 10, 16);
  EXPECT_EQ(oOfFirst->GetRegionRect().Q(), QRect(10, 10, 34, 16)) << "the field as read on the page";
  EXPECT_EQ(oOfFirst->GetCharRect().Q(), read.translated(-10, -10));
  const QImage symbol = oOfFirst->GetSymbolImage();
  const QRect inSymbol = oOfFirst->GetSymbolRect().Q();
  ASSERT_FALSE(symbol.isNull());
  EXPECT_TRUE(symbol.rect().contains(inSymbol));
  EXPECT_GT(symbol.width(), inSymbol.width()) << "with a margin of its neighbours";
  // The pixels at the symbol's place must be those of the page at the place where it was read. The
  // page is converted first, because images in different formats would not compare equal.
  EXPECT_EQ(symbol.copy(inSymbol), f.PageImage(0).convertToFormat(symbol.format()).copy(read));
  EXPECT_EQ(oOfFirst->GetSymbolRectAtScale(2).Q(), QRect(inSymbol.topLeft() * 2, inSymbol.size() * 2));
  // Two characters make a region of 12 + 10 = 22 pixels. It is cut from the second document's
  // page, so a mix-up of pages would show.
  EXPECT_EQ(oOfSecond->GetImageBitmap(), f.PageImage(1).convertToFormat(symbol.format()).copy(QRect(10, 10, 22, 16)));

  // A correction is a step of the package's undo stack; the states are the program's to undo.
  oOfFirst->SetCharacter(u'0');
  EXPECT_EQ(oOfFirst->GetVerifyState(), VS_Corrected);
  // The digit replaces the letter inside the field's text at once: "12O" becomes "120".
  EXPECT_EQ(oOfFirst->GetText().Q(), "120");
  ASSERT_TRUE(undo->CanUndo());
  // The undo takes back the character together with the state the correction had set, so the
  // object is undecided again.
  undo->Undo();
  EXPECT_EQ(oOfFirst->GetCharacter(), u'O');
  EXPECT_EQ(oOfFirst->GetVerifyState(), VS_Initial);
  undo->Redo();
  EXPECT_EQ(oOfFirst->GetCharacter(), u'0');
  // From here on each object is decided in its own way: the O of First corrected, the O of Second
  // rejected, the A confirmed.
  oOfSecond->SetVerifyState(VS_Rejected);
  a->GetObject(0)->SetVerifyState(VS_Confirmed);
  // Ends the pass over the characters. What was decided in it determines which fields the next set
  // still has to show.
  characters->Complete();

  // The first document has nothing uncertain left; the second one's rejected character makes its field shown.
  Qel::CPtr<IVerificationGroupSet> fields = package->GetNextGroupSet();
  ASSERT_TRUE(fields);
  Qel::CPtr<IVerificationGroup> group = fields->GetNextGroup();
  ASSERT_TRUE(group);
  EXPECT_FALSE(dynamic_cast<IGroupVerificationGroup*>(group.Get()));
  EXPECT_EQ(group->GetCaption().Q(), "Monday\\Second");
  ASSERT_EQ(group->GetObjectCount(), 1);
  auto* amount = dynamic_cast<IContextVerificationObject*>(group->GetObject(0));
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->GetText().Q(), "O5");
  ASSERT_TRUE(amount->GetDocumentNode());
  EXPECT_EQ(amount->GetDocumentNode()->GetTemplateNode()->GetId(), f.amount);
  // The region is again relative to the page, not to a cut-out: the same 22 by 16 box the
  // character object was taken from.
  EXPECT_EQ(amount->GetRegionRect().Q(), QRect(10, 10, 22, 16));
  // One of two documents is done, which gives 50.
  EXPECT_EQ(data->GetProgress(), 50) << "the second document is shown, not done";
  amount->SetText("05");
  // Asking for the next set closes the one being shown: no Complete was called on the fields, yet
  // the progress goes from 50 to 100.
  EXPECT_FALSE(package->GetNextGroupSet());
  EXPECT_EQ(data->GetProgress(), 100);
  EXPECT_TRUE(package->HasUnsavedChanges());
  package->Save();
  EXPECT_FALSE(package->HasUnsavedChanges()) << "nothing left to write";

  // What another station opening the file reads.
  const Qel::CUnicodeString path = f.workspace->GetPath();
  // The session and the package are let go before the project they work on is closed. Save has
  // already written the decisions, so letting go has nothing more to store.
  data = nullptr;
  package = nullptr;
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  Qel::CPtr<IBatchDocuments> documents = reader->GetBatches()->GetAt(0)->GetDocuments();
  Qel::CPtr<IDocument> savedFirst = documents->GetAt(0), savedSecond = documents->GetAt(1);
  EXPECT_TRUE(savedFirst->IsVerified());
  EXPECT_TRUE(savedSecond->IsVerified());
  EXPECT_EQ(savedFirst->GetCharsForVerificationCount(), 0);
  Qel::CPtr<IFieldValue> firstAmount = savedFirst->GetFieldValue(f.amount);
  EXPECT_EQ(firstAmount->GetText().Q(), "120");
  EXPECT_EQ(firstAmount->GetCharConfidence(2), 100);
  EXPECT_FALSE(firstAmount->IsUncertain());
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  // Index 2 is the character that was corrected from "O" to "0"; its box must still be the one
  // recognition stored.
  firstAmount->GetTextObject()->GetCharParams(2, params.Get());
  EXPECT_EQ(params->GetRect().Q(), read) << "a corrected character keeps where it was read";
  EXPECT_EQ(savedFirst->GetFieldValue(f.name)->GetText().Q(), "Ann");
  EXPECT_FALSE(savedFirst->GetFieldValue(f.name)->IsUncertain());
  EXPECT_EQ(savedSecond->GetFieldValue(f.amount)->GetText().Q(), "05");
  reader->CloseProject();
}

TEST(EngineVerification, ExcludedSymbolsAndWordsNotSureOfFollowTheOptions) {
  CReadPagesFixture f;
  Qel::CPtr<IDocument> document = f.ReadDocument("Only", 1, {{f.amount, "1-7", {99, 10, 20}}});
  // The word was not sure, its first character was.
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  params->SetFlags(CF_Suspicious);
  // The first child of the root is the section; the fields lie one level below it.
  Qel::CPtr<IDocumentNodes> fields = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
  ASSERT_EQ(fields->GetAt(0)->GetName().Q(), "Amount");
  fields->GetAt(0)->GetValue()->GetTextObject()->SetCharParams(0, 1, params.Get(), CF_Suspicious);
  // Returns the symbols handed out as one string, empty if there is no package. Nothing is decided
  // in it, so a second call with other flags meets the same document unchanged.
  const auto symbols = [&](int flags) {
    Qel::CPtr<IEngineVerificationSession> data = f.batch->CreateVerificationData({document});
    data->GetOptions()->SetFlags(flags);
    data->GetOptions()->SetExcludedSymbols("-");
    QString read;
    Qel::CPtr<IVerificationPackage> package = data->GetNextPackage();
    if (!package) return read;
    Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet();
    while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup()) read += group->GetName().Q();
    return read;
  };
  // Of "1-7" the dash at 10 is uncertain but excluded, and the "1" at 99 is certain, which leaves
  // the "7" at 20.
  EXPECT_EQ(symbols(VF_Characters), "7");
  // With the extra flag the "1" is offered too, because it is marked suspicious despite its 99.
  // The dash stays excluded.
  EXPECT_EQ(symbols(VF_Characters | VF_ExtraSymbols), "17");
}

// The engine's own connection to the file, made read-only under it, as a file whose permissions were taken away.
void SetVerificationFileReadOnly(const QString& path, bool readOnly) {
  int found = 0;
  for (const QString& name : QSqlDatabase::connectionNames()) {
    // The second argument keeps Qt from opening a closed connection merely by looking at it.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen() || !db.databaseName().contains(QFileInfo(path).fileName())) continue;
    // A connection opened read-only could not write anyway, so it is neither switched nor counted.
    if (db.connectOptions().contains("QSQLITE_OPEN_READONLY")) continue;
    QSqlQuery q(db);
    // With query_only set, SQLite refuses changes on this connection while reading goes on. The
    // setting belongs to the connection, so it has to be made on the engine's own one.
    ASSERT_TRUE(q.exec(readOnly ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    ++found;
  }
  // Exactly one must be found: with none the file would have stayed writable, and with more it
  // would be unclear which one the engine saves through.
  ASSERT_EQ(found, 1) << "the engine's connection to " << path.toStdString();
}

TEST(EngineVerification, ASaveOnAReadOnlyFileKeepsThePackageAndTellsAndTheReleaseSavesItOnce) {
  CReadPagesFixture f;
  Qel::CPtr<IDocument> document = f.ReadDocument("Only", 1, {{f.amount, "12O", {95, 90, 20}}});
  const QString path = f.workspace->GetPath().Q();
  Qel::CPtr<IEngineVerificationSession> data = f.batch->CreateVerificationData({document});
  data->GetOptions()->SetFlags(VF_Characters | VF_Fields);
  Qel::CPtr<IVerificationPackage> package = data->GetNextPackage();
  Qel::CPtr<IVerificationGroupSet> characters = package->GetNextGroupSet();
  // The uncertain "O" is the only character of the only group, so correcting it settles the
  // document.
  dynamic_cast<IGroupVerificationObject*>(characters->GetNextGroup()->GetObject(0))->SetCharacter(u'0');
  characters->Complete();
  EXPECT_FALSE(package->GetNextGroupSet()) << "nothing uncertain is left for the fields";

  SetVerificationFileReadOnly(path, true);
  // The text of the error is kept, because the session's message has to give the same reason.
  Qel::CUnicodeString why;
  try {
    package->Save();
    ADD_FAILURE() << "saved into a read-only file";
  } catch (const Qel::CError& e) {
    why = e.GetMessageText();
  }
  EXPECT_TRUE(package->HasUnsavedChanges()) << "the decisions are kept";
  // The second attempt, now through the session, fails as well. The decisions are still waiting,
  // and the two failures together leave a single message.
  EXPECT_THROW(data->SaveResults(), Qel::CError);
  std::vector<Qel::CUnicodeString> problems, notes;
  data->GetMessages(problems, notes);
  EXPECT_EQ(problems, std::vector<Qel::CUnicodeString>{Qel::CMessage("MSG_EN_VERIFY_SAVE_FAILED", "Monday", why)})
      << "told once";
  // The document as the program sees it is untouched too: neither the state nor the text runs
  // ahead of the file.
  EXPECT_FALSE(document->IsVerified());
  EXPECT_EQ(document->GetFieldValue(f.amount)->GetText().Q(), "12O");

  // Writable again: letting the data go saves the package.
  SetVerificationFileReadOnly(path, false);
  package = nullptr;
  characters = nullptr;
  // The last hold on the session and its package goes here, and the waiting decisions are written
  // without another call to Save. Anyone who holds one of these pointers longer also delays that
  // write.
  data = nullptr;
  EXPECT_TRUE(document->IsVerified());
  EXPECT_EQ(document->GetFieldValue(f.amount)->GetText().Q(), "120");

  // Once stored, nothing is written again: a later change by another writer stays.
  Qel::CPtr<IEngineVerificationSession> again = f.batch->CreateVerificationData({document});
  EXPECT_FALSE(again->GetNextPackage()) << "a verified document is not handed out";
  Qel::CPtr<IDocument> other = f.ReadDocument("Other", 2, {{f.amount, "7", {10}}});
  Qel::CPtr<IEngineVerificationSession> third = f.batch->CreateVerificationData({other});
  Qel::CPtr<IVerificationPackage> otherPackage = third->GetNextPackage();
  otherPackage->GetNextGroupSet()->GetNextGroup()->GetObject(0)->SetVerifyState(VS_Confirmed);
  // Stores the confirmed "7", after which the package has nothing left to write.
  third->SaveResults();
  // A newer value written past the session. If letting go of the package saved once more, it would
  // put the "7" back over this "8".
  other->SetFieldValue(f.amount, "8", FVT_Text, true, {});
  otherPackage = nullptr;
  third = nullptr;
  EXPECT_EQ(other->GetFieldValue(f.amount)->GetText().Q(), "8");
}

}  // namespace

TEST(EngineVerification, AFieldNotVerifiedIsNeverHandedOutAndLeavesItsDocumentDone) {
  CVerificationFixture f;
  Qel::CPtr<ITemplateNode> amount = f.definition->GetTemplateNodes()->FindById(f.amount);
  // The switch belongs to the field in the definition, so it holds for each document read with it,
  // whatever the confidences are.
  GetTemplateNodeSettings(amount.Get())->SetVerify(false);
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  // Both fields have an uncertain character, so only the switch can keep Amount out of the list.
  f.Claim(batch.Get(), "Both", {{f.amount, "12O", {95, 90, 20}}, {f.name, "Ann", {10, 99, 99}}});
  EXPECT_EQ(CVerificationFixture::Groups(batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())}).Get()),
            QStringList{"Monday\\Both: Name"});
  Qel::CPtr<IBatch> tuesday = f.workspace->GetBatches()->AddNew("Tuesday");
  Qel::CPtr<IDocument> amountOnly = f.Claim(tuesday.Get(), "Amount only", {{f.amount, "7", {5}}});
  // Nothing is handed out, but running the session has an effect all the same: it leaves the
  // document verified, since no value of it is waiting for a decision.
  EXPECT_TRUE(
      CVerificationFixture::Groups(tuesday->CreateVerificationSession({Qel::CPtr<IBatchItem>(tuesday.Get())}).Get())
          .isEmpty());
  EXPECT_TRUE(amountOnly->IsVerified()) << "nothing of it is verified, so it is done";
  // Switched on again, the field is handed out.
  GetTemplateNodeSettings(amount.Get())->SetVerify(true);
  // Only this document is passed to the session, not the batch, so "Both", which is still
  // unverified in the same batch, does not appear.
  Qel::CPtr<IDocument> later = f.Claim(batch.Get(), "Later", {{f.amount, "8", {5}}});
  EXPECT_EQ(CVerificationFixture::Groups(batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(later.Get())}).Get()),
            QStringList{"Monday\\Later: Amount"});
}

}  // namespace QV_FILE_NS
