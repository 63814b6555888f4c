// The IBX service components.
#include "platform/ibx/ibxservices.h"

#include <ibase.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TIBCustomService)
VP_IMPLEMENT_CLASS(TIBControlService)
VP_IMPLEMENT_CLASS(TIBControlAndQueryService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBConfigService)
VP_IMPLEMENT_CLASS(TUserInfo)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBStatisticalService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBLogService)
VP_IMPLEMENT_CLASS(TIBBackupRestoreService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBBackupService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBRestoreService)
VP_IMPLEMENT_CLASS(TLimboTransactionInfo)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBValidationService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBSecurityService)

namespace {

// Items of a request block: a tag with a text of two length bytes, or
// with a number of four bytes (little-endian, as the client expects).
void AddText(std::string& ARequest, char ATag, const AnsiString& AValue) {
  const std::size_t length = std::min<std::size_t>(AValue.size(), 65535);
  ARequest += ATag;
  ARequest += static_cast<char>(length & 0xFF);
  ARequest += static_cast<char>((length >> 8) & 0xFF);
  ARequest.append(AValue, 0, length);
}
void AddNumber(std::string& ARequest, char ATag, Integer AValue) {
  ARequest += ATag;
  for (int shift = 0; shift < 32; shift += 8) ARequest += static_cast<char>((static_cast<uint32_t>(AValue) >> shift) & 0xFF);
}
uint32_t ReadNumber(const std::string& ABuffer, std::size_t& AAt, std::size_t ABytes) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < ABytes && AAt + i < ABuffer.size(); ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(ABuffer[AAt + i])) << (8 * i);
  AAt += ABytes;
  return value;
}
AnsiString ReadText(const std::string& ABuffer, std::size_t& AAt) {
  const std::size_t length = ReadNumber(ABuffer, AAt, 2);
  if (AAt + length > ABuffer.size()) IBClientError("The service's answer is cut short");
  AnsiString text = ABuffer.substr(AAt, length);
  AAt += length;
  return text;
}

}  // namespace

// --- TIBCustomService -------------------------------------------------------------------------

TIBCustomService::TIBCustomService(TComponent* AOwner) : TComponent(AOwner), FParams(new TStringList()) {}

void TIBCustomService::BeforeDestruction() {
  FService.reset();
  inherited::BeforeDestruction();
  FreeAndNil(FParams);
}

void TIBCustomService::Publish(TPublisher& P) {
  P.UnitName("IBServices");
  P.Property("ServerName", &TIBCustomService::ServerName, &TIBCustomService::SetServerName);
  P.Property("Params", &TIBCustomService::Params, &TIBCustomService::SetParams);
  P.Property("Active", &TIBCustomService::Active, &TIBCustomService::SetActive).Default(false);
  P.Property("LoginPrompt", &TIBCustomService::LoginPrompt, &TIBCustomService::SetLoginPrompt).Default(false);
  P.Field("OnLogin", &TIBCustomService::OnLogin);
}

void TIBCustomService::SetServerName(const AnsiString& AValue) {
  if (Active()) IBClientError("The service is active");
  FServerName = AValue;
}

void TIBCustomService::SetActive(bool AValue) {
  if (AValue)
    Attach();
  else
    Detach();
}

void TIBCustomService::Attach() {
  if (FService) return;
  const AnsiString name = FServerName.empty() ? AnsiString("service_mgr") : FServerName + ":service_mgr";
  TOwned<TStringList> login = MakeOwned<TStringList>();
  login->Assign(FParams);
  if (OnLogin) OnLogin(this, login.get());
  const AnsiString user = login->Values("user_name"), password = login->Values("password");
  FService = IBCall([&] { return zdbc::AttachFirebirdService(name, user, password, AnsiString()); });
}

void TIBCustomService::Detach() { FService.reset(); }

zdbc::TFirebirdService& TIBCustomService::Service() {
  if (!FService) IBClientError("The service is not attached");
  return *FService;
}

AnsiString TIBCustomService::ServiceParamBySPB(Integer AIdx) const {
  const auto at = FSPB.find(AIdx);
  return at == FSPB.end() ? AnsiString() : at->second;
}

void TIBCustomService::SetServiceParamBySPB(Integer AIdx, const AnsiString& AValue) { FSPB[AIdx] = AValue; }

void TIBCustomService::RunAndWait(const std::string& ARequest) {
  zdbc::TFirebirdService& service = Service();
  IBCall([&] { service.Start(ARequest); });
  // The output to its end: the action has finished.
  for (int guard = 0; guard < 100000; ++guard) {
    const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_line), 1024); });
    std::size_t at = 1;
    if (answer.empty() || answer[0] != isc_info_svc_line || ReadText(answer, at).empty()) break;
  }
}

// --- TIBControlService ------------------------------------------------------------------------

void TIBControlService::ServiceStart() {
  if (FRequest.empty()) IBClientError("No service action");
  zdbc::TFirebirdService& service = Service();
  IBCall([&] { service.Start(FRequest); });
}

bool TIBControlService::IsServiceRunning() {
  zdbc::TFirebirdService& service = Service();
  const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_running), 64); });
  std::size_t at = 1;
  return !answer.empty() && answer[0] == isc_info_svc_running && ReadNumber(answer, at, 4) != 0;
}

// --- TIBControlAndQueryService ----------------------------------------------------------------

AnsiString TIBControlAndQueryService::GetNextLine() {
  if (FEof) return AnsiString();
  zdbc::TFirebirdService& service = Service();
  const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_line), 4096); });
  std::size_t at = 1;
  const AnsiString line = !answer.empty() && answer[0] == isc_info_svc_line ? ReadText(answer, at) : AnsiString();
  if (line.empty()) FEof = true;
  return line;
}

AnsiString TIBControlAndQueryService::GetNextChunk() {
  if (FEof) return AnsiString();
  zdbc::TFirebirdService& service = Service();
  const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_to_eof), 32000); });
  std::size_t at = 1;
  const AnsiString chunk = !answer.empty() && answer[0] == isc_info_svc_to_eof ? ReadText(answer, at) : AnsiString();
  if (chunk.empty()) FEof = true;
  return chunk;
}

// --- TIBConfigService -------------------------------------------------------------------------

void TIBConfigService::Publish(TPublisher& P) {
  P.UnitName("IBServices");
  P.Property("ServerName", &TIBConfigService::ServerName, &TIBConfigService::SetServerName);
  P.Property("Params", &TIBConfigService::Params, &TIBConfigService::SetParams);
  P.Property("Active", &TIBConfigService::Active, &TIBConfigService::SetActive).Default(false);
  P.Property("LoginPrompt", &TIBConfigService::LoginPrompt, &TIBConfigService::SetLoginPrompt).Default(false);
  P.Field("OnLogin", &TIBConfigService::OnLogin);
  P.Property("DatabaseName", &TIBConfigService::DatabaseName, &TIBConfigService::SetDatabaseName);
}

void TIBConfigService::Properties(const std::string& AItem) {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
  std::string request(1, isc_action_svc_properties);
  AddText(request, isc_spb_dbname, FDatabaseName);
  request += AItem;
  RunAndWait(request);
}

void TIBConfigService::SetSweepInterval(Integer AValue) {
  std::string item;
  AddNumber(item, isc_spb_prp_sweep_interval, AValue);
  Properties(item);
}

void TIBConfigService::SetDBSqlDialect(Integer AValue) {
  std::string item;
  AddNumber(item, isc_spb_prp_set_sql_dialect, AValue);
  Properties(item);
}

void TIBConfigService::SetPageBuffers(Integer AValue) {
  std::string item;
  AddNumber(item, isc_spb_prp_page_buffers, AValue);
  Properties(item);
}

void TIBConfigService::ActivateShadow() {
  std::string item;
  AddNumber(item, isc_spb_options, isc_spb_prp_activate);
  Properties(item);
}

void TIBConfigService::BringDatabaseOnline() {
  std::string item;
  AddNumber(item, isc_spb_options, isc_spb_prp_db_online);
  Properties(item);
}

void TIBConfigService::ShutdownDatabase(TShutdownMode AOptions, Integer AWait) {
  std::string item;
  const char tags[] = {isc_spb_prp_shutdown_db, isc_spb_prp_deny_new_transactions, isc_spb_prp_deny_new_attachments};
  AddNumber(item, tags[static_cast<int>(AOptions) % 3], AWait);
  Properties(item);
}

void TIBConfigService::SetReserveSpace(bool AValue) {
  std::string item(1, isc_spb_prp_reserve_space);
  item += static_cast<char>(AValue ? isc_spb_prp_res : isc_spb_prp_res_use_full);
  Properties(item);
}

void TIBConfigService::SetAsyncMode(bool AValue) {
  std::string item(1, isc_spb_prp_write_mode);
  item += static_cast<char>(AValue ? isc_spb_prp_wm_async : isc_spb_prp_wm_sync);
  Properties(item);
}

void TIBConfigService::SetReadOnly(bool AValue) {
  std::string item(1, isc_spb_prp_access_mode);
  item += static_cast<char>(AValue ? isc_spb_prp_am_readonly : isc_spb_prp_am_readwrite);
  Properties(item);
}

// --- Statistics, log, backup, restore, validation ----------------------------------------------

namespace {

// The option bits of a set: bit i of AValue is AFlags[i].
template <class S, std::size_t N>
Integer OptionBits(const S& AValue, const Integer (&AFlags)[N]) {
  Integer bits = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (AValue.Bits() & (QWord{1} << i)) bits |= AFlags[i];
  return bits;
}

// "NAME=LENGTH" or "NAME": the name and the length (0 when none).
void SplitFileLine(const AnsiString& ALine, AnsiString& AName, Integer& ALength) {
  const std::size_t eq = ALine.rfind('=');
  AName = Trim(ALine);
  ALength = 0;
  if (eq == AnsiString::npos) return;
  const AnsiString tail = Trim(ALine.substr(eq + 1));
  Integer length = 0;
  if (!tail.empty() && TryStrToInt(tail, length)) {
    AName = Trim(ALine.substr(0, eq));
    ALength = length;
  }
}

}  // namespace

