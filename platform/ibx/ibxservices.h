// The IBX service components over Firebird's service manager: the
// attachment (TIBCustomService), actions started and their output read
// (TIBControlService, TIBControlAndQueryService), a database's properties
// (TIBConfigService) and the server's users (TIBSecurityService with its
// records TUserInfo).  Requests are built of tagged values, never of text
// that a script's value could change.
#pragma once

#include "platform/ibx/ibx.h"

// The enumerations the service, dataset and monitor components take.
#define VP_IBX_ENUM(Self, ...)              \
  enum class Self : Byte { __VA_ARGS__ }; \
  VP_ENUM_TYPE(Self, __VA_ARGS__)
#define VP_IBX_SET(Self, Element) \
  using Self = TSet<Element>;     \
  VP_SET_TYPE(Self, Element)

VP_IBX_ENUM(TIBGeneratorApplyOnEvent, gaeOnNewRecord, gaeOnPostRecord)
VP_IBX_ENUM(TProtocol, TCP, SPX, NamedPipe, Local)
VP_IBX_ENUM(TOutputBufferOption, ByLine, ByChunk)
VP_IBX_ENUM(TPropertyOption, Database, License, LicenseMask, ConfigParameters, Version)
VP_IBX_SET(TPropertyOptions, TPropertyOption)
VP_IBX_ENUM(TStatOption, DataPages, DbLog, HeaderPages, IndexPages, SystemRelations)
VP_IBX_SET(TStatOptions, TStatOption)
VP_IBX_ENUM(TBackupOption, IgnoreChecksums, IgnoreLimbo, MetadataOnly, NoGarbageCollection, OldMetadataDesc,
            NonTransportable, ConvertExtTables)
VP_IBX_SET(TBackupOptions, TBackupOption)
VP_IBX_ENUM(TRestoreOption, DeactivateIndexes, NoShadow, NoValidityCheck, OneRelationAtATime, Replace, CreateNewDB,
            UseAllSpace)
VP_IBX_SET(TRestoreOptions, TRestoreOption)
VP_IBX_ENUM(TDetailCondition, dcForceOpen, dcIgnoreMasterClose, dcForceMasterRefresh)
VP_IBX_SET(TDetailConditions, TDetailCondition)
VP_IBX_ENUM(TValidateOption, LimboTransactions, CheckDB, IgnoreChecksum, KillShadows, MendDB, SweepDB, ValidateDB,
            ValidateFull)
VP_IBX_SET(TValidateOptions, TValidateOption)
VP_IBX_ENUM(TSecurityAction, ActionAddUser, ActionDeleteUser, ActionModifyUser, ActionDisplayUser)
VP_IBX_ENUM(TSecurityModifyParam, ModifyFirstName, ModifyMiddleName, ModifyLastName, ModifyUserId, ModifyGroupId,
            ModifyPassword)
VP_IBX_SET(TSecurityModifyParams, TSecurityModifyParam)
VP_IBX_ENUM(TTraceFlag, tfQPrepare, tfQExecute, tfQFetch, tfError, tfStmt, tfConnect, tfTransact, tfBlob, tfService,
            tfMisc)
VP_IBX_SET(TTraceFlags, TTraceFlag)
VP_IBX_ENUM(TBatchMode, batAppend, batUpdate, batAppendUpdate, batDelete, batCopy)
VP_IBX_ENUM(TTransactionState, LimboState, CommitState, RollbackState, UnknownState)
VP_IBX_ENUM(TTransactionAdvise, CommitAdvise, RollbackAdvise, UnknownAdvise)
#undef VP_IBX_ENUM
#undef VP_IBX_SET

class TIBCustomService;
// The login event of a service: the parameters it attaches with.
using TIBServiceLoginEvent = TMethodPtr<void(TIBCustomService* Database, TStrings* LoginParams)>;
VP_METHOD_TYPE(TIBServiceLoginEvent, {"Database", "TIBCustomService", {pfAddress}},
               {"LoginParams", "TStrings", {pfAddress}})

