-- Policies and the group tree.

-- Mirror of the policies kept in the policy database: id, name (UTF-8) and the
-- GUID that changes whenever the policy's settings change. Rows are inserted
-- without column names, so the column order matters.
CREATE TABLE policy (
  PolicyId   INT           NOT NULL,
  PolicyName VARCHAR(1024) NULL DEFAULT NULL,
  GUID       VARCHAR(64)   NULL DEFAULT NULL,
  PRIMARY KEY (PolicyId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- The group tree (master copy): group 0 is the root, group 1 the default
-- group; every group names its parent and its policy. Rows are inserted
-- without column names, so the column order matters.
CREATE TABLE groups (
  GroupId     INT           NOT NULL,
  ParentGrpId INT           NULL DEFAULT NULL,
  PolicyId    INT           NOT NULL DEFAULT 1,
  GroupName   VARCHAR(1024) NULL DEFAULT NULL,
  GroupGUID   VARCHAR(64)   NULL DEFAULT NULL,
  PRIMARY KEY (GroupId),
  KEY idx_groups_parent (ParentGrpId),
  KEY idx_groups_policy (PolicyId),
  KEY idx_groups_guid (GroupGUID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
