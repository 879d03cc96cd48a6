-- Answers per local weekday and hour, counted as ranges of the answer-time
-- index: one range per local hour from ?1, so no row goes through
-- strftime(). Rows at or after ?3 (the next local hour) are counted one by one.
-- ?1 since (ISO), ?2 first local hour after it, ?3 tail start
-- ("YYYY-MM-DDTHH:MM", UTC), ?4 the offset modifier.
WITH RECURSIVE edge(lo, hi) AS (
  SELECT ?1, ?2
  UNION ALL
  SELECT hi, strftime('%Y-%m-%dT%H:%M', hi, '+1 hour') FROM edge WHERE hi < ?3
),
counted(slot, n) AS (
  SELECT strftime('%w%H', lo, ?4),
         (SELECT COUNT(*) FROM AnswerHistoryEntity WHERE answeredAt >= edge.lo AND answeredAt < edge.hi)
  FROM edge
  UNION ALL
  SELECT strftime('%w%H', answeredAt, ?4), 1 FROM AnswerHistoryEntity WHERE answeredAt >= ?3
)
SELECT CAST(substr(slot, 1, 1) AS INTEGER) AS dow,
       CAST(substr(slot, 2, 2) AS INTEGER) AS hour,
       SUM(n)                               AS answered
FROM counted
GROUP BY slot
HAVING SUM(n) > 0
