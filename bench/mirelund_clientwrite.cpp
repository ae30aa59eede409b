// Cost of storing clients: DBInsertClientRecord and DBUpdateClientRecord
// against their floor, the same statements sent through the MariaDB C API
// on one connection, 10,000 clients a run.
//
// The program starts its own MariaDB server (scripts/mysql-fixture) and a
// private server installation, and logs as a server does by default (level
// mask 3: errors and the flow lines). Each side's statements per client are
// counted by the server and shown as "statements"; the two must match. At the
// end the medians are printed as ratios to the floor.
#include <common/timeconv.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "client_bench.h"
#include "client_record_builder.h"
#include "clientdb/clientdb.h"

namespace {

// Used both as the count passed to each registration and as the number of "upd" rows that
// EnsureUpdateClients makes. Guid keeps five digits, so any index below 100,000 stays distinct.
constexpr int kClients = 10000;

// Set by RegisterAll before any benchmark runs. Questions, Exec, EnsureUpdateClients and the floor
// benchmarks dereference it, so none of them may run earlier.
clientbench::Setup* g_setup = nullptr;

// --- The floor ------------------------------------------------------------------

const char* const kAgentColumns[] = {"client_inst_netwk",
                                     "computer_name",
                                     "domain_name",
                                     "username",
                                     "ip_address",
                                     "ip_v6_address",
                                     "client_type",
                                     "client_port",
                                     "client_status",
                                     "connection_time",
                                     "info_time",
                                     "exclusion",
                                     "offline_task",
                                     "GroupId",
                                     "ip_address_from_client",
                                     "version",
                                     "macid1",
                                     "macid2",
                                     "macid3",
                                     "boot_scan_mode",
                                     "roaming_client",
                                     "rp_state_id",
                                     "is_roaming_state",
                                     "rp_connection_time",
                                     "ip_add_from_rp_client",
                                     "policy_status",
                                     "clnt_special_sp_version",
                                     "clnt_disconnected_on",
                                     "str_ip_address"};
// The order here must match the order of the calls in BindAv, because InsertText and UpdateText
// place one placeholder per column in this order.
const char* const kAvColumns[] = {
    "InstallationStatus", "InstallerLog",     "ProductName",
    "ProductVersion",     "InstallationDate", "VdbDate",
    "LastScanDate",       "LastTuneUpDate",   "ModuleStatus",
    "SettingFilename",    "LogFilename",      "PrevVirusCount",
    "NewVirusCount",      "AV_Reserved",      "LastVulnerabilityScanDate",
    "PostInstallAction"};
// The order here must match the order of the calls in BindOs, including the is_server_os value
// bound last.
const char* const kOsColumns[] = {
    "OsPlatform",  "OsVersion",  "VersionStruct",     "SystemDate", "Locale",
    "Language",    "MailClient", "MailClientVersion", "Browser",    "BrowserVersion",
    "OS_Reserved", "OsID",       "is_server_os"};

// Puts guid before the columns, so a statement has N + 1 placeholders and guid must be bound
// first. For example, columns {a, b} on table t give "insert into t (guid, a, b ) values
// (?,?,?);".
template <size_t N>
std::string InsertText(const char* table, const char* const (&columns)[N]) {
  std::string sql = std::string("insert into ") + table + " (guid";
  for (const char* column : columns) sql += std::string(", ") + column;
  sql += " ) values (?";
  for (size_t i = 0; i < N; ++i) sql += ",?";
  return sql + ");";
}

// Puts guid last, in the where clause, so Update binds it after every column. For example, columns
// {a, b} give "update t set a=?, b=? where guid=?  ;".
template <size_t N>
std::string UpdateText(const char* table, const char* const (&columns)[N]) {
  std::string sql = std::string("update ") + table + " set ";
  for (size_t i = 0; i < N; ++i) sql += std::string(i ? ", " : "") + columns[i] + "=?";
  return sql + " where guid=?  ;";
}

// Parameters with their values kept alive until the execution.
class Binds {
 public:
  // The text is kept in a deque because push_back on a deque leaves references to earlier elements
  // valid. The buffer pointers already stored in binds_ therefore survive later additions. An
  // empty string binds its terminator with length 0.
  void Text(std::string text) {
    texts_.push_back(std::move(text));
    Add(MYSQL_TYPE_STRING, &texts_.back()[0], texts_.back().size());
  }
  // Binds the caller's memory without copying it, so the record must outlive the execution;
  // Floor's Insert and Update keep rec alive across Execute.
  void Blob(const void* p, size_t n) { Add(MYSQL_TYPE_BLOB, const_cast<void*>(p), n); }
  // The length stays 0 because the C API takes the size of numeric buffer types from the type
  // itself.
  void Long(int32_t v) {
    longs_.push_back(v);
    Add(MYSQL_TYPE_LONG, &longs_.back(), 0);
  }
  void LongLong(int64_t v) {
    longLongs_.push_back(v);
    Add(MYSQL_TYPE_LONGLONG, &longLongs_.back(), 0);
  }
  // The pointer is only valid until the next Add, since the vector may reallocate. Call it only
  // after every value is bound.
  MYSQL_BIND* data() { return binds_.data(); }