#define VP_IBX_PUBLISH_SERVICE(Cls)                                                        \
  P.UnitName("IBServices");                                                              \
  P.Property("ServerName", &Cls::ServerName, &Cls::SetServerName);                       \
  P.Property("Params", &Cls::Params, &Cls::SetParams);                                   \
  P.Property("Active", &Cls::Active, &Cls::SetActive).Default(false);                    \
  P.Property("LoginPrompt", &Cls::LoginPrompt, &Cls::SetLoginPrompt).Default(false);     \
  P.Field("OnLogin", &Cls::OnLogin)

void TIBStatisticalService::Publish(TPublisher& P) {
  VP_IBX_PUBLISH_SERVICE(TIBStatisticalService);
  P.Property("DatabaseName", &TIBStatisticalService::DatabaseName, &TIBStatisticalService::SetDatabaseName);
  P.Property("Options", &TIBStatisticalService::Options, &TIBStatisticalService::SetOptions);
}

void TIBStatisticalService::ServiceStart() {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
  static const Integer kFlags[] = {isc_spb_sts_data_pages, isc_spb_sts_db_log, isc_spb_sts_hdr_pages,
                                   isc_spb_sts_idx_pages, isc_spb_sts_sys_relations};
  FRequest.assign(1, isc_action_svc_db_stats);
  AddText(FRequest, isc_spb_dbname, FDatabaseName);
  AddNumber(FRequest, isc_spb_options, OptionBits(FOptions, kFlags));
  FEof = false;
  TIBControlService::ServiceStart();
}

void TIBLogService::Publish(TPublisher& P) { VP_IBX_PUBLISH_SERVICE(TIBLogService); }

void TIBLogService::ServiceStart() {
  FRequest.assign(1, isc_action_svc_get_fb_log);
  FEof = false;
  TIBControlService::ServiceStart();
}

TIBBackupService::TIBBackupService(TComponent* AOwner) : TIBBackupRestoreService(AOwner), FBackupFile(new TStringList()) {}

void TIBBackupService::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FBackupFile);
}

void TIBBackupService::Publish(TPublisher& P) {
  VP_IBX_PUBLISH_SERVICE(TIBBackupService);
  P.Property("DatabaseName", &TIBBackupService::DatabaseName, &TIBBackupService::SetDatabaseName);
  P.Property("BackupFile", &TIBBackupService::BackupFile, &TIBBackupService::SetBackupFile);
  P.Property("Options", &TIBBackupService::Options, &TIBBackupService::SetOptions);
  P.Property("BlockingFactor", &TIBBackupService::BlockingFactor, &TIBBackupService::SetBlockingFactor).Default(0);
  P.Property("Verbose", &TIBBackupService::Verbose, &TIBBackupService::SetVerbose).Default(false);
}

void TIBBackupService::ServiceStart() {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
  if (FBackupFile->Count() == 0) IBClientError("Backup file is missing");
  static const Integer kFlags[] = {isc_spb_bkp_ignore_checksums, isc_spb_bkp_ignore_limbo,    isc_spb_bkp_metadata_only,
                                   isc_spb_bkp_no_garbage_collect, isc_spb_bkp_old_descriptions,
                                   isc_spb_bkp_non_transportable, isc_spb_bkp_convert};
  FRequest.assign(1, isc_action_svc_backup);
  AddText(FRequest, isc_spb_dbname, FDatabaseName);
  for (Integer i = 0; i < FBackupFile->Count(); ++i) {
    AnsiString name;
    Integer length = 0;
    SplitFileLine(FBackupFile->Strings(i), name, length);
    if (name.empty()) continue;
    AddText(FRequest, isc_spb_bkp_file, name);
    if (length > 0 && i + 1 < FBackupFile->Count()) AddNumber(FRequest, isc_spb_bkp_length, length);
  }
  if (FBlockingFactor > 0) AddNumber(FRequest, isc_spb_bkp_factor, FBlockingFactor);
  if (FVerbose) FRequest += static_cast<char>(isc_spb_verbose);
  AddNumber(FRequest, isc_spb_options, OptionBits(FOptions, kFlags));
  FEof = false;
  TIBControlService::ServiceStart();
}

TIBRestoreService::TIBRestoreService(TComponent* AOwner)
    : TIBBackupRestoreService(AOwner), FDatabaseName(new TStringList()), FBackupFile(new TStringList()) {}

void TIBRestoreService::BeforeDestruction() {
  inherited::BeforeDestruction();
  FreeAndNil(FDatabaseName);
  FreeAndNil(FBackupFile);
}

void TIBRestoreService::Publish(TPublisher& P) {
  VP_IBX_PUBLISH_SERVICE(TIBRestoreService);
  P.Property("DatabaseName", &TIBRestoreService::DatabaseName, &TIBRestoreService::SetDatabaseName);
  P.Property("BackupFile", &TIBRestoreService::BackupFile, &TIBRestoreService::SetBackupFile);
  P.Property("Options", &TIBRestoreService::Options, &TIBRestoreService::SetOptions);
  P.Property("PageSize", &TIBRestoreService::PageSize, &TIBRestoreService::SetPageSize).Default(0);
  P.Property("PageBuffers", &TIBRestoreService::PageBuffers, &TIBRestoreService::SetPageBuffers).Default(0);
  P.Property("Verbose", &TIBRestoreService::Verbose, &TIBRestoreService::SetVerbose).Default(false);
}

void TIBRestoreService::ServiceStart() {
  if (FDatabaseName->Count() == 0) IBClientError("Database name is missing");
  if (FBackupFile->Count() == 0) IBClientError("Backup file is missing");
  static const Integer kFlags[] = {isc_spb_res_deactivate_idx, isc_spb_res_no_shadow, isc_spb_res_no_validity,
                                   isc_spb_res_one_at_a_time,  isc_spb_res_replace,   isc_spb_res_create,
                                   isc_spb_res_use_all_space};
  FRequest.assign(1, isc_action_svc_restore);
  for (Integer i = 0; i < FBackupFile->Count(); ++i) {
    AnsiString name;
    Integer length = 0;
    SplitFileLine(FBackupFile->Strings(i), name, length);
    if (!name.empty()) AddText(FRequest, isc_spb_bkp_file, name);
  }
  for (Integer i = 0; i < FDatabaseName->Count(); ++i) {
    AnsiString name;
    Integer length = 0;
    SplitFileLine(FDatabaseName->Strings(i), name, length);
    if (name.empty()) continue;
    AddText(FRequest, isc_spb_dbname, name);
    if (length > 0 && i + 1 < FDatabaseName->Count()) AddNumber(FRequest, isc_spb_res_length, length);
  }
  if (FPageSize > 0) AddNumber(FRequest, isc_spb_res_page_size, FPageSize);
  if (FPageBuffers > 0) AddNumber(FRequest, isc_spb_res_buffers, FPageBuffers);
  if (FVerbose) FRequest += static_cast<char>(isc_spb_verbose);
  AddNumber(FRequest, isc_spb_options, OptionBits(FOptions, kFlags));
  FEof = false;
  TIBControlService::ServiceStart();
}

void TIBValidationService::BeforeDestruction() {
  ClearLimbo();
  inherited::BeforeDestruction();
}

void TIBValidationService::Publish(TPublisher& P) {
  VP_IBX_PUBLISH_SERVICE(TIBValidationService);
  P.Property("DatabaseName", &TIBValidationService::DatabaseName, &TIBValidationService::SetDatabaseName);
  P.Property("Options", &TIBValidationService::Options, &TIBValidationService::SetOptions);
}

void TIBValidationService::ClearLimbo() {
  for (TLimboTransactionInfo* info : FLimbo) info->Free();
  FLimbo.clear();
}

void TIBValidationService::ServiceStart() {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
  static const Integer kFlags[] = {isc_spb_rpr_list_limbo_trans, isc_spb_rpr_check_db, isc_spb_rpr_ignore_checksum,
                                   isc_spb_rpr_kill_shadows,     isc_spb_rpr_mend_db,  isc_spb_rpr_sweep_db,
                                   isc_spb_rpr_validate_db,      isc_spb_rpr_full};
  FRequest.assign(1, isc_action_svc_repair);
  AddText(FRequest, isc_spb_dbname, FDatabaseName);
  // Listing the transactions in limbo goes alone.
  const Integer bits = FOptions.Contains(TValidateOption::LimboTransactions) ? isc_spb_rpr_list_limbo_trans
                                                                           : OptionBits(FOptions, kFlags);
  AddNumber(FRequest, isc_spb_options, bits);
  FEof = false;
  TIBControlService::ServiceStart();
}

TLimboTransactionInfo* TIBValidationService::LimboTransactionInfo(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= LimboTransactionInfoCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FLimbo[static_cast<std::size_t>(AIndex)];
}

