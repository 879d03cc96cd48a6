-- Answers per local weekday and hour off the quarter-hour tallies, split
-- as the day counts are: ?1 since, ?2 the quarter-hour edge after it, ?3
-- the modifier (whole quarter hours only).
SELECT CAST(substr(slot, 1, 1) AS INTEGER) AS dow,
       CAST(substr(slot, 2, 2) AS INTEGER) AS hour,
       SUM(n)                               AS answered
FROM (
  SELECT strftime('%w%H', answeredAt, ?3) AS slot, 1 AS n
  FROM AnswerHistoryEntity WHERE answeredAt >= ?1 AND answeredAt < ?2
  UNION ALL
  SELECT strftime('%w%H', quarter, ?3), answered FROM AnswerQuarterEntity WHERE quarter >= ?2
)
GROUP BY slot
HAVING SUM(n) > 0