 private:
  // The length is kept in a deque so that bind.length stays valid. The memset clears every other
  // member, such as is_null and is_unsigned, before the type, buffer and length are set.
  void Add(enum_field_types type, void* buffer, size_t length) {
    lengths_.push_back(length);
    MYSQL_BIND bind;
    std::memset(&bind, 0, sizeof(bind));
    bind.buffer_type = type;
    bind.buffer = buffer;
    bind.length = &lengths_.back();
    binds_.push_back(bind);
  }
  std::vector<MYSQL_BIND> binds_;
  std::deque<std::string> texts_;
  std::deque<int32_t> longs_;
  std::deque<int64_t> longLongs_;
  std::deque<unsigned long> lengths_;
};

// Reads the field by copying its bytes into a local, so the result does not depend on how the
// field is aligned inside the record.
template <typename T>
T Get(const T& field) {
  T value;
  std::memcpy(&value, &field, sizeof(T));
  return value;
}

// Copies cch UTF-16 units (cch * 2 bytes) and cuts at the first NUL. If there is no NUL, find
// returns npos and all cch units are kept.
std::u16string Wide(const void* field, size_t cch) {
  std::u16string text(cch, u'\0');
  std::memcpy(&text[0], field, cch * 2);
  return text.substr(0, text.find(u'\0'));
}

// Passing -1 makes the conversion include the terminator, so out ends in NUL whenever the result
// is positive. If the conversion fails, for example because the text needs more than 1,024 bytes,
// the value becomes an empty string.
std::string Utf8(const void* field, size_t cch) {
  char out[1024];
  const std::u16string text = Wide(field, cch);
  return WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out, sizeof(out), nullptr, nullptr) > 0
             ? out
             : "";
}

// Works the same way as Utf8, but with the active code page and a 260-byte buffer. Text that does
// not fit binds as an empty string.
std::string Ansi(const void* field, size_t cch) {
  char out[260];
  const std::u16string text = Wide(field, cch);
  return WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof(out), nullptr, nullptr) > 0
             ? out
             : "";
}

// Stops at the first NUL or after cb bytes, so a field that fills its array without a terminator
// is still read safely within bounds.
std::string Narrow(const char* field, size_t cb) { return std::string(field, strnlen(field, cb)); }

// The flag only selects which of the two converters from timeconv turns the copied SYSTEMTIME into
// a 64-bit value.
int64_t Time(const RECORD_DATE& date, bool withSeconds) {
  const SYSTEMTIME st = Get(date.time);
  return withSeconds ? ConvertSystemTimeToTime64(&st)
                     : ConvertSystemTimeToTime64WithoutSeconds(&st);
}

std::string IPv4(DWORD a) {
  char text[20];
  std::snprintf(text, sizeof(text), "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF,
                a >> 24);
  return text;
}