void TIBValidationService::FetchLimboTransactionInfo() {
  ClearLimbo();
  zdbc::TFirebirdService& service = Service();
  const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_limbo_trans), 65000); });
  if (answer.empty() || answer[0] != isc_info_svc_limbo_trans) return;
  std::size_t at = 1;
  const std::size_t end = std::min<std::size_t>(at + 2 + ReadNumber(answer, at, 2), answer.size());
  TLimboTransactionInfo* info = nullptr;
  auto current = [&]() -> TLimboTransactionInfo& {
    if (!info) {
      info = new TLimboTransactionInfo();
      FLimbo.push_back(info);
    }
    return *info;
  };
  while (at < end && answer[at] != isc_info_end) {
    const unsigned char tag = static_cast<unsigned char>(answer[at++]);
    switch (tag) {
      case isc_spb_single_tra_id:
      case isc_spb_multi_tra_id:
        info = nullptr;
        current().MultiDatabase = tag == isc_spb_multi_tra_id;
        current().ID = static_cast<Integer>(ReadNumber(answer, at, 4));
        break;
      case isc_spb_single_tra_id_64:
      case isc_spb_multi_tra_id_64:
        info = nullptr;
        current().MultiDatabase = tag == isc_spb_multi_tra_id_64;
        current().ID = static_cast<Integer>(ReadNumber(answer, at, 4));
        ReadNumber(answer, at, 4);
        break;
      case isc_spb_tra_id: ReadNumber(answer, at, 4); break;
      case isc_spb_tra_id_64: ReadNumber(answer, at, 8); break;
      case isc_spb_tra_host_site: current().HostSite = ReadText(answer, at); break;
      case isc_spb_tra_remote_site: current().RemoteSite = ReadText(answer, at); break;
      case isc_spb_tra_db_path: current().RemoteDatabasePath = ReadText(answer, at); break;
      case isc_spb_tra_state: {
        const unsigned char state = at < answer.size() ? static_cast<unsigned char>(answer[at]) : 0;
        ++at;
        current().State = state == isc_spb_tra_state_commit     ? TTransactionState::CommitState
                          : state == isc_spb_tra_state_rollback ? TTransactionState::RollbackState
                          : state == isc_spb_tra_state_limbo    ? TTransactionState::LimboState
                                                                : TTransactionState::UnknownState;
        break;
      }
      case isc_spb_tra_advise: {
        const unsigned char advise = at < answer.size() ? static_cast<unsigned char>(answer[at]) : 0;
        ++at;
        current().Advise = advise == isc_spb_tra_advise_commit     ? TTransactionAdvise::CommitAdvise
                           : advise == isc_spb_tra_advise_rollback ? TTransactionAdvise::RollbackAdvise
                                                                   : TTransactionAdvise::UnknownAdvise;
        break;
      }
      default: at = end; break;
    }
  }
}

void TIBValidationService::FixLimboTransactionErrors() {
  if (Trim(FDatabaseName).empty()) IBClientError("Database name is missing");
  for (TLimboTransactionInfo* info : FLimbo) {
    std::string request(1, isc_action_svc_repair);
    AddText(request, isc_spb_dbname, FDatabaseName);
    AddNumber(request, info->Action == TACommit ? isc_spb_rpr_commit_trans : isc_spb_rpr_rollback_trans, info->ID);
    RunAndWait(request);
  }
}

#undef VP_IBX_PUBLISH_SERVICE

// --- TIBSecurityService -----------------------------------------------------------------------

void TIBSecurityService::BeforeDestruction() {
  ClearUsers();
  inherited::BeforeDestruction();
}

void TIBSecurityService::Publish(TPublisher& P) {
  P.UnitName("IBServices");
  P.Property("ServerName", &TIBSecurityService::ServerName, &TIBSecurityService::SetServerName);
  P.Property("Params", &TIBSecurityService::Params, &TIBSecurityService::SetParams);
  P.Property("Active", &TIBSecurityService::Active, &TIBSecurityService::SetActive).Default(false);
  P.Property("LoginPrompt", &TIBSecurityService::LoginPrompt, &TIBSecurityService::SetLoginPrompt).Default(false);
  P.Field("OnLogin", &TIBSecurityService::OnLogin);
  P.Property("UserName", &TIBSecurityService::UserName, &TIBSecurityService::SetUserName);
  P.Property("FirstName", &TIBSecurityService::FirstName, &TIBSecurityService::SetFirstName);
  P.Property("MiddleName", &TIBSecurityService::MiddleName, &TIBSecurityService::SetMiddleName);
  P.Property("LastName", &TIBSecurityService::LastName, &TIBSecurityService::SetLastName);
  P.Property("UserID", &TIBSecurityService::UserID, &TIBSecurityService::SetUserID).Default(0);
  P.Property("GroupID", &TIBSecurityService::GroupID, &TIBSecurityService::SetGroupID).Default(0);
  P.Property("Password", &TIBSecurityService::Password, &TIBSecurityService::SetPassword).Stored(false);
}

void TIBSecurityService::ClearUsers() {
  for (TUserInfo* user : FUsers) user->Free();
  FUsers.clear();
}

TUserInfo* TIBSecurityService::UserInfo(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= UserInfoCount())
    Raise(new EListError("List index (" + IntToStr(AIndex) + ") out of bounds"));
  return FUsers[static_cast<std::size_t>(AIndex)];
}

void TIBSecurityService::ReadUsers() {
  ClearUsers();
  zdbc::TFirebirdService& service = Service();
  const std::string answer = IBCall([&] { return service.Query(std::string(1, isc_info_svc_get_users), 65000); });
  if (answer.empty() || answer[0] != isc_info_svc_get_users) return;
  std::size_t at = 1;
  const std::size_t end = std::min<std::size_t>(at + 2 + ReadNumber(answer, at, 2), answer.size());
  TUserInfo* user = nullptr;
  while (at < end && answer[at] != isc_info_end) {
    const char tag = answer[at++];
    switch (tag) {
      case isc_spb_sec_username:
        user = new TUserInfo();
        FUsers.push_back(user);
        user->UserName = ReadText(answer, at);
        break;
      case isc_spb_sec_firstname: (user ? user->FirstName : FUser.FirstName) = ReadText(answer, at); break;
      case isc_spb_sec_middlename: (user ? user->MiddleName : FUser.MiddleName) = ReadText(answer, at); break;
      case isc_spb_sec_lastname: (user ? user->LastName : FUser.LastName) = ReadText(answer, at); break;
      case isc_spb_sec_userid: (user ? user->UserID : FUser.UserID) = static_cast<Integer>(ReadNumber(answer, at, 4)); break;
      case isc_spb_sec_groupid: (user ? user->GroupID : FUser.GroupID) = static_cast<Integer>(ReadNumber(answer, at, 4)); break;
      case isc_spb_sec_admin: ReadNumber(answer, at, 4); break;
      default: at = end; break;
    }
  }
}

void TIBSecurityService::DisplayUsers() {
  zdbc::TFirebirdService& service = Service();
  IBCall([&] { service.Start(std::string(1, isc_action_svc_display_user)); });
  ReadUsers();
}

void TIBSecurityService::DisplayUser(const AnsiString& AUserName) {
  std::string request(1, isc_action_svc_display_user);
  AddText(request, isc_spb_sec_username, AUserName);
  zdbc::TFirebirdService& service = Service();
  IBCall([&] { service.Start(request); });
  ReadUsers();
}

void TIBSecurityService::UserAction(char AAction, bool AWithDetails) {
  if (Trim(FUser.UserName).empty()) IBClientError("User name is missing");
  std::string request(1, AAction);
  AddText(request, isc_spb_sec_username, FUser.UserName);
  if (AWithDetails) {
    if (!FPassword.empty()) AddText(request, isc_spb_sec_password, FPassword);
    if (!FUser.FirstName.empty()) AddText(request, isc_spb_sec_firstname, FUser.FirstName);
    if (!FUser.MiddleName.empty()) AddText(request, isc_spb_sec_middlename, FUser.MiddleName);
    if (!FUser.LastName.empty()) AddText(request, isc_spb_sec_lastname, FUser.LastName);
  }
  RunAndWait(request);
}

void TIBSecurityService::AddUser() {
  if (FPassword.empty()) IBClientError("Password is missing");
  UserAction(isc_action_svc_add_user, true);
}

void TIBSecurityService::DeleteUser() { UserAction(isc_action_svc_delete_user, false); }
void TIBSecurityService::ModifyUser() { UserAction(isc_action_svc_modify_user, true); }

// --- TIBExtract -------------------------------------------------------------------------------

VP_IMPLEMENT_CLASS_PUBLISHED(TIBExtract)

TIBExtract::TIBExtract(TComponent* AOwner) : TComponent(AOwner), FItems(new TStringList()) {}

void TIBExtract::BeforeDestruction() {
  SetDatabase(nullptr);
  SetTransaction(nullptr);
  inherited::BeforeDestruction();
  FreeAndNil(FItems);
}

void TIBExtract::Publish(TPublisher& P) {
  P.UnitName("IBExtract");
  P.Property("Database", &TIBExtract::Database, &TIBExtract::SetDatabase);
  P.Property("Transaction", &TIBExtract::Transaction, &TIBExtract::SetTransaction);
  P.Property("Items", &TIBExtract::Items, &TIBExtract::SetItems);
}