class TIBCustomService : public TComponent {
  VP_CLASS(TIBCustomService, TComponent)
 public:
  explicit TIBCustomService(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void Attach();
  void Detach();
  // A value of the request block by its item code (kept by the component).
  AnsiString ServiceParamBySPB(Integer AIdx) const;
  void SetServiceParamBySPB(Integer AIdx, const AnsiString& AValue);

  bool Active() const { return FService != nullptr; }
  void SetActive(bool AValue);
  const AnsiString& ServerName() const { return FServerName; }
  void SetServerName(const AnsiString& AValue);
  TStrings* Params() const { return FParams; }
  void SetParams(TStrings* AValue) { FParams->Assign(AValue); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool AValue) { FLoginPrompt = AValue; }
  // Sees (and may change) the parameters of each attachment; it gets the
  // list the service then attaches with.
  TIBServiceLoginEvent OnLogin;

 protected:
  zdbc::TFirebirdService& Service();
  // Starts a request and reads its output to the end (the action is done).
  void RunAndWait(const std::string& ARequest);

 private:
  AnsiString FServerName;
  TStringList* FParams;
  bool FLoginPrompt = false;
  std::unique_ptr<zdbc::TFirebirdService> FService;
  std::map<Integer, AnsiString> FSPB;
};

class TIBControlService : public TIBCustomService {
  VP_CLASS(TIBControlService, TIBCustomService)
 public:
  explicit TIBControlService(TComponent* AOwner) : TIBCustomService(AOwner) {}
  // Starts the action the component's properties describe.
  virtual void ServiceStart();
  bool IsServiceRunning();

 protected:
  std::string FRequest;
};

class TIBControlAndQueryService : public TIBControlService {
  VP_CLASS(TIBControlAndQueryService, TIBControlService)
 public:
  explicit TIBControlAndQueryService(TComponent* AOwner) : TIBControlService(AOwner) {}
  AnsiString GetNextLine();
  AnsiString GetNextChunk();
  bool Eof() const { return FEof; }

 protected:
  bool FEof = false;
};

VP_ENUM_OF(TShutdownMode, Byte, Forced, DenyTransaction, DenyAttachment)

class TIBConfigService : public TIBControlService {
  VP_CLASS(TIBConfigService, TIBControlService)
 public:
  explicit TIBConfigService(TComponent* AOwner) : TIBControlService(AOwner) {}
  static void Publish(TPublisher& P);
  void ShutdownDatabase(TShutdownMode AOptions, Integer AWait);
  void SetSweepInterval(Integer AValue);
  void SetDBSqlDialect(Integer AValue);
  void SetPageBuffers(Integer AValue);
  void ActivateShadow();
  void BringDatabaseOnline();
  void SetReserveSpace(bool AValue);
  void SetAsyncMode(bool AValue);
  void SetReadOnly(bool AValue);
  const AnsiString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& AValue) { FDatabaseName = AValue; }

 private:
  // A properties action on the database with one more item.
  void Properties(const std::string& AItem);
  AnsiString FDatabaseName;
};

// The statistics of a database (gstat's report) line by line.
class TIBStatisticalService : public TIBControlAndQueryService {
  VP_CLASS(TIBStatisticalService, TIBControlAndQueryService)
 public:
  explicit TIBStatisticalService(TComponent* AOwner) : TIBControlAndQueryService(AOwner) {}
  static void Publish(TPublisher& P);
  void ServiceStart() override;
  const AnsiString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& AValue) { FDatabaseName = AValue; }
  TStatOptions Options() const { return FOptions; }
  void SetOptions(TStatOptions AValue) { FOptions = AValue; }

 private:
  AnsiString FDatabaseName;
  TStatOptions FOptions;
};

// The server's log line by line.
class TIBLogService : public TIBControlAndQueryService {
  VP_CLASS(TIBLogService, TIBControlAndQueryService)
 public:
  explicit TIBLogService(TComponent* AOwner) : TIBControlAndQueryService(AOwner) {}
  static void Publish(TPublisher& P);
  void ServiceStart() override;
};

