// An IBX dataset with cached updates read from a stored component text that
// names UpdateRecordTypes: deleted rows stay shown (as cusDeleted) while
// the set holds cusDeleted, Undelete brings them back with the change they
// had, and applying the updates sends the rest to the server; rows
// inserted and taken back stay as cusUninserted.
#include <gtest/gtest.h>

#include "platform/classes/objtext.h"
#include "platform/ibx/ibxdataset.h"
#include "tests/support/sql_servers.h"

namespace {

// The ID and NAME of every row shown, with the cached status of each.
std::string IbxCachedRows(TIBCustomDataSet* ADataSet) {
  std::string out;
  for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next())
    out += (out.empty() ? "" : ",") + ADataSet->FieldByName("ID")->AsString() + ":" +
           ADataSet->FieldByName("NAME")->AsString() + ":" +
           std::to_string(static_cast<int>(ADataSet->CachedUpdateStatus()));
  return out;
}

// A server with the table t (rows 1, 2, 3), its database, and a TIBDataSet
// with cached updates over it read from a stored component text with
// the UpdateRecordTypes given.
struct TIbxCachedFixture {
  sql_servers::TFirebird Server;
  TOwned<TIBDatabase> Db{new TIBDatabase(nullptr)};
  TOwned<TDataModule> Module{new TDataModule(nullptr)};
  TIBDataSet* Data = nullptr;

  explicit TIbxCachedFixture(const std::string& ATypes) {
    if (!Server.Running()) return;
    for (const auto& [name, value] : Server.Env()) setenv(name.c_str(), value.c_str(), 1);
    Server.CreateDatabase("cached.fdb");
    Server.Isql(Server.Remote("cached.fdb"),
                "create table t (id integer not null primary key, name varchar(20)); insert into t values (1, 'а'); "
                "insert into t values (2, 'б'); insert into t values (3, 'в'); commit;");
    Db->SetDatabaseName(Server.Remote("cached.fdb"));
    Db->Params()->Add("user_name=SYSDBA");
    Db->Params()->Add("password=secret");
    Db->Params()->Add("lc_ctype=UTF8");
    Db->SetDefaultTransaction(new TIBTransaction(Db.get()));
    RegisterClasses({TIBDataSet::StaticClass()});
    MakeOwned<TReader>(
        "object Module: TDataModule\n"
        "  object Data: TIBDataSet\n"
        "    CachedUpdates = True\n"
        "    UpdateRecordTypes = " + ATypes + "\n"
        "    SelectSQL.Strings = (\n      'select id, name from t order by id')\n"
        "  end\n"
        "end\n")
        ->ReadRootComponent(Module.get());
    Data = static_cast<TIBDataSet*>(Module->FindComponent("Data"));
    if (Data) Data->SetDatabase(Db.get());
  }
  // The rows on the server as "ID:NAME" lines.
  std::string ServerRows() { return Server.Isql(Server.Remote("cached.fdb"), "select id || ':' || name from t;"); }
};

TEST(IbxCachedUpdates, DeletedRowsShownAndBroughtBack) {
  TIbxCachedFixture fixture("[cusUnmodified, cusModified, cusInserted, cusDeleted]");
  ASSERT_TRUE(fixture.Server.Running());
  TOwned<TIBDatabase>& db = fixture.Db;
  TIBDataSet* data = fixture.Data;
  ASSERT_NE(data, nullptr);

  // A dataset made in code shows the unmodified, modified and inserted rows.
  TOwned<TIBDataSet> plain(new TIBDataSet(nullptr));
  EXPECT_EQ(plain->UpdateRecordTypes(), (TIBUpdateRecordTypes{cusUnmodified, cusModified, cusInserted}));

  EXPECT_TRUE(data->UpdateRecordTypes().Contains(cusDeleted));
  data->Open();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,3:в:0");

  // A modified row deleted, and an unmodified one: both stay shown.
  ASSERT_TRUE(data->Locate("ID", Variant(2), {}));
  data->Edit();
  data->FieldByName("NAME")->SetAsString("Б2");
  data->Post();
  data->Delete();
  ASSERT_TRUE(data->Locate("ID", Variant(3), {}));
  data->Delete();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:Б2:3,3:в:3");
  EXPECT_EQ(data->RecordCount(), 3);

  // Without cusDeleted they go; with cusDeleted alone only they show.
  data->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted});
  EXPECT_EQ(IbxCachedRows(data), "1:а:0");
  data->SetUpdateRecordTypes({cusDeleted});
  EXPECT_EQ(IbxCachedRows(data), "2:Б2:3,3:в:3");
  data->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted, cusDeleted});

  // Undelete: the modified row comes back modified, the other unmodified;
  // on a row that is not deleted it changes nothing.
  ASSERT_TRUE(data->Locate("ID", Variant(2), {}));
  data->Undelete();
  EXPECT_EQ(data->CachedUpdateStatus(), cusModified);
  ASSERT_TRUE(data->Locate("ID", Variant(3), {}));
  data->Undelete();
  EXPECT_EQ(data->CachedUpdateStatus(), cusUnmodified);
  data->Undelete();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:Б2:1,3:в:0");

  // Row 3 deleted again and the updates applied: the server has the
  // change and the deletion; the deleted row leaves the rows shown.
  ASSERT_TRUE(data->Locate("ID", Variant(3), {}));
  data->Delete();
  data->ApplyUpdates();
  db->DefaultTransaction()->Commit();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:Б2:0");
  const std::string applied = fixture.ServerRows();
  EXPECT_NE(applied.find("2:Б2"), std::string::npos) << applied;
  EXPECT_EQ(applied.find("3:"), std::string::npos) << applied;

  // Without cached updates a deletion goes to the server at once and the
  // row is not shown, cusDeleted or not.
  data->SetCachedUpdates(false);
  data->First();
  data->Delete();
  db->DefaultTransaction()->Commit();
  EXPECT_EQ(IbxCachedRows(data), "2:Б2:0");
  data->Close();
  const std::string left = fixture.ServerRows();
  EXPECT_NE(left.find("2:Б2"), std::string::npos) << left;
  EXPECT_EQ(left.find("1:"), std::string::npos) << left;
  EXPECT_EQ(left.find("3:"), std::string::npos) << left;
}