std::string AddressText(const CLIENTAGENTINFO& a) {
  const DWORD status = a.client_status;
  if ((status & 32) && !(status & 3)) return IPv4(a.ip_add_from_rp_client);
  for (DWORD address : {a.ip_address_from_client, a.ip_address, a.ip_add_from_rp_client})
    if (address != 0) return IPv4(address);
  return "0.0.0.0";
}

// Binds exactly the 29 columns of kAgentColumns in their order. The caller binds guid before this
// call for an insert and after it for an update.
void BindAgent(Binds& b, const CLIENTAGENTINFO& a) {
  b.Long(a.client_inst_netwk);
  b.Text(Utf8(a.computer_name, 260));
  b.Text(Utf8(a.domain_name, 260));
  b.Blob(a.username, sizeof(a.username));
  b.LongLong(a.ip_address);
  // Copies the address into eight 16-bit groups and prints each as four uppercase hex digits in
  // memory order. That makes 39 characters, which fits in 48.
  WORD g[8];
  std::memcpy(g, a.ip_v6_address, sizeof(g));
  char v6[48];
  std::snprintf(v6, sizeof(v6), "%04X:%04X:%04X:%04X:%04X:%04X:%04X:%04X", g[0], g[1], g[2], g[3],
                g[4], g[5], g[6], g[7]);
  b.Text(v6);
  b.LongLong(a.client_type);
  b.LongLong(a.client_port);
  b.LongLong(a.client_status);
  // The connection time keeps its seconds while the info time drops them; the AV and OS dates
  // below make the same choice column by column.
  b.LongLong(Time(a.connection_time, true));
  b.LongLong(Time(a.info_time, false));
  b.LongLong(a.exclusion);
  b.LongLong(a.offline_task);
  b.Long(a.GroupId);
  b.LongLong(a.ip_address_from_client);
  b.Blob(a.version, sizeof(a.version));
  b.Text(Narrow(a.macid1, sizeof(a.macid1)));
  b.Text(Narrow(a.macid2, sizeof(a.macid2)));
  b.Text(Narrow(a.macid3, sizeof(a.macid3)));
  b.Long(a.boot_scan_mode);
  b.Long(a.roaming_client);
  b.Blob(a.rp_state_id, sizeof(a.rp_state_id));
  b.Long(a.is_roaming_state);
  b.LongLong(a.rp_connection_time);
  b.LongLong(a.ip_add_from_rp_client);
  b.Long(a.policy_status);
  b.Blob(a.clnt_special_sp_version, sizeof(a.clnt_special_sp_version));
  b.Long(a.clnt_disconnected_on);
  b.Text(AddressText(a));
}

// Binds the 16 columns of kAvColumns in their order.
void BindAv(Binds& b, const CLIENTAVINFO& av) {
  b.Long(av.InstallationStatus);
  b.Text(Narrow(av.InstallerLog, sizeof(av.InstallerLog)));
  b.Text(Ansi(av.ProductName, 260));
  b.Blob(av.ProductVersion, sizeof(av.ProductVersion));
  b.LongLong(Time(av.InstallationDate, false));
  b.LongLong(Time(av.VdbDate, false));
  b.LongLong(Time(av.LastScanDate, true));
  b.LongLong(Time(av.LastTuneUpDate, true));
  b.LongLong(av.ModuleStatus);
  b.Text(Narrow(av.SettingFilename, sizeof(av.SettingFilename)));
  b.Text(Narrow(av.LogFilename, sizeof(av.LogFilename)));
  b.LongLong(av.PrevVirusCount);
  b.LongLong(av.NewVirusCount);
  b.Blob(av.AV_Reserved, sizeof(av.AV_Reserved));
  b.LongLong(Time(av.LastVulnerabilityScanDate, true));
  b.LongLong(av.PostInstallAction);
}