// Backups and restores; with Verbose the server reports each step as a
// line of output.
class TIBBackupRestoreService : public TIBControlAndQueryService {
  VP_CLASS(TIBBackupRestoreService, TIBControlAndQueryService)
 public:
  explicit TIBBackupRestoreService(TComponent* AOwner) : TIBControlAndQueryService(AOwner) {}
  bool Verbose() const { return FVerbose; }
  void SetVerbose(bool AValue) { FVerbose = AValue; }

 protected:
  bool FVerbose = false;
};

// A backup of DatabaseName into the files of BackupFile (a line "NAME" or
// "NAME=LENGTH" each, the last one without a length).
class TIBBackupService : public TIBBackupRestoreService {
  VP_CLASS(TIBBackupService, TIBBackupRestoreService)
 public:
  explicit TIBBackupService(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void ServiceStart() override;
  const AnsiString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& AValue) { FDatabaseName = AValue; }
  TStrings* BackupFile() const { return FBackupFile; }
  void SetBackupFile(TStrings* AValue) { FBackupFile->Assign(AValue); }
  TBackupOptions Options() const { return FOptions; }
  void SetOptions(TBackupOptions AValue) { FOptions = AValue; }
  Integer BlockingFactor() const { return FBlockingFactor; }
  void SetBlockingFactor(Integer AValue) { FBlockingFactor = AValue; }

 private:
  AnsiString FDatabaseName;
  TStringList* FBackupFile;
  TBackupOptions FOptions;
  Integer FBlockingFactor = 0;
};

// A restore of the files of BackupFile into the files of DatabaseName
// (the same forms).
class TIBRestoreService : public TIBBackupRestoreService {
  VP_CLASS(TIBRestoreService, TIBBackupRestoreService)
 public:
  explicit TIBRestoreService(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void ServiceStart() override;
  TStrings* DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(TStrings* AValue) { FDatabaseName->Assign(AValue); }
  TStrings* BackupFile() const { return FBackupFile; }
  void SetBackupFile(TStrings* AValue) { FBackupFile->Assign(AValue); }
  TRestoreOptions Options() const { return FOptions; }
  void SetOptions(TRestoreOptions AValue) { FOptions = AValue; }
  Integer PageSize() const { return FPageSize; }
  void SetPageSize(Integer AValue) { FPageSize = AValue; }
  Integer PageBuffers() const { return FPageBuffers; }
  void SetPageBuffers(Integer AValue) { FPageBuffers = AValue; }

 private:
  TStringList* FDatabaseName;
  TStringList* FBackupFile;
  TRestoreOptions FOptions{TRestoreOption::CreateNewDB};
  Integer FPageSize = 0, FPageBuffers = 0;
};

// A transaction of a two-phase commit left in limbo, and what to do with it.
class TLimboTransactionInfo : public TObject {
  VP_CLASS(TLimboTransactionInfo, TObject)
 public:
  TLimboTransactionInfo() = default;
  bool MultiDatabase = false;
  Integer ID = 0;
  AnsiString HostSite, RemoteSite, RemoteDatabasePath;
  TTransactionState State = TTransactionState::LimboState;
  TTransactionAdvise Advise = TTransactionAdvise::UnknownAdvise;
  TTransactionAction Action = TACommit;
};

// Validation, sweep and repair of a database, and its transactions in
// limbo (LimboTransactions lists them; FetchLimboTransactionInfo reads
// them, FixLimboTransactionErrors commits or rolls back each by its
// Action).
class TIBValidationService : public TIBControlAndQueryService {
  VP_CLASS(TIBValidationService, TIBControlAndQueryService)
 public:
  explicit TIBValidationService(TComponent* AOwner) : TIBControlAndQueryService(AOwner) {}
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void ServiceStart() override;
  void FetchLimboTransactionInfo();
  void FixLimboTransactionErrors();
  TLimboTransactionInfo* LimboTransactionInfo(Integer AIndex) const;
  Integer LimboTransactionInfoCount() const { return static_cast<Integer>(FLimbo.size()); }
  const AnsiString& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const AnsiString& AValue) { FDatabaseName = AValue; }
  TValidateOptions Options() const { return FOptions; }
  void SetOptions(TValidateOptions AValue) { FOptions = AValue; }