void TIBExtract::SetDatabase(TIBDatabase* AValue) {
  if (AValue == FDatabase) return;
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBExtract::SetTransaction(TIBTransaction* AValue) {
  if (AValue == FTransaction) return;
  if (FTransaction) FTransaction->RemoveFreeNotification(this);
  FTransaction = AValue;
  if (AValue) AValue->FreeNotification(this);
}

void TIBExtract::Notification(TComponent* AComponent, TOperation AOperation) {
  inherited::Notification(AComponent, AOperation);
  if (AOperation != opRemove) return;
  if (AComponent == FDatabase) FDatabase = nullptr;
  if (AComponent == FTransaction) FTransaction = nullptr;
}

TOwned<TIBSQL> TIBExtract::Query(const AnsiString& ASQL) {
  if (!FDatabase) IBClientError("Database not assigned");
  TOwned<TIBSQL> query = MakeOwned<TIBSQL>(nullptr);
  query->SetDatabase(FDatabase);
  query->SetTransaction(FTransaction ? FTransaction : FDatabase->DefaultTransaction());
  query->SQL()->SetText(ASQL);
  return query;
}

AnsiString TIBExtract::GetArrayField(const AnsiString& AFieldName) {
  TOwned<TIBSQL> query = Query("select rdb$lower_bound, rdb$upper_bound from rdb$field_dimensions where "
                               "rdb$field_name = :name order by rdb$dimension");
  query->ParamByName("name")->SetAsString(AFieldName);
  query->ExecQuery();
  // The bounds of each dimension; a lower bound of 1 goes unsaid.
  AnsiString bounds;
  while (!query->Eof()) {
    const Integer lower = query->Fields(0)->AsInteger(), upper = query->Fields(1)->AsInteger();
    bounds += (bounds.empty() ? "[" : ", ") + (lower == 1 ? IntToStr(upper) : IntToStr(lower) + ":" + IntToStr(upper));
    query->Next();
  }
  return bounds.empty() ? bounds : bounds + "]";
}

namespace {

// A blob's segment size, as isql writes it after the type.
AnsiString SegmentSize(Integer AFieldType, Integer ASegmentLength) {
  return AFieldType == 261 && ASegmentLength > 0 ? " SEGMENT SIZE " + IntToStr(ASegmentLength) : AnsiString();
}

}  // namespace

AnsiString TIBExtract::GetFieldType(Integer AFieldType, Integer AFieldSubType, Integer AFieldScale, Integer AFieldSize,
                                    Integer AFieldPrec, Integer AFieldLen) {
  // Exact numbers of a scale or a sub-type: NUMERIC and DECIMAL.
  if ((AFieldType == 7 || AFieldType == 8 || AFieldType == 16) && (AFieldScale < 0 || AFieldSubType > 0)) {
    const Integer precision = AFieldPrec > 0 ? AFieldPrec : (AFieldType == 7 ? 4 : AFieldType == 8 ? 9 : 18);
    return AnsiString(AFieldSubType == 2 ? "DECIMAL(" : "NUMERIC(") + IntToStr(precision) + ", " +
           IntToStr(-AFieldScale) + ")";
  }
  switch (AFieldType) {
    case 7: return "SMALLINT";
    case 8: return "INTEGER";
    case 16: return "BIGINT";
    case 10: return "FLOAT";
    case 27: return "DOUBLE PRECISION";
    case 12: return "DATE";
    case 13: return "TIME";
    case 35: return "TIMESTAMP";
    case 23: return "BOOLEAN";
    case 14: return "CHAR(" + IntToStr(AFieldLen > 0 ? AFieldLen : AFieldSize) + ")";
    case 37: return "VARCHAR(" + IntToStr(AFieldLen > 0 ? AFieldLen : AFieldSize) + ")";
    case 40: return "CSTRING(" + IntToStr(AFieldLen > 0 ? AFieldLen : AFieldSize) + ")";
    case 261:
      return AFieldSubType == 1 ? AnsiString("BLOB SUB_TYPE TEXT")
                                : "BLOB SUB_TYPE " + IntToStr(AFieldSubType);
    default: return "UNKNOWN";
  }
}

AnsiString TIBExtract::GetCharacterSets(Integer ACharSetId, Integer ACollation, bool ACollateOnly) {
  TOwned<TIBSQL> query = Query(
      "select trim(c.rdb$character_set_name), trim(o.rdb$collation_name) from rdb$character_sets c left join "
      "rdb$collations o on o.rdb$character_set_id = c.rdb$character_set_id and o.rdb$collation_id = :collation "
      "where c.rdb$character_set_id = :charset");
  query->ParamByName("charset")->SetAsInteger(ACharSetId);
  query->ParamByName("collation")->SetAsInteger(ACollation);
  query->ExecQuery();
  if (query->Eof()) return AnsiString();
  const AnsiString charset = query->Fields(0)->AsString(), collation = query->Fields(1)->AsString();
  AnsiString out;
  if (!ACollateOnly) out = "CHARACTER SET " + charset;
  if (!collation.empty() && collation != charset) out += (out.empty() ? "" : " ") + AnsiString("COLLATE ") + collation;
  return out;
}

Integer TIBExtract::DatabaseCharset() {
  TOwned<TIBSQL> database = Query(
      "select coalesce(c.rdb$character_set_id, 0) from rdb$database d left join rdb$character_sets c on "
      "c.rdb$character_set_name = d.rdb$character_set_name");
  database->ExecQuery();
  return database->Eof() ? 0 : database->Fields(0)->AsInteger();
}

void TIBExtract::ExtractTable(const AnsiString& AName, std::vector<AnsiString>* AComputed) {
  TOwned<TIBSQL> columns = Query(
      "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
      "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_length, 0), coalesce(f.rdb$field_precision, 0), "
      "coalesce(f.rdb$character_length, 0), coalesce(rf.rdb$null_flag, 0), rf.rdb$default_source, "
      "trim(rf.rdb$field_source), f.rdb$computed_source, coalesce(f.rdb$character_set_id, -1), "
      "coalesce(f.rdb$dimensions, 0), coalesce(f.rdb$segment_length, 0) from "
      "rdb$relation_fields rf join rdb$fields f on "
      "f.rdb$field_name = rf.rdb$field_source "
      "where rf.rdb$relation_name = :name order by rf.rdb$field_position");
  columns->ParamByName("name")->SetAsString(AName);
  columns->ExecQuery();
  if (columns->Eof()) IBClientError("Table \"" + AName + "\" not found");
  const Integer defaultCharset = DatabaseCharset();
  const auto quoted = [](const AnsiString& AIdentifier) {
    bool plain = !AIdentifier.empty() && AIdentifier[0] >= 'A' && AIdentifier[0] <= 'Z';
    for (char c : AIdentifier)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) plain = false;
    return plain ? AIdentifier : zdbc::QuoteIdentifier(zdbc::sdFirebird, AIdentifier);
  };
  AnsiString text = "CREATE TABLE " + quoted(AName) + " (";
  bool first = true;
  // The computed columns' values, in one statement for the table.
  AnsiString computedAlters;
  while (!columns->Eof()) {
    // A column of a domain is written with the domain's name.
    const AnsiString source = columns->Fields(9)->AsString();
    const AnsiString column = quoted(columns->Fields(0)->AsString());
    AnsiString type = GetFieldType(columns->Fields(1)->AsInteger(), columns->Fields(2)->AsInteger(),
                                   columns->Fields(3)->AsInteger(), columns->Fields(4)->AsInteger(),
                                   columns->Fields(5)->AsInteger(), columns->Fields(6)->AsInteger());
    // An array column: its bounds after the type.
    if (columns->Fields(12)->AsInteger() > 0) type += GetArrayField(source);
    const Integer typeCode = columns->Fields(1)->AsInteger(), charset = columns->Fields(11)->AsInteger();
    type += SegmentSize(typeCode, columns->Fields(13)->AsInteger());
    if ((typeCode == 14 || typeCode == 37 || (typeCode == 261 && columns->Fields(2)->AsInteger() == 1)) &&
        charset >= 0 && charset != defaultCharset)
      type += " " + GetCharacterSets(charset, 0, false);
    AnsiString line = column + " " + (source.rfind("RDB$", 0) != 0 ? quoted(source) : type);
    const AnsiString defaultSource = Trim(columns->Fields(8)->AsString());
    if (!defaultSource.empty()) line += " " + defaultSource;
    if (columns->Fields(7)->AsInteger() != 0) line += " NOT NULL";
    // A computed column is written with its expression alone; for a whole
    // database with its type and no value at first, and its expression
    // later (it may read objects made after the table).
    const AnsiString computed = Trim(columns->Fields(10)->AsString());
    if (!computed.empty() && !AComputed) line = column + " COMPUTED BY " + computed;
    if (!computed.empty() && AComputed) {
      line = column + " " + type + " COMPUTED BY (NULL)";
      computedAlters += (computedAlters.empty() ? "" : ",\n        ") + AnsiString("ALTER ") + column + " TYPE " +
                        type + " COMPUTED BY " + computed;
    }
    text += (first ? "" : ",\n        ") + line;
    first = false;
    columns->Next();
  }
  if (!computedAlters.empty()) AComputed->push_back("ALTER TABLE " + quoted(AName) + " \n        " + computedAlters + ";");
  TOwned<TIBSQL> key = Query(
      "select trim(c.rdb$constraint_name), trim(s.rdb$field_name) from rdb$relation_constraints c join "
      "rdb$index_segments s on s.rdb$index_name = c.rdb$index_name where c.rdb$relation_name = :name and "
      "c.rdb$constraint_type = 'PRIMARY KEY' order by s.rdb$field_position");
  key->ParamByName("name")->SetAsString(AName);
  key->ExecQuery();
  if (!key->Eof()) {
    const AnsiString constraint = key->Fields(0)->AsString();
    AnsiString fields;
    while (!key->Eof()) {
      fields += (fields.empty() ? "" : ", ") + quoted(key->Fields(1)->AsString());
      key->Next();
    }
    text += ",\n" + (constraint.rfind("INTEG_", 0) == 0 ? AnsiString() : "CONSTRAINT " + quoted(constraint) + " ") +
            "PRIMARY KEY (" + fields + ")";
  }
  // Unique constraints, by name unless the server named them.
  for (const AnsiString& unique :
       Names("select trim(rdb$constraint_name) from rdb$relation_constraints where rdb$relation_name = :name and "
             "rdb$constraint_type = 'UNIQUE' order by rdb$constraint_name",
             AName)) {
    TOwned<TIBSQL> index = Query("select trim(rdb$index_name) from rdb$relation_constraints where "
                                 "rdb$constraint_name = :name");
    index->ParamByName("name")->SetAsString(unique);
    index->ExecQuery();
    text += ",\n" + (unique.rfind("INTEG_", 0) == 0 ? AnsiString() : "CONSTRAINT " + quoted(unique) + " ") + "UNIQUE (" +
            IndexFields(index->Fields(0)->AsString()) + ")";
  }
  text += ");";
  FItems->Add(text);
}

namespace {

// A name of the catalog as written in DDL: quoted unless plain.
AnsiString DdlName(const AnsiString& AIdentifier) {
  bool plain = !AIdentifier.empty() && AIdentifier[0] >= 'A' && AIdentifier[0] <= 'Z';
  for (char c : AIdentifier)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$')) plain = false;
  return plain ? AIdentifier : zdbc::QuoteIdentifier(zdbc::sdFirebird, AIdentifier);
}

// A text as an SQL literal.
AnsiString DdlLiteral(const AnsiString& AText) { return "'" + StringReplace(AText, "'", "''", rfReplaceAll) + "'"; }

// A script's object name as the catalog keeps it.
AnsiString CatalogObjectName(const AnsiString& AName) {
  const AnsiString name = Trim(AName);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name.substr(1, name.size() - 2);
  return AnsiUpperCase(name);
}

}  // namespace

