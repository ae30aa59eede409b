-- Alternate update managers: update sources that policies can list.

-- One row per update manager: those added to the product
-- (is_added_to_orv = 1) and those that belong to a client machine
-- (is_assoc_client = 1, guid = the client's guid) not added yet.
CREATE TABLE um_master (
  guid               VARCHAR(64)   NOT NULL,
  um_name            VARCHAR(1024) NULL DEFAULT NULL,
  url                VARCHAR(2048) NULL DEFAULT NULL,
  is_added_to_orv    INT           NOT NULL DEFAULT 0,
  is_default_um      INT           NOT NULL DEFAULT 0,
  is_assoc_client    INT           NOT NULL DEFAULT 0,
  is_url_assoc_to_UM INT           NOT NULL DEFAULT 0,
  valid_details      INT           NOT NULL DEFAULT 0,
  PRIMARY KEY (guid),
  KEY idx_um_master_name (um_name(255))
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Settings of an update manager (at most one row each).
CREATE TABLE um_settings (
  guid                      VARCHAR(64) NOT NULL,
  auto_update               INT         NOT NULL DEFAULT 0,
  backup                    INT         NOT NULL DEFAULT 0,
  del_reports               INT         NOT NULL DEFAULT 0,
  del_rpts_after_days       INT         NOT NULL DEFAULT 0,
  sp_download               INT         NOT NULL DEFAULT 0,
  is_limited_download_speed INT         NOT NULL DEFAULT 0,
  download_speed_inkB       BIGINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Status of an update manager per platform; replaced as a whole. systime is
-- seconds since 1970 UTC.
CREATE TABLE um_status (
  guid              VARCHAR(64)  NOT NULL,
  platform_id       BIGINT       NOT NULL DEFAULT 0,
  platform_desc     VARCHAR(255) NULL DEFAULT NULL,
  um_type           VARCHAR(255) NULL DEFAULT NULL,
  version           VARCHAR(255) NULL DEFAULT NULL,
  service_pack      INT          NOT NULL DEFAULT 0,
  ob_download       INT          NOT NULL DEFAULT 0,
  systime           BIGINT       NOT NULL DEFAULT 0,
  platform_download INT          NOT NULL DEFAULT 0,
  KEY idx_um_status_guid (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Platforms an update manager can roll back; replaced as a whole.
CREATE TABLE um_rollback (
  guid          VARCHAR(64)  NOT NULL,
  platform_id   BIGINT       NOT NULL DEFAULT 0,
  platform_desc VARCHAR(255) NULL DEFAULT NULL,
  KEY idx_um_rollback_guid (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Update schedule of an update manager (at most one row each).
CREATE TABLE um_scheduler (
  guid            VARCHAR(64) NOT NULL,
  isDefault       INT         NOT NULL DEFAULT 0,
  frequency       INT         NOT NULL DEFAULT 0,
  IsRepeateUpdate INT         NOT NULL DEFAULT 0,
  repeateDay_hr   INT         NOT NULL DEFAULT 0,
  weekDay         BIGINT      NOT NULL DEFAULT 0,
  start_hr        BIGINT      NOT NULL DEFAULT 0,
  start_min       BIGINT      NOT NULL DEFAULT 0,
  PRIMARY KEY (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Update history of an update manager per platform: from which version and
-- time to which (seconds since 1970 UTC); replaced as a whole.
CREATE TABLE um_updt_details (
  guid              VARCHAR(64)  NOT NULL,
  platform_id       BIGINT       NOT NULL DEFAULT 0,
  platform_desc     VARCHAR(255) NULL DEFAULT NULL,
  um_type           INT          NOT NULL DEFAULT 0,
  from_version      VARCHAR(255) NULL DEFAULT NULL,
  from_systime      BIGINT       NOT NULL DEFAULT 0,
  to_version        VARCHAR(255) NULL DEFAULT NULL,
  to_systime        BIGINT       NOT NULL DEFAULT 0,
  platform_download INT          NOT NULL DEFAULT 0,
  KEY idx_um_updt_details_guid (guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