 private:
  void ClearLimbo();
  AnsiString FDatabaseName;
  TValidateOptions FOptions;
  std::vector<TLimboTransactionInfo*> FLimbo;
};

// One user of the server.
class TUserInfo : public TObject {
  VP_CLASS(TUserInfo, TObject)
 public:
  TUserInfo() = default;
  AnsiString UserName, FirstName, MiddleName, LastName;
  Integer GroupID = 0, UserID = 0;
};

class TIBSecurityService : public TIBControlAndQueryService {
  VP_CLASS(TIBSecurityService, TIBControlAndQueryService)
 public:
  explicit TIBSecurityService(TComponent* AOwner) : TIBControlAndQueryService(AOwner) {}
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  void DisplayUsers();
  void DisplayUser(const AnsiString& AUserName);
  void AddUser();
  void DeleteUser();
  void ModifyUser();
  TUserInfo* UserInfo(Integer AIndex) const;
  Integer UserInfoCount() const { return static_cast<Integer>(FUsers.size()); }

  const AnsiString& UserName() const { return FUser.UserName; }
  void SetUserName(const AnsiString& AValue) { FUser.UserName = AValue; }
  const AnsiString& FirstName() const { return FUser.FirstName; }
  void SetFirstName(const AnsiString& AValue) { FUser.FirstName = AValue; }
  const AnsiString& MiddleName() const { return FUser.MiddleName; }
  void SetMiddleName(const AnsiString& AValue) { FUser.MiddleName = AValue; }
  const AnsiString& LastName() const { return FUser.LastName; }
  void SetLastName(const AnsiString& AValue) { FUser.LastName = AValue; }
  Integer UserID() const { return FUser.UserID; }
  void SetUserID(Integer AValue) { FUser.UserID = AValue; }
  Integer GroupID() const { return FUser.GroupID; }
  void SetGroupID(Integer AValue) { FUser.GroupID = AValue; }
  const AnsiString& Password() const { return FPassword; }
  void SetPassword(const AnsiString& AValue) { FPassword = AValue; }

 private:
  void ReadUsers();
  void ClearUsers();
  void UserAction(char AAction, bool AWithDetails);
  TUserInfo FUser;
  AnsiString FPassword;
  std::vector<TUserInfo*> FUsers;
};

// --- Metadata extraction ------------------------------------------------------------------------

VP_ENUM_OF(TExtractObjectTypes, Byte, eoDatabase, eoDomain, eoTable, eoView, eoProcedure, eoFunction, eoGenerator,
           eoException, eoBLOBFilter, eoRole, eoTrigger, eoForeign, eoIndexes, eoChecks, eoData)
VP_ENUM_OF(TExtractType, Byte, etDomain, etTable, etRole, etTrigger, etForeign, etIndex, etData, etGrant, etCheck)
using TExtractTypes = TSet<TExtractType>;
VP_SET_TYPE(TExtractTypes, TExtractType)