std::vector<AnsiString> TIBExtract::Names(const AnsiString& ASQL, const AnsiString& AName) {
  TOwned<TIBSQL> query = Query(ASQL);
  query->ParamByName("name")->SetAsString(AName);
  query->ExecQuery();
  std::vector<AnsiString> names;
  while (!query->Eof()) {
    names.push_back(query->Fields(0)->AsString());
    query->Next();
  }
  return names;
}

void TIBExtract::ExtractView(const AnsiString& AName) {
  TOwned<TIBSQL> view = Query("select rdb$view_source from rdb$relations where rdb$relation_name = :name and "
                              "rdb$view_blr is not null");
  view->ParamByName("name")->SetAsString(AName);
  view->ExecQuery();
  if (view->Eof()) IBClientError("View \"" + AName + "\" not found");
  const AnsiString source = Trim(view->Fields(0)->AsString());
  AnsiString columns;
  for (const AnsiString& column :
       Names("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :name order by "
             "rdb$field_position",
             AName))
    columns += (columns.empty() ? "" : ", ") + DdlName(column);
  FItems->Add("CREATE VIEW " + DdlName(AName) + " (" + columns + ") AS\n" + source + ";");
}

TIBExtract::TRoutineText TIBExtract::ProcedureText(const AnsiString& AName) {
  TOwned<TIBSQL> proc = Query("select rdb$procedure_source from rdb$procedures where rdb$procedure_name = :name");
  proc->ParamByName("name")->SetAsString(AName);
  proc->ExecQuery();
  if (proc->Eof()) IBClientError("Procedure \"" + AName + "\" not found");
  TRoutineText text;
  text.Source = Trim(proc->Fields(0)->AsString());
  proc->Close();
  TOwned<TIBSQL> params = Query(
      "select trim(p.rdb$parameter_name), p.rdb$parameter_type, f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
      "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_length, 0), coalesce(f.rdb$field_precision, 0), "
      "coalesce(f.rdb$character_length, 0) from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name "
      "= p.rdb$field_source where p.rdb$procedure_name = :name order by p.rdb$parameter_type, "
      "p.rdb$parameter_number");
  params->ParamByName("name")->SetAsString(AName);
  params->ExecQuery();
  AnsiString inputs, outputs;
  while (!params->Eof()) {
    const AnsiString param = DdlName(params->Fields(0)->AsString()) + " " +
                             GetFieldType(params->Fields(2)->AsInteger(), params->Fields(3)->AsInteger(),
                                          params->Fields(4)->AsInteger(), params->Fields(5)->AsInteger(),
                                          params->Fields(6)->AsInteger(), params->Fields(7)->AsInteger());
    AnsiString& list = params->Fields(1)->AsInteger() == 0 ? inputs : outputs;
    list += (list.empty() ? "" : ", ") + param;
    params->Next();
  }
  text.Signature = DdlName(AName) + (inputs.empty() ? "" : " (" + inputs + ")");
  if (!outputs.empty()) text.Signature += "\nRETURNS (" + outputs + ")";
  text.Signature += inputs.empty() && outputs.empty() ? " AS \n" : "\nAS \n";
  // A body that compiles before the objects the real one reads exist.
  text.Stub = outputs.empty() ? "BEGIN EXIT; END" : "BEGIN SUSPEND; END";
  return text;
}

void TIBExtract::ExtractProcedure(const AnsiString& AName) {
  const TRoutineText text = ProcedureText(AName);
  FItems->Add("SET TERM ^ ;");
  FItems->Add("CREATE OR ALTER PROCEDURE " + text.Signature + text.Source + " ^");
  FItems->Add("SET TERM ; ^");
}

void TIBExtract::ExtractTriggers(const AnsiString& AName, const AnsiString& ATable, const char* AHeading) {
  TOwned<TIBSQL> trigger = Query(
      "select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, coalesce(rdb$trigger_sequence, 0), "
      "coalesce(rdb$trigger_inactive, 0), rdb$trigger_source from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
      "and (cast(:name as varchar(252)) = '' or rdb$trigger_name = :name) and (cast(:tab as varchar(252)) = '' or rdb$relation_name = :tab) order by "
      "rdb$relation_name, rdb$trigger_type, rdb$trigger_sequence, rdb$trigger_name");
  trigger->ParamByName("name")->SetAsString(AName);
  trigger->ParamByName("tab")->SetAsString(ATable);
  trigger->ExecQuery();
  if (trigger->Eof() && !AName.empty()) IBClientError("Trigger \"" + AName + "\" not found");
  if (trigger->Eof()) return;
  FItems->Add("SET TERM ^ ;");
  if (AHeading) FItems->Add(AHeading);
  while (!trigger->Eof()) {
    const Int64 type = trigger->Fields(2)->AsInt64();
    AnsiString when;
    if (type >= 8192 && type <= 8196) {
      static const char* const kEvents[] = {"CONNECT", "DISCONNECT", "TRANSACTION START", "TRANSACTION COMMIT",
                                            "TRANSACTION ROLLBACK"};
      when = AnsiString("ON ") + kEvents[type - 8192];
    } else {
      // Two bits an action after the phase bit: insert, update, delete.
      static const char* const kActions[] = {"", "INSERT", "UPDATE", "DELETE"};
      when = ((type + 1) & 1) ? "AFTER" : "BEFORE";
      for (int slot = 0; slot < 3; ++slot) {
        const Int64 action = ((type + 1) >> (1 + 2 * slot)) & 3;
        if (action == 0) break;
        when += AnsiString(slot == 0 ? " " : " OR ") + kActions[action];
      }
    }
    const AnsiString table = trigger->Fields(1)->AsString();
    FItems->Add("CREATE TRIGGER " + DdlName(trigger->Fields(0)->AsString()) +
                (table.empty() ? AnsiString() : " FOR " + DdlName(table)) + " \n" +
                (trigger->Fields(4)->AsInteger() != 0 ? "INACTIVE " : "ACTIVE ") + when + " POSITION " +
                IntToStr(trigger->Fields(3)->AsInteger()) + " \n" + Trim(trigger->Fields(5)->AsString()) + " ^");
    trigger->Next();
  }
  FItems->Add("SET TERM ; ^");
}

void TIBExtract::ExtractException(const AnsiString& AName) {
  TOwned<TIBSQL> query = NamedQuery("select trim(rdb$exception_name), rdb$message from rdb$exceptions where "
                                    "coalesce(rdb$system_flag, 0) = 0 and (cast(:name as varchar(252)) = '' or "
                                    "rdb$exception_name = :name) order by rdb$exception_name",
                                    AName, "Exception");
  while (!query->Eof()) {
    FItems->Add("CREATE EXCEPTION " + DdlName(query->Fields(0)->AsString()) + " " +
                DdlLiteral(query->Fields(1)->AsString()) + ";");
    query->Next();
  }
}

void TIBExtract::ExtractDomain(const AnsiString& AName, std::vector<AnsiString>* AChecks) {
  TOwned<TIBSQL> query = NamedQuery(
      "select trim(rdb$field_name), rdb$field_type, coalesce(rdb$field_sub_type, 0), coalesce(rdb$field_scale, 0), "
      "coalesce(rdb$field_length, 0), coalesce(rdb$field_precision, 0), coalesce(rdb$character_length, 0), "
      "coalesce(rdb$null_flag, 0), rdb$default_source, rdb$validation_source, coalesce(rdb$dimensions, 0), "
      "coalesce(rdb$character_set_id, -1), coalesce(rdb$segment_length, 0) from rdb$fields where "
      "coalesce(rdb$system_flag, 0) = 0 and rdb$field_name not starting with 'RDB$' and (cast(:name as varchar(252)) = '' or "
      "rdb$field_name = :name) order by rdb$field_name",
      AName, "Domain");
  std::vector<AnsiString> checks;
  const Integer defaultCharset = DatabaseCharset();
  while (!query->Eof()) {
    const AnsiString name = DdlName(query->Fields(0)->AsString());
    AnsiString text = "CREATE DOMAIN " + name + " AS " +
                      GetFieldType(query->Fields(1)->AsInteger(), query->Fields(2)->AsInteger(),
                                   query->Fields(3)->AsInteger(), query->Fields(4)->AsInteger(),
                                   query->Fields(5)->AsInteger(), query->Fields(6)->AsInteger());
    if (query->Fields(10)->AsInteger() > 0) text += GetArrayField(query->Fields(0)->AsString());
    // Texts in another character set than the database's name theirs.
    const Integer type = query->Fields(1)->AsInteger(), charset = query->Fields(11)->AsInteger();
    text += SegmentSize(type, query->Fields(12)->AsInteger());
    if ((type == 14 || type == 37 || (type == 261 && query->Fields(2)->AsInteger() == 1)) && charset >= 0 &&
        charset != defaultCharset)
      text += " " + GetCharacterSets(charset, 0, false);
    const AnsiString defaultSource = Trim(query->Fields(8)->AsString());
    const bool notNull = query->Fields(7)->AsInteger() != 0;
    if (!defaultSource.empty() || notNull)
      text += "\n         " + defaultSource + (defaultSource.empty() || !notNull ? "" : " ") + (notNull ? "NOT NULL" : "");
    FItems->Add(text + ";");
    const AnsiString check = Trim(query->Fields(9)->AsString());
    if (!check.empty()) checks.push_back("ALTER DOMAIN " + name + " ADD CONSTRAINT\n         " + check + ";");
    query->Next();
  }
  if (AChecks) AChecks->insert(AChecks->end(), checks.begin(), checks.end());
  else for (const AnsiString& check : checks) FItems->Add(check);
}