// Binds the 13 columns of kOsColumns in their order.
void BindOs(Binds& b, const CLIENTOSINFO& os) {
  b.Long(os.OsPlatform);
  b.Text(Ansi(os.OsVersion, 260));
  b.Blob(os.VersionStruct, sizeof(os.VersionStruct));
  b.LongLong(Time(os.SystemDate, false));
  b.LongLong(os.Locale);
  b.LongLong(os.Language);
  b.Text(Ansi(os.MailClient, 260));
  b.Blob(os.MailClientVersion, sizeof(os.MailClientVersion));
  b.Text(Ansi(os.Browser, 260));
  b.Blob(os.BrowserVersion, sizeof(os.BrowserVersion));
  b.Blob(os.OS_Reserved, sizeof(os.OS_Reserved));
  b.Long(os.OsID);  // a Windows client keeps its own
  // The byte at offset 278 of VersionStruct decides is_server_os: 2 or 3 bind 1, and any other
  // value binds 0.
  const BYTE productType = os.VersionStruct[278];
  b.Long(productType == 2 || productType == 3 ? 1 : 0);
}

// The statements of the exports, sent through the C API on one connection.
class Floor {
 public:
  explicit Floor(MYSQL* m) : m_(m) {}

  // Stores and frees every result set, including those of multi-statement text, so that the next
  // command on the connection is not refused as out of sync. Only a failure of the first statement
  // makes it return false.
  bool Query(const std::string& sql) {
    if (mysql_real_query(m_, sql.data(), sql.size()) != 0) return false;
    do {
      MYSQL_RES* result = mysql_store_result(m_);
      if (result != nullptr) mysql_free_result(result);
    } while (mysql_next_result(m_) == 0);
    return true;
  }

  // Prepared, bound, executed and closed, as a writer does it.
  bool Execute(const std::string& sql, Binds& binds) {
    // A fresh statement is prepared for every call. The && chain stops at the first failing step,
    // and the statement is closed either way.
    MYSQL_STMT* statement = mysql_stmt_init(m_);
    const bool ok =
        statement != nullptr && mysql_stmt_prepare(statement, sql.data(), sql.size()) == 0 &&
        mysql_stmt_bind_param(statement, binds.data()) == 0 && mysql_stmt_execute(statement) == 0;
    if (statement != nullptr) mysql_stmt_close(statement);
    return ok;
  }

  // What the pooled open sends: the session's time zone, then the checks
  // that the policy and groups tables need no refill.
  bool Open() {
    // The three queries run in order and stop at the first failure; both Insert and Update begin
    // with this call.
    return Query("SET @@session.time_zone = '+00:00';") && Query("select count(*) from policy;") &&
           Query("select count(*) from groups;");
  }

  // The three statement texts are built once, on the first call. After that, each client costs an
  // open, a transaction that deletes the guid from the three Rp tables, a lookup of the row, and a
  // second transaction with the three inserts and three counts.
  bool Insert(const CLIENTTABLEREC& rec, const std::string& guid) {
    static const std::string agent = InsertText("client_master", kAgentColumns);
    static const std::string av = InsertText("clientav", kAvColumns);
    static const std::string os = InsertText("clientos", kOsColumns);
    // The guid is quoted into the text of the delete and select statements, while the inserts
    // receive it as a bound parameter.
    const std::string q = "'" + guid + "'";
    bool ok = Open() && Query("start transaction;");
    for (const char* twin : {"RpClientav", "RpClientos", "RpClients"})
      ok = ok && Query(std::string("delete from ") + twin + " where guid =" + q + "  ;");
    ok = ok && Query("commit;") && Query("select * from client_master where guid = " + q + "  ;") &&
         Query("start transaction;");
    // Each table gets its own Binds, which must live until its Execute. The guid goes first to
    // match InsertText's placeholder order.
    Binds ba, bv, bo;
    ba.Text(guid);
    BindAgent(ba, rec.AgentInfo);
    bv.Text(guid);
    BindAv(bv, rec.AVInfo);
    bo.Text(guid);
    BindOs(bo, rec.OSInfo);
    ok = ok && Execute(agent, ba) && Execute(av, bv) && Execute(os, bo);
    for (const char* twin : {"RpClientos", "RpClientav", "RpClients"})
      ok = ok && Query(std::string("select count(*) from ") + twin + ";");
    return ok && Query("commit;");
  }

