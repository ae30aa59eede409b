-- Server-side helpers that the data layer's statements call.

-- The server's current local date and time; statements take UNIX_TIMESTAMP of
-- it or do date arithmetic on it.
CREATE FUNCTION GetCurrentDateTime() RETURNS DATETIME
  NOT DETERMINISTIC NO SQL
  RETURN NOW();