void TIBExtract::ExtractIndexes(const AnsiString& AName, const AnsiString& ATable) {
  TOwned<TIBSQL> query = Query(
      "select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
      "coalesce(i.rdb$index_type, 0), coalesce(i.rdb$index_inactive, 0) from rdb$indices i join rdb$relations r on "
      "r.rdb$relation_name = i.rdb$relation_name where coalesce(i.rdb$system_flag, 0) = 0 and "
      "coalesce(r.rdb$system_flag, 0) = 0 and not exists (select 1 from rdb$relation_constraints c where "
      "c.rdb$index_name = i.rdb$index_name) and (cast(:name as varchar(252)) = '' or i.rdb$index_name = :name) and (cast(:tab as varchar(252)) = '' or "
      "i.rdb$relation_name = :tab) order by i.rdb$index_name");
  query->ParamByName("name")->SetAsString(AName);
  query->ParamByName("tab")->SetAsString(ATable);
  query->ExecQuery();
  if (query->Eof() && !AName.empty()) IBClientError("Index \"" + AName + "\" not found");
  while (!query->Eof()) {
    const AnsiString index = query->Fields(0)->AsString();
    const AnsiString fields = IndexFields(index);
    FItems->Add(AnsiString("CREATE ") + (query->Fields(2)->AsInteger() != 0 ? "UNIQUE " : "") +
                (query->Fields(3)->AsInteger() != 0 ? "DESCENDING " : "") + "INDEX " + DdlName(index) + " ON " +
                DdlName(query->Fields(1)->AsString()) + " (" + fields + ");");
    if (query->Fields(4)->AsInteger() != 0) FItems->Add("ALTER INDEX " + DdlName(index) + " INACTIVE;");
    query->Next();
  }
}

void TIBExtract::ExtractGrants(const AnsiString& AObject) {
  TOwned<TIBSQL> query = Query(
      "select trim(rdb$user), rdb$user_type, trim(rdb$relation_name), rdb$object_type, coalesce(rdb$grant_option, 0), "
      "trim(rdb$privilege) from rdb$user_privileges where rdb$user <> 'SYSDBA' and rdb$user <> rdb$grantor "
      "and rdb$privilege <> 'M' and (cast(:name as varchar(252)) = '' or rdb$relation_name = :name) and rdb$field_name is null "
      "order by rdb$relation_name, rdb$user, rdb$grant_option, rdb$privilege");
  query->ParamByName("name")->SetAsString(AObject);
  query->ExecQuery();
  // One line for each grantee of an object with the same grant option.
  struct TGrant {
    AnsiString User, Object;
    Integer UserType = 8, ObjectType = 0;
    bool Option = false;
    std::vector<AnsiString> Privileges;
  };
  std::vector<TGrant> grants;
  static const std::map<AnsiString, AnsiString> kPrivileges{{"S", "SELECT"}, {"I", "INSERT"},     {"U", "UPDATE"},
                                                            {"D", "DELETE"}, {"R", "REFERENCES"}, {"X", "EXECUTE"}};
  while (!query->Eof()) {
    TGrant grant;
    grant.User = query->Fields(0)->AsString();
    grant.UserType = query->Fields(1)->AsInteger();
    grant.Object = query->Fields(2)->AsString();
    grant.ObjectType = query->Fields(3)->AsInteger();
    grant.Option = query->Fields(4)->AsInteger() != 0;
    const auto privilege = kPrivileges.find(query->Fields(5)->AsString());
    query->Next();
    if (privilege == kPrivileges.end()) continue;
    if (!grants.empty() && grants.back().User == grant.User && grants.back().Object == grant.Object &&
        grants.back().Option == grant.Option && grants.back().UserType == grant.UserType) {
      grants.back().Privileges.push_back(privilege->second);
      continue;
    }
    grant.Privileges.push_back(privilege->second);
    grants.push_back(grant);
  }
  for (TGrant& grant : grants) {
    std::sort(grant.Privileges.begin(), grant.Privileges.end());
    AnsiString privileges;
    for (const AnsiString& privilege : grant.Privileges) privileges += (privileges.empty() ? "" : ", ") + privilege;
    const AnsiString object = (grant.ObjectType == 5 ? "PROCEDURE " : "") + DdlName(grant.Object);
    AnsiString grantee = grant.User == "PUBLIC" ? AnsiString("PUBLIC")
                         : grant.UserType == 13 ? "ROLE " + DdlName(grant.User)
                         : grant.UserType == 5  ? "PROCEDURE " + DdlName(grant.User)
                         : grant.UserType == 2  ? "TRIGGER " + DdlName(grant.User)
                         : grant.UserType == 1  ? "VIEW " + DdlName(grant.User)
                                                : "USER " + DdlName(grant.User);
    FItems->Add("GRANT " + privileges + " ON " + object + " TO " + grantee + (grant.Option ? " WITH GRANT OPTION" : "") +
                ";");
  }
}

void TIBExtract::ExtractRole(const AnsiString& AName) {
  const std::vector<AnsiString> roles =
      Names("select trim(rdb$role_name) from rdb$roles where coalesce(rdb$system_flag, 0) = 0 and (cast(:name as varchar(252)) = '' or "
            "rdb$role_name = :name) order by rdb$role_name",
            AName);
  if (roles.empty() && !AName.empty()) IBClientError("Role \"" + AName + "\" not found");
  for (const AnsiString& role : roles) FItems->Add("CREATE ROLE " + DdlName(role) + ";");
}

TOwned<TIBSQL> TIBExtract::NamedQuery(const AnsiString& ASQL, const AnsiString& AName, const char* AKind) {
  TOwned<TIBSQL> query = Query(ASQL);
  query->ParamByName("name")->SetAsString(AName);
  query->ExecQuery();
  if (AKind && query->Eof() && !AName.empty()) IBClientError(AnsiString(AKind) + " \"" + AName + "\" not found");
  return query;
}

AnsiString TIBExtract::TypeWithCharset(TIBSQL* AQuery, Integer AFirst) {
  const auto at = [&](Integer AOffset) { return AQuery->Fields(AFirst + AOffset)->AsInteger(); };
  AnsiString type = GetFieldType(at(0), at(1), at(2), at(3), at(4), at(5));
  if (at(0) == 14 || at(0) == 37 || at(0) == 40) {
    const AnsiString charset = GetCharacterSets(at(6), at(7), false);
    if (!charset.empty()) type += " " + charset;
  }
  return type;
}

void TIBExtract::FunctionTexts(const AnsiString& AName, std::vector<AnsiString>& AExternal,
                               std::vector<TRoutineText>& APsql) {
  TOwned<TIBSQL> functions = NamedQuery(
      "select trim(rdb$function_name), coalesce(rdb$legacy_flag, 0), coalesce(rdb$return_argument, 0), "
      "trim(rdb$entrypoint), trim(rdb$module_name), rdb$function_source from rdb$functions where "
      "coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null and (cast(:name as varchar(252)) = '' or "
      "rdb$function_name = :name) order by rdb$function_name",
      AName, "Function");
  // The columns of an argument's type, from the argument itself (external
  // functions) or from its field source (PSQL functions).
  TOwned<TIBSQL> arguments = Query(
      "select a.rdb$argument_position, coalesce(a.rdb$mechanism, 1), trim(a.rdb$argument_name), "
      "trim(a.rdb$field_source), coalesce(a.rdb$null_flag, 0), a.rdb$default_source, "
      "coalesce(f.rdb$field_type, a.rdb$field_type), coalesce(f.rdb$field_sub_type, a.rdb$field_sub_type, 0), "
      "coalesce(f.rdb$field_scale, a.rdb$field_scale, 0), coalesce(f.rdb$field_length, a.rdb$field_length, 0), "
      "coalesce(f.rdb$field_precision, a.rdb$field_precision, 0), "
      "coalesce(f.rdb$character_length, a.rdb$character_length, 0), "
      "coalesce(f.rdb$character_set_id, a.rdb$character_set_id, 0), "
      "coalesce(a.rdb$collation_id, f.rdb$collation_id, 0) from rdb$function_arguments a left join rdb$fields f "
      "on f.rdb$field_name = a.rdb$field_source where a.rdb$function_name = :name and a.rdb$package_name is "
      "null order by a.rdb$argument_position");
  while (!functions->Eof()) {
    const AnsiString name = functions->Fields(0)->AsString();
    const bool legacy = functions->Fields(1)->AsInteger() != 0;
    const Integer returnArgument = functions->Fields(2)->AsInteger();
    arguments->Close();
    arguments->ParamByName("name")->SetAsString(name);
    arguments->ExecQuery();
    AnsiString inputs, returns;
    while (!arguments->Eof()) {
      const Integer position = arguments->Fields(0)->AsInteger();
      const Integer mechanism = arguments->Fields(1)->AsInteger();
      const AnsiString source = arguments->Fields(3)->AsString();
      const AnsiString type =
          !legacy && !source.empty() && source.rfind("RDB$", 0) != 0 ? DdlName(source) : TypeWithCharset(arguments.get(), 6);
      if (legacy) {
        if (position == returnArgument && returnArgument == 0) {
          returns = type + " " + (mechanism == 0 ? "BY VALUE " : mechanism == 2 ? "BY DESCRIPTOR " : mechanism < 0 ? "FREE_IT" : "");
        } else {
          inputs += (inputs.empty() ? "" : ", ") + type +
                    (mechanism == 2 ? " BY DESCRIPTOR" : mechanism == 4 ? " BY SCALAR_ARRAY" : mechanism == 5 ? " NULL" : "");
        }
      } else if (position == 0) {
        returns = type;
      } else {
        const AnsiString defaultSource = Trim(arguments->Fields(5)->AsString());
        inputs += (inputs.empty() ? "" : ",\n") + DdlName(arguments->Fields(2)->AsString()) + " " + type +
                  (arguments->Fields(4)->AsInteger() != 0 ? " NOT NULL" : "") +
                  (defaultSource.empty() ? AnsiString() : " " + defaultSource);
      }
      arguments->Next();
    }
    if (legacy) {
      if (returnArgument > 0) returns = "PARAMETER " + IntToStr(returnArgument);
      AExternal.push_back("DECLARE EXTERNAL FUNCTION " + DdlName(name) + "\n" + inputs + "\nRETURNS " + returns +
                          "\nENTRY_POINT " + DdlLiteral(functions->Fields(3)->AsString()) + " MODULE_NAME " +
                          DdlLiteral(functions->Fields(4)->AsString()) + ";");
    } else {
      APsql.push_back({DdlName(name) + (inputs.empty() ? " RETURNS " + returns : " (" + inputs + ")\nRETURNS " + returns) +
                           "\nAS \n",
                       Trim(functions->Fields(5)->AsString()), "BEGIN END"});
    }
    functions->Next();
  }
}