  // Runs without a transaction. The guid is bound after the columns because UpdateText puts "where
  // guid=?" last.
  bool Update(const CLIENTTABLEREC& rec, const std::string& guid) {
    static const std::string agent = UpdateText("client_master", kAgentColumns);
    static const std::string av = UpdateText("clientav", kAvColumns);
    static const std::string os = UpdateText("clientos", kOsColumns);
    bool ok = Open() && Query("select * from client_master where guid = '" + guid + "'  ;");
    Binds ba, bv, bo;
    BindAgent(ba, rec.AgentInfo);
    ba.Text(guid);
    BindAv(bv, rec.AVInfo);
    bv.Text(guid);
    BindOs(bo, rec.OSInfo);
    bo.Text(guid);
    return ok && Execute(agent, ba) && Execute(av, bv) && Execute(os, bo);
  }

 private:
  // Not owned: the connection belongs to the setup, and Floor never closes it.
  MYSQL* m_;
};

// --- The runs ---------------------------------------------------------------------

long long Questions() {
  // Reads the server-wide statement counter, which sums the statements of both connections. The
  // query itself is counted as well.
  mysql_query(g_setup->floor, "SHOW GLOBAL STATUS LIKE 'Questions'");
  MYSQL_RES* result = mysql_store_result(g_setup->floor);
  MYSQL_ROW row = result ? mysql_fetch_row(result) : nullptr;
  // The second column holds the value. A failed query or an empty result gives 0.
  const long long n = row ? std::atoll(row[1]) : 0;
  if (result) mysql_free_result(result);
  return n;
}

// Sends the text through the library's own database object rather than the floor connection.
void Exec(const std::string& sql) { g_setup->db->exec(sql); }

// Only three characters of the prefix are kept, and the index becomes five padded digits. For
// example, ("ins", 42) gives "ins00042-0000-0000-0000-000000000000".
std::string Guid(const char* prefix, int i) {
  char guid[40];  // 36 characters, as the server's own
  std::snprintf(guid, sizeof(guid), "%.3s%05d-0000-0000-0000-000000000000", prefix, i % 100000);
  return guid;
}

// Every run writes different values, so that no update finds its row as
// it is already.
CLIENTTABLEREC RecordForRun() {
  // Counts calls across all benchmarks and repetitions, so each run writes a port, a virus count
  // and a locale differing from the previous run's.
  static int run = 0;
  CLIENTTABLEREC rec = clientrec_test::MakeClientRecord({"x"});
  ++run;
  rec.AgentInfo.client_port = static_cast<DWORD>(run);
  rec.AVInfo.PrevVirusCount = static_cast<DWORD>(run);
  rec.OSInfo.Locale = static_cast<DWORD>(run);
  return rec;
}

// Clears the whole field before copying, so no bytes of an earlier value remain after the copied
// guid.
void SetGuid(CLIENTTABLEREC& rec, const std::string& guid) {
  std::memset(rec.AgentInfo.guid, 0, sizeof(rec.AgentInfo.guid));
  std::memcpy(rec.AgentInfo.guid, guid.data(), guid.size());
}

// The clients the updates rewrite, made once with SQL.
void EnsureUpdateClients() {
  // Skips the setup only when exactly kClients rows with the "upd" prefix are already present. A
  // missing value counts as 0.
  if (std::stoll(
          g_setup->db->queryValue("select count(*) from client_master where guid like 'upd%'")
              .value_or("0")) == kClients)
    return;
  // The recursive query yields 0 to kClients - 1, and max_recursive_iterations is raised to
  // kClients so the recursion is allowed to reach that far. For example, i = 7 gives
  // "upd00007-0000-...", the same text Guid("upd", 7) makes.
  const std::string numbers =
      "with recursive n(i) as (select 0 union all select i + 1 from n "
      "where i < " +
      std::to_string(kClients - 1) + ") ";
  // Only guid is inserted. The other columns take the table defaults until the first update run
  // rewrites them.
  for (const char* table : {"client_master", "clientav", "clientos"})
    Exec("set max_recursive_iterations = " + std::to_string(kClients) + "; insert into " + table +
         " (guid) " + numbers +
         "select concat('upd', lpad(i, 5, '0'), '-0000-0000-0000-000000000000') from n");
}