// The DDL of a database's objects, read from its system tables into Items,
// in the form isql's extraction gives: the whole database (eoDatabase: in
// isql's order, with its headings and the lines isql runs the text by; the
// PSQL routines first with empty bodies, computed columns first without
// their value), tables (with their primary key;
// with etIndex, etTrigger, etGrant and etData also their indexes,
// triggers, grants and rows), views, procedures, functions and triggers
// (PSQL between SET TERM lines), external functions, blob filters,
// generators, exceptions, domains (a check as an ALTER DOMAIN after),
// roles, the indexes of the user tables, foreign keys and checks; and the
// rows of tables as INSERT statements (eoData; array columns are left out:
// SQL has no literal for an array, so they stay null where the text runs).  An empty name takes every object of the
// type.
class TIBExtract : public TComponent {
  VP_CLASS(TIBExtract, TComponent)
 public:
  explicit TIBExtract(TComponent* AOwner);
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);
  AnsiString GetArrayField(const AnsiString& AFieldName);
  AnsiString GetFieldType(Integer AFieldType, Integer AFieldSubType, Integer AFieldScale, Integer AFieldSize,
                          Integer AFieldPrec, Integer AFieldLen);
  AnsiString GetCharacterSets(Integer ACharSetId, Integer ACollation, bool ACollateOnly);
  void ExtractObject(TExtractObjectTypes AObjectType, const AnsiString& AObjectName, TExtractTypes AExtractTypes);

  TIBDatabase* Database() const { return FDatabase; }
  void SetDatabase(TIBDatabase* AValue);
  TIBTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TIBTransaction* AValue);
  TStrings* Items() const { return FItems; }
  void SetItems(TStrings* AValue) { FItems->Assign(AValue); }

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override;

 private:
  TOwned<TIBSQL> Query(const AnsiString& ASQL);
  // A catalog query of the objects named :name (every one for an empty
  // name), run; with AKind, one that finds no object of a name given
  // raises "AKind "AName" not found".
  TOwned<TIBSQL> NamedQuery(const AnsiString& ASQL, const AnsiString& AName, const char* AKind);
  // A PSQL routine's text: the name with its parameters up to AS, its body,
  // and a body that stands for it until the objects it reads are there.
  struct TRoutineText {
    AnsiString Signature, Source, Stub;
  };
  void ExtractDatabase(TExtractTypes AExtractTypes);
  // The id of the database's default character set.
  Integer DatabaseCharset();
  // With AComputed, computed columns come without their value, which goes
  // there as an ALTER TABLE statement.
  void ExtractTable(const AnsiString& AName, std::vector<AnsiString>* AComputed = nullptr);
  void ExtractView(const AnsiString& AName);
  TRoutineText ProcedureText(const AnsiString& AName);
  void ExtractProcedure(const AnsiString& AName);
  // AHeading, when given, goes after the first SET TERM line.
  void ExtractTriggers(const AnsiString& AName, const AnsiString& ATable, const char* AHeading = nullptr);
  void ExtractException(const AnsiString& AName);
  // With AChecks, the domains' checks go there instead of after them.
  void ExtractDomain(const AnsiString& AName, std::vector<AnsiString>* AChecks = nullptr);
  void ExtractGenerators(const AnsiString& AName);
  void ExtractIndexes(const AnsiString& AName, const AnsiString& ATable);
  void ExtractGrants(const AnsiString& AObject);
  void ExtractRole(const AnsiString& AName);
  // External functions as DECLARE EXTERNAL FUNCTION, then the PSQL ones
  // between SET TERM lines.
  void ExtractFunctions(const AnsiString& AName);
  // The external functions' statements and the PSQL functions' texts.
  void FunctionTexts(const AnsiString& AName, std::vector<AnsiString>& AExternal, std::vector<TRoutineText>& APsql);
  void ExtractFilters(const AnsiString& AName);
  // The rows of a table as INSERT statements.
  void ExtractData(const AnsiString& ATable);
  // The foreign keys and the check constraints of a table (of every table
  // for an empty name) as ALTER TABLE statements.
  void ExtractForeign(const AnsiString& ATable);
  void ExtractChecks(const AnsiString& ATable);
  // The fields of an index, apart by ", ".
  AnsiString IndexFields(const AnsiString& AIndex);
  // A type of the catalog with its character set where it is a text.
  AnsiString TypeWithCharset(TIBSQL* AQuery, Integer AFirst);
  // The names of a catalog query's first column.
  std::vector<AnsiString> Names(const AnsiString& ASQL, const AnsiString& AName);
  TIBDatabase* FDatabase = nullptr;
  TIBTransaction* FTransaction = nullptr;
  TStringList* FItems;
};
