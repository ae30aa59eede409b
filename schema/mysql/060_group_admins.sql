-- Group administrators: administrators whose reach is limited to some groups.

-- One row per group administrator: GUID, name (UTF-8) and the mask of the
-- features enabled for it.
CREATE TABLE ga_settings (
  ga_guid         VARCHAR(64)     NOT NULL,
  ga_name         VARCHAR(1024)   NULL DEFAULT NULL,
  features_enable BIGINT UNSIGNED NOT NULL DEFAULT 0,
  PRIMARY KEY (ga_guid),
  KEY idx_ga_settings_name (ga_name(255))
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The administrator of a group (at most one per group), by the group's GUID.
CREATE TABLE group_info (
  GroupGUID VARCHAR(64) NOT NULL,
  ga_guid   VARCHAR(64) NULL DEFAULT NULL,
  PRIMARY KEY (GroupGUID),
  KEY idx_group_info_admin (ga_guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