// Rows inserted and then deleted, reverted or cancelled stay as
// cusUninserted: shown only while the set holds cusUninserted, inserted
// again by Undelete, never sent by ApplyUpdates.
TEST(IbxCachedUpdates, UninsertedRows) {
  TIbxCachedFixture fixture("[cusUnmodified, cusModified, cusInserted, cusUninserted]");
  ASSERT_TRUE(fixture.Server.Running());
  TIBDataSet* data = fixture.Data;
  ASSERT_NE(data, nullptr);
  data->Open();
  const auto add = [&](int AId, const char* AName) {
    data->Append();
    data->FieldByName("ID")->SetAsInteger(AId);
    data->FieldByName("NAME")->SetAsString(AName);
    data->Post();
  };

  // Deleted after its insertion: uninserted, still shown.
  add(10, "десять");
  ASSERT_TRUE(data->Locate("ID", Variant(10), {}));
  EXPECT_EQ(data->CachedUpdateStatus(), cusInserted);
  data->Delete();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,3:в:0,10:десять:4");
  EXPECT_EQ(data->RecordCount(), 4);
  EXPECT_EQ(data->UpdateStatus(), usDeleted);

  // Undelete inserts it again; RevertRecord takes it back once more.
  ASSERT_TRUE(data->Locate("ID", Variant(10), {}));
  data->Undelete();
  EXPECT_EQ(data->CachedUpdateStatus(), cusInserted);
  data->RevertRecord();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,3:в:0,10:десять:4");

  // CancelUpdates: an inserted row goes uninserted, a modified one back to
  // its values, a deleted one (hidden: cusDeleted is not in the set) back.
  add(11, "одиннадцать");
  ASSERT_TRUE(data->Locate("ID", Variant(1), {}));
  data->Edit();
  data->FieldByName("NAME")->SetAsString("А1");
  data->Post();
  ASSERT_TRUE(data->Locate("ID", Variant(2), {}));
  data->Delete();
  EXPECT_EQ(IbxCachedRows(data), "1:А1:1,3:в:0,10:десять:4,11:одиннадцать:2");
  data->CancelUpdates();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,3:в:0,10:десять:4,11:одиннадцать:4");

  // Without cusUninserted they are hidden; with it alone only they show.
  data->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted});
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,3:в:0");
  EXPECT_EQ(data->RecordCount(), 3);
  data->SetUpdateRecordTypes({cusUninserted});
  EXPECT_EQ(IbxCachedRows(data), "10:десять:4,11:одиннадцать:4");

  // Applying sends the real changes only; the uninserted rows stay.
  data->SetUpdateRecordTypes({cusUnmodified, cusModified, cusInserted, cusUninserted});
  add(12, "двенадцать");
  ASSERT_TRUE(data->Locate("ID", Variant(3), {}));
  data->Delete();
  data->ApplyUpdates();
  fixture.Db->DefaultTransaction()->Commit();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,10:десять:4,11:одиннадцать:4,12:двенадцать:0");
  const std::string rows = fixture.ServerRows();
  EXPECT_NE(rows.find("12:двенадцать"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("3:"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("10:"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("11:"), std::string::npos) << rows;

  // Without cached updates a deleted new row simply goes.
  data->SetCachedUpdates(false);
  add(13, "тринадцать");
  ASSERT_TRUE(data->Locate("ID", Variant(13), {}));
  data->Delete();
  fixture.Db->DefaultTransaction()->Commit();
  EXPECT_EQ(IbxCachedRows(data), "1:а:0,2:б:0,10:десять:4,11:одиннадцать:4,12:двенадцать:0");
  data->Close();
}

}  // namespace
