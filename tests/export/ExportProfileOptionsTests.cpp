// Export options of every kind with what they carry (redacted fields, field mappings, the export target in their
// property bag), the export target's archive and derivation, and the check of file-name templates with its
// messages.

#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "TestSupport.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project with a definition of two fields in its section and one inside a group.
struct CNamingProject {
  // The engine and export classes are registered before the workspace is created by its class
  // name. The definition ends up as one section, Front, holding Number, Total and the group Payer,
  // and Payer holds Name.
  CNamingProject() {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Naming", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const auto section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
    number = section->GetChildNodes()->CreateNode(TNT_Text, "Number");
    total = section->GetChildNodes()->CreateNode(TNT_Number, "Total");
    const auto group = section->GetChildNodes()->CreateNode(TNT_Group, "Payer");
    payerName = group->GetChildNodes()->CreateNode(TNT_Text, "Name");
  }
  // The nodes and the definition are released before the project closes, so the fixture holds none
  // of the project's objects when CloseProject runs. The workspace is needed for that call and
  // goes last, as a member.
  ~CNamingProject() {
    number = total = payerName = nullptr;
    definition = nullptr;
    workspace->CloseProject();
  }
  // The fields are collected anew on each call. A test that deletes nodes later keeps working with
  // the array it took before.
  Export::CTemplateNodeArray Eligible() const { return Export::CollectIndexFields({definition}); }
  // Options store fields as persistent references, not as nodes. This gives the reference of a
  // live node, and ResolveIn on a definition leads back to the node.
  Qel::CPtr<IPersistentReference> Reference(const Qel::CPtr<ITemplateNode>& node) const {
    return Qel::QueryInterface<IPersistentObject>(node)->GetReference();
  }
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> number, total, payerName;
};

QByteArray Archived(Qel::IObject& object) {
  Qel::CMemoryFile file;
  {
    // The archive has its own scope so that it is closed and destroyed before the bytes of the
    // file are taken. Reading them earlier could miss what the archive had not yet written out.
    Qel::CArchive archive(&file, Qel::CArchive::store);
    object.Serialize(archive);
    archive.Close();
  }
  return file.GetData();
}

// The same Serialize call reads or writes depending on the mode of the archive. Nothing is caught
// here, so an exception thrown while reading reaches the caller, which the tests with damaged
// bytes rely on.
void LoadInto(Qel::IObject& object, const QByteArray& bytes) {
  Qel::CMemoryFile file(bytes);
  Qel::CArchive archive(&file, Qel::CArchive::load);
  object.Serialize(archive);
}

}  // namespace

