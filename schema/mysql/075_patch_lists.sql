-- Stand-ins of the patch-management procedures, whose real bodies belong to
-- the patch-management server's own schema. Each returns the rows of
-- pm_patch_rows that belong to its list, in id order, and records the
-- arguments it was called with in pm_procedure_calls.

-- The patches a stand-in hands out: list is 'schedule', 'install' or
-- 'autodownload'.
CREATE TABLE pm_patch_rows (
  id             INT          NOT NULL AUTO_INCREMENT,
  list           VARCHAR(16)  NOT NULL,
  pmserver_id    VARCHAR(64)  NOT NULL,
  patch_revision BIGINT       NOT NULL,
  patch_guid     VARCHAR(64)  NOT NULL,
  scan_type      INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- One row a call: the procedure and its arguments as text.
CREATE TABLE pm_procedure_calls (
  id         INT          NOT NULL AUTO_INCREMENT,
  procedure_name VARCHAR(64) NOT NULL,
  arguments  VARCHAR(255) NOT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

DELIMITER //
CREATE PROCEDURE pm_get_not_downloaded_patches_for_schedule_pr(
  IN p_guid     VARCHAR(64),
  IN p_severity INT)
BEGIN
  INSERT INTO pm_procedure_calls (procedure_name, arguments)
  VALUES ('schedule', CONCAT_WS(',', p_guid, p_severity));
  SELECT pmserver_id, patch_revision, patch_guid FROM pm_patch_rows
  WHERE list = 'schedule' ORDER BY id;
END //

CREATE PROCEDURE pm_get_patches_for_installation_pr(
  IN p_guid      VARCHAR(64),
  IN p_scan_type INT,
  IN p_value     INT,
  IN p_roaming   INT)
BEGIN
  INSERT INTO pm_procedure_calls (procedure_name, arguments)
  VALUES ('install', CONCAT_WS(',', p_guid, p_scan_type, p_value, p_roaming));
  SELECT pmserver_id, patch_revision, patch_guid, scan_type FROM pm_patch_rows
  WHERE list = 'install' ORDER BY id;
END //

CREATE PROCEDURE pm_get_not_downloaded_patches_for_autodownload_pr(
  IN p_guid      VARCHAR(64),
  IN p_scan_type INT,
  IN p_value     INT)
BEGIN
  INSERT INTO pm_procedure_calls (procedure_name, arguments)
  VALUES ('autodownload', CONCAT_WS(',', p_guid, p_scan_type, p_value));
  SELECT pmserver_id, patch_revision, patch_guid FROM pm_patch_rows
  WHERE list = 'autodownload' ORDER BY id;
END //
DELIMITER ;
