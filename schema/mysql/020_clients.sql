-- Endpoint records: one row per client in client_master, clientav and clientos,
-- joined on guid, plus the side tables keyed by the client's guid.

-- Agent part of a client. Times are seconds since 1970 UTC; IPv4 addresses
-- are 32-bit numbers; the binary columns hold fixed-size blocks of the agent.
-- client_id numbers the clients for the patch tables; it is the last column,
-- so the writers and the roaming-proxy twin (which lacks it) name the others.
CREATE TABLE client_master (
  guid                    VARCHAR(64)   NOT NULL,
  client_inst_netwk       INT           NOT NULL DEFAULT 0,
  computer_name           VARCHAR(1024) NULL DEFAULT NULL,
  domain_name             VARCHAR(1024) NULL DEFAULT NULL,
  username                BLOB          NULL,
  ip_address              BIGINT        NOT NULL DEFAULT 0,
  ip_v6_address           VARCHAR(512)  NULL DEFAULT NULL,
  client_type             BIGINT        NOT NULL DEFAULT 0,
  client_port             BIGINT        NOT NULL DEFAULT 0,
  client_status           BIGINT        NOT NULL DEFAULT 0,
  connection_time         BIGINT        NOT NULL DEFAULT 0,
  info_time               BIGINT        NOT NULL DEFAULT 0,
  exclusion               BIGINT        NOT NULL DEFAULT 0,
  offline_task            BIGINT        NOT NULL DEFAULT 0,
  GroupId                 INT           NOT NULL DEFAULT 1,
  ip_address_from_client  BIGINT        NOT NULL DEFAULT 0,
  version                 BLOB          NULL,
  macid1                  VARCHAR(64)   NULL DEFAULT NULL,
  macid2                  VARCHAR(64)   NULL DEFAULT NULL,
  macid3                  VARCHAR(64)   NULL DEFAULT NULL,
  boot_scan_mode          INT           NOT NULL DEFAULT 0,
  roaming_client          INT           NOT NULL DEFAULT 0,
  rp_state_id             BLOB          NULL,
  is_roaming_state        INT           NOT NULL DEFAULT 0,
  rp_connection_time      BIGINT        NOT NULL DEFAULT 0,
  ip_add_from_rp_client   BIGINT        NOT NULL DEFAULT 0,
  policy_status           INT           NOT NULL DEFAULT 0,
  clnt_special_sp_version BLOB          NULL,
  clnt_disconnected_on    INT           NOT NULL DEFAULT 0,
  str_ip_address          VARCHAR(64)   NULL DEFAULT NULL,
  client_id               BIGINT        NOT NULL AUTO_INCREMENT,
  PRIMARY KEY (guid),
  UNIQUE KEY uq_client_master_id (client_id),
  KEY idx_client_master_group (GroupId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Antivirus part of a client.
CREATE TABLE clientav (
  guid                      VARCHAR(64)   NOT NULL,
  InstallationStatus        INT           NOT NULL DEFAULT 0,
  InstallerLog              VARCHAR(64)   NULL DEFAULT NULL,
  ProductName               VARCHAR(1024) NULL DEFAULT NULL,
  ProductVersion            BLOB          NULL,
  InstallationDate          BIGINT        NOT NULL DEFAULT 0,
  VdbDate                   BIGINT        NOT NULL DEFAULT 0,
  LastScanDate              BIGINT        NOT NULL DEFAULT 0,
  LastTuneUpDate            BIGINT        NOT NULL DEFAULT 0,
  ModuleStatus              BIGINT        NOT NULL DEFAULT 0,
  SettingFilename           VARCHAR(64)   NULL DEFAULT NULL,
  LogFilename               VARCHAR(64)   NULL DEFAULT NULL,
  PrevVirusCount            BIGINT        NOT NULL DEFAULT 0,
  NewVirusCount             BIGINT        NOT NULL DEFAULT 0,
  AV_Reserved               BLOB          NULL,
  LastVulnerabilityScanDate BIGINT        NOT NULL DEFAULT 0,
  PostInstallAction         BIGINT        NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Operating-system part of a client.
CREATE TABLE clientos (
  guid              VARCHAR(64)   NOT NULL,
  OsPlatform        INT           NOT NULL DEFAULT 0,
  OsVersion         VARCHAR(1024) NULL DEFAULT NULL,
  VersionStruct     BLOB          NULL,
  SystemDate        BIGINT        NOT NULL DEFAULT 0,
  Locale            BIGINT        NOT NULL DEFAULT 0,
  Language          BIGINT        NOT NULL DEFAULT 0,
  MailClient        VARCHAR(1024) NULL DEFAULT NULL,
  MailClientVersion BLOB          NULL,
  Browser           VARCHAR(1024) NULL DEFAULT NULL,
  BrowserVersion    BLOB          NULL,
  OS_Reserved       BLOB          NULL,
  OsID              BIGINT        NOT NULL DEFAULT 0,
  is_server_os      INT           NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Clients waiting for, or let through to, the antivirus download. Rows are
-- inserted without column names, so the column order matters; the last column
-- is kept for the server and written as 0.
CREATE TABLE avthrottle (
  guid                 VARCHAR(64) NOT NULL,
  is_avinstalled       INT         NOT NULL DEFAULT 0,
  is_visited           INT         NOT NULL DEFAULT 0,
  av_download_req_time BIGINT      NOT NULL DEFAULT 0,
  reserved             INT         NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The last antivirus-update failure a client reported (written through
-- pr_insert_clntav_upderrinfo).
CREATE TABLE clientav_upderrinfo (
  guid       VARCHAR(64)   NOT NULL,
  avupderror BIGINT        NOT NULL DEFAULT 0,
  winerror   BIGINT        NOT NULL DEFAULT 0,
  fileinfo   VARCHAR(1024) NULL DEFAULT NULL,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Per client and action kind: the state of the last request and the time of
-- its last notification (seconds since 1970 UTC).
CREATE TABLE client_action_Info (
  guid                        VARCHAR(64) NOT NULL,
  scan_status                 INT         NOT NULL DEFAULT 0,
  scan_notification_time      BIGINT      NOT NULL DEFAULT 0,
  update_status               INT         NOT NULL DEFAULT 0,
  update_notification_time    BIGINT      NOT NULL DEFAULT 0,
  tuneup_status               INT         NOT NULL DEFAULT 0,
  tuneup_notification_time    BIGINT      NOT NULL DEFAULT 0,
  appctrl_status              INT         NOT NULL DEFAULT 0,
  appctrl_notification_time   BIGINT      NOT NULL DEFAULT 0,
  vulscan_status              INT         NOT NULL DEFAULT 0,
  vulscan_notification_time   BIGINT      NOT NULL DEFAULT 0,
  dar_status                  INT         NOT NULL DEFAULT 0,
  dar_notification_time       BIGINT      NOT NULL DEFAULT 0,
  patchscan_status            INT         NOT NULL DEFAULT 0,
  patchscan_notification_time BIGINT      NOT NULL DEFAULT 0,
  rmuninst_status             INT         NOT NULL DEFAULT 0,
  rmuninst_notification_time  BIGINT      NOT NULL DEFAULT 0,
  updrollback_id              BIGINT      NOT NULL DEFAULT 0,
  rw_status                   INT         NOT NULL DEFAULT 0,
  rw_notification_time        BIGINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Records (or replaces) the last antivirus-update failure of a client.
DELIMITER //
CREATE PROCEDURE pr_insert_clntav_upderrinfo(
  IN p_guid       VARCHAR(64),
  IN p_avupderror BIGINT,
  IN p_winerror   BIGINT,
  IN p_fileinfo   VARCHAR(1024))
BEGIN
  INSERT INTO clientav_upderrinfo (guid, avupderror, winerror, fileinfo)
  VALUES (p_guid, p_avupderror, p_winerror, p_fileinfo)
  ON DUPLICATE KEY UPDATE
    avupderror = VALUES(avupderror),
    winerror   = VALUES(winerror),
    fileinfo   = VALUES(fileinfo);
END //
DELIMITER ;
