-- Answers per local day, counted as ranges of the answer-time index: one
-- range per local day from ?1, so no row goes through date(). Rows at or
-- after ?3 (the next local midnight) are few and counted one by one.
-- ?1 since (ISO), ?2 first local midnight after it, ?3 tail start
-- ("YYYY-MM-DDTHH:MM", UTC), ?4 the offset modifier.
WITH RECURSIVE edge(lo, hi) AS (
  SELECT ?1, ?2
  UNION ALL
  SELECT hi, strftime('%Y-%m-%dT%H:%M', hi, '+1 day') FROM edge WHERE hi < ?3
),
counted(day, n, c) AS (
  SELECT date(lo, ?4),
         (SELECT COUNT(*) FROM AnswerHistoryEntity WHERE answeredAt >= edge.lo AND answeredAt < edge.hi),
         (SELECT SUM(wasCorrect) FROM AnswerHistoryEntity WHERE answeredAt >= edge.lo AND answeredAt < edge.hi)
  FROM edge
  UNION ALL
  SELECT date(answeredAt, ?4), 1, wasCorrect FROM AnswerHistoryEntity WHERE answeredAt >= ?3
)
SELECT day, SUM(n) AS answered, CAST(SUM(c) AS INTEGER) AS correct
FROM counted
GROUP BY day
HAVING SUM(n) > 0
ORDER BY day ASC