// Removes the rows of earlier insert runs so that each run inserts guids that are not yet present.
void ClearInsertClients() {
  for (const char* table : {"client_master", "clientav", "clientos"})
    Exec(std::string("delete from ") + table + " where guid like 'ins%'");
}

// One record is reused for the whole run; only its guid changes. Iteration k writes guid k, so
// kClients iterations of "upd" meet exactly the rows EnsureUpdateClients made.
template <typename Write>
void Run(benchmark::State& state, const char* prefix, Write&& write) {
  CLIENTTABLEREC rec = RecordForRun();
  const long long before = Questions();
  int i = 0;
  for (auto _ : state) {
    const std::string guid = Guid(prefix, i++);
    SetGuid(rec, guid);
    // On failure the run ends without setting the statements counter.
    if (!write(rec, guid)) {
      state.SkipWithError("a write failed");
      return;
    }
  }
  // The 1 subtracted is the closing SHOW query, which the counter includes. For example, a rise of
  // 120,001 over 10,000 iterations shows 12 statements per client.
  state.counters["statements"] =
      static_cast<double>(Questions() - before - 1) / static_cast<double>(state.iterations());
}

// Clears earlier "ins" rows so every run inserts into an empty range, the same way its floor does.
void BM_InsertClientRecord(benchmark::State& state) {
  ClearInsertClients();
  // Only the returned flag is checked; the error code is discarded.
  Run(state, "ins", [](CLIENTTABLEREC& rec, const std::string&) {
    DWORD error = 0;
    return DBInsertClientRecord(&rec, &error);
  });
}

void BM_InsertClientRecordCApi(benchmark::State& state) {
  ClearInsertClients();
  // Uses the same connection that Questions reads from, so its statements are counted along with
  // the export's.
  Floor floor(g_setup->floor);
  Run(state, "ins",
      [&](CLIENTTABLEREC& rec, const std::string& guid) { return floor.Insert(rec, guid); });
}

void BM_UpdateClientRecord(benchmark::State& state) {
  // Ensures the "upd" rows exist before the timed loop begins, as the update floor below does.
  EnsureUpdateClients();
  Run(state, "upd", [](CLIENTTABLEREC& rec, const std::string& guid) {
    DWORD error = 0;
    return DBUpdateClientRecord(guid.c_str(), &rec, 0, &error);
  });
}

void BM_UpdateClientRecordCApi(benchmark::State& state) {
  EnsureUpdateClients();
  Floor floor(g_setup->floor);
  Run(state, "upd",
      [&](CLIENTTABLEREC& rec, const std::string& guid) { return floor.Update(rec, guid); });
}

// g_setup must be assigned before the registrations, since every benchmark reaches the servers
// through it.
void RegisterAll(clientbench::Setup& setup) {
  g_setup = &setup;
  clientbench::Register("BM_InsertClientRecord", BM_InsertClientRecord, kClients);
  clientbench::Register("BM_InsertClientRecordCApi", BM_InsertClientRecordCApi, kClients);
  clientbench::Register("BM_UpdateClientRecord", BM_UpdateClientRecord, kClients);
  clientbench::Register("BM_UpdateClientRecordCApi", BM_UpdateClientRecordCApi, kClients);
}

}  // namespace

int main(int argc, char** argv) {
  // Each entry pairs an export's benchmark with its C API floor and gives the label under which
  // their medians are compared.
  return clientbench::Main(
      argc, argv, "mirelund_clientwrite", true, RegisterAll,
      {{"BM_InsertClientRecord", "BM_InsertClientRecordCApi", "InsertClientRecord", "x the C API",
        1.3},
       {"BM_UpdateClientRecord", "BM_UpdateClientRecordCApi", "UpdateClientRecord", "x the C API",
        1.3}});
}