void TIBExtract::ExtractFunctions(const AnsiString& AName) {
  std::vector<AnsiString> external;
  std::vector<TRoutineText> psql;
  FunctionTexts(AName, external, psql);
  for (const AnsiString& text : external) FItems->Add(text);
  if (psql.empty()) return;
  FItems->Add("SET TERM ^ ;");
  for (const TRoutineText& text : psql) FItems->Add("CREATE OR ALTER FUNCTION " + text.Signature + text.Source + " ^");
  FItems->Add("SET TERM ; ^");
}

void TIBExtract::ExtractFilters(const AnsiString& AName) {
  TOwned<TIBSQL> query = NamedQuery(
      "select trim(rdb$function_name), rdb$input_sub_type, rdb$output_sub_type, trim(rdb$entrypoint), "
      "trim(rdb$module_name) from rdb$filters where (cast(:name as varchar(252)) = '' or rdb$function_name = :name) "
      "order by rdb$function_name",
      AName, "Filter");
  while (!query->Eof()) {
    FItems->Add("DECLARE FILTER " + DdlName(query->Fields(0)->AsString()) + " INPUT_TYPE " +
                IntToStr(query->Fields(1)->AsInteger()) + " OUTPUT_TYPE " + IntToStr(query->Fields(2)->AsInteger()) +
                "\n        ENTRY_POINT " + DdlLiteral(query->Fields(3)->AsString()) + " MODULE_NAME " +
                DdlLiteral(query->Fields(4)->AsString()) + ";");
    query->Next();
  }
}

namespace {

// Bytes as a binary string literal.
AnsiString HexLiteral(const AnsiString& ABytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  AnsiString out = "X'";
  for (unsigned char c : ABytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + "'";
}

// A floating value in the fewest digits that read back the same.
template <class T>
AnsiString ShortestFloat(T AValue) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, AValue);
  return AnsiString(text, static_cast<std::size_t>(result.ptr - text));
}

}  // namespace

void TIBExtract::ExtractData(const AnsiString& ATable) {
  // The stored columns with the way each value is written.
  enum TValueKind { vkPlain, vkQuoted, vkFloat, vkDouble, vkBinary };
  TOwned<TIBSQL> columns = Query(
      "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
      "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_set_id, 0) from rdb$relation_fields rf join "
      "rdb$fields f on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :name and "
      "f.rdb$computed_blr is null and f.rdb$dimensions is null order by rf.rdb$field_position");
  columns->ParamByName("name")->SetAsString(ATable);
  columns->ExecQuery();
  if (columns->Eof()) IBClientError("Table \"" + ATable + "\" not found");
  AnsiString names, selected;
  std::vector<TValueKind> kinds;
  while (!columns->Eof()) {
    const AnsiString column = DdlName(columns->Fields(0)->AsString());
    const Integer type = columns->Fields(1)->AsInteger(), subType = columns->Fields(2)->AsInteger();
    const bool octets = columns->Fields(4)->AsInteger() == 1;
    TValueKind kind = vkQuoted;
    // Exact numbers of a scale, dates, times and Booleans come as the
    // server writes them.
    bool cast = false;
    switch (type) {
      case 7: case 8: case 16: kind = vkPlain; cast = columns->Fields(3)->AsInteger() < 0; break;
      case 10: kind = vkFloat; break;
      case 27: kind = vkDouble; break;
      case 23: kind = vkPlain; cast = true; break;
      case 12: case 13: case 35: cast = true; break;
      case 14: case 37: kind = octets ? vkBinary : vkQuoted; break;
      case 261: kind = subType == 1 ? vkQuoted : vkBinary; break;
      default: break;
    }
    names += (names.empty() ? "" : ", ") + column;
    selected += (selected.empty() ? "" : ", ") + (cast ? "cast(" + column + " as varchar(64))" : column);
    kinds.push_back(kind);
    columns->Next();
  }
  TOwned<TIBSQL> rows = Query("select " + selected + " from " + DdlName(ATable));
  rows->ExecQuery();
  const AnsiString head = "INSERT INTO " + DdlName(ATable) + " (" + names + ") VALUES (";
  while (!rows->Eof()) {
    AnsiString values;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      TIBXSQLVAR* value = rows->Fields(static_cast<Integer>(i));
      AnsiString text;
      if (value->IsNull()) text = "NULL";
      else switch (kinds[i]) {
          case vkPlain: text = value->AsString(); break;
          case vkFloat: text = ShortestFloat(static_cast<float>(value->AsDouble())); break;
          case vkDouble: text = ShortestFloat(value->AsDouble()); break;
          case vkBinary: text = HexLiteral(value->AsString()); break;
          case vkQuoted: text = DdlLiteral(value->AsString()); break;
        }
      values += (i == 0 ? "" : ", ") + text;
    }
    FItems->Add(head + values + ");");
    rows->Next();
  }
}

AnsiString TIBExtract::IndexFields(const AnsiString& AIndex) {
  AnsiString fields;
  for (const AnsiString& field : Names("select trim(rdb$field_name) from rdb$index_segments where rdb$index_name "
                                       "= :name order by rdb$field_position",
                                       AIndex))
    fields += (fields.empty() ? "" : ", ") + DdlName(field);
  return fields;
}

void TIBExtract::ExtractForeign(const AnsiString& ATable) {
  TOwned<TIBSQL> query = NamedQuery(
      "select trim(c.rdb$constraint_name), trim(c.rdb$relation_name), trim(c.rdb$index_name), "
      "trim(u.rdb$relation_name), trim(u.rdb$index_name), trim(r.rdb$update_rule), trim(r.rdb$delete_rule) from "
      "rdb$relation_constraints c join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name "
      "join rdb$relation_constraints u on u.rdb$constraint_name = r.rdb$const_name_uq where "
      "c.rdb$constraint_type = 'FOREIGN KEY' and (cast(:name as varchar(252)) = '' or c.rdb$relation_name = "
      ":name) order by c.rdb$constraint_name",
      ATable, nullptr);
  while (!query->Eof()) {
    const AnsiString name = query->Fields(0)->AsString();
    AnsiString text = "ALTER TABLE " + DdlName(query->Fields(1)->AsString()) + " ADD " +
                      (name.rfind("INTEG_", 0) == 0 ? AnsiString() : "CONSTRAINT " + DdlName(name) + " ") +
                      "FOREIGN KEY (" + IndexFields(query->Fields(2)->AsString()) + ") REFERENCES " +
                      DdlName(query->Fields(3)->AsString()) + " (" + IndexFields(query->Fields(4)->AsString()) + ")";
    // The rules other than the default one.
    const AnsiString update = query->Fields(5)->AsString(), remove = query->Fields(6)->AsString();
    if (!update.empty() && update != "RESTRICT") text += " ON UPDATE " + update;
    if (!remove.empty() && remove != "RESTRICT") text += " ON DELETE " + remove;
    FItems->Add(text + ";");
    query->Next();
  }
}

void TIBExtract::ExtractChecks(const AnsiString& ATable) {
  TOwned<TIBSQL> query = NamedQuery(
      "select trim(c.rdb$constraint_name), trim(c.rdb$relation_name), t.rdb$trigger_source from "
      "rdb$relation_constraints c join rdb$check_constraints k on k.rdb$constraint_name = c.rdb$constraint_name "
      "join rdb$triggers t on t.rdb$trigger_name = k.rdb$trigger_name where c.rdb$constraint_type = 'CHECK' and "
      "t.rdb$trigger_type = 1 and (cast(:name as varchar(252)) = '' or c.rdb$relation_name = :name) order by 2, "
      "1",
      ATable, nullptr);
  while (!query->Eof()) {
    const AnsiString name = query->Fields(0)->AsString();
    FItems->Add("ALTER TABLE " + DdlName(query->Fields(1)->AsString()) + " ADD \n        " +
                (name.rfind("INTEG_", 0) == 0 ? AnsiString() : "CONSTRAINT " + DdlName(name) + " ") +
                Trim(query->Fields(2)->AsString()) + ";");
    query->Next();
  }
}

void TIBExtract::ExtractGenerators(const AnsiString& AName) {
  TOwned<TIBSQL> query = NamedQuery(
      "select trim(rdb$generator_name), coalesce(rdb$initial_value, 0), coalesce(rdb$generator_increment, 1) from "
      "rdb$generators where coalesce(rdb$system_flag, 0) = 0 and (cast(:name as varchar(252)) = '' or "
      "rdb$generator_name = :name) order by rdb$generator_name",
      AName, nullptr);
  while (!query->Eof()) {
    // The start and the step where they are not the usual ones.
    const Int64 start = query->Fields(1)->AsInt64(), step = query->Fields(2)->AsInt64();
    FItems->Add("CREATE GENERATOR " + DdlName(query->Fields(0)->AsString()) +
                (start != 0 ? " START WITH " + IntToStr(start) : AnsiString()) +
                (step != 1 ? " INCREMENT " + IntToStr(step) : AnsiString()) + ";");
    query->Next();
  }
}

