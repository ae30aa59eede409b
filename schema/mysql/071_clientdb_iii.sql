-- Endpoints found on the network that do not run the product, as the
-- server's procedures store them.
CREATE TABLE unprotected_endpoints (
  comp_name   VARCHAR(260) NULL DEFAULT NULL,
  domain_name VARCHAR(260) NULL DEFAULT NULL,
  os_name     VARCHAR(260) NULL DEFAULT NULL,
  server_name VARCHAR(260) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- One row (id 1): when the list was last stored (signed 32-bit seconds, as
-- the library writes it) and when a difference list was last prepared.
CREATE TABLE unprot_client_metadata (
  id               INT    NOT NULL,
  last_update_time INT    NOT NULL DEFAULT 0,
  last_send_time   BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The changes of the list not yet sent to the other server; action 1 adds
-- an endpoint.
CREATE TABLE unprot_slave_diff (
  comp_name   VARCHAR(260) NULL DEFAULT NULL,
  domain_name VARCHAR(260) NULL DEFAULT NULL,
  os_name     VARCHAR(260) NULL DEFAULT NULL,
  hash        VARCHAR(64)  NULL DEFAULT NULL,
  action      INT          NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Stand-ins of the server's procedures: a store collects its endpoints
-- aside and replaces the list at its end.
CREATE TABLE unprotected_endpoints_stage (
  comp_name   VARCHAR(260) NULL DEFAULT NULL,
  domain_name VARCHAR(260) NULL DEFAULT NULL,
  os_name     VARCHAR(260) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE PROCEDURE pr_unprotected_client_init()
  DELETE FROM unprotected_endpoints_stage;

CREATE PROCEDURE pr_insert_unprotected_client(
  IN p_comp_name VARCHAR(260), IN p_os_name VARCHAR(260), IN p_domain_name VARCHAR(260))
  INSERT INTO unprotected_endpoints_stage (comp_name, domain_name, os_name)
  VALUES (p_comp_name, p_domain_name, p_os_name);

DELIMITER //
CREATE PROCEDURE pr_unprotected_client_fin()
BEGIN
  DELETE FROM unprotected_endpoints;
  INSERT INTO unprotected_endpoints (comp_name, domain_name, os_name)
  SELECT comp_name, domain_name, os_name FROM unprotected_endpoints_stage;
  DELETE FROM unprotected_endpoints_stage;
END //
DELIMITER ;

CREATE PROCEDURE pr_unprotected_client_check_existing_client()
  DO 0;

-- An addition, with a hash of its names, for each stored endpoint that the
-- difference list does not hold yet.
CREATE PROCEDURE pr_unprotected_client_prep_diff()
  INSERT INTO unprot_slave_diff (comp_name, domain_name, os_name, hash, action)
  SELECT e.comp_name, e.domain_name, e.os_name,
         MD5(CONCAT_WS('|', e.comp_name, e.domain_name)), 1
  FROM unprotected_endpoints e
  WHERE NOT EXISTS (SELECT 1 FROM unprot_slave_diff d
                    WHERE d.comp_name <=> e.comp_name AND d.domain_name <=> e.domain_name);

-- Machines to install the agent on remotely. The library inserts without a
-- column list: the column order is part of the interface.
CREATE TABLE rminst_clients (
  client_id          BIGINT       NOT NULL AUTO_INCREMENT,
  machine_name       VARCHAR(255) NULL DEFAULT NULL,
  domain_name        VARCHAR(255) NULL DEFAULT NULL,
  updated_time       BIGINT       NOT NULL DEFAULT 0,
  install_status     INT          NOT NULL DEFAULT 1,
  install_error_code INT          NOT NULL DEFAULT 0,
  ad_sync_clients    TINYINT      NOT NULL DEFAULT 0,
  GroupId            SMALLINT     NOT NULL DEFAULT 0,
  ip_address         BIGINT       NOT NULL DEFAULT 0,
  group_name         VARCHAR(255) NULL DEFAULT NULL,
  PRIMARY KEY (client_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- User name and enciphered password pairs, shared by the machines that use
-- the same pair.
CREATE TABLE rminst_credentials (
  cred_id  BIGINT       NOT NULL AUTO_INCREMENT,
  username VARCHAR(255) NULL DEFAULT NULL,
  password VARCHAR(512) NULL DEFAULT NULL,
  PRIMARY KEY (cred_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE TABLE rminst_credential_map (
  client_id BIGINT NOT NULL,
  cred_id   BIGINT NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The patches known to patch management, by GUID and revision.
CREATE TABLE pm_patch_master (
  patch_id       BIGINT      NOT NULL AUTO_INCREMENT,
  patch_guid     VARCHAR(64) NOT NULL,
  patch_revision BIGINT      NOT NULL,
  PRIMARY KEY (patch_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Stand-in of the patch-management procedure that records a client's
-- installation state of a patch: it keeps each call's arguments.
CREATE TABLE pm_installation_status_calls (
  id             INT          NOT NULL AUTO_INCREMENT,
  client_guid    VARCHAR(64)  NULL,
  patch_guid     VARCHAR(64)  NULL,
  patch_revision BIGINT       NULL,
  install_status INT          NULL,
  value          BIGINT       NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

CREATE PROCEDURE pm_update_installation_status_pr(
  IN p_client_guid VARCHAR(64), IN p_patch_guid VARCHAR(64), IN p_revision BIGINT,
  IN p_status INT, IN p_value BIGINT)
  INSERT INTO pm_installation_status_calls
    (client_guid, patch_guid, patch_revision, install_status, value)
  VALUES (p_client_guid, p_patch_guid, p_revision, p_status, p_value);