TEST(FileNameTemplateCheck, EveryFaultHasItsMessageAndEveryFileStaysInsideTheFolder) {
  CNamingProject p;
  const auto eligible = p.Eligible();
  // The group is no field an index tag can name; its field is.
  ASSERT_EQ(eligible.size(), 3u);
  // The key names the expected message and is empty for an accepted template. A nullptr parameter
  // means that the problem must carry a null string, which Qt tells apart from an empty one: the
  // unnamed field in "<Index:Number;;Total>" is reported with an empty but non-null parameter.
  struct CCase {
    const char* text;
    bool subfolders;
    bool webService;
    const char* key;
    const char* parameter;
  };
  // Several rows are pairs that differ in one flag. "..\\..\\x" is refused for leaving the folder
  // where subfolders are allowed, and for having subfolders at all where they are not; "R&D" is
  // refused only for the web service. Blanks around ".." do not hide it, while dots inside a name,
  // as in "a..b\\.x", are allowed.
  const CCase cases[] = {
      {"<Batch>\\<Source file>", true, false, "", nullptr},
      {"  Invoice_<Barcode>  ", false, false, "", nullptr},
      {"<Index:Number;Name>_<Time>", false, false, "", nullptr},
      {"<Registration parameter>", false, false, "", nullptr},
      {"<Registration parameter:Branch>", false, false, "", nullptr},
      {"   ", true, false, "MSG_SH_FILE_PREFIX_EMPTY", nullptr},
      {"Invoice <Batch", true, false, "MSG_SH_MISSING_RIGHT_BROKEN_BRACKET", nullptr},
      {"<Batch><Nothing>", true, false, "MSG_SH_UNKNOWN_TAG", "<Nothing>"},
      {"<Ba<tch>", true, false, "MSG_SH_UNKNOWN_TAG", "<Ba<tch>"},
      {"<Import subfolder>\\x", false, false, "MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", nullptr},
      // The "\" of literal text comes after every tag: an unknown tag later on is told first.
      {"a\\b<Nothing>", false, false, "MSG_SH_UNKNOWN_TAG", "<Nothing>"},
      {"a\\b", false, false, "MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", nullptr},
      {"<Index:Number;Missing>", true, false, "MSG_SH_UNKNOWN_INDEX_FIELD", "Missing"},
      {"<Index:Number;;Total>", true, false, "MSG_SH_UNKNOWN_INDEX_FIELD", ""},
      {"<Index:Payer>", true, false, "MSG_SH_UNKNOWN_INDEX_FIELD", "Payer"},
      {"<Index>", true, false, "MSG_SH_TAG_DOES_NOT_CONTAIN_INDEX_FIELDS", nullptr},
      {"<Index:>", true, false, "MSG_SH_TAG_DOES_NOT_CONTAIN_INDEX_FIELDS", nullptr},
      {"<Registration parameter:>", true, false, "MSG_SH_REGISTRATION_PARAMETER_NAME_IS_EMPTY", nullptr},
      {"a>b", true, false, "MSG_SH_FILE_PREFIX_INVALID", "/ * ? \" < > | :"},
      {"a:b", true, false, "MSG_SH_FILE_PREFIX_INVALID", "/ * ? \" < > | :"},
      {"R&D", true, false, "", nullptr},
      {"R&D", true, true, "MSG_SH_FILE_PREFIX_INVALID", "/ * ? \" < > | : &"},
      // Nothing climbs out of the export folder or starts at the root.
      {"..\\..\\x", true, false, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
      {"..\\..\\x", false, false, "MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", nullptr},
      {"<Batch>\\ .. \\x", true, false, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
      {"\\etc\\x", true, false, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
      // "/" typed between levels is the stored "\\": a name from the root is refused as one, and folders where none
      // may be.
      {"/etc/x", true, false, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
      {"a/b", false, false, "MSG_SH_TEMPLATE_CANNOT_CONTAIN_SUBFOLDERS", nullptr},
      {"<Batch>/<Source file>", true, false, "", nullptr},
      {"<Batch>/../x", true, false, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
      {"a..b\\.x", true, false, "", nullptr},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Export::CFileNameProblem problem =
        Export::CheckFileNameTemplate(c.text, c.subfolders, c.webService, eligible);
    EXPECT_EQ(problem.key.toStdString(), c.key);
    // The null check comes apart from the comparison because toStdString gives the same result for
    // a null and an empty QString.
    if (c.parameter) {
      EXPECT_FALSE(problem.parameter.isNull());
      EXPECT_EQ(problem.parameter.toStdString(), c.parameter);
      // The message the user reads names what is wrong.
      EXPECT_TRUE(problem.Text().contains(c.parameter)) << problem.Text().toStdString();
    } else {
      EXPECT_TRUE(problem.parameter.isNull());
    }
    // A problem without a parameter must still have a text to show.
    if (!problem.IsEmpty()) {
      EXPECT_FALSE(problem.Text().isEmpty());
    }
  }
}

TEST(FileNameTemplateCheck, IndexTagsResolveBuildAndExpandByTheirFields) {
  CNamingProject p;
  const auto eligible = p.Eligible();
  // The tag keeps the order of the fields it is given, not that of the definition, where Number
  // comes before Total.
  EXPECT_EQ(Export::BuildIndexTag({p.total, p.number}), "<Index:Total;Number>");
  EXPECT_EQ(Export::BuildIndexTag({}), "<Index:>");
  // The empty name between two semicolons is kept as an entry of its own, so the template check
  // can report it instead of passing over it.
  EXPECT_EQ(Export::SplitIndexTag("<Index:a;;b>"), QStringList({"a", "", "b"}));
  EXPECT_TRUE(Export::SplitIndexTag("<Index>").isEmpty());
  EXPECT_EQ(Export::GetRegistrationParameterName("<Registration parameter:Branch>"), "Branch");
  // Without a colon and a name the tag is not one that takes a parameter, yet it still counts as a
  // naming tag. That agrees with the first table, where the bare form is accepted and the form
  // with an empty name after the colon is refused.
  EXPECT_FALSE(Export::IsRegistrationParameterTag("<Registration parameter>"));
  EXPECT_TRUE(Export::IsFileNamingTag("<Registration parameter>"));

  // The references of the fields in order of appearance, repeated ones included and unknown names skipped.
  const auto references =
      Export::CollectTemplateIndexFields("<Index:Total;Gone>_<Batch>_<Index:Number;Total>", eligible);
  // Total, Number and Total make three: Gone matches no eligible field and <Batch> is not an index
  // tag. The assertion guards the indexing below.
  ASSERT_EQ(references.GetSize(), 3);
  // Turns a stored reference back into a node of the definition. ExpandBareIndexTag takes the same
  // function, so the expansion sees the definition as it is at the time of the call.
  const auto resolve = [&](IPersistentReference& reference) {
    return Qel::QueryInterface<ITemplateNode>(reference.ResolveIn(p.definition.Get()));
  };
  // Nodes are compared by id, so the test does not depend on getting the same object back.
  EXPECT_EQ(resolve(*references[0])->GetId(), p.total->GetId());
  EXPECT_EQ(resolve(*references[1])->GetId(), p.number->GetId());
  EXPECT_EQ(resolve(*references[2])->GetId(), p.total->GetId());

  // A bare index tag shows its one stored field; a field deleted since, or a count other than one, shows nothing.
  const auto naming = CreateFileNamingOptions();
  naming->SetIndexFields({p.Reference(p.number)});
  EXPECT_EQ(Export::ExpandBareIndexTag("A_<Index>_<Index>", *naming, resolve), "A_<Index:Number>_<Index:Number>");
  // With two stored fields the bare tag has no single field to show, so "A_<Index>" becomes "A_"
  // and not a tag with both names.
  naming->SetIndexFields({p.Reference(p.number), p.Reference(p.total)});
  EXPECT_EQ(Export::ExpandBareIndexTag("A_<Index>", *naming, resolve), "A_");
  naming->SetIndexFields({p.Reference(p.payerName)});
  // The reference was stored before the node is deleted, so the options still hold exactly one
  // field. Only resolving it fails, and this tells the case apart from the one above with a wrong
  // count.
  p.definition->GetTemplateNodes()->DeleteNodes({p.payerName});
  EXPECT_EQ(Export::ExpandBareIndexTag("A_<Index>", *naming, resolve), "A_");
}

TEST(FileNameTemplateCheck, TheSimpleViewShowsOnlyTheTemplatesItCanWrite) {
  struct CCase {
    const char* text;
    bool simple;
    const char* stripped;
  };
  // A simple template has at most one leading folder tag, then text or a tag. "<Batch>\\" has
  // nothing after the folder, "<Barcode><Index:Number>" has two tags in a row, and
  // "<Batch>\\<Batch>\\x" has two folders. Stripping drops both folders of the last one and leaves
  // "x", but it keeps the <Time> in front of "_x".
  const CCase cases[] = {
      {"<Import subfolder>\\<Source file>", true, ""},
      {"<Batch>\\<Definition>", true, ""},
      {"<Batch>\\Invoice_<Barcode>", true, "Invoice_"},
      {"Invoice<Index:Number;Total>", true, "Invoice"},
      {"Invoice<Index>", true, "Invoice"},
      {"<Batch>\\", false, ""},
      {"<Barcode><Index:Number>", false, ""},
      {"<Batch>\\<Batch>\\x", false, "x"},
      {"<Time>_x", false, "<Time>_x"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The two functions are checked independently: stripping must also give a defined result for
    // templates that are not simple.
    EXPECT_EQ(Export::IsSimpleFileNameTemplate(c.text), c.simple);
    EXPECT_EQ(Export::StripFileNamingTags(c.text).toStdString(), c.stripped);
  }
}

TEST(ExportTargetArchive, RoundTripsStartsWithItsVersionAndLoadsHostileValuesAsTheTemplateLayout) {
  RegisterExportClasses();
  const Qel::CPtr<CExportTarget> target = CreateExportTarget();
  EXPECT_EQ(target->Kind, ETK_Template);
  EXPECT_EQ(target->DataNamingView, ENV_Advanced);
  EXPECT_EQ(target->ImageNamingView, ENV_Advanced);
  const QByteArray fresh = Archived(*target);
  ASSERT_GE(fresh.size(), 4);
  // The record opens with the version 1 as four bytes, lowest byte first; the loaded target below
  // reports the same number.
  EXPECT_EQ(fresh.left(4), QByteArray("\x01\x00\x00\x00", 4));

  // Only the data view is changed. The image view keeps its default, which shows that the two
  // views are stored separately.
  target->Kind = ETK_HotFolder;
  target->DataNamingView = ENV_Simple;
  // A second target starts from the defaults, so the hot folder kind and the simple view can only
  // have come from the archive.
  const Qel::CPtr<CExportTarget> loaded = CreateExportTarget();
  LoadInto(*loaded, Archived(*target));
  EXPECT_EQ(loaded->Kind, ETK_HotFolder);
  EXPECT_EQ(loaded->DataNamingView, ENV_Simple);
  EXPECT_EQ(loaded->ImageNamingView, ENV_Advanced);
  EXPECT_EQ(loaded->Version, 1);

  // A kind or view no layout has, from a file of elsewhere: the template layout and the advanced view.
  target->Kind = 9;
  target->DataNamingView = 4;
  target->ImageNamingView = 200;
  // The target loaded into still holds the hot folder kind and the simple view from the first
  // load. The defaults expected below must therefore be set by the loading itself; leaving the old
  // values in place would fail.
  LoadInto(*loaded, Archived(*target));
  EXPECT_EQ(loaded->Kind, ETK_Template);
  EXPECT_EQ(loaded->DataNamingView, ENV_Advanced);
  EXPECT_EQ(loaded->ImageNamingView, ENV_Advanced);
}

TEST(ExportTargetArchive, SettingsWithoutOneShowTheLayoutThatWroteThem) {
  RegisterExportClasses();
  struct CCase {
    const char* text;
    bool data;
    int grouping;
    int action;
    int subfolder;
    int kind;
    int view;
  };
  // Each kind needs its whole combination, and one differing setting falls back to the template
  // layout. "all.csv" with append is the one-file layout only for data and without a subfolder per
  // batch; the hot folder template needs rewrite, and with a suffix it is a plain template. The
  // view is judged apart from the kind, by the text: "<Batch>\\<Time>_x" is advanced,
  // "<Batch>\\Invoice_<Barcode>" is simple, and both are of the template kind.
  const CCase cases[] = {
      {"<Import subfolder>\\<Source file>", true, 2, EFA_Rewrite, 0, ETK_HotFolder, ENV_Simple},
      {"<Import subfolder>\\<Source file>", true, 2, EFA_AddSuffix, 0, ETK_Template, ENV_Simple},
      {"all.csv", true, 2, EFA_Append, 0, ETK_OneFile, ENV_Simple},
      // The same settings of an image-file export: no one-file layout there.
      {"all.csv", false, 2, EFA_Append, 0, ETK_Template, ENV_Simple},
      {"all.csv", true, 2, EFA_Append, 1, ETK_Template, ENV_Simple},
      {"<Batch>\\Export", true, 1, EFA_AddSuffix, 1, ETK_SeparateFiles, ENV_Simple},
      {"Export", true, 1, EFA_AddSuffix, 0, ETK_SeparateFiles, ENV_Simple},
      {"<Batch>\\<Time>_x", true, 1, EFA_Rewrite, 0, ETK_Template, ENV_Advanced},
      {"<Batch>\\Invoice_<Barcode>", true, 1, EFA_Rewrite, 0, ETK_Template, ENV_Simple},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Options are created anew for each row, so no setting or target carries over from the row
    // before.
    const auto options = CreateFileExportOptions();
    options->GetFileNaming()->SetTemplate(c.text);
    options->SetExportsData(c.data);
    options->SetFileGrouping(c.grouping);
    options->SetExistingFileAction(c.action);
    options->SetSubfolderPerBatch(c.subfolder);
    const Qel::CPtr<CExportTarget> derived = DeriveExportTarget(*options);
    EXPECT_EQ(derived->Kind, c.kind);
    EXPECT_EQ(derived->DataNamingView, c.view);
    EXPECT_EQ(derived->ImageNamingView, ENV_Advanced);
    // The options carry none, so the derived one is what the dialogs show.
    EXPECT_EQ(GetOrDeriveExportTarget(*options)->Kind, c.kind);
  }
}

TEST(ExportOptionsKinds, EveryKindKeepsItsValuesRedactedFieldsMappingsAndTargetThroughACopy) {
  CNamingProject p;
  // The order matters: the index of each class name is also the value its GetKind must return.
  const char* const classes[] = {"Pellomar7Controller.FileExportOptions", "Pellomar7Controller.DatabaseExportOptions",
                                 "Pellomar7Controller.ScriptExportOptions",
                                 "Pellomar7Controller.SharePointExportOptions"};
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(classes[kind]);
    const auto options = Qel::CreateObject<IExportOptions>(classes[kind]);
    EXPECT_EQ(options->GetKind(), kind);
    options->SetName("Ledger");
    options->SetAllowedDocuments(2);
    options->SetRedactedFields({p.Reference(p.total), p.Reference(p.payerName)});
    const auto mapping = options->GetFieldMappings()->AddNew();
    mapping->SetField(p.Reference(p.number).Get());
    mapping->SetTarget("INVOICE_NO");
    mapping->SetFormat("0000");
    SetExportTargetKind(*options, ETK_SeparateFiles);
    // QueryInterface gives null for options of another kind, so in each round at most the matching
    // branch runs, here and in the checks of the copy.
    if (auto database = Qel::QueryInterface<IDatabaseExportOptions>(options)) {
      // The password appears under two spellings, Password and pwd. Both entries must be gone from
      // the copy, with the remaining ones in their old order.
      database->SetConnectionString("driver=QPSQL;host=db;Password=secret;database=ledger;pwd=also");
      database->SetSchema("sales");
      database->GetImageOptions()->SetPageGrouping(EPG_Database);
    }
    if (auto script = Qel::QueryInterface<IScriptExportOptions>(options)) {
      script->SetScriptText("Export();");
    }
    if (auto service = Qel::QueryInterface<ISharePointExportOptions>(options)) {
      service->SetServerUrl("https://docs.example");
      service->SetUserName("dora");
      service->GetFileNaming()->SetTemplate("<Definition>");
    }

    const auto copy = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
    EXPECT_TRUE(Qel::IsEqualBySerialization(*copy, *options));
    EXPECT_EQ(copy->GetName(), "Ledger");
    ASSERT_EQ(copy->GetRedactedFields().GetSize(), 2);
    // The second reference is that of Name inside the Payer group. Resolving it from the copy
    // shows that the order is kept and that a copied reference still finds a nested field in the
    // same definition.
    EXPECT_EQ(Qel::QueryInterface<ITemplateNode>(copy->GetRedactedFields()[1]->ResolveIn(p.definition.Get()))->GetId(),
              p.payerName->GetId());
    ASSERT_EQ(copy->GetFieldMappings()->GetCount(), 1);
    EXPECT_EQ(copy->GetFieldMappings()->GetAt(0)->GetTarget(), "INVOICE_NO");
    EXPECT_EQ(copy->GetFieldMappings()->GetAt(0)->GetFormat(), "0000");
    // Asserted first because the next line dereferences the property.
    ASSERT_TRUE(GetExportTargetProperty(*copy));
    EXPECT_EQ(GetExportTargetProperty(*copy)->Kind, ETK_SeparateFiles);
    // The copy is its own: a change of it reaches nothing of the original.
    copy->GetFieldMappings()->Remove(0);
    SetExportTargetKind(*copy, ETK_OneFile);
    EXPECT_EQ(options->GetFieldMappings()->GetCount(), 1);
    EXPECT_EQ(GetExportTargetProperty(*options)->Kind, ETK_SeparateFiles);
    if (auto database = Qel::QueryInterface<IDatabaseExportOptions>(copy)) {
      // No stored option holds a password.
      EXPECT_EQ(database->GetConnectionString(), "driver=QPSQL;host=db;database=ledger");
      EXPECT_FALSE(Archived(*copy).contains("secret"));
      EXPECT_EQ(database->GetSchema(), "sales");
      EXPECT_EQ(database->GetImageOptions()->GetPageGrouping(), EPG_Database);
    }
    if (auto script = Qel::QueryInterface<IScriptExportOptions>(copy)) {
      EXPECT_EQ(script->GetScriptText(), "Export();");
      // The language was never set here, so this is the default, which must survive the copy as
      // well.
      EXPECT_EQ(script->GetScriptLanguage(), "JScript");
    }
    if (auto service = Qel::QueryInterface<ISharePointExportOptions>(copy)) {
      EXPECT_EQ(service->GetServerUrl(), "https://docs.example");
      EXPECT_EQ(service->GetUserName(), "dora");
      EXPECT_EQ(service->GetFileNaming()->GetTemplate(), "<Definition>");
    }
  }
}

TEST(ExportOptionsKinds, AStoredBagOfAnotherClassOrAHugeCountIsRefusedAndOlderOptionsReadWithoutExtras) {
  RegisterExportClasses();
  const auto options = CreateFileExportOptions();
  options->SetName("Plain");
  // Without extras the record is the first version, which older readers take.
  const QByteArray plain = Archived(*options);
  ASSERT_GE(plain.size(), 4);
  EXPECT_EQ(plain.left(4), QByteArray("\x01\x00\x00\x00", 4));
  const auto reread = CreateFileExportOptions();
  // The target is set before loading so that the record has something to clear. Reading a record
  // without extras must remove it, not leave the earlier one behind.
  SetExportTargetKind(*reread, ETK_OneFile);
  LoadInto(*reread, plain);
  EXPECT_EQ(reread->GetName(), "Plain");
  EXPECT_FALSE(GetExportTargetProperty(*reread));

  SetExportTargetKind(*options, ETK_OneFile);
  const QByteArray withTarget = Archived(*options);
  // Adding the target alone raises the leading version from 1 to 2.
  EXPECT_EQ(withTarget.left(4), QByteArray("\x02\x00\x00\x00", 4));
  // The class name of the bag's object (after the property's name, which holds the same word) changed: the bag
  // makes nothing of a class that is not one of its own.
  const auto encoded = [](const char* text) {
    const QString word = QString::fromLatin1(text);
    const QByteArray utf8 = word.toUtf8();
    return utf8;
  };
  QByteArray hostile = withTarget;
  // The last occurrence is taken because the property's name comes earlier in the record and
  // contains the same word.
  qsizetype at = hostile.lastIndexOf(encoded("ExportTarget"));
  // The changed name has the same 12 characters in length, so every other byte of the record keeps
  // its place and only the class name is wrong.
  QByteArray replacement = encoded("ExportTarges");
  // Taken when the word is not found as UTF-8, or when the match is merely the start of the
  // property's name.
  if (at < 0 || hostile.indexOf(encoded("ExportTargetProperty")) == at) {
    // Stored as UTF-16.
    const QString word("ExportTarget"), other("ExportTarges");
    // QString::size counts UTF-16 units, so the 12 characters take 24 bytes. The search runs on
    // the units as they lie in memory.
    const QByteArray wide(reinterpret_cast<const char*>(word.utf16()), word.size() * 2);
    at = hostile.lastIndexOf(wide);
    replacement = QByteArray(reinterpret_cast<const char*>(other.utf16()), other.size() * 2);
  }
  // If neither encoding is found the test stops here, instead of going on with a record that was
  // never changed.
  ASSERT_GE(at, 0);
  hostile.replace(at, replacement.size(), replacement);
  EXPECT_THROW(LoadInto(*CreateFileExportOptions(), hostile), Qel::CException);
  // A count of redacted fields no definition has.
  QByteArray huge = withTarget;
  // The body of plain options without its first four bytes, the version. Put behind the version 2
  // header it makes a record whose reader expects extras after the body.
  const QByteArray tail = Archived(*CreateFileExportOptions()).mid(4);
  // The four bytes after the body read, lowest first, as 0x7FFFFFFF, that is 2147483647. Loading
  // has to throw on such a count, with no entries following it.
  EXPECT_THROW(LoadInto(*CreateFileExportOptions(), huge.left(4) + tail + QByteArray("\xff\xff\xff\x7f", 4)),
               Qel::CException);
}

}  // namespace QV_FILE_NS
