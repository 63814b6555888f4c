// The IBX service components.
#include "platform/ibx/ibxservices.h"

#include <ibase.h>

#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS(TIBCustomService)
VP_IMPLEMENT_CLASS(TIBControlService)
VP_IMPLEMENT_CLASS(TIBControlAndQueryService)
VP_IMPLEMENT_CLASS_PUBLISHED(TIBConfigService)
VP_IMPLEMENT_CLASS(TUserInfo)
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
  const AnsiString user = FParams->Values("user_name"), password = FParams->Values("password");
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