void TIBExtract::ExtractDatabase(TExtractTypes AExtractTypes) {
  // The objects in the order that lets the text run in an empty database:
  // what tables use, the tables (computed columns without their value),
  // the headers of the PSQL routines, what reads the tables, the routines'
  // bodies, the checks and computed values, triggers, roles and grants.
  // Each statement is an item; "/*" items are headings.
  TOwned<TIBSQL> database = Query(
      "select m.mon$sql_dialect, m.mon$page_size, trim(coalesce(d.rdb$character_set_name, 'NONE')) from "
      "mon$database m cross join rdb$database d");
  database->ExecQuery();
  FItems->Add("SET SQL DIALECT " + IntToStr(database->Fields(0)->AsInteger()) + ";");
  FItems->Add("/* CREATE DATABASE " + DdlLiteral(FDatabase->DatabaseName()) + " PAGE_SIZE " +
              IntToStr(database->Fields(1)->AsInteger()) + " DEFAULT CHARACTER SET " +
              database->Fields(2)->AsString() + "; */");
  database->Close();
  // A heading before what AFill adds, when it adds anything.
  const auto Section = [this](const char* AHeading, const std::function<void()>& AFill) {
    const Integer before = FItems->Count();
    AFill();
    if (FItems->Count() > before) FItems->Insert(before, AHeading);
  };
  // PSQL texts between the lines that let isql run them.
  const auto Block = [this](const char* AHeading, const std::vector<AnsiString>& ATexts) {
    if (ATexts.empty()) return;
    for (const char* line : {"COMMIT WORK;", "SET AUTODDL OFF;", "SET TERM ^ ;", AHeading}) FItems->Add(line);
    for (const AnsiString& text : ATexts) FItems->Add(text);
    for (const char* line : {"SET TERM ; ^", "COMMIT WORK;", "SET AUTODDL ON;"}) FItems->Add(line);
  };
  // The objects of a catalog query with their owners.
  const auto Owned = [this](const AnsiString& ASQL) {
    TOwned<TIBSQL> query = Query(ASQL);
    query->ExecQuery();
    std::vector<std::pair<AnsiString, AnsiString>> objects;
    for (; !query->Eof(); query->Next()) objects.emplace_back(query->Fields(0)->AsString(), query->Fields(1)->AsString());
    return objects;
  };
  const auto Heading = [](const char* AKind, const std::pair<AnsiString, AnsiString>& AObject) {
    return AnsiString("/* ") + AKind + ": " + AObject.first + ", Owner: " + AObject.second + " */";
  };

  Section("/*  BLOB Filter declarations */", [&] { ExtractFilters(""); });
  Section("/*  Generators or sequences */", [&] { ExtractGenerators(""); });
  std::vector<AnsiString> domainChecks, computed;
  Section("/* Domain definitions */", [&] { ExtractDomain("", &domainChecks); });
  FItems->Add("COMMIT WORK;");
  const auto tables = Owned(
      "select trim(rdb$relation_name), trim(rdb$owner_name) from rdb$relations where rdb$view_blr is null and "
      "coalesce(rdb$system_flag, 0) = 0 order by rdb$relation_name");
  for (const auto& table : tables) {
    FItems->Add(Heading("Table", table));
    ExtractTable(table.first, &computed);
    if (AExtractTypes.Contains(etData)) ExtractData(table.first);
  }
  std::vector<AnsiString> external, functionHeads, functionBodies, procedureHeads, procedureBodies;
  std::vector<TRoutineText> functions;
  FunctionTexts("", external, functions);
  for (const TRoutineText& function : functions) {
    functionHeads.push_back("CREATE OR ALTER FUNCTION " + function.Signature + function.Stub + " ^");
    functionBodies.push_back("ALTER FUNCTION " + function.Signature + function.Source + " ^");
  }
  const std::vector<AnsiString> procedures =
      Names("select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 and "
            "rdb$package_name is null and cast(:name as varchar(252)) = '' order by rdb$procedure_name",
            "");
  for (const AnsiString& procedure : procedures) {
    const TRoutineText text = ProcedureText(procedure);
    procedureHeads.push_back("CREATE OR ALTER PROCEDURE " + text.Signature + text.Stub + " ^");
    procedureBodies.push_back("ALTER PROCEDURE " + text.Signature + text.Source + " ^");
  }
  Section("/*  External Function declarations */", [&] {
    for (const AnsiString& text : external) FItems->Add(text);
  });
  Block("/* Stored functions headers */", functionHeads);
  Block("/* Stored procedures headers */", procedureHeads);
  Section("/*  Index definitions for all user tables */", [&] { ExtractIndexes("", ""); });
  ExtractForeign("");
  // Views in the order they were made: one may read another.
  for (const auto& view : Owned("select trim(rdb$relation_name), trim(rdb$owner_name) from rdb$relations where "
                                "rdb$view_blr is not null and coalesce(rdb$system_flag, 0) = 0 order by "
                                "rdb$relation_id")) {
    FItems->Add(Heading("View", view));
    ExtractView(view.first);
  }
  Section("/*  Exceptions */", [&] { ExtractException(""); });
  Block("/* Stored functions bodies */", functionBodies);
  Block("/* Stored procedures bodies */", procedureBodies);
  Section("/* Domain constraints */", [&] {
    for (const AnsiString& check : domainChecks) FItems->Add(check);
  });
  Section("/* Table constraints */", [&] { ExtractChecks(""); });
  Section("/* Computed fields */", [&] {
    for (const AnsiString& text : computed) FItems->Add(text);
  });
  const Integer beforeTriggers = FItems->Count();
  ExtractTriggers("", "", "/* Triggers only will work for SQL triggers */");
  if (FItems->Count() > beforeTriggers) FItems->Add("COMMIT WORK;");
  const auto roles = Owned("select trim(rdb$role_name), trim(rdb$owner_name) from rdb$roles where "
                           "coalesce(rdb$system_flag, 0) = 0 order by rdb$role_name");
  if (!roles.empty()) FItems->Add("/* Grant roles for this database */");
  for (const auto& role : roles) {
    FItems->Add(Heading("Role", role));
    FItems->Add("CREATE ROLE " + DdlName(role.first) + ";");
  }
  // The grants on tables and views, the roles' members, then the grants
  // on procedures.
  Section("/* Grant permissions for this database */", [&] {
    for (const AnsiString& object :
         Names("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and "
               "cast(:name as varchar(252)) = '' order by rdb$relation_name",
               ""))
      ExtractGrants(object);
    // The members of the roles.
    TOwned<TIBSQL> members = Query(
        "select trim(rdb$relation_name), trim(rdb$user), coalesce(rdb$grant_option, 0) from rdb$user_privileges "
        "where rdb$privilege = 'M' order by rdb$relation_name, rdb$user");
    members->ExecQuery();
    for (; !members->Eof(); members->Next())
      FItems->Add("GRANT " + DdlName(members->Fields(0)->AsString()) + " TO " + DdlName(members->Fields(1)->AsString()) +
                  (members->Fields(2)->AsInteger() != 0 ? " WITH ADMIN OPTION;" : ";"));
    for (const AnsiString& procedure : procedures) ExtractGrants(procedure);
  });
}

void TIBExtract::ExtractObject(TExtractObjectTypes AObjectType, const AnsiString& AObjectName,
                               TExtractTypes AExtractTypes) {
  FItems->Clear();
  const AnsiString name = CatalogObjectName(AObjectName);
  // The table named, or every user table.
  const auto Tables = [&] {
    std::vector<AnsiString> tables;
    if (!name.empty()) {
      tables.push_back(name);
    } else {
      TOwned<TStringList> names = MakeOwned<TStringList>();
      if (!FDatabase) IBClientError("Database not assigned");
      FDatabase->GetTableNames(names.get(), false);
      for (Integer i = 0; i < names->Count(); ++i) tables.push_back(names->Strings(i));
    }
    return tables;
  };
  switch (AObjectType) {
    case eoTable: {
      for (const AnsiString& table : Tables()) {
        ExtractTable(table);
        if (AExtractTypes.Contains(etIndex)) ExtractIndexes("", table);
        if (AExtractTypes.Contains(etTrigger)) ExtractTriggers("", table);
        if (AExtractTypes.Contains(etGrant)) ExtractGrants(table);
        if (AExtractTypes.Contains(etData)) ExtractData(table);
      }
      break;
    }
    case eoData: {
      for (const AnsiString& table : Tables()) ExtractData(table);
      break;
    }
    case eoFunction: ExtractFunctions(name); break;
    case eoForeign: ExtractForeign(name); break;
    case eoChecks: ExtractChecks(name); break;
    case eoBLOBFilter: ExtractFilters(name); break;
    case eoView: {
      const std::vector<AnsiString> views =
          name.empty() ? Names("select trim(rdb$relation_name) from rdb$relations where rdb$view_blr is not null and "
                               "coalesce(rdb$system_flag, 0) = 0 and cast(:name as varchar(252)) = '' order by rdb$relation_name",
                               name)
                       : std::vector<AnsiString>{name};
      for (const AnsiString& view : views) {
        ExtractView(view);
        if (AExtractTypes.Contains(etGrant)) ExtractGrants(view);
      }
      break;
    }
    case eoProcedure: {
      const std::vector<AnsiString> procedures =
          name.empty() ? Names("select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, "
                               "0) = 0 and cast(:name as varchar(252)) = '' order by rdb$procedure_name",
                               name)
                       : std::vector<AnsiString>{name};
      for (const AnsiString& procedure : procedures) {
        ExtractProcedure(procedure);
        if (AExtractTypes.Contains(etGrant)) ExtractGrants(procedure);
      }
      break;
    }
    case eoTrigger: ExtractTriggers(name, ""); break;
    case eoException: ExtractException(name); break;
    case eoDomain: ExtractDomain(name); break;
    case eoIndexes: ExtractIndexes(name, ""); break;
    case eoRole: ExtractRole(name); break;
    case eoGenerator: {
      ExtractGenerators(name);
      break;
    }
    case eoDatabase: ExtractDatabase(AExtractTypes); break;
    default: IBClientError("Extracting this object type is not available");
  }
}
