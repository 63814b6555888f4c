// An IBX dataset with cached updates read from a stored component text that
// names UpdateRecordTypes: deleted rows stay shown (as cusDeleted) while
// the set holds cusDeleted, Undelete brings them back with the change they
// had, and applying the updates sends the rest to the server.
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

TEST(IbxCachedUpdates, DeletedRowsShownAndBroughtBack) {
  sql_servers::TFirebird server;
  ASSERT_TRUE(server.Running());
  for (const auto& [name, value] : server.Env()) setenv(name.c_str(), value.c_str(), 1);
  server.CreateDatabase("cached.fdb");
  server.Isql(server.Remote("cached.fdb"),
              "create table t (id integer not null primary key, name varchar(20)); insert into t values (1, 'а'); "
              "insert into t values (2, 'б'); insert into t values (3, 'в'); commit;");
  TOwned<TIBDatabase> db(new TIBDatabase(nullptr));
  db->SetDatabaseName(server.Remote("cached.fdb"));
  db->Params()->Add("user_name=SYSDBA");
  db->Params()->Add("password=secret");
  db->Params()->Add("lc_ctype=UTF8");
  db->SetDefaultTransaction(new TIBTransaction(db.get()));

  // A dataset made in code shows the unmodified, modified and inserted rows.
  TOwned<TIBDataSet> plain(new TIBDataSet(nullptr));
  EXPECT_EQ(plain->UpdateRecordTypes(), (TIBUpdateRecordTypes{cusUnmodified, cusModified, cusInserted}));

  RegisterClasses({TIBDataSet::StaticClass()});
  TOwned<TDataModule> module(new TDataModule(nullptr));
  MakeOwned<TReader>(
      "object Module: TDataModule\n"
      "  object Data: TIBDataSet\n"
      "    CachedUpdates = True\n"
      "    UpdateRecordTypes = [cusUnmodified, cusModified, cusInserted, cusDeleted]\n"
      "    SelectSQL.Strings = (\n      'select id, name from t order by id')\n"
      "  end\n"
      "end\n")
      ->ReadRootComponent(module.get());
  auto* data = static_cast<TIBDataSet*>(module->FindComponent("Data"));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->UpdateRecordTypes().Contains(cusDeleted));
  data->SetDatabase(db.get());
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
  const std::string applied = server.Isql(server.Remote("cached.fdb"), "select id || ':' || name from t;");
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
  const std::string left = server.Isql(server.Remote("cached.fdb"), "select id || ':' || name from t;");
  EXPECT_NE(left.find("2:Б2"), std::string::npos) << left;
  EXPECT_EQ(left.find("1:"), std::string::npos) << left;
  EXPECT_EQ(left.find("3:"), std::string::npos) << left;
}

}  // namespace
