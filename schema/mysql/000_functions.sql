-- Server-side helpers that the data layer's statements call.

-- The clock of the two functions below: one row, NULL for the server's own
-- time. Setting a time fixes the clock of this database, so that ages of
-- stored dates can be checked against a known "now".
CREATE TABLE server_clock (
  id          TINYINT  NOT NULL DEFAULT 1,
  fixed_time  DATETIME NULL DEFAULT NULL,
  PRIMARY KEY (id),
  CONSTRAINT server_clock_one_row CHECK (id = 1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8;

INSERT INTO server_clock (id, fixed_time) VALUES (1, NULL);

-- The server's current local date and time; statements take UNIX_TIMESTAMP of
-- it or do date arithmetic on it.
CREATE FUNCTION GetCurrentDateTime() RETURNS DATETIME
  NOT DETERMINISTIC READS SQL DATA
  RETURN COALESCE((SELECT fixed_time FROM server_clock WHERE id = 1), NOW());

-- The date of GetCurrentDateTime().
CREATE FUNCTION GetCurrentDate() RETURNS DATE
  NOT DETERMINISTIC READS SQL DATA
  RETURN DATE(GetCurrentDateTime());
