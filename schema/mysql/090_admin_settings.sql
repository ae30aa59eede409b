-- Administrator settings kept on the MySQL side.

-- Security key values, each the output of AES_ENCRYPT under the
-- installation's key (a value of at most 69 bytes takes at most 80).
CREATE TABLE orv_security_key (
  key_id    INT            NOT NULL,
  key_value VARBINARY(255) NULL DEFAULT NULL,
  PRIMARY KEY (key_id)
) ENGINE=InnoDB;

-- The languages whose patches each patch-management server synchronises.
CREATE TABLE pm_sync_languages (
  pm_server_guid VARCHAR(64) NOT NULL,
  language_id    INT         NOT NULL,
  PRIMARY KEY (pm_server_guid, language_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- How often the patch downloads were restarted: the stand-in procedure
-- below counts its calls here, where the product's resets the download
-- status of every patch.
CREATE TABLE pm_download_resets (
  reset_count INT NOT NULL DEFAULT 0
) ENGINE=InnoDB;
INSERT INTO pm_download_resets (reset_count) VALUES (0);

DELIMITER //
CREATE PROCEDURE pm_all_reset_patch_download_status()
BEGIN
  UPDATE pm_download_resets SET reset_count = reset_count + 1;
END //
DELIMITER ;
