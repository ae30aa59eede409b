-- Multi-server consolidation: the registry of servers, the stored digests of
-- a server's summary blocks, the master's consolidation rows of every server
-- and the unprotected endpoints of the consolidated servers.
--
-- The dashboard joins orv_slave_mgt with the other tables using unqualified
-- column names, so apart from slave_id (and srvtype in the consolidation
-- tables) no column name of orv_slave_mgt may appear in another table here.
-- Counts are unsigned 32-bit values kept in BIGINT.

-- One row per server: the master's own (srvtype 1) and one per slave
-- (srvtype 2). The master's row is inserted without an id.
CREATE TABLE orv_slave_mgt (
  slave_id        BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  srvtype         INT             NOT NULL DEFAULT 2,
  slave_name      VARCHAR(1024)   NULL DEFAULT NULL,
  slave_ip        VARCHAR(260)    NULL DEFAULT NULL,
  slave_mach_name VARCHAR(1024)   NULL DEFAULT NULL,
  prod_guid       VARCHAR(64)     NULL DEFAULT NULL,
  webcon_url      VARCHAR(1024)   NULL DEFAULT NULL,
  metadata        TEXT            NULL,
  status          INT             NOT NULL DEFAULT 0,
  flags           BIGINT          NOT NULL DEFAULT 0,
  regreq_date     BIGINT          NOT NULL DEFAULT 0,
  last_seen       BIGINT          NOT NULL DEFAULT 0,
  PRIMARY KEY (slave_id),
  KEY idx_orv_slave_mgt_prod_guid (prod_guid),
  KEY idx_orv_slave_mgt_srvtype (srvtype, status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The digest text of each summary block as last delivered (Dataid 1 status,
-- 2 security, 3 asset).
CREATE TABLE slavedatamd5 (
  Dataid INT UNSIGNED NOT NULL,
  Data   VARCHAR(64)  NULL DEFAULT NULL,
  PRIMARY KEY (Dataid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Summary counts of a server.
CREATE TABLE orv_slave_status_cnt (
  slave_id           BIGINT UNSIGNED NOT NULL,
  srvtype            INT             NOT NULL,
  prot_deployed      BIGINT          NOT NULL DEFAULT 0,
  prot_unprotected   BIGINT          NOT NULL DEFAULT 0,
  prot_deploy_failed BIGINT          NOT NULL DEFAULT 0,
  conn_online        BIGINT          NOT NULL DEFAULT 0,
  conn_offline       BIGINT          NOT NULL DEFAULT 0,
  conn_roaming       BIGINT          NOT NULL DEFAULT 0,
  conn_disconnected  BIGINT          NOT NULL DEFAULT 0,
  upd_uptodate       BIGINT          NOT NULL DEFAULT 0,
  upd_noupdday1      BIGINT          NOT NULL DEFAULT 0,
  upd_noupdday3      BIGINT          NOT NULL DEFAULT 0,
  upd_noupdday7      BIGINT          NOT NULL DEFAULT 0,
  upd_noupdday15     BIGINT          NOT NULL DEFAULT 0,
  upd_noupdday30     BIGINT          NOT NULL DEFAULT 0,
  sec_vp_off         BIGINT          NOT NULL DEFAULT 0,
  sec_bp_off         BIGINT          NOT NULL DEFAULT 0,
  sec_pp_off         BIGINT          NOT NULL DEFAULT 0,
  platform_win       BIGINT          NOT NULL DEFAULT 0,
  platform_mac       BIGINT          NOT NULL DEFAULT 0,
  platform_linux     BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_status_cnt_server (slave_id, srvtype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Endpoints per operating system (platform_id 0 Windows, 1 Linux, 2 Mac).
CREATE TABLE orv_slave_os_stats (
  slave_id    BIGINT UNSIGNED NOT NULL,
  srvtype     INT             NOT NULL,
  platform_id INT             NOT NULL,
  os_id       INT             NOT NULL,
  oscount     BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_os_stats_server (slave_id, srvtype, platform_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Endpoints whose definitions are upd_older_than whole days old (0 to 30).
CREATE TABLE orv_slave_update_cnt (
  slave_id       BIGINT UNSIGNED NOT NULL,
  srvtype        INT             NOT NULL,
  upd_older_than INT             NOT NULL,
  cnt            BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_update_cnt_server (slave_id, srvtype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Web-security incidents per day and category.
CREATE TABLE orv_slave_web_sec_cnt (
  slave_id      BIGINT UNSIGNED NOT NULL,
  srvtype       INT             NOT NULL,
  incident_date BIGINT          NOT NULL DEFAULT 0,
  sod           VARCHAR(64)     NULL DEFAULT NULL,
  category_id   INT             NOT NULL DEFAULT 0,
  cat_name      VARCHAR(260)    NULL DEFAULT NULL,
  cnt           BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_web_sec_cnt_server (slave_id, srvtype),
  KEY idx_orv_slave_web_sec_cnt_date (incident_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- DLP incidents per day and category.
CREATE TABLE orv_slave_dlp_category_cnt (
  slave_id      BIGINT UNSIGNED NOT NULL,
  srvtype       INT             NOT NULL,
  incident_date BIGINT          NOT NULL DEFAULT 0,
  sod           VARCHAR(64)     NULL DEFAULT NULL,
  category_id   INT             NOT NULL DEFAULT 0,
  cnt           BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_dlp_category_cnt_server (slave_id, srvtype),
  KEY idx_orv_slave_dlp_category_cnt_date (incident_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Vulnerability-scan summary of a server; last_updated in seconds since 1970.
CREATE TABLE orv_slave_dash_vulscan_cnt (
  slave_id     BIGINT UNSIGNED NOT NULL,
  srvtype      INT             NOT NULL,
  affected     BIGINT          NOT NULL DEFAULT 0,
  total        BIGINT          NOT NULL DEFAULT 0,
  high         BIGINT          NOT NULL DEFAULT 0,
  medium       BIGINT          NOT NULL DEFAULT 0,
  low          BIGINT          NOT NULL DEFAULT 0,
  last_updated BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_dash_vulscan_cnt_server (slave_id, srvtype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Vulnerabilities per day and severity; one row a server, day and sod, on
-- which "insert ... ON DUPLICATE KEY UPDATE" adds a severity's count.
CREATE TABLE orv_slave_dash_vulscan_details (
  slave_id      BIGINT UNSIGNED NOT NULL,
  srvtype       INT             NOT NULL,
  incident_date BIGINT          NOT NULL DEFAULT 0,
  sod           VARCHAR(64)     NOT NULL DEFAULT '',
  high          BIGINT          NOT NULL DEFAULT 0,
  medium        BIGINT          NOT NULL DEFAULT 0,
  low           BIGINT          NOT NULL DEFAULT 0,
  UNIQUE KEY uq_orv_slave_dash_vulscan_details (slave_id, srvtype, incident_date, sod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Missing patches of a server per severity.
CREATE TABLE orv_slave_dash_patch_cnt (
  slave_id    BIGINT UNSIGNED NOT NULL,
  srvtype     INT             NOT NULL,
  unspecified BIGINT          NOT NULL DEFAULT 0,
  critical    BIGINT          NOT NULL DEFAULT 0,
  important   BIGINT          NOT NULL DEFAULT 0,
  moderate    BIGINT          NOT NULL DEFAULT 0,
  low         BIGINT          NOT NULL DEFAULT 0,
  KEY idx_orv_slave_dash_patch_cnt_server (slave_id, srvtype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Unprotected endpoints of the consolidated servers. No srvtype here: the
-- dashboard's list names srvtype and status unqualified, from orv_slave_mgt.
CREATE TABLE unprotect_master_slave_list (
  slave_id    BIGINT UNSIGNED NOT NULL,
  comp_name   VARCHAR(1024)   NULL DEFAULT NULL,
  domain_name VARCHAR(1024)   NULL DEFAULT NULL,
  os_name     VARCHAR(1024)   NULL DEFAULT NULL,
  visible     INT             NOT NULL DEFAULT 1,
  KEY idx_unprotect_master_slave_list_server (slave_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The procedures below stand in for the server's own, which work on the
-- consolidation rows; these only record each call here, with the id they
-- were given, for the tests to read.
CREATE TABLE consolidation_call_log (
  seq       BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  proc_name VARCHAR(64)     NOT NULL,
  slave_id  BIGINT UNSIGNED NOT NULL,
  PRIMARY KEY (seq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

DELIMITER //
-- The server's: marks a slave for deletion.
CREATE PROCEDURE pr_mark_slave_deletion(IN p_slave_id BIGINT UNSIGNED)
BEGIN
  INSERT INTO consolidation_call_log (proc_name, slave_id)
  VALUES ('pr_mark_slave_deletion', p_slave_id);
END //

-- The server's: copies the master's unprotected endpoints into
-- unprotect_master_slave_list.
CREATE PROCEDURE pr_insert_unprot_client_master_data_for_consolidate(IN p_slave_id BIGINT UNSIGNED)
BEGIN
  INSERT INTO consolidation_call_log (proc_name, slave_id)
  VALUES ('pr_insert_unprot_client_master_data_for_consolidate', p_slave_id);
END //

-- The server's: derives a server's vulnerability summary from its details.
CREATE PROCEDURE pr_update_slave_dash_vulscan_data(IN p_slave_id BIGINT UNSIGNED)
BEGIN
  INSERT INTO consolidation_call_log (proc_name, slave_id)
  VALUES ('pr_update_slave_dash_vulscan_data', p_slave_id);
END //
DELIMITER ;
