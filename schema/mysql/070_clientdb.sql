-- Roaming-proxy twins, endpoint OS statistics and the patch-scan rows that a
-- client's deletion clears.

-- Clients first seen through a roaming proxy. Each twin has the columns of
-- its main table in their order (client_master without its client_id): the
-- move into the main tables copies rows with "select *".
CREATE TABLE RpClients LIKE client_master;
ALTER TABLE RpClients DROP COLUMN client_id;
CREATE TABLE RpClientav LIKE clientav;
CREATE TABLE RpClientos LIKE clientos;

-- Small typed items per client for the proxy side: DataType 1 an integer as
-- decimal text, 2 a text, 3 bytes. One row per (ClientGUID, DataId, DataType).
CREATE TABLE RpClientData (
  ClientGUID VARCHAR(64) NOT NULL,
  DataId     BIGINT      NOT NULL,
  DataType   INT         NOT NULL,
  Data       BLOB        NULL,
  PRIMARY KEY (ClientGUID, DataId, DataType)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- OS versions whose endpoint numbers changed: IsUpdating 0 recorded and not
-- yet handed out, 1 handed out by the last read.
CREATE TABLE orvStatOsInfo (
  OsVersion  VARCHAR(260) NOT NULL,
  IsUpdating INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (OsVersion)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The patches a scan found on a client (client_master.client_id).
CREATE TABLE pm_patch_scan_fact (
  client_id                      BIGINT NOT NULL,
  patch_id                       BIGINT NOT NULL,
  severity_id                    INT    NOT NULL DEFAULT 0,
  is_patch_selected4installation INT    NOT NULL DEFAULT 0,
  PRIMARY KEY (client_id, patch_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

DELIMITER //
-- Removes the patch-scan rows of one client.
CREATE PROCEDURE pm_delete_patch_scan_by_client_id_pr(IN p_guid VARCHAR(64))
BEGIN
  DELETE FROM pm_patch_scan_fact
   WHERE client_id IN (SELECT client_id FROM client_master WHERE guid = p_guid);
END //

-- Adds an offline task bit to a client and returns the client (no row for an
-- unknown guid).
CREATE PROCEDURE clnt_set_offline_task(IN p_guid VARCHAR(64), IN p_task BIGINT)
BEGIN
  UPDATE client_master SET offline_task = offline_task | p_task WHERE guid = p_guid;
  SELECT guid, computer_name FROM client_master WHERE guid = p_guid;
END //
DELIMITER ;

-- The number of clients of all slave servers comes from the consolidation
-- outside this library; the stand-in returns what its one-row table holds.
CREATE TABLE slave_machines_count_stand_in (
  machines BIGINT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
INSERT INTO slave_machines_count_stand_in (machines) VALUES (0);

CREATE PROCEDURE pr_get_all_slave_machines_count()
  SELECT machines FROM slave_machines_count_stand_in;

-- Per client the times of its last patch scan and installation, and of the
-- row's last write (seconds since 1970).
CREATE TABLE pm_patch_time (
  client_guid        VARCHAR(64) NOT NULL,
  patch_scan_time    BIGINT      NOT NULL DEFAULT 0,
  patch_install_time BIGINT      NOT NULL DEFAULT 0,
  record_insert_time BIGINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (client_guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Per day (seconds since 1970 of the day) the numbers of clients by patch state.
CREATE TABLE client_patch_summary (
  summary_date                 BIGINT        NOT NULL,
  total_client_count           DECIMAL(20,2) NULL,
  missing_patches_client_count DECIMAL(20,2) NULL,
  uptodate_client_count        DECIMAL(20,2) NULL,
  not_patch_scan_client_count  DECIMAL(20,2) NULL,
  PRIMARY KEY (summary_date)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
