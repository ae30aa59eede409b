-- Active Directory synchronisation of groups and computers.

-- One row per group bound to a directory container: domain, ADS path, the
-- common interval, the logon account (user name as raw UTF-16 bytes, password
-- as the UTF-16 bytes of its cipher text), a reserved block and whether found
-- computers get the client installed automatically.
CREATE TABLE acsync (
  GroupId             INT           NOT NULL,
  DomainName          VARCHAR(1024) NULL DEFAULT NULL,
  AdsPath             TEXT          NULL,
  SyncInterval        INT           NOT NULL DEFAULT 0,
  Username            BLOB          NULL,
  Password            BLOB          NULL,
  Reserved            BLOB          NULL,
  IsInstallClientAuto INT           NOT NULL DEFAULT 0,
  PRIMARY KEY (GroupId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Computers found in the synchronised containers, per group, with their
-- selection for remote installation. Rows are inserted without column names,
-- so the column order matters.
CREATE TABLE adsynclient (
  GroupID         INT           NOT NULL,
  computer_name   VARCHAR(1024) NULL DEFAULT NULL,
  computer_path   TEXT          NULL,
  IsSelForInstall INT           NOT NULL DEFAULT 0,
  KEY idx_adsynclient_group (GroupID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Clients placed into a group by the synchronisation.
CREATE TABLE clntsync (
  guid         VARCHAR(64)   NOT NULL,
  ComputerName VARCHAR(1024) NULL DEFAULT NULL,
  GroupId      INT           NOT NULL DEFAULT 0,
  Reserved     BLOB          NULL,
  PRIMARY KEY (guid),
  KEY idx_clntsync_group (GroupId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

-- Hosts and address ranges that the synchronisation leaves out; the list is
-- replaced as a whole.
CREATE TABLE ADExclusion (
  ExclusionType   INT         NOT NULL DEFAULT 0,
  HostOrIPAddress BLOB        NULL,
  IPAddress2      VARCHAR(64) NULL DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8;
