-- Patch-management servers known to this server. The row whose pm_server is
-- "default" stands for the built-in server and is not listed to callers.
CREATE TABLE pm_server_info (
  pm_server          VARCHAR(255) NOT NULL,
  pm_server_guid     VARCHAR(64)  NULL DEFAULT NULL,
  pm_server_name     VARCHAR(255) NULL DEFAULT NULL,
  status             INT          NOT NULL DEFAULT 0,
  status_update_time BIGINT       NOT NULL DEFAULT 0,
  pm_server_local_ip VARCHAR(64)  NULL DEFAULT NULL,
  KEY idx_pm_server_info_guid (pm_server_guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
